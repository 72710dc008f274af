// Automation dates (days since 30 December 1899, the fraction being the time of day) and the clock.
#include <testcontrols/clock.h>
#include <windows.h>

#include <chrono>
#include <cmath>
#include <ctime>

namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year;
using std::chrono::year_month_day;

const sys_days kEpoch = sys_days(year_month_day(year(1899), std::chrono::December, std::chrono::day(30)));

// Whole days from the epoch to the first of the month; months outside 1 to 12 carry into the year.
long DaysToMonth(int y, int month) {
    int m0 = month - 1;
    y += m0 >= 0 ? m0 / 12 : -((11 - m0) / 12);
    m0 = ((m0 % 12) + 12) % 12;
    sys_days first = sys_days(
        year_month_day(year(y), std::chrono::month(static_cast<unsigned>(m0 + 1)), std::chrono::day(1)));
    return static_cast<long>((first - kEpoch).count());
}

void FillFields(long dayNumber, long seconds, SYSTEMTIME* st) {
    sys_days date = kEpoch + days(dayNumber);
    year_month_day civil(date);
    std::chrono::weekday weekday(date);
    st->wYear = static_cast<WORD>(static_cast<int>(civil.year()));
    st->wMonth = static_cast<WORD>(static_cast<unsigned>(civil.month()));
    st->wDay = static_cast<WORD>(static_cast<unsigned>(civil.day()));
    st->wDayOfWeek = static_cast<WORD>(weekday.c_encoding());
    st->wHour = static_cast<WORD>(seconds / 3600);
    st->wMinute = static_cast<WORD>(seconds / 60 % 60);
    st->wSecond = static_cast<WORD>(seconds % 60);
    st->wMilliseconds = 0;
}

void FromTimespec(const std::tm& fields, long nanoseconds, SYSTEMTIME* st) {
    st->wYear = static_cast<WORD>(fields.tm_year + 1900);
    st->wMonth = static_cast<WORD>(fields.tm_mon + 1);
    st->wDayOfWeek = static_cast<WORD>(fields.tm_wday);
    st->wDay = static_cast<WORD>(fields.tm_mday);
    st->wHour = static_cast<WORD>(fields.tm_hour);
    st->wMinute = static_cast<WORD>(fields.tm_min);
    st->wSecond = static_cast<WORD>(fields.tm_sec);
    st->wMilliseconds = static_cast<WORD>(nanoseconds / 1000000);
}

} // namespace

// Years 0 to 49 are read as 2000 to 2049 and 50 to 99 as 1950 to 1999; a month of 0 or a day of 0
// (or a day past the month's end, up to 31) carries into the months and days before or after; hours,
// minutes and seconds carry likewise; milliseconds are ignored. A month above 12, a day above 31 or
// a year above 9999 gives FALSE.
INT WINAPI SystemTimeToVariantTime(LPSYSTEMTIME lpSystemTime, DOUBLE* pvtime) {
    if (lpSystemTime == nullptr || pvtime == nullptr) {
        return FALSE;
    }
    const SYSTEMTIME& st = *lpSystemTime;
    if (st.wMonth > 12 || st.wDay > 31 || st.wYear > 9999) {
        return FALSE;
    }
    int y = st.wYear;
    if (y < 100) {
        y += y < 50 ? 2000 : 1900;
    }
    long dayNumber = DaysToMonth(y, st.wMonth) + st.wDay - 1;
    // The time fields are read as signed 16-bit values, as the platform reads them.
    double time = (static_cast<SHORT>(st.wHour) * 3600.0 + static_cast<SHORT>(st.wMinute) * 60.0 +
                   static_cast<SHORT>(st.wSecond)) /
                  86400.0;
    double total = static_cast<double>(dayNumber) + time;
    if (total < 0) {
        // Before the epoch the whole part counts days backwards and the fraction still runs forwards.
        double whole = std::floor(total);
        total = whole - (total - whole);
    }
    *pvtime = total;
    return TRUE;
}

// The time of day is rounded to the nearest second (carrying into the next day); dates from
// 1 January 100 to 31 December 9999 are accepted.
INT WINAPI VariantTimeToSystemTime(DOUBLE vtime, LPSYSTEMTIME lpSystemTime) {
    if (lpSystemTime == nullptr || !(vtime > -657435.0 && vtime < 2958466.0)) {
        return FALSE;
    }
    double whole = std::trunc(vtime);
    double fraction = std::fabs(vtime - whole);
    long dayNumber = static_cast<long>(whole);
    long seconds = static_cast<long>(std::floor(fraction * 86400.0 + 0.5));
    if (seconds >= 86400) {
        seconds -= 86400;
        ++dayNumber;
    }
    FillFields(dayNumber, seconds, lpSystemTime);
    return TRUE;
}

namespace {
bool g_localTimeFixed = false;
SYSTEMTIME g_fixedLocalTime;
} // namespace

void standin::FixLocalTime(const SYSTEMTIME* localTime) {
    g_localTimeFixed = localTime != nullptr;
    if (localTime)
        g_fixedLocalTime = *localTime;
}

void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime) {
    if (g_localTimeFixed) {
        *lpSystemTime = g_fixedLocalTime;
        return;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm fields{};
    localtime_r(&now.tv_sec, &fields);
    FromTimespec(fields, now.tv_nsec, lpSystemTime);
}

void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm fields{};
    gmtime_r(&now.tv_sec, &fields);
    FromTimespec(fields, now.tv_nsec, lpSystemTime);
}
