// ParseDate over any text (the input up to its first zero byte, as the reader hands it a field).
// Whatever the text, the result is a whole day that the calendar conversion could have given: the
// parser never hands on a part that wrapped round, a time of day, or a value that is not a number.
// ReadDate takes a date only as ParseDate reads it, and only a day the calendar gives back as itself.
#include <windows.h>
#include <oleauto.h>

#include <cmath>
#include <string>

#include "FuzzSupport.h"
#include "statements/StatementDates.h"

namespace {

// Automation dates of the years 1 to 9999 lie inside these bounds (the conversion adds a century to
// the years below 100 and lets a month or day of 0 carry backwards).
constexpr DATE kEarliest = -694000.0;
constexpr DATE kLatest = 2958466.0;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    text.resize(std::char_traits<char>::length(text.c_str()));

    DATE date = ParseDate(text.c_str());
    fuzz::Check(std::isfinite(date), "a date that is a number");
    fuzz::Check(date == std::floor(date), "a date at midnight");
    fuzz::Check(date > kEarliest && date < kLatest, "a date within the calendar");
    fuzz::Check(ParseDate(text.c_str()) == date, "the same text gives the same date");
    if (date >= 0.000005) {
        // A date later than the epoch comes back through the calendar as the same day.
        SYSTEMTIME civil{};
        fuzz::Check(VariantTimeToSystemTime(date, &civil) != FALSE, "a date the calendar can show");
        DATE again = 0;
        fuzz::Check(SystemTimeToVariantTime(&civil, &again) != FALSE && again == date,
                    "a date that converts back to itself");
    }
    DATE read = -1;
    const DateReading reading = ReadDate(text.c_str(), read);
    if (reading == DateReading::Date) {
        fuzz::Check(read == date, "a date read as ParseDate reads it");
        if (read != 0) {
            SYSTEMTIME civil{};
            DATE again = 0;
            fuzz::Check(VariantTimeToSystemTime(read, &civil) != FALSE &&
                            SystemTimeToVariantTime(&civil, &again) != FALSE && again == read,
                        "a date read that is a day of the calendar");
        }
    } else {
        fuzz::Check(read == -1, "no date given for a text that holds none");
    }
    return 0;
}
