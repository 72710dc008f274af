#include "BatchCsv.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace dorvnet {

namespace {

std::string Place(const std::string& file, int line, int column) {
    std::ostringstream place;
    place << file;
    if (line > 0)
        place << ":" << line;
    if (column > 0)
        place << ": column " << column;
    return place.str();
}

} // namespace

bool ValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (extra < 0 || i + extra >= text.size())
            return false;
        unsigned long code = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        static const unsigned long minimum[] = {0, 0x80, 0x800, 0x10000};
        if (code < minimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

InputError::InputError(const std::string& file, int line, int column, const std::string& problem)
    : std::runtime_error(Place(file, line, column) + ": " + problem) {}

// Header names are compared with these exactly, including case. A name added here also needs its
// own branch in ParseBatch, whose last branch takes every name not tested before it.
const std::vector<std::string>& BatchColumns() {
    static const std::vector<std::string> columns = {"Amount",
                                                     "PayerSortCode",
                                                     "PayerAccountNumber",
                                                     "PayerAccountName",
                                                     "PayeeBacsReference",
                                                     "PayeeSortCode",
                                                     "PayeeAccountNumber",
                                                     "PayeeAccountName",
                                                     "PayeeRollNumber",
                                                     "Details",
                                                     "RtiReference",
                                                     "UsesRti"};
    return columns;
}

// A character-by-character state machine. Records may differ in length, since ParseBatch is what
// compares them with the header. When recordLines is given, it gains one entry per record
// returned, so the two stay in step by index.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text, const std::string& file,
                                               std::vector<int>* recordLines) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    // line is the current line, while recordLine is where the current record began; they differ
    // once a quoted field spans lines. quoteLine remembers the opening quote, so that an unclosed
    // one is reported there and not at the end of the text.
    int line = 1, recordLine = 1, quoteLine = 0;
    // afterQuote holds from a closing quote to the next comma or line end. anything tells a blank
    // line from a record whose fields are all empty: a line holding just "" has no characters to
    // show for itself but still counts.
    bool quoted = false, afterQuote = false, anything = false;

    auto endRecord = [&] {
        // A moved-from string or vector has an unspecified value, so each is cleared before it is
        // used again.
        record.push_back(std::move(field));
        field.clear();
        records.push_back(std::move(record));
        record.clear();
        if (recordLines)
            recordLines->push_back(recordLine);
        anything = afterQuote = false;
    };

    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '"') {
                // Two double quotes inside a quoted field stand for one, so "a""b" yields a"b. A
                // single one closes the field.
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                    afterQuote = true;
                }
            } else {
                // Commas and line ends inside quotes are data and are kept as they are; the line
                // count still has to advance for later error messages.
                if (c == '\n')
                    ++line;
                field += c;
            }
            continue;
        }
        if (c == ',') {
            record.push_back(std::move(field));
            field.clear();
            afterQuote = false;
            // Keeps a trailing comma meaningful: "a," is a record of two fields, the second empty.
            anything = true;
        } else if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            // CR LF counts as one line end, so the LF is skipped here. A CR without an LF after it
            // never reaches this branch and is treated as an ordinary character.
            if (c == '\r')
                ++i;
            // Blank lines give no record, but they are still counted below, so the lines reported
            // for later records match the file.
            if (anything || !field.empty() || !record.empty() || afterQuote)
                endRecord();
            ++line;
            recordLine = line;
        } else if (c == '"') {
            if (!field.empty() || afterQuote)
                throw InputError(file, line, static_cast<int>(record.size()) + 1,
                                 "a double quote inside an unquoted field");
            quoted = true;
            quoteLine = line;
            anything = true;
        } else {
            if (afterQuote)
                throw InputError(file, line, static_cast<int>(record.size()) + 1,
                                 "text after the closing double quote of a field");
            field += c;
            anything = true;
        }
    }
    if (quoted)
        throw InputError(file, quoteLine, static_cast<int>(record.size()) + 1,
                         "a double quote is never closed");
    // The last record may end without a line end; text that does end with one has nothing pending
    // here.
    if (anything || !field.empty() || !record.empty())
        endRecord();
    return records;
}

