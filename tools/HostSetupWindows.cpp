// The command-line host on Windows: the real platform, whose data folder and clock a host cannot
// choose. Answering the real windows from the options is not available yet: an export there shows
// the windows to the person at the keyboard.
#include "HostSetup.h"

namespace dorvnet {

bool SetDataFolder(const std::string&) {
    return false;
}

bool SetToday(std::chrono::year_month_day, int, int, int) {
    return false;
}

void PrepareExportAnswers(const ExportAnswers&) {}

std::vector<ShownMessage> MessagesShown() {
    return {};
}

void ResetHostSetup() {}

} // namespace dorvnet
