#include "calendar/Calendar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>

#include "common/FixedClock.h"
#include "common/Status.h"

namespace {

using namespace std::chrono;

constexpr LONG kBankingDay = 0;
constexpr NonBankingReason kNone = NonBankingReason::None;
constexpr NonBankingReason kHoliday = NonBankingReason::BankHoliday;
constexpr NonBankingReason kWeekend = NonBankingReason::Weekend;

std::string Describe(DATE date) {
    const auto day = CivilDayOf(date);
    if (!day) {
        return std::to_string(date) + " (outside the calendar)";
    }
    return std::to_string(date) + " (" + std::to_string(int(day->year())) + "-" +
           std::to_string(unsigned(day->month())) + "-" + std::to_string(unsigned(day->day())) + ")";
}

DATE Date(int y, unsigned m, unsigned d) {
    return AutomationDateOf(year{y} / m / d);
}

struct DayCase {
    DATE date;
    year_month_day civil;
    BOOL banking;
    LONG days;
    NonBankingReason reason;
};

void ExpectDay(const DayCase& c, commontest::Caller caller = {}) {
    const commontest::CalledFrom trace(caller);
    SCOPED_TRACE(Describe(c.date));
    ASSERT_EQ(std::optional<year_month_day>(c.civil), CivilDayOf(c.date)) << "the case's own date is wrong";
    LONG days = -7;
    NonBankingReason reason = NonBankingReason(-7);
    EXPECT_EQ(c.banking, IsBankingDay(c.date, days, reason));
    EXPECT_EQ(c.days, days);
    EXPECT_EQ(c.reason, reason);
}

TEST(IsBankingDay, HolidaysAndWeekendsOfTheYear) {
    const DayCase cases[] = {
        // Christmas on a Saturday: a weekend day of the Christmas table.
        {44555, 2021y / 12 / 25, FALSE, 4, kWeekend},
        // New Year's Day on a Saturday: its replacement Monday, and the weekend counted as holiday.
        {44564, 2022y / 1 / 3, FALSE, 1, kHoliday},
        {44562, 2022y / 1 / 1, FALSE, 3, kHoliday},
        {44563, 2022y / 1 / 2, FALSE, 2, kHoliday},
        // New Year's Day on a Friday; the estimate lands on the Saturday.
        {44197, 2021y / 1 / 1, FALSE, 1, kHoliday},
        {44198, 2021y / 1 / 2, FALSE, 2, kHoliday},
        {44200, 2021y / 1 / 4, TRUE, kBankingDay, kNone},
        // Easter in April and in March.
        {44288, 2021y / 4 / 2, FALSE, 4, kHoliday},
        {44291, 2021y / 4 / 5, FALSE, 1, kHoliday},
        {44287, 2021y / 4 / 1, TRUE, kBankingDay, kNone},
        {44292, 2021y / 4 / 6, TRUE, kBankingDay, kNone},
        {42454, 2016y / 3 / 25, FALSE, 4, kHoliday},
        {42457, 2016y / 3 / 28, FALSE, 1, kHoliday},
        // Easter Sunday itself is a weekend day.
        {45382, 2024y / 3 / 31, FALSE, 1, kWeekend},
        // May: the first and the last Monday; any other Monday works; no one-off holidays.
        {43591, 2019y / 5 / 6, FALSE, 1, kHoliday},
        {43612, 2019y / 5 / 27, FALSE, 1, kHoliday},
        {43598, 2019y / 5 / 13, TRUE, kBankingDay, kNone},
        {43959, 2020y / 5 / 8, TRUE, kBankingDay, kNone},
        // August: only the last Monday.
        {43703, 2019y / 8 / 26, FALSE, 1, kHoliday},
        {43696, 2019y / 8 / 19, TRUE, kBankingDay, kNone},
        // Christmas on a Sunday.
        {44920, 2022y / 12 / 25, FALSE, 3, kWeekend},
        {44921, 2022y / 12 / 26, FALSE, 2, kHoliday},
        {44922, 2022y / 12 / 27, FALSE, 1, kHoliday},
        {Date(2022, 12, 28), 2022y / 12 / 28, TRUE, kBankingDay, kNone},
        // The plain weekend rule.
        {Date(2021, 6, 12), 2021y / 6 / 12, FALSE, 2, kWeekend},
        {Date(2021, 6, 13), 2021y / 6 / 13, FALSE, 1, kWeekend},
        {Date(2021, 6, 14), 2021y / 6 / 14, TRUE, kBankingDay, kNone},
        // Only the whole day counts.
        {44555.75, 2021y / 12 / 25, FALSE, 4, kWeekend},
        {44554.999999, 2021y / 12 / 24, TRUE, kBankingDay, kNone},
        // Before day 0 the whole day is still the largest whole number not above the date.
        {-0.25, 1899y / 12 / 29, TRUE, kBankingDay, kNone},
    };
    for (const DayCase& c : cases) {
        ExpectDay(c);
    }
}

// Every day of both tables, in years where the day falls on each weekday in turn.
TEST(IsBankingDay, NewYearAndChristmasTablesForEveryWeekday) {
    struct TableCase {
        unsigned month;
        unsigned day;
        // By weekday, Sunday first: 0 for a banking day, otherwise the days, the reason in `reasons`.
        LONG days[7];
        NonBankingReason reasons[7];
    };
    const NonBankingReason H = kHoliday, W = kWeekend, N = kNone;
    const TableCase tables[] = {
        {1, 1, {2, 1, 1, 1, 1, 1, 3}, {H, H, H, H, H, H, H}},
        {1, 2, {2, 1, 0, 0, 0, 0, 2}, {H, H, N, N, N, N, H}},
        {1, 3, {1, 1, 0, 0, 0, 0, 2}, {W, H, N, N, N, N, W}},
        {12, 25, {3, 2, 2, 2, 4, 4, 4}, {W, H, H, H, H, H, W}},
        {12, 26, {3, 2, 1, 1, 1, 3, 3}, {W, H, H, H, H, H, W}},
        {12, 27, {2, 2, 1, 0, 0, 0, 2}, {W, H, H, N, N, N, W}},
        {12, 28, {1, 1, 1, 0, 0, 0, 2}, {W, H, H, N, N, N, W}},
    };
    for (const TableCase& t : tables) {
        bool seen[7] = {};
        for (int y = 2020; y < 2034; ++y) {
            const year_month_day civil = year{y} / t.month / t.day;
            const unsigned wd = weekday{sys_days{civil}}.c_encoding();
            seen[wd] = true;
            const DATE date = AutomationDateOf(civil);
            ExpectDay({date, civil, t.days[wd] == 0 ? TRUE : FALSE, t.days[wd], t.reasons[wd]});
        }
        for (bool s : seen) {
            ASSERT_TRUE(s) << "the years chosen miss a weekday";
        }
    }
}

// Independently of the tables: each year has exactly eight weekday holidays (New Year's Day or its
// replacement, Good Friday, Easter Monday, two Mondays of May, one of August, Christmas Day and
// Boxing Day or their replacements), and no weekend day is a banking day.
TEST(IsBankingDay, EightWeekdayHolidaysAYearAndNoWeekendDay) {
    for (int y = 1990; y <= 2100; ++y) {
        int weekdayHolidays = 0;
        for (sys_days d = sys_days{year{y} / 1 / 1}; d <= sys_days{year{y} / 12 / 31}; d += days{1}) {
            const DATE date = AutomationDateOf(year_month_day{d});
            LONG daysToNext = 0;
            NonBankingReason reason = kNone;
            const BOOL banking = IsBankingDay(date, daysToNext, reason);
            const unsigned wd = weekday{d}.c_encoding();
            if (wd == 0 || wd == 6) {
                ASSERT_EQ(FALSE, banking) << Describe(date);
            } else if (!banking) {
                ++weekdayHolidays;
                ASSERT_EQ(kHoliday, reason) << Describe(date);
            }
            if (banking) {
                ASSERT_EQ(0, daysToNext) << Describe(date);
            } else {
                ASSERT_GE(daysToNext, 1) << Describe(date);
            }
        }
        EXPECT_EQ(8, weekdayHolidays) << y;
    }
}

TEST(IsBankingDay, DatesOutsideTheCalendarAreNotBankingDays) {
    const DATE outside[] = {
        -657435, // 31 December 99
        2958466, // 1 January 10000
        1e300,   -1e300, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
    };
    for (DATE date : outside) {
        SCOPED_TRACE(date);
        LONG days = 0;
        NonBankingReason reason = kNone;
        EXPECT_EQ(FALSE, IsBankingDay(date, days, reason));
        EXPECT_EQ(1, days);
        EXPECT_EQ(kHoliday, reason);
        EXPECT_EQ(FALSE, IsWeekday(date));
        EXPECT_FALSE(CivilDayOf(date).has_value());
    }
    // The first and the last day of the calendar are still days of it.
    EXPECT_EQ(std::optional<year_month_day>(100y / 1 / 1), CivilDayOf(-657434));
    EXPECT_EQ(std::optional<year_month_day>(9999y / 12 / 31), CivilDayOf(2958465.999));
}

TEST(IsWeekday, MondayToFriday) {
    const struct {
        DATE date;
        BOOL weekday;
    } cases[] = {
        {44555, FALSE},   // Saturday
        {44556, FALSE},   // Sunday
        {44557, TRUE},    // Monday
        {44554.75, TRUE}, // Friday evening
        {44561, TRUE},    // Friday
        {44562, FALSE},   // Saturday
        {1, FALSE},       // Sunday 31 December 1899
        {2, TRUE},        // Monday 1 January 1900
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.weekday, IsWeekday(c.date)) << Describe(c.date);
    }
}