std::vector<BatchPayment> ParseBatch(const std::string& text, const std::string& file) {
    std::vector<int> lines;
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    const bool marked = std::string_view(text).starts_with(kByteOrderMark);
    auto records = ParseCsv(marked ? text.substr(kByteOrderMark.size()) : text, file, &lines);
    if (records.empty())
        throw InputError(file, 1, 0, "the file is empty: it needs a header line naming its columns");

    const auto& known = BatchColumns();
    std::map<std::string, size_t> columnOf;
    for (size_t k = 0; k < records[0].size(); ++k) {
        const std::string& name = records[0][k];
        bool isKnown = false;
        for (const std::string& column : known)
            isKnown = isKnown || column == name;
        if (!isKnown)
            throw InputError(file, lines[0], static_cast<int>(k) + 1, "unknown column \"" + name + "\"");
        if (!columnOf.emplace(name, k).second)
            throw InputError(file, lines[0], static_cast<int>(k) + 1,
                             "column \"" + name + "\" appears twice");
    }
    bool hasRti = columnOf.count("RtiReference") || columnOf.count("UsesRti");

    std::vector<BatchPayment> payments;
    for (size_t r = 1; r < records.size(); ++r) {
        const auto& fields = records[r];
        int line = lines[r];
        if (fields.size() != records[0].size())
            throw InputError(file, line, 0,
                             "the record has " + std::to_string(fields.size()) + " fields, the header " +
                                 std::to_string(records[0].size()));
        BatchPayment payment;
        payment.line = line;
        payment.hasRti = hasRti;
        for (const auto& [name, k] : columnOf) {
            const std::string& value = fields[k];
            int column = static_cast<int>(k) + 1;
            if (!ValidUtf8(value))
                throw InputError(file, line, column, "the text is not valid UTF-8");
            if (name == "Amount") {
                if (value.empty()) {
                    payment.amount = 0.0;
                    continue;
                }
                std::optional<double> amount = ParseAmount(value);
                if (!amount)
                    throw InputError(file, line, column, "\"" + value + "\" is not an amount in pounds and pence");
                payment.amount = *amount;
            } else if (name == "UsesRti") {
                if (value.empty()) {
                    payment.usesRti = 0;
                    continue;
                }
                char* end = nullptr;
                errno = 0;
                long long flag = std::strtoll(value.c_str(), &end, 10);
                if (end == value.c_str() || *end != '\0' || errno == ERANGE || flag < INT32_MIN ||
                    flag > INT32_MAX)
                    throw InputError(file, line, column, "\"" + value + "\" is not a whole number");
                payment.usesRti = flag;
            } else {
                std::optional<std::string>* target =
                    name == "PayerSortCode"        ? &payment.payerSortCode
                    : name == "PayerAccountNumber" ? &payment.payerAccountNumber
                    : name == "PayerAccountName"   ? &payment.payerAccountName
                    : name == "PayeeBacsReference" ? &payment.payeeBacsReference
                    : name == "PayeeSortCode"      ? &payment.payeeSortCode
                    : name == "PayeeAccountNumber" ? &payment.payeeAccountNumber
                    : name == "PayeeAccountName"   ? &payment.payeeAccountName
                    : name == "PayeeRollNumber"    ? &payment.payeeRollNumber
                    : name == "Details"            ? &payment.details
                                                   : &payment.rtiReference;
                *target = value;
            }
        }
        payments.push_back(std::move(payment));
    }
    return payments;
}

