// Dates of a statement line: "ENTRYDATE" and "VAL_DATE", written day/month/year or year-month-day.
#pragma once

#include <windows.h>
#include <oleauto.h>

// The automation date of `text`, written as day/month/year or, failing that, year-month-day; 0 when
// the text holds no date. The year is used as written (no century is added). A date part that the
// text does not give, or one too large for the calendar's fields, makes that form fail.
DATE ParseDate(const char* text);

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