// Butcher's method, independent of the one under test.
year_month_day ReferenceEaster(int y) {
    const int a = y % 19, b = y / 100, c = y % 100, d = b / 4, e = b % 4, f = (b + 8) / 25;
    const int g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30, i = c / 4, k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7, m = (a + 11 * h + 22 * l) / 451;
    const int month = (h + l - 7 * m + 114) / 31, day = (h + l - 7 * m + 114) % 31 + 1;
    return year{y} / month / day;
}

TEST(GetEasterSunday, KnownYearsAtMidnight) {
    const struct {
        LONG year;
        DATE easter;
        year_month_day civil;
    } cases[] = {
        {2000, 36639, 2000y / 4 / 23},           {2008, 39530, 2008y / 3 / 23},
        {2011, 40657, 2011y / 4 / 24},           {2024, 45382, 2024y / 3 / 31},
        {2038, 50520, 2038y / 4 / 25},           {2016, Date(2016, 3, 27), 2016y / 3 / 27},
        {2021, Date(2021, 4, 4), 2021y / 4 / 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        EXPECT_EQ(c.easter, GetEasterSunday(c.year));
        EXPECT_EQ(std::optional<year_month_day>(c.civil), CivilDayOf(c.easter));
    }
}

TEST(GetEasterSunday, AgreesWithAnIndependentMethodOverCenturies) {
    for (LONG y = 1583; y <= 9999; ++y) {
        const DATE easter = GetEasterSunday(y);
        ASSERT_EQ(AutomationDateOf(ReferenceEaster(int(y))), easter) << y;
        ASSERT_EQ(0, easter - std::floor(easter)) << y;
    }
}

TEST(GetEasterSunday, YearsWithoutAutomationDatesGiveZero) {
    for (LONG y : {LONG(99), LONG(10000), LONG(0), LONG(-1), std::numeric_limits<LONG>::max(),
                   std::numeric_limits<LONG>::min()}) {
        EXPECT_EQ(0, GetEasterSunday(y)) << y;
    }
    EXPECT_EQ(AutomationDateOf(ReferenceEaster(100)), GetEasterSunday(100));
}

TEST(GetNextLikelyBankingDay, StepsOverHolidaysAndKeepsTheTimeOfDay) {
    const struct {
        DATE after;
        DATE expected;
    } cases[] = {
        {44287, 44292},                         // Thursday 1 April 2021 -> Tuesday 6 April
        {44554, 44559},                         // Friday 24 December 2021 -> Wednesday 29 December
        {44196, 44200},                         // Thursday 31 December 2020 -> Monday 4 January (third test)
        {42727, 42732},                         // Friday 23 December 2016 -> Wednesday 28 December
        {44554.75, 44559.75},                   // the time of day stays
        {Date(2021, 6, 14), Date(2021, 6, 15)}, // an ordinary Monday -> Tuesday
        {Date(2021, 6, 11), Date(2021, 6, 14)}, // Friday -> Monday
        {2958465, 2958465},                     // the calendar's last day: nothing after it
        {2958464.5, 2958465.5},                 // Thursday 30 December 9999 -> Friday 31
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, GetNextLikelyBankingDay(c.after)) << Describe(c.after);
    }
}

