#include "settings/SettingsStore.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <cstring>

namespace {

const char kSection[] = "MIGRATED";
// Below the machine-wide application data folder; the path joining puts one backslash before it.
const char kSettingsFileName[] = "TARQ\\Tarq EBanking\\BANKSERV.INI";

// The kept path: empty until it has been built, and again after a failed attempt, so that the next
// use asks the shell once more.
char g_settingsFilePath[MAX_PATH] = "";

// The write that fails for a test: counted down to 0 by each write, which then fails with the error.
int g_writesBeforeFault = 0;
DWORD g_writeFault = ERROR_SUCCESS;

// Replaces the shell's folder while set (tests only).
bool g_useTestFolder = false;
char g_testFolder[MAX_PATH] = "";

// The folder the settings file lives under, or false when it cannot be had.
bool GetDataFolder(char (&folder)[MAX_PATH]) {
    if (g_useTestFolder) {
        std::memcpy(folder, g_testFolder, sizeof folder);
        return folder[0] != '\0';
    }
    folder[0] = '\0';
    // S_FALSE means that the folder does not exist; no settings file can be in it then either.
    return SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder) == S_OK &&
           folder[0] != '\0';
}

void BuildSettingsFilePath() {
    char path[MAX_PATH];
    if (!GetDataFolder(path))
        return;
    // A path that does not fit is never cut short: a shortened path would name some other file.
    if (!PathAppendA(path, kSettingsFileName))
        return;
    std::memcpy(g_settingsFilePath, path, sizeof g_settingsFilePath);
    g_settingsFilePath[MAX_PATH - 1] = '\0';
}

} // namespace

const char* GetSettingsFilePath() {
    if (g_settingsFilePath[0] == '\0')
        BuildSettingsFilePath();
    return g_settingsFilePath;
}

bool ReadSetting(const CString& key, char* buffer, DWORD size) {
    if (buffer == nullptr || size == 0)
        return false;
    buffer[0] = '\0';
    const char* path = GetSettingsFilePath();
    if (path[0] == '\0')
        return false;
    return GetPrivateProfileStringA(kSection, key, "", buffer, size, path) > 0;
}

void ReadSettingText(const CString& key, CString& value) {
    char text[260];
    if (ReadSetting(key, text, 259))
        value = text;
}

bool WriteSetting(const CString& key, const char* value) {
    if (value == nullptr)
        return false;
    const char* path = GetSettingsFilePath();
    if (path[0] == '\0') {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    if (g_writesBeforeFault > 0 && --g_writesBeforeFault == 0) {
        SetLastError(g_writeFault);
        return false;
    }
    return WritePrivateProfileStringA(kSection, key, value, path) != FALSE;
}

void FailSettingsWriteForTesting(int nth, DWORD error) {
    g_writesBeforeFault = nth > 0 ? nth : 0;
    g_writeFault = error;
}

void SetSettingsFolderForTesting(const char* folder) {
    g_settingsFilePath[0] = '\0';
    g_useTestFolder = folder != nullptr;
    g_testFolder[0] = '\0';
    // A folder too long to hold is taken as no folder at all.
    if (folder && std::strlen(folder) < sizeof g_testFolder)
        std::strcpy(g_testFolder, folder);
}
