#include "PlainStatementModel.h"

#include <windows.h>
#include <oleauto.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <optional>

#include "hoststub/HostStubs.h"
#include "hoststub/StubState.h"

namespace statementtest {

namespace {

const std::vector<std::string> kRequired = {"ACCOUNTNO", "UKSORTCDE",  "ENTRYDATE", "XACTTYPE",
                                            "VAL_DATE",  "FIELDAMOUN", "TEXTLINE1"};
const std::vector<std::string> kOptional = {"ACCNAME",    "TEXTLINE2",  "TEXTLINE3", "TEXTLINE4", "TEXTLINE5",
                                            "TEXTLINE6",  "TEXTLINE7",  "TEXTLINE8", "TEXTLINE9", "TEXTLINE10",
                                            "TEXTLINE11", "TEXTLINE12", "TEXTLINE13"};

void PutUtf8(unsigned c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The file's text and its code page, by its mark.
std::string Decoded(const std::string& bytes, UINT& codePage) {
    codePage = CP_ACP;
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) {
        codePage = CP_UTF8;
        return bytes.substr(3);
    }
    const bool little = bytes.rfind("\xFF\xFE", 0) == 0;
    const bool big = bytes.rfind("\xFE\xFF", 0) == 0;
    if (!little && !big)
        return bytes;
    codePage = CP_UTF8;
    std::vector<unsigned> units;
    size_t i = 2;
    for (; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(big ? (a << 8 | b) : (b << 8 | a));
    }
    const bool oddByte = i < bytes.size();
    std::string text;
    for (size_t k = 0; k < units.size(); ++k) {
        const unsigned u = units[k];
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units.size() && units[k + 1] >= 0xDC00 && units[k + 1] <= 0xDFFF) {
            PutUtf8(0x10000 + ((u - 0xD800) << 10) + (units[k + 1] - 0xDC00), text);
            ++k;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            PutUtf8(0xFFFD, text);
        } else {
            PutUtf8(u, text);
        }
    }
    if (oddByte)
        PutUtf8(0xFFFD, text);
    return text;
}

// The lines, as CR, LF and CR LF end them.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    bool pending = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            pending = false;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line += c;
            pending = true;
        }
    }
    if (pending)
        lines.push_back(line);
    return lines;
}

// The separators outside quotes, and whether a quote is left open.
std::vector<size_t> Separators(const std::string& text, bool& open) {
    std::vector<size_t> at;
    open = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"')
            open = !open;
        else if (text[i] == ',' && !open)
            at.push_back(i);
    }
    return at;
}

long CountFields(const std::string& text) {
    bool open = false;
    const long separators = static_cast<long>(Separators(text, open).size());
    return separators + 1 - (open ? 1 : 0);
}

