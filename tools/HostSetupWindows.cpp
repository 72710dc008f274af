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

bool UseRegistryFile(const std::string&, std::string* error) {
    if (error)
        *error =
            "--registry chooses the stand-in's registry file on linux only; Windows has its own registry";
    return false;
}

void ResetHostSetup() {}

} // namespace dorvnet
