#include "statements/StatementAmounts.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "statements/CLocaleText.h"
#include "statements/FieldSeparators.h"

namespace {

using statementtext::AtoiValue;
using statementtext::IsCSpace;
using statementtext::IsDigit;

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
        magnitude += AtoiValue(p + 1, static_cast<size_t>(end - p - 1));
    }
    return magnitude;
}

} // namespace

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
    // The usual amount, at most 15 digits with no exponent ("-12.50", "1234.56"): its digits as a
    // whole number are exact in a double, and so is the power of ten it is divided by, so the one
    // rounding of the division gives the double nearest the text, as from_chars does. Only where
    // doubles are computed as doubles: the x87 unit of 32-bit x86 divides in a wider format and
    // rounds twice.
#if FLT_EVAL_METHOD == 0
    {
        static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                  1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        std::uint64_t digits = 0;
        int count = 0;
        int fraction = 0;
        const char* q = p;
        for (; IsDigit(*q) && count <= 15; ++q, ++count) {
            digits = digits * 10 + static_cast<std::uint64_t>(*q - '0');
        }
        if (*q == '.') {
            for (++q; IsDigit(*q) && count <= 15; ++q, ++count, ++fraction) {
                digits = digits * 10 + static_cast<std::uint64_t>(*q - '0');
            }
        }
        if (count <= 15 && !IsDigit(*q) && *q != 'e' && *q != 'E') {
            const double value = static_cast<double>(digits) / kPowersOfTen[fraction];
            return negative ? -value : value;
        }
    }
#endif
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

bool ReadAmount(const char* text, size_t length, double& amount) {
    size_t begin = 0;
    size_t end = length;
    while (begin < end && IsCSpace(text[begin])) {
        ++begin;
    }
    while (end > begin && IsCSpace(text[end - 1])) {
        --end;
    }
    if (begin == end) {
        amount = 0.0;
        return true;
    }
    // The number's shape, in one pass: sign, whole digits (grouped or not), fraction. An exponent
    // ("1e15") is no way to write an amount: such a line is not read.
    size_t i = begin;
    if (text[i] == '+' || text[i] == '-') {
        ++i;
    }
    size_t wholeDigits = 0;
    size_t groupDigits = 0; // digits since the last comma, or since the start
    size_t commas = 0;
    for (; i < end && (IsDigit(text[i]) || text[i] == ','); ++i) {
        if (text[i] == ',') {
            // A comma follows one to three digits at first, then exactly three.
            if (groupDigits == 0 || groupDigits > 3 || (commas > 0 && groupDigits != 3)) {
                return false;
            }
            ++commas;
            groupDigits = 0;
        } else {
            ++wholeDigits;
            ++groupDigits;
        }
    }
    if (commas > 0 && groupDigits != 3) {
        return false;
    }
    size_t fractionDigits = 0;
    if (i < end && text[i] == '.') {
        for (++i; i < end && IsDigit(text[i]); ++i) {
            ++fractionDigits;
        }
    }
    if (wholeDigits + fractionDigits == 0) {
        return false;
    }
    if (i != end) {
        return false;
    }
    double value = 0.0;
    if (commas == 0) {
        // ParseAmount stops at the white space that may follow the number.
        value = ParseAmount(text + begin);
    } else {
        // The digits without their commas; an amount fits a field, so a field's room is enough.
        char plain[kFieldBufferSize];
        size_t count = 0;
        for (size_t k = begin; k < end && count < sizeof plain - 1; ++k) {
            if (text[k] != ',') {
                plain[count++] = text[k];
            }
        }
        plain[count] = '\0';
        value = ParseAmount(plain);
    }
    if (!std::isfinite(value)) {
        return false;
    }
    amount = value;
    return true;
}
