// Text routines of the statement reader: splitting comma-separated lines into fields, removing
// enclosing quotes, and reading dates and amounts.
//
// A field may be enclosed in double quotes so that a separator inside it does not split it. There is
// no escape form: every double quote toggles the quoted state, wherever it stands.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "support/CString.h"

// A field taken from a line is held in a buffer of this many bytes, so a longer field is cut to
// kFieldBufferSize - 1 characters.
inline constexpr int kFieldBufferSize = 512;

// The number of fields in `text`: one more than the separators met outside quotes. `inQuotes` is the
// quoted state, read at the start and left as the text ends; callers start it at false. A field
// left open by a quote at the end is not counted. The empty text gives 1; a null text gives 0.
LONG CountFields(const char* text, char separator, bool& inQuotes);

// The `n`-th field of `line` (n counts from 1), quotes included as they stand, or no value when the
// line holds fewer than n separators outside quotes. The line's last field, which no separator ends,
// is never given. A null line gives no value.
std::optional<CString> GetField(const char* line, char separator, LONG n);

// The fields of `line` that a separator outside quotes ends, in order and quotes included, found in
// one walk: the n-th is what GetField(line, separator, n) gives before FieldText cuts it. The line's
// last field, which no separator ends, is not among them. A null line has none.
std::vector<std::string_view> SeparatedFields(const char* line, char separator);

// A field as GetField gives it: cut to kFieldBufferSize - 1 characters.
CString FieldText(std::string_view field);

// The separators of `line` that stand outside quotes, found in one walk over its first `length`
// characters, or those before its first zero byte when that comes sooner, with the quote rules of CountFields
// and SeparatedFields: their offsets are written to `ends` in order (room for `length` of them is enough) and
// their number is given. They end the fields that SeparatedFields gives: field n (from 1) runs from just
// after separator n - 1 (or the line's start) to separator n. `inQuotes` is read at the start and left as the
// line ends, as CountFields leaves it, so CountFields of the line gives the number plus one, less one when
// `inQuotes` is left true. The walk looks at 64 characters at a time: it is FindSeparatorBlocks
// below with every offset taken by TakeEnds, as the reader takes them.
LONG FindFieldEnds(const char* line, size_t length, char separator, LONG* ends, bool& inQuotes);
// The same walk without the processor's vector instructions, as builds for processors without
// them run it; FindFieldEnds gives the same results.
LONG FindFieldEndsPortable(const char* line, size_t length, char separator, LONG* ends, bool& inQuotes);

// The same walk, its separators given as masks: bit i of blocks[b] stands for character 64 * b + i
// (`blocks` has room for (length + 63) / 64 masks; their number is left in `blockCount`). Gives
// the number of separators. TakeEnds turns the masks into the offsets FindFieldEnds gives, block by
// block, so that a caller can take only those of the fields it reads.
LONG FindSeparatorBlocks(const char* line, size_t length, char separator, std::uint64_t* blocks,
                         size_t& blockCount, bool& inQuotes);
// Appends the offsets of the separators in `counted` (the mask of the block starting at `base`) to
// the `count` offsets in `ends`; gives the new count.
LONG TakeEnds(size_t base, std::uint64_t counted, LONG* ends, LONG count);

// When the first double quote of `text` is its first character and the last double quote its last
// character, leaves only the characters between them; otherwise leaves the text alone. A text that
// is a single double quote becomes empty.
void StripQuotes(CString& text);

// The automation date of `text`, written as day/month/year or, failing that, year-month-day; 0 when
// the text holds no date. The year is used as written (no century is added). A date part that the
// text does not give, or one too large for the calendar's fields, makes that form fail.
DATE ParseDate(const char* text);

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

// What ReadDate found in a date text.
enum class DateReading {
    Date,        // a date of the calendar
    NoSuchDate,  // day, month and year were read, but they name no day of the calendar
    NotADate,    // neither form gives a day, a month and a year
};

// A date as a statement line must hold it: ParseDate's forms, each of whose day, month and year are
// in range for the calendar (a day of 0 or past the month's end, a month of 0 or above 12, are not
// carried into the next month as the conversion would). Years below 100 are read as the conversion
// reads them. Gives Date with `date` set to what ParseDate gives for the text; otherwise `date` is
// left alone. A text of blanks alone holds no date and gives Date with 0, as ParseDate does.
DateReading ReadDate(const char* text, DATE& date);