std::string Stripped(std::string value) {
    if (!value.empty() && value.front() == '"' && value.back() == '"')
        return value.size() >= 2 ? value.substr(1, value.size() - 2) : std::string();
    return value;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The amount of a value, or none when it is no decimal number.
std::optional<double> Amount(const std::string& value) {
    size_t begin = 0;
    size_t end = value.size();
    while (begin < end && IsSpace(value[begin]))
        ++begin;
    while (end > begin && IsSpace(value[end - 1]))
        --end;
    if (begin == end)
        return 0.0;
    std::string text = value.substr(begin, end - begin);
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        text.erase(0, 1);
    }
    const size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    for (char c : fraction)
        if (!IsDigit(c))
            return std::nullopt;
    std::string digits;
    if (whole.find(',') != std::string::npos) {
        // Groups of three after the first, which has one to three.
        size_t start = 0;
        bool first = true;
        for (;;) {
            const size_t comma = whole.find(',', start);
            const std::string group = whole.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            if (group.empty() || group.size() > 3 || (!first && group.size() != 3))
                return std::nullopt;
            for (char c : group)
                if (!IsDigit(c))
                    return std::nullopt;
            digits += group;
            first = false;
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    } else {
        for (char c : whole)
            if (!IsDigit(c))
                return std::nullopt;
        digits = whole;
    }
    if (digits.empty() && fraction.empty())
        return std::nullopt;
    const std::string number = (digits.empty() ? "0" : digits) + (fraction.empty() ? "" : "." + fraction);
    double amount = 0;
    const auto [stop, error] = std::from_chars(number.data(), number.data() + number.size(), amount);
    if (error == std::errc::result_out_of_range) {
        // Too many digits for a double, or a value too small for one.
        const bool large = digits.find_first_not_of('0') != std::string::npos;
        if (large)
            return std::nullopt;
        amount = 0;
    } else if (error != std::errc() || stop != number.data() + number.size()) {
        return std::nullopt;
    }
    return negative ? -amount : amount;
}

// atoi's value of a piece, held to int's range.
long long AtoiOf(const std::string& piece, bool& digits) {
    size_t i = 0;
    while (i < piece.size() && IsSpace(piece[i]))
        ++i;
    bool negative = false;
    if (i < piece.size() && (piece[i] == '+' || piece[i] == '-'))
        negative = piece[i++] == '-';
    digits = i < piece.size() && IsDigit(piece[i]);
    long long value = 0;
    for (; i < piece.size() && IsDigit(piece[i]); ++i)
        value = std::min<long long>(value * 10 + (piece[i] - '0'), 1LL << 40);
    value = negative ? -value : value;
    return std::clamp<long long>(value, INT_MIN, INT_MAX);
}

struct Form {
    bool pieces = false;
    bool digits = false;
    bool converted = false;
    long long day = 0, month = 0, year = 0;
    DATE date = 0;
};

// One written form: the first three pieces between `separator`s (runs of them one split, empty
// pieces skipped), a leading double quote of the first skipped.
Form FormOf(const std::string& text, char separator, bool dayFirst) {
    Form form;
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : text) {
        if (c == separator) {
            if (!piece.empty())
                pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty())
        pieces.push_back(piece);
    if (pieces.size() < 3)
        return form;
    form.pieces = true;
    if (pieces[0][0] == '"')
        pieces[0].erase(0, 1);
    bool d0 = false, d1 = false, d2 = false;
    const long long first = AtoiOf(pieces[0], d0);
    const long long second = AtoiOf(pieces[1], d1);
    const long long third = AtoiOf(pieces[2], d2);
    form.digits = d0 && d1 && d2;
    form.day = dayFirst ? first : third;
    form.month = second;
    form.year = dayFirst ? third : first;
    for (long long part : {form.day, form.month, form.year})
        if (part < 0 || part > 0xFFFF)
            return form;
    SYSTEMTIME civil{};
    civil.wYear = static_cast<WORD>(form.year);
    civil.wMonth = static_cast<WORD>(form.month);
    civil.wDay = static_cast<WORD>(form.day);
    form.converted = SystemTimeToVariantTime(&civil, &form.date) != FALSE;
    return form;
}

// The date of a value of eight characters or more: its date, or the reason it has none.
std::optional<DATE> DateOf(const std::string& text, std::string& reason) {
    const Form dayFirst = FormOf(text, '/', true);
    const bool dayFirstGood = dayFirst.converted && dayFirst.date >= 0.000005;
    const Form yearFirst = dayFirstGood ? Form() : FormOf(text, '-', false);
    const Form* chosen = dayFirstGood ? &dayFirst
                         : yearFirst.converted ? &yearFirst
                         : dayFirst.converted ? &dayFirst
                                              : nullptr;
    if (chosen) {
        SYSTEMTIME back{};
        if (chosen->digits && VariantTimeToSystemTime(chosen->date, &back) && back.wDay == chosen->day &&
            back.wMonth == chosen->month)
            return chosen->date;
        reason = chosen->digits ? "no such date" : "not a date";
        return std::nullopt;
    }
    if ((dayFirst.pieces && dayFirst.digits) || (yearFirst.pieces && yearFirst.digits)) {
        reason = "no such date";
        return std::nullopt;
    }
    if (text.find_first_not_of(" \t") == std::string::npos)
        return 0.0;
    reason = "not a date";
    return std::nullopt;
}

hostobjects::OleString Widened(const std::string& text, UINT codePage) {
    if (text.empty())
        return {};
    const int units = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    hostobjects::OleString wide(static_cast<size_t>(units), 0);
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), units);
    return wide;
}

} // namespace