std::optional<double> ParseAmount(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::nullopt;
    const size_t last = text.find_last_not_of(" \t");
    std::string_view number(text.data() + first, last - first + 1);

    // The sign and the whole part, its grouping commas left out.
    std::string plain;
    size_t i = 0;
    if (number[0] == '-' || number[0] == '+') {
        if (number[0] == '-')
            plain += '-';
        ++i;
    }
    const size_t wholeStart = i;
    size_t digitsSinceComma = 0;
    bool grouped = false;
    for (; i < number.size() && (std::isdigit(static_cast<unsigned char>(number[i])) || number[i] == ',');
         ++i) {
        if (number[i] == ',') {
            // A comma follows one to three digits at first, three after another comma.
            if (digitsSinceComma == 0 || digitsSinceComma > 3 || (grouped && digitsSinceComma != 3))
                return std::nullopt;
            grouped = true;
            digitsSinceComma = 0;
            continue;
        }
        plain += number[i];
        ++digitsSinceComma;
    }
    if (grouped && digitsSinceComma != 3)
        return std::nullopt;
    const bool wholeDigits = i > wholeStart;
    // Pounds and pence: at most two decimals, and no exponent (1e3 is no way to write an amount,
    // and a third decimal would be rounded away unseen).
    const size_t rest = i;
    size_t fractionDigits = 0;
    if (i < number.size() && number[i] == '.') {
        for (++i; i < number.size() && std::isdigit(static_cast<unsigned char>(number[i])); ++i)
            ++fractionDigits;
    }
    if ((!wholeDigits && fractionDigits == 0) || fractionDigits > 2)
        return std::nullopt;
    if (i != number.size())
        return std::nullopt;
    if (!wholeDigits)
        plain += '0';
    plain.append(number.substr(rest));

    double value = 0;
    auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (error != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

namespace {

// The system's text for a failure, without the line end or full stop some platforms add.
std::string SystemReason(const std::string& text) {
    size_t end = text.find_last_not_of(" .\r\n");
    // Text made up wholly of the stripped characters is returned unchanged.
    return end == std::string::npos ? text : text.substr(0, end + 1);
}

} // namespace

// Throws an InputError without line or column if the path cannot be read, and returns nothing
// otherwise. A file of exactly maxBytes is accepted.
void ExpectReadableFile(const std::string& path, uint64_t maxBytes) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) {
        const std::error_code missing =
            error ? error : std::make_error_code(std::errc::no_such_file_or_directory);
        throw InputError(path, 0, 0, "cannot be opened: " + SystemReason(missing.message()));
    }
    if (std::filesystem::is_directory(status))
        throw InputError(path, 0, 0, "is a folder, not a file");
    // This has to come before the trial open below, since opening a FIFO can block until something
    // writes to it.
    if (!std::filesystem::is_regular_file(status))
        throw InputError(path, 0, 0, "is not a regular file (a device, a FIFO or a socket is not read)");
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
        throw InputError(path, 0, 0, "cannot be read: " + SystemReason(error.message()));
    // The shift turns bytes into whole MiB for the message, rounding down: 16777216 >> 20 is 16.
    if (size > maxBytes)
        throw InputError(path, 0, 0,
                         "is larger than " + std::to_string(maxBytes >> 20) +
                             " MiB, the most dorvnet reads of it");
    // The stream itself gives no cause for a failed open, so the message relies on errno, cleared
    // first to keep an older error out of it. The stream closes on return; this open is only a
    // trial.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw InputError(path, 0, 0, "cannot be opened: " + SystemReason(std::strerror(errno)));
}

// Tests the path without changing what is there. reason must not be null and is set only when the
// result is false.
bool CanWriteFile(const std::string& path, std::string* reason) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (std::filesystem::is_directory(status)) {
        *reason = "is a folder, not a file";
        return false;
    }
    if (std::filesystem::exists(status)) {
        errno = 0;
        // Append mode opens the file for writing without truncating it, so its present content
        // survives the test.
        if (std::ofstream(path, std::ios::binary | std::ios::app))
            return true;
        *reason = "cannot be written: " + SystemReason(std::strerror(errno));
        return false;
    }
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A bare file name has no parent path, and its folder is then the current one.
    const std::string folder = parent.empty() ? std::string(".") : parent.string();
    const std::filesystem::file_status folderStatus = std::filesystem::status(folder, error);
    if (!std::filesystem::is_directory(folderStatus)) {
        const std::error_code missing = error ? error : std::make_error_code(std::errc::not_a_directory);
        *reason = "its folder " + folder + " cannot be used: " + SystemReason(missing.message());
        return false;
    }
    // The file does not exist yet, so the folder's permission is asked about instead of creating
    // the file as a test.
    if (::access(folder.c_str(), W_OK) != 0) {
        *reason = "its folder " + folder + " cannot be written: " + SystemReason(std::strerror(errno));
        return false;
    }
    return true;
}

std::string ReadWholeFile(const std::string& path, uint64_t maxBytes) {
    ExpectReadableFile(path, maxBytes);
    std::ifstream in(path, std::ios::binary);
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    std::string text(static_cast<size_t>(error ? 0 : size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file that has shrunk since its size was taken ends early, setting both the fail and
    // end-of-file states; that is accepted, and other failures are errors.
    if (in.bad() || (!in && !in.eof()))
        throw InputError(path, 0, 0, "cannot be read: " + SystemReason(std::strerror(errno)));
    // Cuts off the zero bytes that a short read left unfilled at the end.
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
}

} // namespace dorvnet
