#include "calendar/Calendar.h"

#include <cmath>
#include <cstdint>

namespace {

using namespace std::chrono;

// Day 0 of the automation dates.
constexpr sys_days kAutomationEpoch = sys_days{1899y / December / 30};

// The platform's automation dates run from 1 January 100 to 31 December 9999.
constexpr std::int64_t kFirstWholeDay = (sys_days{100y / January / 1} - kAutomationEpoch).count();
constexpr std::int64_t kLastWholeDay = (sys_days{9999y / December / 31} - kAutomationEpoch).count();
static_assert(kFirstWholeDay == -657434 && kLastWholeDay == 2958465);

// What the rule of a month says about one day.
struct DayRule {
    enum Kind { WeekendRule, Banking, NotBanking } kind;
    LONG days = 0;
    NonBankingReason reason = NonBankingReason::None;
};

constexpr DayRule kWeekendRule{DayRule::WeekendRule};
constexpr DayRule kBanking{DayRule::Banking};
constexpr DayRule Holiday(LONG days) {
    return {DayRule::NotBanking, days, NonBankingReason::BankHoliday};
}
constexpr DayRule Weekend(LONG days) {
    return {DayRule::NotBanking, days, NonBankingReason::Weekend};
}

// New Year's Day and its replacement days, by day of the month (1 to 3) and weekday (Sunday first).
// A weekend day in this table counts as part of the holiday.
constexpr DayRule kNewYearRules[3][7] = {
    {Holiday(2), Holiday(1), Holiday(1), Holiday(1), Holiday(1), Holiday(1), Holiday(3)},
    {Holiday(2), Holiday(1), kBanking, kBanking, kBanking, kBanking, Holiday(2)},
    {kWeekendRule, Holiday(1), kBanking, kBanking, kBanking, kBanking, kWeekendRule},
};

// Christmas Day, Boxing Day and their replacement days, by day of the month (25 to 28) and weekday
// (Sunday first). A weekend day in this table is reported as a weekend.
constexpr DayRule kChristmasRules[4][7] = {
    {Weekend(3), Holiday(2), Holiday(2), Holiday(2), Holiday(4), Holiday(4), Weekend(4)},
    {Weekend(3), Holiday(2), Holiday(1), Holiday(1), Holiday(1), Holiday(3), Weekend(3)},
    {Weekend(2), Holiday(2), Holiday(1), kBanking, kBanking, kBanking, Weekend(2)},
    {Weekend(1), Holiday(1), Holiday(1), kBanking, kBanking, kBanking, Weekend(2)},
};

// Sunday is 0, Saturday 6.
unsigned WeekdayIndex(year_month_day day) {
    return weekday{sys_days{day}}.c_encoding();
}

DayRule MonthRule(year_month_day day) {
    const unsigned dayOfMonth = static_cast<unsigned>(day.day());
    const unsigned weekdayIndex = WeekdayIndex(day);
    const bool monday = weekdayIndex == Monday.c_encoding();
    switch (static_cast<unsigned>(day.month())) {
    case 1:
        return dayOfMonth <= 3 ? kNewYearRules[dayOfMonth - 1][weekdayIndex] : kWeekendRule;
    case 3:
    case 4: {
        const DATE easter = GetEasterSunday(static_cast<int>(day.year()));
        const DATE today = AutomationDateOf(day);
        if (today == easter - 2) {
            return Holiday(4); // Good Friday
        }
        if (today == easter + 1) {
            return Holiday(1); // Easter Monday
        }
        return kWeekendRule;
    }
    case 5:
        if (monday) {
            return (dayOfMonth <= 7 || dayOfMonth >= 25) ? Holiday(1) : kBanking;
        }
        return kWeekendRule;
    case 8:
        if (monday) {
            return dayOfMonth >= 25 ? Holiday(1) : kBanking;
        }
        return kWeekendRule;
    case 12:
        return (dayOfMonth >= 25 && dayOfMonth <= 28) ? kChristmasRules[dayOfMonth - 25][weekdayIndex]
                                                      : kWeekendRule;
    default:
        return kWeekendRule;
    }
}

DayRule WeekendRule(year_month_day day) {
    switch (WeekdayIndex(day)) {
    case 6:
        return Weekend(2); // Saturday
    case 0:
        return Weekend(1); // Sunday
    default:
        return kBanking;
    }
}

void ReadLocalTime(SYSTEMTIME* localTime) {
    GetLocalTime(localTime);
}

CalendarClock g_clock = ReadLocalTime;

} // namespace

