// Automation dates: days since 30 December 1899, the fraction being the time of day.
#include "PlatformTestHelpers.h"

#include <cstdio>
#include <string>

namespace {

// Builds a SYSTEMTIME from its parts, with midnight as the default time. The values are not
// checked, so the tests can pass month 0 or hour 25 on purpose. wDayOfWeek is not a parameter and
// stays 0 from the empty initializer, whatever the date.
SYSTEMTIME Fields(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0, WORD second = 0,
                  WORD milliseconds = 0) {
    SYSTEMTIME st = {};
    st.wYear = year;
    st.wMonth = month;
    st.wDay = day;
    st.wHour = hour;
    st.wMinute = minute;
    st.wSecond = second;
    st.wMilliseconds = milliseconds;
    return st;
}

// Serves both as the failure text and as the way to compare two SYSTEMTIMEs, which have no
// equality operator of their own. The weekday is left out, so a test that cares about it must
// compare it separately. Even seven five-digit WORDs with six separators take 41 characters, which
// fits the buffer.
std::string Describe(const SYSTEMTIME& st) {
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u", st.wYear, st.wMonth, st.wDay,
                  st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
    return text;
}

// One second as a fraction of a day, about 1.16e-5. The tolerance of 1e-9 used below is therefore
// some 86 microseconds, far finer than the whole seconds being tested.
constexpr double kSecond = 1.0 / 86400.0;

TEST(SystemTimeToVariantTime, CountsDaysAndTheTimeOfDay) {
    // The whole part counts days and the fraction is the time of day, also before day 0. There the
    // fraction is added away from zero: 06:00 on 29 December 1899 is -1.25, not -0.75. 1 March
    // 1900 is 61 because 1 January is 2 and January and February 1900 have 59 days together.
    struct Case {
        SYSTEMTIME fields;
        double expected;
    } cases[] = {
        {Fields(1899, 12, 30), 0},
        {Fields(1899, 12, 31), 1},
        {Fields(1900, 1, 1), 2},
        {Fields(1900, 3, 1), 61},
        {Fields(2000, 1, 1), 36526},
        {Fields(2000, 1, 1, 12), 36526.5},
        {Fields(2000, 1, 1, 6, 30, 15), 36526 + (6 * 3600 + 30 * 60 + 15) * kSecond},
        {Fields(2000, 12, 31, 23, 59, 59), 36891 + 86399 * kSecond},
        {Fields(2024, 2, 29), 45351},
        {Fields(2024, 6, 15), 45458},
        {Fields(9999, 12, 31), 2958465},
        {Fields(100, 1, 1), -657434},
        {Fields(1899, 12, 29), -1},
        {Fields(1899, 12, 29, 6), -1.25},
        {Fields(1800, 1, 1, 12), -36522.5},
    };
    for (const Case& c : cases) {
        SYSTEMTIME st = c.fields;
        // No case expects this value, so a call that reports success without writing the date
        // fails the comparison.
        double date = -12345;
        EXPECT_EQ(SystemTimeToVariantTime(&st, &date), TRUE) << Describe(c.fields);
        EXPECT_NEAR(date, c.expected, 1e-9) << Describe(c.fields);
    }
}

TEST(SystemTimeToVariantTime, CarriesOutOfRangeFieldsAndReadsShortYearsInAWindow) {
    // Fields just out of range carry into the next larger one: hour 25 is one day and 3600
    // seconds, and month 0 with day 0 goes back to December 1999 and then to the day before its
    // first. Years 0 to 49 are read as 2000 to 2049 and 50 to 99 as 1950 to 1999, so 49 and 50 pin
    // the edge of the window. Year 100 is taken literally, as the test above shows.
    struct Case {
        SYSTEMTIME fields;
        double expected;
    } cases[] = {
        {Fields(2000, 1, 1, 0, 0, 0, 999), 36526},           // milliseconds are ignored
        {Fields(2023, 2, 29), 44986},                        // 1 March 2023
        {Fields(1900, 2, 29), 61},                           // 1900 is no leap year
        {Fields(2023, 2, 30), 44987},                        // 2 March
        {Fields(2023, 4, 31), 45047},                        // 1 May
        {Fields(2023, 1, 0), 44926},                         // day 0: 31 December 2022
        {Fields(2023, 0, 1), 44896},                         // month 0: 1 December 2022
        {Fields(2000, 0, 0), 36494},                         // 30 November 1999
        {Fields(2000, 1, 1, 24), 36527},                     // hour 24: the next day
        {Fields(2000, 1, 1, 25), 36527 + 3600 * kSecond},    //
        {Fields(2000, 1, 1, 0, 60), 36526 + 3600 * kSecond}, //
        {Fields(2000, 1, 1, 0, 0, 61), 36526 + 61 * kSecond},
        {Fields(99, 1, 1), 36161}, // 1999
        {Fields(50, 1, 1), 18264}, // 1950
        {Fields(49, 1, 1), 54424}, // 2049
        {Fields(1, 1, 1), 36892},  // 2001
        {Fields(0, 1, 1), 36526},  // 2000
    };
    for (const Case& c : cases) {
        SYSTEMTIME st = c.fields;
        double date = -12345;
        EXPECT_EQ(SystemTimeToVariantTime(&st, &date), TRUE) << Describe(c.fields);
        EXPECT_NEAR(date, c.expected, 1e-9) << Describe(c.fields);
    }
}

TEST(SystemTimeToVariantTime, RefusesMonthsAbove12DaysAbove31AndYearsAbove9999) {
    // The carry has upper limits: 13, 32 and 10000 are each the first value refused, while day 0
    // and month 0 are accepted above. 65535 is what -1 becomes in a WORD, and it is refused too
    // instead of counting backwards.
    const SYSTEMTIME cases[] = {Fields(2023, 13, 1), Fields(2023, 1, 32), Fields(10000, 1, 1),
                                Fields(2000, 65535, 1), Fields(2000, 1, 65535)};
    for (const SYSTEMTIME& fields : cases) {
        SYSTEMTIME st = fields;
        double date = -12345;
        EXPECT_EQ(SystemTimeToVariantTime(&st, &date), FALSE) << Describe(fields);
        // An exact comparison is right here: -12345 has an exact double, and a refused call must
        // not touch it.
        EXPECT_EQ(date, -12345) << "left alone";
    }
}

TEST(VariantTimeToSystemTime, GivesFieldsWeekdayAndTheTimeRoundedToTheSecond) {
    // Weekdays run from 0 for Sunday, so day 0, a Saturday, gives 6. They have a column of their
    // own because the expected fields carry no weekday. Rounding is to the nearest second: 0.999
    // of a day is 86313.6 seconds, which becomes 86314, or 23:58:34, while 0.999994 is 86399.48
    // and stays at 23:59:59.
    struct Case {
        double date;
        SYSTEMTIME expected;
        WORD weekday;
    } cases[] = {
        {0, Fields(1899, 12, 30), 6},
        {1, Fields(1899, 12, 31), 0},
        {2, Fields(1900, 1, 1), 1},
        {36526, Fields(2000, 1, 1), 6},
        {36526.5, Fields(2000, 1, 1, 12), 6},
        {36526.25, Fields(2000, 1, 1, 6), 6},
        {36526.999, Fields(2000, 1, 1, 23, 58, 34), 6},
        {36526.999994, Fields(2000, 1, 1, 23, 59, 59), 6},
        {36526 + 0.49 * kSecond, Fields(2000, 1, 1), 6},
        {36526 + 0.51 * kSecond, Fields(2000, 1, 1, 0, 0, 1), 6},
        {36526 + 30.6 * kSecond, Fields(2000, 1, 1, 0, 0, 31), 6},
        {45000.123456789, Fields(2023, 3, 15, 2, 57, 47), 3},
        {-1, Fields(1899, 12, 29), 5},
        {-1.25, Fields(1899, 12, 29, 6), 5},
        {-1.75, Fields(1899, 12, 29, 18), 5},
        {-0.5, Fields(1899, 12, 30, 12), 6},
        {-2.5, Fields(1899, 12, 28, 12), 4},
        {-657434, Fields(100, 1, 1), 5},
        {-657434.5, Fields(100, 1, 1, 12), 5},
        {2958465, Fields(9999, 12, 31), 5},
        {2958465.5, Fields(9999, 12, 31, 12), 5},
    };
    for (const Case& c : cases) {
        // Every field starts as 9, so one the call leaves unwritten shows up in the comparison.
        // That includes the milliseconds, which must come back as 0.
        SYSTEMTIME st = Fields(9, 9, 9, 9, 9, 9, 9);
        ASSERT_EQ(VariantTimeToSystemTime(c.date, &st), TRUE) << c.date;
        EXPECT_EQ(Describe(st), Describe(c.expected)) << c.date;
        EXPECT_EQ(st.wDayOfWeek, c.weekday) << c.date;
    }
}

TEST(VariantTimeToSystemTime, RoundingUpToMidnightGivesTheNextDay) {
    // The carry moves forward in time on both sides of day 0. 0.999995 of a day is 86399.57
    // seconds, which rounds to 86400 and so to midnight of 2 January. -1.9999999 is the end of 29
    // December, so it becomes 30 December even though the number itself lies next to -2.
    struct Case {
        double date;
        SYSTEMTIME expected;
    } cases[] = {{36526.999995, Fields(2000, 1, 2)},
                 {-1.9999999, Fields(1899, 12, 30)},
                 {-0.999999999, Fields(1899, 12, 31)}};
    for (const Case& c : cases) {
        SYSTEMTIME st = {};
        ASSERT_EQ(VariantTimeToSystemTime(c.date, &st), TRUE) << c.date;
        EXPECT_EQ(Describe(st), Describe(c.expected)) << c.date;
    }
}

TEST(VariantTimeToSystemTime, RefusesDatesBeforeTheYear100AndAfter9999) {
    // The first date refused at each end is one whole day past the limits accepted above, -657434
    // and 2958465. 1e10 is also beyond a 32-bit day count, so the range has to be checked before
    // any narrowing.
    for (double date : {-657435.0, -657435.0001, 2958466.0, 2958466.5, 1e10}) {
        SYSTEMTIME st = Fields(9, 9, 9);
        EXPECT_EQ(VariantTimeToSystemTime(date, &st), FALSE) << date;
        EXPECT_EQ(Describe(st), Describe(Fields(9, 9, 9))) << "left alone";
    }
}

// Whole days and times to the second, as the component's dates are, survive the round trip.
TEST(AutomationDates, WholeDaysAndSecondsRoundTrip) {
    // The first and last second of the day, values next to a minute and an hour boundary, noon,
    // and 12:45:30.
    const int seconds[] = {0, 1, 59, 3599, 43200, 45930, 86399};
    // The step of 37 shares no factor with 7, so the days fall on every weekday. The loop crosses
    // from negative to positive dates by going from -1 to 36.
    for (int day = -1000; day <= 80000; day += 37) {
        for (int second : seconds) {
            SYSTEMTIME st = {};
            // Before day 0 the time must be subtracted: noon on day -1 is -1.5. Adding it would
            // give -0.5, which is noon on day 0.
            double date = day >= 0 ? day + second * kSecond : day - second * kSecond;
            ASSERT_EQ(VariantTimeToSystemTime(date, &st), TRUE) << date;
            // Only the time is compared here. A wrong day is caught below, when the same fields
            // are converted back and compared with the starting date.
            EXPECT_EQ(st.wHour * 3600 + st.wMinute * 60 + st.wSecond, second) << date;
            double back = -12345;
            ASSERT_EQ(SystemTimeToVariantTime(&st, &back), TRUE) << Describe(st);
            EXPECT_NEAR(back, date, 1e-9) << Describe(st);
        }
    }
}

} // namespace
