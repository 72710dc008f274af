// The command-line host over the linux stand-in: the scripted user answers the windows.
#include "HostSetup.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include <testcontrols/clock.h>
#include <testcontrols/registry.h>
#include <testcontrols/scripted_user.h>
#include <testcontrols/shell_folders.h>

#include "resources/resource.h"

namespace user = standin::scripted_user;

namespace dorvnet {

namespace {

// Replaces a field's text as the user does: select it all, then type.
void Retype(int field, const std::string& text) {
    user::SetText(field, "");
    user::Type(field, text);
}

} // namespace

std::string FullPath(const std::string& path) {
    std::error_code failed;
    std::filesystem::path full = std::filesystem::absolute(path, failed);
    return failed ? path : full.lexically_normal().string();
}

bool SetDataFolder(const std::string& folder, std::string* error) {
    std::error_code failed;
    if (std::filesystem::exists(folder, failed) && !std::filesystem::is_directory(folder, failed)) {
        if (error)
            *error = "is a file, not a folder";
        return false;
    }
    std::filesystem::create_directories(std::filesystem::path(folder) / "TARQ" / "Tarq EBanking", failed);
    if (failed) {
        if (error)
            *error = "the folder cannot be made: " + failed.message();
        return false;
    }
    std::string absolute = std::filesystem::absolute(folder, failed).string();
    standin::SetCommonAppDataFolder(failed ? folder.c_str() : absolute.c_str());
    return true;
}

bool SetToday(std::chrono::year_month_day day, int hour, int minute, int second) {
    SYSTEMTIME now = {};
    now.wYear = static_cast<WORD>(static_cast<int>(day.year()));
    now.wMonth = static_cast<WORD>(static_cast<unsigned>(day.month()));
    now.wDay = static_cast<WORD>(static_cast<unsigned>(day.day()));
    now.wDayOfWeek = static_cast<WORD>(std::chrono::weekday(std::chrono::sys_days(day)).c_encoding());
    now.wHour = static_cast<WORD>(hour);
    now.wMinute = static_cast<WORD>(minute);
    now.wSecond = static_cast<WORD>(second);
    standin::FixLocalTime(&now);
    return true;
}

void PrepareExportAnswers(const ExportAnswers& answers) {
    user::Reset();
    if (answers.serviceUserNumber)
        Retype(IDC_SERVICE_USER_NUMBER, *answers.serviceUserNumber);
    if (answers.serial)
        Retype(IDC_SERIAL_NO, *answers.serial);
    if (answers.narrative)
        Retype(IDC_NARRATIVE, *answers.narrative);
    if (answers.processingDate) {
        const auto& day = *answers.processingDate;
        user::PickDate(IDC_PROCESSING_DATE, static_cast<WORD>(static_cast<int>(day.year())),
                       static_cast<WORD>(static_cast<unsigned>(day.month())),
                       static_cast<WORD>(static_cast<unsigned>(day.day())));
    }
    if (answers.confirmAfterMs > 0) {
        const unsigned wait = answers.confirmAfterMs;
        user::Meanwhile([wait] { std::this_thread::sleep_for(std::chrono::milliseconds(wait)); });
    }
    if (!answers.cancelDialog) {
        user::PressOK();
        if (!answers.serial)
            user::PressOKInAnotherDialog();
    }
    // A refused answer leaves the dialog open after its message: the user then gives up, confirming
    // that the changes are to be ignored. After an accepted OK these two find no dialog and are
    // passed over.
    user::PressCancel();
    user::Answer(IDYES);
    if (answers.cancelChooser) {
        user::CancelSave();
    } else {
        user::ChooseSavePath(answers.savePath);
        // The chooser asks whether an existing file is to be replaced; after No it is open again,
        // and the user cancels it.
        std::error_code ignored;
        if (std::filesystem::exists(answers.savePath, ignored)) {
            user::Answer(answers.replaceExisting ? IDYES : IDNO);
            if (!answers.replaceExisting)
                user::CancelSave();
        }
        // Asked only when bank details fail the modulus check; otherwise the answer is not played.
        user::Answer(answers.writeDespiteModulusFailures ? IDYES : IDNO);
    }
}

void PrepareImportAnswers() {
    // A box with only an OK button is answered without a step of the script.
    user::Reset();
}

std::vector<ShownMessage> MessagesShown() {
    std::vector<ShownMessage> shown;
    for (const user::ShownMessageBox& box : user::MessageBoxes())
        shown.push_back({box.caption, box.text});
    return shown;
}

bool UseRegistryFile(const std::string& file, std::string* error) {
    return standin::UseRegistryFile(file, error);
}

void ResetHostSetup() {
    user::Reset();
    standin::FixLocalTime(nullptr);
}

} // namespace dorvnet