std::optional<year_month_day> CivilDayOf(DATE date) {
    // Written so that a date that is not a number fails the test too.
    if (!(date >= static_cast<DATE>(kFirstWholeDay) && date < static_cast<DATE>(kLastWholeDay + 1))) {
        return std::nullopt;
    }
    const auto wholeDay = static_cast<std::int64_t>(std::floor(date));
    return year_month_day{kAutomationEpoch + days{wholeDay}};
}

DATE AutomationDateOf(year_month_day day) {
    return static_cast<DATE>((sys_days{day} - kAutomationEpoch).count());
}

CalendarClock SetCalendarClock(CalendarClock clock) {
    CalendarClock previous = g_clock;
    g_clock = clock ? clock : ReadLocalTime;
    return previous;
}

DATE GetCurrentDateTime() {
    SYSTEMTIME now{};
    g_clock(&now);
    now.wMilliseconds = 0;
    DATE date = 0;
    if (!SystemTimeToVariantTime(&now, &date)) {
        return 0;
    }
    return date;
}

BOOL IsWeekday(DATE date) {
    const auto day = CivilDayOf(date);
    if (!day) {
        return FALSE;
    }
    const unsigned weekdayIndex = WeekdayIndex(*day);
    return (weekdayIndex >= 1 && weekdayIndex <= 5) ? TRUE : FALSE;
}

DATE GetEasterSunday(LONG year) {
    if (year < 100 || year > 9999) {
        return 0;
    }
    // Every division truncates, as the method prescribes; the values stay positive in this range.
    const LONG g = year % 19 + 1;
    const LONG h = year / 100 + 1;
    const LONG x = 3 * h / 4 - 12;
    const LONG z = (8 * h + 5) / 25 - 5;
    const LONG d = 5 * year / 4 - x - 10;
    LONG e = (11 * g + 20 + z - x) % 30;
    if (e < 0) {
        e += 30;
    }
    if ((e == 25 && g > 11) || e == 24) {
        ++e;
    }
    LONG n = 44 - e;
    if (n < 21) {
        n += 30;
    }
    n = n + 7 - ((d + n) % 7);
    const std::chrono::year easterYear{static_cast<int>(year)};
    const year_month_day easter =
        n > 31 ? easterYear / April / static_cast<int>(n - 31) : easterYear / March / static_cast<int>(n);
    return AutomationDateOf(easter);
}

BOOL IsBankingDay(DATE date, LONG& daysToNextLikely, NonBankingReason& reason) {
    daysToNextLikely = 0;
    reason = NonBankingReason::None;
    const auto day = CivilDayOf(date);
    if (!day) {
        daysToNextLikely = 1;
        reason = NonBankingReason::BankHoliday;
        return FALSE;
    }
    DayRule rule = MonthRule(*day);
    if (rule.kind == DayRule::WeekendRule) {
        rule = WeekendRule(*day);
    }
    if (rule.kind == DayRule::Banking) {
        return TRUE;
    }
    daysToNextLikely = rule.days;
    reason = rule.reason;
    return FALSE;
}

DATE GetNextLikelyBankingDay(DATE date) {
    DATE candidate = date + 1;
    for (int test = 0; test < 3; ++test) {
        LONG days = 0;
        NonBankingReason reason = NonBankingReason::None;
        if (IsBankingDay(candidate, days, reason)) {
            return candidate;
        }
        candidate += days;
    }
    return date;
}
