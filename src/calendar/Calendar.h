// The banking-day calendar: which days the bank processes payments on.
//
// Dates are automation dates (days counted from 30 December 1899, the fraction being the time of
// day). The calendar looks only at the whole day, the largest whole number not above the date, and
// knows the weekend and a fixed set of bank holidays, each by its rule: New Year's Day, Good Friday,
// Easter Monday, the first and the last Monday of May, the last Monday of August, Christmas Day,
// Boxing Day, and the weekdays that replace a New Year's Day, Christmas Day or Boxing Day falling on
// a weekend. There are no one-off holidays and no regional variants.
//
// For a day that is not a banking day the calendar also gives the reason and the number of days to
// the next likely banking day. That count is an estimate that lands on a banking day in most cases
// (a weekend day gives the distance to the Monday even when that Monday is a holiday); callers test
// again after stepping, as GetNextLikelyBankingDay does.
//
// Every operation is a pure function of its arguments except GetCurrentDateTime, which reads the
// calendar clock.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <chrono>
#include <optional>

// Why a day is not a banking day.
enum class NonBankingReason : LONG {
    None = 0,
    BankHoliday = 1,
    Weekend = 2,
};

// The current local date and time as an automation date, to the second (milliseconds are dropped),
// read from the calendar clock.
DATE GetCurrentDateTime();

// TRUE when the day is Monday to Friday.
BOOL IsWeekday(DATE date);

// That year's Easter Sunday (Gregorian calendar) at midnight. Years outside 100 to 9999, which the
// platform's automation dates do not cover, give 0.
DATE GetEasterSunday(LONG year);

// TRUE when the day is a banking day; `daysToNextLikely` and `reason` are then 0 and None. Otherwise
// FALSE, with the estimated number of days (at least 1) to the next likely banking day and the
// reason. Both out-values are always set. A date outside the automation date range (1 January 100
// to 31 December 9999), or not a number, is not a banking day: 1 day, BankHoliday.
BOOL IsBankingDay(DATE date, LONG& daysToNextLikely, NonBankingReason& reason);

// The first banking day found after `date`, with `date`'s time of day: the next day, stepped on by
// the estimate of IsBankingDay at most twice; `date` itself when the third test still finds no
// banking day.
DATE GetNextLikelyBankingDay(DATE date);

// The civil day (proleptic Gregorian) of a date's whole day; nothing for a date outside 1 January
// 100 to 31 December 9999 or not a number.
std::optional<std::chrono::year_month_day> CivilDayOf(DATE date);

// The automation date of a civil day at midnight.
DATE AutomationDateOf(std::chrono::year_month_day day);

// The clock the calendar reads: fills in the local date and time, as GetLocalTime does. Tests and
// the command-line host's fixed "today" replace it; null restores GetLocalTime. Gives the clock
// that was in use.
using CalendarClock = void (*)(SYSTEMTIME* localTime);
CalendarClock SetCalendarClock(CalendarClock clock);
