// The calendar's clock fixed at one moment for a test: from then on the calendar's "now"
// (GetCurrentDateTime, and so every processing date the component proposes) is that moment, until
// the clock is put back. A program that includes this links the calendar.
#pragma once

#include <windows.h>

#include <chrono>

#include "calendar/Calendar.h"

namespace commontest {

// A local time as GetLocalTime gives it, its day of the week filled in.
inline SYSTEMTIME LocalTime(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0) {
    using namespace std::chrono;
    SYSTEMTIME time{};
    time.wYear = year;
    time.wMonth = month;
    time.wDay = day;
    time.wDayOfWeek = static_cast<WORD>(
        weekday{sys_days{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}}}.c_encoding());
    time.wHour = hour;
    time.wMinute = minute;
    return time;
}

inline SYSTEMTIME g_fixedMoment{};

inline void ReadFixedMoment(SYSTEMTIME* localTime) {
    *localTime = g_fixedMoment;
}

// Fixes the calendar's clock at `now`, until the next call or until another clock is set
// (SetCalendarClock(nullptr) puts back the platform's); gives the clock that was in use.
inline CalendarClock FixClock(SYSTEMTIME now) {
    g_fixedMoment = now;
    return SetCalendarClock(ReadFixedMoment);
}

// The calendar's clock fixed for the life of the object; the clock in use before comes back after it.
class FixedClock {
public:
    explicit FixedClock(SYSTEMTIME now) : previous_(FixClock(now)) {}
    ~FixedClock() { SetCalendarClock(previous_); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;

    // Moves the fixed moment.
    void Set(SYSTEMTIME now) { g_fixedMoment = now; }

private:
    CalendarClock previous_;
};

} // namespace commontest
