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
// and contra records, EOF1, EOF2, UTL1; the Service User Number and serial of VOL1, HDR1 and EOF1,
// and EOF1 and EOF2 against HDR1 and HDR2; numeric fields; yyddd dates (years 2000 to 2099), the
// processing date a banking day, the expiration after the creation; sort codes, account numbers and
// transaction codes; amounts above zero; each contra against the payments since the one before, and
// UTL1's totals and counts against the records; the character set (upper-case letters, digits,
// blank, full stop, ampersand, slash and hyphen; lower case is a warning).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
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
    std::optional<std::string> processingDate; // YYYY-MM-DD, from UHL1, when it is a valid date
    std::string serviceUserNumber;             // VOL1's, blanks removed
    std::string serial;                        // VOL1's, blanks removed
    size_t payments = 0;                       // data records that are not contras
    int64_t totalPence = 0;                    // their amounts added up
    std::vector<ContraSummary> contras;
};

// What a check of one file found. Report is the one way a problem is added: checks built on top of
// this one (through DataRecordCheck) report theirs with it too.
class CheckReport {
public:
    explicit CheckReport(bool strict = false) : strict_(strict) {}

    // Adds a problem; with --strict a warning is counted and shown as an error.
    void Report(Severity severity, size_t record, size_t column, std::string message);

    // In the order of their records and columns (problems of one place in the order reported).
    const std::vector<FileProblem>& Problems() const { return problems_; }
    size_t Count(Severity severity) const;
    // Each problem as "RECORD:COLUMN: error: message" (or "warning:").
    std::vector<std::string> Lines() const;
    bool Passed() const { return Count(Severity::Error) == 0; }
    bool Strict() const { return strict_; }

    FileSummary summary;

    void SortProblems();

private:
    bool strict_;
    std::vector<FileProblem> problems_;
};

// A data or contra record of at least 100 characters, as a further check sees it.
struct DataRecordView {
    size_t record = 0;
    std::string_view text; // without its line end
    bool contra = false;
};
using DataRecordCheck = std::function<void(const DataRecordView&, CheckReport&)>;

// Checks the bytes of a payment file. `furtherCheck`, when given, is called for every data and
// contra record long enough to hold its fields, after the record's own checks.
CheckReport CheckPaymentFile(std::string_view text, bool strict = false,
                             const DataRecordCheck& furtherCheck = {});

// The report as text: one line per problem, "FILE:RECORD:COLUMN: error: message", then the
// summary and the counts.
std::string CheckReportText(const CheckReport& report, const std::string& file);
// The report as one JSON document: the file, the problems, the summary and the counts.
std::string CheckReportJson(const CheckReport& report, const std::string& file);

// `dorvnet check FILE [--json] [--strict]`: reads the file (InputError when it cannot be read),
// checks it (with `furtherCheck` too, when given), prints the report to `out` and gives the exit
// status, 0 without errors, 1 with.
int RunCheck(const std::string& file, bool json, bool strict, std::FILE* out,
             const DataRecordCheck& furtherCheck = {});

// A JSON string of UTF-8 text: quotes, backslashes and control characters escaped.
std::string JsonString(std::string_view text);

} // namespace dorvnet
