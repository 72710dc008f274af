// The common controls' date picker: the days it can show and the text it shows them as.
#include "ui_state.h"

namespace standin::ui {

namespace {

bool IsValidDay(WORD year, WORD month, WORD day) {
    using namespace std::chrono;
    return year_month_day{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}}.ok();
}

} // namespace

WORD WeekdayOf(WORD year, WORD month, WORD day) {
    using namespace std::chrono;
    const sys_days days{
        year_month_day{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}}};
    return static_cast<WORD>(weekday{days}.c_encoding());
}

// The picker's range: 14 September 1752 to 31 December 9999.
bool IsPickerTime(const SYSTEMTIME& time) {
    if (time.wYear < 1752 || time.wYear > 9999 || !IsValidDay(time.wYear, time.wMonth, time.wDay)) {
        return false;
    }
    if (time.wYear == 1752 && (time.wMonth < 9 || (time.wMonth == 9 && time.wDay < 14))) {
        return false;
    }
    return time.wHour < 24 && time.wMinute < 60 && time.wSecond < 60 && time.wMilliseconds < 1000;
}

// The picker's text: its date in its display format. Runs of d, M and y are day, month and year
// fields; text in single quotes and every other character stand for themselves. Without a format
// the picker shows the short date, dd/MM/yyyy.
std::string PickerText(const Window& picker) {
    if (picker.timeState != GDT_VALID) {
        return "";
    }
    static const char* const kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                        "Thursday", "Friday", "Saturday"};
    static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};
    const SYSTEMTIME& t = picker.time;
    const std::string format = picker.format.empty() ? "dd/MM/yyyy" : picker.format;
    std::string text;
    for (size_t i = 0; i < format.size();) {
        const char c = format[i];
        if (c == '\'') {
            const size_t end = format.find('\'', i + 1);
            text += format.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
            i = end == std::string::npos ? format.size() : end + 1;
            continue;
        }
        size_t run = 1;
        while (i + run < format.size() && format[i + run] == c) {
            ++run;
        }
        char number[8];
        if (c == 'd') {
            if (run >= 3) {
                text += run == 3 ? std::string(kDays[t.wDayOfWeek % 7], 3) : kDays[t.wDayOfWeek % 7];
            } else {
                std::snprintf(number, sizeof number, run == 2 ? "%02u" : "%u", t.wDay);
                text += number;
            }
        } else if (c == 'M') {
            if (run >= 3) {
                text +=
                    run == 3 ? std::string(kMonths[(t.wMonth + 11) % 12], 3) : kMonths[(t.wMonth + 11) % 12];
            } else {
                std::snprintf(number, sizeof number, run == 2 ? "%02u" : "%u", t.wMonth);
                text += number;
            }
        } else if (c == 'y') {
            if (run <= 2) {
                std::snprintf(number, sizeof number, run == 2 ? "%02u" : "%u", t.wYear % 100u);
            } else {
                std::snprintf(number, sizeof number, "%u", t.wYear);
            }
            text += number;
        } else {
            text.append(run, c);
        }
        i += run;
    }
    return text;
}

} // namespace standin::ui
