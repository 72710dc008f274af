#include "statements/StatementDates.h"

#include <cstring>
#include <iterator>

#include "statements/CLocaleText.h"

namespace {

using statementtext::AtoiValue;
using statementtext::IsCSpace;
using statementtext::IsDigit;

struct Piece {
    const char* start;
    size_t length;
};

// The first pieces (at most 3) of `text` between `separator` characters, as strtok gives them:
// runs of separators count as one and empty pieces are skipped. Gives how many there are.
size_t SplitPieces(const char* text, char separator, Piece (&pieces)[3]) {
    size_t count = 0;
    const char* p = text;
    while (*p != '\0' && count < std::size(pieces)) {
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
        pieces[count++] = {start, static_cast<size_t>(p - start)};
    }
    return count;
}

// Whether the `length` characters at `text` begin, by atoi's rules, with digits (after white space
// and a sign).
bool HasAtoiDigits(const char* text, size_t length) {
    size_t i = 0;
    while (i < length && IsCSpace(text[i])) {
        ++i;
    }
    if (i < length && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    return i < length && IsDigit(text[i]);
}

// One written form of a date as read: its day, month and year by atoi's rules, whether each part
// had digits at all, and the automation date the conversion gives for them.
struct DateForm {
    bool pieces = false;    // the text gives three pieces in this form
    bool digits = false;    // each of the three begins with digits
    bool converted = false; // the conversion took the parts
    long long day = 0;
    long long month = 0;
    long long year = 0;
    DATE date = 0;
};

// One written form of a date: three pieces split at `separator`, in the order given by the three
// indexes (which piece holds the day, the month and the year). The form is converted when the text
// gives three pieces, the parts fit the calendar's fields and the conversion takes the date.
DateForm ReadDateForm(const char* text, char separator, int dayPiece, int monthPiece, int yearPiece) {
    DateForm form;
    Piece pieces[3];
    if (SplitPieces(text, separator, pieces) < 3) {
        return form;
    }
    form.pieces = true;
    if (pieces[0].start[0] == '"') {
        ++pieces[0].start;
        --pieces[0].length;
    }
    form.digits = HasAtoiDigits(pieces[0].start, pieces[0].length) &&
                  HasAtoiDigits(pieces[1].start, pieces[1].length) &&
                  HasAtoiDigits(pieces[2].start, pieces[2].length);
    form.day = AtoiValue(pieces[dayPiece].start, pieces[dayPiece].length);
    form.month = AtoiValue(pieces[monthPiece].start, pieces[monthPiece].length);
    form.year = AtoiValue(pieces[yearPiece].start, pieces[yearPiece].length);
    // The calendar's fields are 16-bit; a larger part must not wrap round into a valid one.
    if (form.day < 0 || form.day > 0xFFFF || form.month < 0 || form.month > 0xFFFF || form.year < 0 ||
        form.year > 0xFFFF) {
        return form;
    }
    SYSTEMTIME civil{};
    civil.wYear = static_cast<WORD>(form.year);
    civil.wMonth = static_cast<WORD>(form.month);
    civil.wDay = static_cast<WORD>(form.day);
    form.converted = SystemTimeToVariantTime(&civil, &form.date) != FALSE;
    return form;
}

// Whether a converted form names a day of the calendar: the conversion carries a day of 0 or past
// the month's end, and a month of 0, into the months around it, so the day it gives back is then
// another one.
bool NamesItsDay(const DateForm& form) {
    SYSTEMTIME back{};
    return form.digits && VariantTimeToSystemTime(form.date, &back) && back.wDay == form.day &&
           back.wMonth == form.month;
}

// ParseDate's choice of form: day/month/year when it converts to a date after 30 December 1899,
// else year-month-day when that converts, else day/month/year when that converted at all.
const DateForm* ChosenForm(const DateForm& dayFirst, const DateForm& yearFirst) {
    if (dayFirst.converted && dayFirst.date >= 0.000005) {
        return &dayFirst;
    }
    if (yearFirst.converted) {
        return &yearFirst;
    }
    return dayFirst.converted ? &dayFirst : nullptr;
}

DateForm DayFirstForm(const char* text) {
    return ReadDateForm(text, '/', 0, 1, 2);
}

DateForm YearFirstForm(const char* text) {
    return ReadDateForm(text, '-', 2, 1, 0);
}

} // namespace

DATE ParseDate(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    const DateForm dayFirst = DayFirstForm(text);
    // The second form is read only when the first does not give a date after 30 December 1899.
    const DateForm yearFirst = dayFirst.converted && dayFirst.date >= 0.000005 ? DateForm() : YearFirstForm(text);
    const DateForm* chosen = ChosenForm(dayFirst, yearFirst);
    return chosen != nullptr ? chosen->date : 0;
}

DateReading ReadDate(const char* text, DATE& date) {
    if (text == nullptr) {
        date = 0;
        return DateReading::Date;
    }
    const DateForm dayFirst = DayFirstForm(text);
    const DateForm yearFirst = dayFirst.converted && dayFirst.date >= 0.000005 ? DateForm() : YearFirstForm(text);
    if (const DateForm* chosen = ChosenForm(dayFirst, yearFirst)) {
        if (NamesItsDay(*chosen)) {
            date = chosen->date;
            return DateReading::Date;
        }
        return chosen->digits ? DateReading::NoSuchDate : DateReading::NotADate;
    }
    // Neither form converted: parts out of the calendar's range (a month above 12, a day above 31),
    // or no date written at all.
    if ((dayFirst.pieces && dayFirst.digits) || (yearFirst.pieces && yearFirst.digits)) {
        return DateReading::NoSuchDate;
    }
    bool blank = true;
    for (const char* p = text; *p != '\0'; ++p) {
        blank = blank && (*p == ' ' || *p == '\t');
    }
    if (blank) {
        date = 0;
        return DateReading::Date;
    }
    return DateReading::NotADate;
}