PlainImport PlainModelImport(const std::string& bytes, const std::string& sortCode, const std::string& accountNumber) {
    PlainImport result;
    UINT codePage = CP_ACP;
    const std::vector<std::string> lines = SplitLines(Decoded(bytes, codePage));
    if (lines.empty())
        return result;
    // The header: its first 2047 characters, up to a zero byte.
    std::string header = lines[0].substr(0, 2047);
    header = header.substr(0, header.find('\0'));
    const long headerFields = CountFields(header);
    if (headerFields < 56)
        return result;
    bool headerOpen = false;
    const std::vector<size_t> headerSeparators = Separators(header, headerOpen);
    auto columnOf = [&](const std::string& heading) -> long {
        const size_t at = header.find(heading);
        if (at == std::string::npos)
            return 0;
        long before = 0;
        for (size_t separator : headerSeparators)
            before += separator < at ? 1 : 0;
        return before + 1;
    };
    std::vector<long> columns;
    for (const std::string& heading : kRequired)
        if (long column = columnOf(heading))
            columns.push_back(column);
    if (columns.size() != kRequired.size())
        return result;
    if (headerFields > 20) {
        std::vector<long> optional;
        for (const std::string& heading : kOptional)
            if (long column = columnOf(heading))
                optional.push_back(column);
        if (optional.size() == kOptional.size())
            columns.insert(columns.end(), optional.begin(), optional.end());
    }
    result.read = true;

    long sequence = 1;
    for (size_t n = 1; n < lines.size(); ++n) {
        const std::string& whole = lines[n];
        PlainLine& line = result.lines.emplace_back();
        auto unreadable = [&](const char* reason) {
            line.kind = PlainLine::Unreadable;
            line.reason = reason;
        };
        if (whole.size() > 2047) {
            unreadable("too long");
            continue;
        }
        if (whole.find_first_not_of(" \t\r") == std::string::npos) {
            line.kind = PlainLine::Blank;
            continue;
        }
        const std::string text = whole.substr(0, whole.find('\0'));
        bool open = false;
        const std::vector<size_t> separators = Separators(text, open);
        const long fields = static_cast<long>(separators.size()) + 1 - (open ? 1 : 0);
        const char* missing = open ? "quote" : "too few fields";
        if (fields < 7) {
            unreadable(missing);
            continue;
        }
        // Field k (from 1), as the separators end it; the last one runs to the line's end.
        auto field = [&](long k) {
            const size_t from = k == 1 ? 0 : separators[static_cast<size_t>(k) - 2] + 1;
            const size_t to = static_cast<size_t>(k) <= separators.size() ? separators[static_cast<size_t>(k) - 1] : text.size();
            return text.substr(from, to - from);
        };
        if (fields > headerFields) {
            bool empty = true;
            for (long k = headerFields + 1; k <= fields; ++k)
                empty = empty && field(k).empty();
            if (!empty) {
                unreadable("too many fields");
                continue;
            }
        }
        const size_t taken = columns.size() == 20 ? 20 : 7;
        auto value = [&](size_t k) { return field(columns[k]).substr(0, 511); };
        if (static_cast<size_t>(columns[0]) > separators.size()) {
            unreadable(missing);
            continue;
        }
        const std::string account = Stripped(value(0));
        if (account.substr(0, 6) != sortCode || account.substr(std::min<size_t>(6, account.size()), 8) != accountNumber) {
            line.kind = PlainLine::OtherAccount;
            continue;
        }
        bool allThere = true;
        for (size_t k = 0; k < taken; ++k)
            allThere = allThere && static_cast<size_t>(columns[k]) <= separators.size();
        if (!allThere) {
            unreadable(missing);
            continue;
        }
        std::string reason;
        const std::string entryDate = Stripped(value(2));
        if (entryDate.size() >= 8 && !DateOf(entryDate, reason)) {
            unreadable(reason == "no such date" ? "no such date" : "not a date");
            continue;
        }
        DATE valueDate = 0;
        const std::string valueDateText = Stripped(value(4));
        if (valueDateText.size() >= 8) {
            std::optional<DATE> date = DateOf(valueDateText, reason);
            if (!date) {
                unreadable(reason == "no such date" ? "no such date" : "not a date");
                continue;
            }
            valueDate = *date;
        }
        double amount = 0;
        if (!value(5).empty()) {
            std::optional<double> read = Amount(Stripped(value(5)));
            if (!read) {
                unreadable("amount");
                continue;
            }
            amount = *read;
        }
        std::vector<std::string> narrative(13);
        narrative[0] = value(6).empty() ? "" : Stripped(value(6));
        for (size_t k = 8; k < taken; ++k)
            narrative[k - 7] = value(k).empty() ? "" : Stripped(value(k));
        std::string description;
        if (!narrative[0].empty()) {
            for (size_t k = 1; k < 13; ++k) {
                if (narrative[k].empty())
                    continue;
                const size_t first = narrative[k].find_first_not_of(' ');
                description += " " + (first == std::string::npos ? std::string() : narrative[k].substr(first));
            }
        } else {
            for (size_t k = 0; k < 13; ++k)
                description += (k > 0 ? " " : "") + narrative[k];
        }
        line.kind = PlainLine::Posted;
        result.calls.push_back("Statement.AddTransaction()");
        result.calls.push_back("Transaction.SetId(VT_I4 " + std::to_string(sequence++) + ")");
        result.calls.push_back(std::string("Transaction.SetIsCredit(") + (amount > 0.000005 ? "1" : "0") + ")");
        result.calls.push_back("Transaction.SetAmount(" + hoststub::FormatDouble(amount) + ")");
        result.calls.push_back("Transaction.SetDate(" + hoststub::FormatDouble(valueDate) + ")");
        result.calls.push_back("Transaction.SetReference(" +
                               hoststub::QuotedText(Widened(narrative[0], codePage).c_str()) + ")");
        result.calls.push_back("Transaction.SetDescription(" +
                               hoststub::QuotedText(Widened(description, codePage).c_str()) + ")");
    }
    return result;
}

} // namespace statementtest
