// The command-line host's payment batch file: a CSV file (RFC 4180) whose header line names its
// columns, one payment per record. It describes the batch the host would hand the component.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dorvnet {

// A problem with the input, named so that the user can find it: file, line and column (1-based;
// 0 when not applicable).
class InputError : public std::runtime_error {
public:
    InputError(const std::string& file, int line, int column, const std::string& problem);
};

// One payment as the batch file gives it. Texts are UTF-8; a column the file does not have is absent.
struct BatchPayment {
    std::optional<double> amount;
    std::optional<std::string> payerSortCode, payerAccountNumber, payerAccountName, payeeBacsReference,
        payeeSortCode, payeeAccountNumber, payeeAccountName, payeeRollNumber, details, rtiReference;
    std::optional<long long> usesRti;
    // The item answers as the newer payment item (with an RTI reference) when the file has either of
    // the RTI columns.
    bool hasRti = false;
    int line = 0;
};

// The column names the batch file may use, in any order.
const std::vector<std::string>& BatchColumns();

// Splits CSV text into records of fields (RFC 4180: comma separated, double-quoted fields with ""
// for a quote, CR LF or LF line ends, line breaks allowed inside quotes). `recordLines` receives the
// line each record starts on. Throws InputError for an unterminated quote or text after a closing
// quote.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text, const std::string& file,
                                               std::vector<int>* recordLines = nullptr);

// Reads a whole batch file's text (a leading UTF-8 byte-order mark, as spreadsheets save, dropped):
// header names checked (unknown or repeated names refused), every
// record with the header's number of fields, amounts by ParseAmount, UsesRti as an integer, and texts
// valid UTF-8. Throws InputError naming the place of the first problem.
std::vector<BatchPayment> ParseBatch(const std::string& text, const std::string& file);

// The largest batch file that dorvnet reads (a batch of the most payments an export takes is a few
// megabytes).
inline constexpr uint64_t kMaxBatchFileBytes = 64ull << 20;

// Makes sure that `path` names a regular file of at most `maxBytes` that can be opened for reading,
// before anything reads it: a folder, a device or a FIFO is refused (a FIFO would leave its reader
// waiting, an endless device would fill the memory). Throws InputError naming the file and the
// system's reason.
void ExpectReadableFile(const std::string& path, uint64_t maxBytes = UINT64_MAX);

// Whether `text` is valid UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool ValidUtf8(std::string_view text);

// An amount in pounds and pence as a batch file gives it: a decimal number (sign, digits, a point and
// at most two decimals) with blanks allowed around it, its whole part grouped by commas in threes or
// not at all ("1,100.50"). Nothing for any other text (an exponent, a third decimal, hexadecimal,
// "inf", "1,00").
std::optional<double> ParseAmount(const std::string& text);

// Whether `path` can be written: an existing regular file opened for appending, or a new one in an
// existing folder that may be written. Otherwise false and `reason`, with the system's reason.
bool CanWriteFile(const std::string& path, std::string* reason);

// Reads the bytes of a file that ExpectReadableFile accepts; throws InputError when it cannot.
std::string ReadWholeFile(const std::string& path, uint64_t maxBytes);

} // namespace dorvnet
