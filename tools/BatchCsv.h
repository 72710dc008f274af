// The command-line host's payment batch file: a CSV file (RFC 4180) whose header line names its
// columns, one payment per record. It describes the batch the host would hand the component.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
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

// Reads a whole batch file's text: header names checked (unknown or repeated names refused), every
// record with the header's number of fields, amounts as decimal numbers, UsesRti as an integer, and
// texts valid UTF-8. Throws InputError naming the place of the first problem.
std::vector<BatchPayment> ParseBatch(const std::string& text, const std::string& file);

// Reads a file's bytes; throws InputError when it cannot be read.
std::string ReadWholeFile(const std::string& path);

} // namespace dorvnet
