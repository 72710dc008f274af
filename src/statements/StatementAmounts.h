// Amounts of a statement line: "FIELDAMOUN", a decimal number of pounds.
#pragma once

#include <cstddef>

// The amount written in `text` by the rules of the C library's atof, always with the full stop as
// the decimal point: optional leading white space and sign, digits, an optional fraction and
// exponent; reading stops at the first other character; no digits give 0. An amount too large for a
// double gives an infinite value with its sign, one too small gives 0.
double ParseAmount(const char* text);

// An amount as a statement line must hold it: the `length` characters at `text` (quotes already
// removed; a zero byte must follow them) without their surrounding white space are a whole decimal
// number: an optional sign, digits (grouped by commas in threes before the decimal point, as in
// "1,234.56" and "-12,000", or not at all) and an optional fraction after a full stop, with at least
// one digit. Blanks alone, or nothing, are the amount 0. Gives false for anything else (a currency
// sign, letters, an exponent as in "1e15", a second point, grouping in the wrong places, "-" alone)
// and for a number too large for a double; otherwise `amount` is what ParseAmount gives for the
// digits without their commas.
bool ReadAmount(const char* text, size_t length, double& amount);

