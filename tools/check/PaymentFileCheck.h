// `dorvnet check`: a second reader of BACS Standard 18 payment files, this component's or any other
// producer's, that reports every problem it finds before the file is uploaded.
//
// A file is read as records ended by CR LF and numbered from 1; columns count characters from 1
// within a record, as in the record layouts. Each problem is an error (the bank would refuse the
// file or pay the wrong thing) or a warning (a submission route may accept it, or fold it into what
// was meant). For example, a data record whose transaction code is "98":
//
//     PAY.TXT:5:16: error: transaction code "98" is not a BACS transaction code
//
// What is checked: the lengths of the records (labels 80 characters, data and contra records 100 or
// 106, one length in a file, every record ended by CR LF); the order VOL1, HDR1, HDR2, UHL1, data
// and contra records, EOF1, EOF2, UTL1, a volume holding one file or several (each from HDR1 to
// UTL1, checked as a file); the Service User Number and serial of VOL1, HDR1 and EOF1, and EOF1 and
// EOF2 against HDR1 and HDR2; numeric fields; yyddd dates (the creation date in the years 2000 to
// 2099, the dates after it in the first year of their digits at or after it), the processing date a
// banking day, the expiration after the creation; sort codes, account numbers and transaction codes;
// amounts above zero; each contra against the payments since the one before (their total, the way
// the money goes, the account they pay from), and UTL1's totals and counts against the records; the
// character set (upper-case letters, digits, blank, full stop, ampersand, slash and hyphen; lower
// case is a warning).
//
// The file is read in one pass, record by record, and each record's problems are handed on once it
// is checked: the memory taken does not grow with the file.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dorvnet {

enum class Severity { Warning, Error };

struct FileProblem {
    size_t record = 0; // from 1; one past the last record for what the file lacks at its end
    size_t column = 0; // from 1
    Severity severity = Severity::Error;
    std::string message; // ASCII: characters of the file outside printable ASCII are shown as \xNN
};

// A contra record and what it debits or credits.
struct ContraSummary {
    size_t record = 0;
    std::string sortCode, accountNumber, accountName, transactionCode;
    int64_t amountPence = 0;
};

struct FileSummary {
    std::optional<std::string> processingDate; // YYYY-MM-DD, from the first UHL1, when it is a valid date
    std::string serviceUserNumber;             // VOL1's, blanks removed
    std::string serial;                        // VOL1's, blanks removed
    size_t files = 0;                          // the files of the volume, each begun by HDR1
    size_t payments = 0;                       // data records that are not contras
    int64_t totalPence = 0;                    // their amounts added up
    std::vector<ContraSummary> contras;
};

// Where the problems of a check go: to `sink` as each record is checked, when one is given (the
// report then keeps only their counts), or into the report's list.
using ProblemSink = std::function<void(const FileProblem&)>;

// What a check of one file found. Report is the one way a problem is added: checks built on top of
// this one (through DataRecordCheck) report theirs with it too.
class CheckReport {
public:
    explicit CheckReport(bool strict = false, ProblemSink sink = {}) : strict_(strict), sink_(std::move(sink)) {}

    // Adds a problem of the record being checked (or, at the end, of the place after the last);
    // with --strict a warning is counted and shown as an error.
    void Report(Severity severity, size_t record, size_t column, std::string message);
    // The record's problems are complete: in the order of their columns (problems of one place in
    // the order reported), they go to the sink or the list.
    void EndRecord();

    // In the order of their records and columns; empty when a sink took them.
    const std::vector<FileProblem>& Problems() const { return problems_; }
    size_t Count(Severity severity) const { return severity == Severity::Error ? errors_ : warnings_; }
    // Each problem as "RECORD:COLUMN: error: message" (or "warning:").
    std::vector<std::string> Lines() const;
    bool Passed() const { return errors_ == 0; }
    bool Strict() const { return strict_; }

    FileSummary summary;

private:
    bool strict_;
    ProblemSink sink_;
    std::vector<FileProblem> pending_; // the record's, until it ends
    std::vector<FileProblem> problems_;
    size_t errors_ = 0, warnings_ = 0;
};

// A data or contra record of at least 100 characters, as a further check sees it.
struct DataRecordView {
    size_t record = 0;
    std::string_view text; // without its line end
    bool contra = false;
};
using DataRecordCheck = std::function<void(const DataRecordView&, CheckReport&)>;

// The check of one file fed in blocks of any size: Feed each in turn, then Finish. `furtherCheck`,
// when given, is called for every data and contra record long enough to hold its fields, after the
// record's own checks (the checker keeps a copy). The report must outlive the checker.
class PaymentFileChecker {
public:
    PaymentFileChecker(CheckReport& report, const DataRecordCheck& furtherCheck);
    ~PaymentFileChecker();
    PaymentFileChecker(const PaymentFileChecker&) = delete;
    PaymentFileChecker& operator=(const PaymentFileChecker&) = delete;
    void Feed(std::string_view bytes);
    void Finish();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

// Checks the bytes of a payment file at once, keeping the problems in the report.
CheckReport CheckPaymentFile(std::string_view text, bool strict = false,
                             const DataRecordCheck& furtherCheck = {});

// Checks the payment file at `path` as it is read in blocks, its problems going to `report`'s sink
// or list. Throws InputError when the file cannot be read (missing, a folder, not a regular file,
// over 512 MiB, a read that fails, perhaps after some records were checked).
void CheckPaymentFileAt(const std::string& path, CheckReport& report, const DataRecordCheck& furtherCheck = {});

// The report as text: one line per problem, "FILE:RECORD:COLUMN: error: message", then the
// summary and the counts.
std::string CheckReportText(const CheckReport& report, const std::string& file);
// The report as one JSON document: the file, the problems, the summary and the counts.
std::string CheckReportJson(const CheckReport& report, const std::string& file);

// `dorvnet check FILE [--json] [--strict]`: checks the file as it is read (with `furtherCheck` too,
// when given), printing each problem to `out` as it is found and then the summary, and gives the
// exit status, 0 without errors, 1 with. A file that cannot be read is an InputError; with --json
// an error document naming the file and the reason is printed first, so that `out` always holds
// one JSON document.
int RunCheck(const std::string& file, bool json, bool strict, std::FILE* out,
             const DataRecordCheck& furtherCheck = {});

// The JSON document of a check that could not be made: the file (null when none was named) and the
// reason, on one line.
void PrintCheckError(std::FILE* out, const std::string& file, const std::string& reason);

// Text of the command line or the file as UTF-8, as every JSON document holds it: text that is
// UTF-8 already stays as it is; other text is taken to be in the ANSI code page and converted.
std::string TextAsUtf8(std::string_view text);

// A day as YYYY-MM-DD, as the checker's messages and dorvnet's commands write it.
std::string FormatDay(std::chrono::year_month_day day);

} // namespace dorvnet
