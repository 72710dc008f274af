// Characters as the C library's "C" locale classes them, and atoi's value of digits: the statement
// reader's amounts and dates never depend on the process's locale.
#pragma once

#include <climits>
#include <cstddef>

namespace statementtext {

// White space as the C library's "C" locale knows it; the reader never depends on the process's
// locale.
inline bool IsCSpace(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

inline bool IsDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

// The value of the `length` characters at `text` by atoi's rules in the "C" locale (white space,
// sign, digits; 0 without digits), held to the range of int so that no digit string can overflow.
inline long long AtoiValue(const char* text, size_t length) {
    size_t i = 0;
    while (i < length && IsCSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Digits past this bound can only take the value further out of int's range.
    constexpr long long kBound = 100000000000LL;
    long long value = 0;
    for (; i < length && IsDigit(text[i]); ++i) {
        if (value < kBound) {
            value = value * 10 + (text[i] - '0');
        }
    }
    if (negative) {
        value = -value;
    }
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : value;
}

} // namespace statementtext
