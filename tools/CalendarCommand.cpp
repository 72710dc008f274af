#include "CalendarCommand.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "CommandSupport.h"
#include "PaymentFileCheck.h"
#include "calendar/Calendar.h"

namespace dorvnet {

int Calendar(CommandLine& line) {
    auto from = line.Date(line.Positional("FROM"), "FROM");
    std::string toText = line.OptionalPositional();
    auto to = toText.empty() ? from : line.Date(toText, "TO");
    line.Finish();
    if (std::chrono::sys_days(to) < std::chrono::sys_days(from))
        throw UsageError("TO (" + toText + ") is before FROM");
    for (auto day = std::chrono::sys_days(from); day <= std::chrono::sys_days(to);
         day += std::chrono::days(1)) {
        std::chrono::year_month_day civil(day);
        DATE date = AutomationDateOf(civil);
        LONG days = 0;
        NonBankingReason reason = NonBankingReason::None;
        std::string text = FormatDay(civil);
        if (IsBankingDay(date, days, reason))
            text += " banking";
        else
            text += " not " + std::to_string(days) +
                    (reason == NonBankingReason::Weekend ? " Weekend" : " BankHoliday");
        auto next = CivilDayOf(GetNextLikelyBankingDay(date));
        text += " next " + (next ? FormatDay(*next) : std::string("none"));
        std::printf("%s\n", text.c_str());
    }
    return 0;
}

} // namespace dorvnet
