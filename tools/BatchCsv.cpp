#include "BatchCsv.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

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

bool ValidUtf8(const std::string& text) {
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

} // namespace

InputError::InputError(const std::string& file, int line, int column, const std::string& problem)
    : std::runtime_error(Place(file, line, column) + ": " + problem) {}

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

std::vector<std::vector<std::string>> ParseCsv(const std::string& text, const std::string& file,
                                               std::vector<int>* recordLines) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    int line = 1, recordLine = 1, quoteLine = 0;
    bool quoted = false, afterQuote = false, anything = false;

    auto endRecord = [&] {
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
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                    afterQuote = true;
                }
            } else {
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
            anything = true;
        } else if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            if (c == '\r')
                ++i;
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
    if (anything || !field.empty() || !record.empty())
        endRecord();
    return records;
}

std::vector<BatchPayment> ParseBatch(const std::string& text, const std::string& file) {
    std::vector<int> lines;
    auto records = ParseCsv(text, file, &lines);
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
                char* end = nullptr;
                errno = 0;
                double amount = std::strtod(value.c_str(), &end);
                if (end == value.c_str() || *end != '\0' || errno == ERANGE)
                    throw InputError(file, line, column, "\"" + value + "\" is not an amount in pounds");
                payment.amount = amount;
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

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw InputError(path, 0, 0, "cannot be opened for reading");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw InputError(path, 0, 0, "cannot be read");
    return text;
}

} // namespace dorvnet
