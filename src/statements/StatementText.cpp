#include "statements/StatementText.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// White space as the C library's "C" locale knows it; the reader never depends on the process's
// locale.
bool IsCSpace(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

bool IsDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

// The value of `piece` by atoi's rules (white space, sign, digits; 0 without digits), held to the
// range of int so that no digit string can overflow.
long long AtoiValue(const std::string& piece) {
    long long value = std::strtoll(piece.c_str(), nullptr, 10);
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return value;
}

// The pieces of `text` between `separator` characters, as strtok gives them: runs of separators
// count as one and empty pieces are skipped. Only the first `wanted` pieces are kept.
std::vector<std::string> SplitPieces(const char* text, char separator, size_t wanted) {
    std::vector<std::string> pieces;
    const char* p = text;
    while (*p != '\0' && pieces.size() < wanted) {
        while (*p == separator) {
            ++p;
        }
        if (*p == '\0') {
            break;
        }
        const char* start = p;
        while (*p != '\0' && *p != separator) {
            ++p;
        }
        pieces.emplace_back(start, p);
    }
    return pieces;
}

// One written form of a date: three pieces split at `separator`, in the order given by the three
// indexes (which piece holds the day, the month and the year). Gives false when the text does not
// give three pieces, a part does not fit the calendar's fields, or the conversion refuses the date.
bool ConvertDateForm(const char* text, char separator, int dayPiece, int monthPiece, int yearPiece,
                     DATE& date) {
    std::vector<std::string> pieces = SplitPieces(text, separator, 3);
    if (pieces.size() < 3) {
        return false;
    }
    if (!pieces[0].empty() && pieces[0][0] == '"') {
        pieces[0].erase(0, 1);
    }
    long long day = AtoiValue(pieces[dayPiece]);
    long long month = AtoiValue(pieces[monthPiece]);
    long long year = AtoiValue(pieces[yearPiece]);
    // The calendar's fields are 16-bit; a larger part must not wrap round into a valid one.
    if (day < 0 || day > 0xFFFF || month < 0 || month > 0xFFFF || year < 0 || year > 0xFFFF) {
        return false;
    }
    SYSTEMTIME civil{};
    civil.wYear = static_cast<WORD>(year);
    civil.wMonth = static_cast<WORD>(month);
    civil.wDay = static_cast<WORD>(day);
    DATE converted = 0;
    if (!SystemTimeToVariantTime(&civil, &converted)) {
        return false;
    }
    date = converted;
    return true;
}

// The power of ten of the leading digit of the decimal number in [begin, end) (digits, an optional
// fraction, an optional exponent): tells an amount too large for a double from one too small.
long long DecimalMagnitude(const char* begin, const char* end) {
    long long magnitude = 0;
    bool seenNonZero = false;
    bool inFraction = false;
    const char* p = begin;
    for (; p < end && (IsDigit(*p) || *p == '.'); ++p) {
        if (*p == '.') {
            inFraction = true;
        } else if (!seenNonZero) {
            if (*p != '0') {
                seenNonZero = true;
                if (inFraction) {
                    --magnitude;
                }
            } else if (inFraction) {
                --magnitude;
            }
        } else if (!inFraction) {
            ++magnitude;
        }
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        magnitude += AtoiValue(std::string(p + 1, end));
    }
    return magnitude;
}

} // namespace

LONG CountFields(const char* text, char separator, bool& inQuotes) {
    if (text == nullptr) {
        return 0;
    }
    LONG count = 1;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '"') {
            inQuotes = !inQuotes;
        } else if (*p == separator && !inQuotes) {
            ++count;
        }
    }
    if (inQuotes && count > 0) {
        --count;
    }
    return count;
}

std::vector<std::string_view> SeparatedFields(const char* line, char separator) {
    std::vector<std::string_view> fields;
    if (line == nullptr) {
        return fields;
    }
    bool quoted = false;
    const char* fieldStart = line;
    for (const char* p = line; *p != '\0'; ++p) {
        if (*p == '"') {
            quoted = !quoted;
        } else if (*p == separator && !quoted) {
            fields.emplace_back(fieldStart, static_cast<size_t>(p - fieldStart));
            fieldStart = p + 1;
        }
    }
    return fields;
}

CString FieldText(std::string_view field) {
    char text[kFieldBufferSize];
    size_t length = std::min(field.size(), sizeof text - 1);
    std::memcpy(text, field.data(), length);
    text[length] = '\0';
    return CString(text);
}

std::optional<CString> GetField(const char* line, char separator, LONG n) {
    std::vector<std::string_view> fields = SeparatedFields(line, separator);
    if (n < 1 || static_cast<size_t>(n) > fields.size()) {
        return std::nullopt;
    }
    return FieldText(fields[static_cast<size_t>(n) - 1]);
}

void StripQuotes(CString& text) {
    LONG length = text.GetLength();
    if (length == 0 || text.Find('"') != 0 || text.ReverseFind('"') != length - 1) {
        return;
    }
    text = length >= 2 ? text.Mid(1, length - 2) : CString();
}

DATE ParseDate(const char* text) {
    DATE date = 0;
    if (text == nullptr) {
        return date;
    }
    if (ConvertDateForm(text, '/', 0, 1, 2, date) && date >= 0.000005) {
        return date;
    }
    // The second form keeps the first form's date when it cannot convert its own.
    ConvertDateForm(text, '-', 2, 1, 0, date);
    return date;
}

double ParseAmount(const char* text) {
    if (text == nullptr) {
        return 0.0;
    }
    const char* p = text;
    while (IsCSpace(*p)) {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // Digits must start the number: from_chars alone would also read "inf" and "nan".
    if (!IsDigit(*p) && !(*p == '.' && IsDigit(p[1]))) {
        return 0.0;
    }
    const char* end = p + std::strlen(p);
    double value = 0.0;
    auto [stop, error] = std::from_chars(p, end, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        value = DecimalMagnitude(p, stop) > 0 ? HUGE_VAL : 0.0;
    } else if (error != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}