// Three tests always suffice, and what they find is the first banking day after the date.
TEST(GetNextLikelyBankingDay, FindsTheFirstBankingDayForEveryDay) {
    const DATE first = Date(1990, 1, 1), last = Date(2100, 12, 31);
    for (DATE date = first; date <= last; date += 1) {
        DATE expected = date + 1;
        LONG days = 0;
        NonBankingReason reason = kNone;
        while (!IsBankingDay(expected, days, reason)) {
            expected += 1;
        }
        ASSERT_EQ(expected, GetNextLikelyBankingDay(date + 0.5) - 0.5) << Describe(date);
    }
}

SYSTEMTIME Time(WORD y, WORD mo, WORD dow, WORD d, WORD h, WORD mi, WORD s, WORD ms) {
    SYSTEMTIME t{};
    t.wYear = y;
    t.wMonth = mo;
    t.wDayOfWeek = dow;
    t.wDay = d;
    t.wHour = h;
    t.wMinute = mi;
    t.wSecond = s;
    t.wMilliseconds = ms;
    return t;
}

TEST(GetCurrentDateTime, ReadsTheCalendarClockToTheSecond) {
    const struct {
        SYSTEMTIME now;
        DATE expected;
    } cases[] = {
        {Time(2021, 12, 5, 24, 18, 0, 0, 0), 44554.75},
        {Time(2021, 12, 5, 24, 18, 0, 0, 999), 44554.75}, // milliseconds dropped
        {Time(2021, 12, 6, 25, 0, 0, 0, 0), 44555},
        {Time(2022, 1, 1, 3, 6, 30, 15, 500), 44564 + (6 * 3600 + 30 * 60 + 15) / 86400.0},
        {Time(1899, 12, 6, 30, 12, 0, 0, 0), 0.5},
    };
    for (const auto& c : cases) {
        commontest::FixedClock now(c.now);
        EXPECT_NEAR(c.expected, GetCurrentDateTime(), 1e-9);
    }
}

TEST(GetCurrentDateTime, ClockCanBeReplacedAndRestored) {
    const CalendarClock original = commontest::FixClock(commontest::LocalTime(2021, 6, 10));
    ASSERT_NE(nullptr, original);
    EXPECT_EQ(commontest::ReadFixedMoment, SetCalendarClock(nullptr));
    // Null restored the platform clock, which is what was in use before.
    EXPECT_EQ(original, SetCalendarClock(original));
}

} // namespace
