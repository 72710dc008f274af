#include "settings/SettingsStore.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <cstring>

#include "support/FilesBeside.h"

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

namespace {

// The copies' names: SET, four hexadecimal digits and ".TMP", beside the settings file.
const char kCopyPrefix[] = "SET";

// The most values one store takes: each has a bit in a mask.
constexpr int kMostSettings = 32;

// A handle closed when it goes.
struct OwnedHandle {
    HANDLE handle = INVALID_HANDLE_VALUE;
    ~OwnedHandle() {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
    // Closes it now; gives ERROR_SUCCESS or the reason the close failed.
    DWORD Close() {
        const HANDLE closing = handle;
        handle = INVALID_HANDLE_VALUE;
        return CloseHandle(closing) ? ERROR_SUCCESS : LastErrorOr(ERROR_WRITE_FAULT);
    }
};

// The copy of the settings file the values are written into: removed when it goes, unless it was
// put in place of the settings file.
struct Copy {
    CString name;
    ~Copy() {
        if (name.GetLength() != 0)
            DeleteFileA(name);
    }
};

// What stands at the settings file's path: a file to copy and replace (where a link stands there,
// the file it leads to, so that the link stays), or nothing (the copy starts empty). Anything else
// (a folder, a device, a file nobody may write) is not replaced: ERROR_ACCESS_DENIED, as the
// platform's own write gives for it.
DWORD FindSettingsFile(const CString& path, CString& target, bool& exists) {
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = LastErrorOr(ERROR_ACCESS_DENIED);
        exists = false;
        target = path;
        return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error;
    }
    exists = true;
    return FindFileToReplace(path, attributes, target);
}

// Copies every byte of the file at `path` into the open file `copy`.
DWORD CopyInto(HANDLE copy, const char* path) {
    OwnedHandle source;
    source.handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (source.handle == INVALID_HANDLE_VALUE)
        return LastErrorOr(ERROR_ACCESS_DENIED);
    char block[4096];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(source.handle, block, sizeof block, &got, nullptr))
            return LastErrorOr(ERROR_READ_FAULT);
        if (got == 0)
            return ERROR_SUCCESS;
        DWORD written = 0;
        if (!WriteFile(copy, block, got, &written, nullptr))
            return LastErrorOr(ERROR_WRITE_FAULT);
        if (written != got)
            return ERROR_WRITE_FAULT;
    }
}

// Writes one value into the copy, or fails as a test asked.
DWORD WriteInto(const CString& copy, const CString& key, const CString& value) {
    if (g_writesBeforeFault > 0 && --g_writesBeforeFault == 0)
        return g_writeFault != ERROR_SUCCESS ? g_writeFault : ERROR_WRITE_FAULT;
    SetLastError(ERROR_SUCCESS);
    return WritePrivateProfileStringA(kSection, key, value, copy) ? ERROR_SUCCESS
                                                                  : LastErrorOr(ERROR_WRITE_FAULT);
}

// Flushes the file `name` to the disk: what the platform's initialization-file function wrote may
// still be in the system's cache.
DWORD FlushToDisk(const CString& name) {
    OwnedHandle file;
    file.handle = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file.handle == INVALID_HANDLE_VALUE)
        return LastErrorOr(ERROR_ACCESS_DENIED);
    const DWORD flushed = FlushFileBuffers(file.handle) ? ERROR_SUCCESS : LastErrorOr(ERROR_WRITE_FAULT);
    const DWORD closed = file.Close();
    return flushed != ERROR_SUCCESS ? flushed : closed;
}

// Puts the complete copy in place of the settings file. A file that stood there is replaced, so that
// it keeps what protects it: the file is shared by every user of the machine, and a new file moved
// there would take only what the folder gives a new one. No backup is asked for: the replacement is
// then one renaming of the copy over the file, so that the file is never missing, and where it
// fails half way (the platform then leaves the old file gone and the copy under its own name) the
// copy, which holds every value, is moved to the name. A new name is moved to, written through.
DWORD PutInPlace(const CString& copy, const CString& target, bool replacing) {
    if (replacing) {
        if (ReplaceFileA(target, copy, nullptr, 0, nullptr, nullptr))
            return ERROR_SUCCESS;
        const DWORD error = LastErrorOr(ERROR_WRITE_FAULT);
        if (error != ERROR_UNABLE_TO_MOVE_REPLACEMENT ||
            GetFileAttributesA(target) != INVALID_FILE_ATTRIBUTES)
            return error;
    }
    return MoveFileExA(copy, target, MOVEFILE_WRITE_THROUGH) ? ERROR_SUCCESS : LastErrorOr(ERROR_WRITE_FAULT);
}

} // namespace

DWORD WriteSettings(const CString* keys, const CString* values, int count) {
    if (count < 0 || count > kMostSettings || (count > 0 && (keys == nullptr || values == nullptr)))
        return ERROR_INVALID_PARAMETER;
    const char* path = GetSettingsFilePath();
    if (path[0] == '\0')
        return ERROR_PATH_NOT_FOUND;
    CString target;
    bool exists = false;
    const DWORD found = FindSettingsFile(CString(path), target, exists);
    if (found != ERROR_SUCCESS)
        return found;

    CFilesBeside filesBeside(kCopyPrefix);
    DWORD firstError = ERROR_SUCCESS;
    // The values whose write failed: each pass leaves out one more, since a failed write may have
    // left the copy torn (the platform's function rewrites the file it writes in place).
    DWORD leftOut = 0;
    for (;;) {
        int toWrite = 0;
        for (int i = 0; i < count; ++i)
            toWrite += (leftOut & (1u << i)) == 0 ? 1 : 0;
        if (toWrite == 0)
            return firstError;

        Copy copy;
        DWORD error = ERROR_SUCCESS;
        {
            OwnedHandle made;
            made.handle = filesBeside.Create(FolderOf(target), copy.name, error);
            if (made.handle == INVALID_HANDLE_VALUE)
                return firstError != ERROR_SUCCESS ? firstError : error;
            if (exists)
                error = CopyInto(made.handle, target);
            const DWORD closed = made.Close();
            if (error == ERROR_SUCCESS)
                error = closed;
        }
        bool torn = false;
        for (int i = 0; i < count && error == ERROR_SUCCESS && !torn; ++i) {
            if ((leftOut & (1u << i)) != 0)
                continue;
            const DWORD written = WriteInto(copy.name, keys[i], values[i]);
            if (written != ERROR_SUCCESS) {
                if (firstError == ERROR_SUCCESS)
                    firstError = written;
                leftOut |= 1u << i;
                torn = true;
            }
        }
        if (torn)
            continue;
        if (error == ERROR_SUCCESS)
            error = FlushToDisk(copy.name);
        if (error == ERROR_SUCCESS) {
            error = PutInPlace(copy.name, target, exists);
            if (error == ERROR_SUCCESS) {
                copy.name = CString();
                return firstError;
            }
        }
        return firstError != ERROR_SUCCESS ? firstError : error;
    }
}

bool WriteSetting(const CString& key, const char* value) {
    if (value == nullptr)
        return false;
    const CString text(value);
    const DWORD error = WriteSettings(&key, &text, 1);
    SetLastError(error);
    return error == ERROR_SUCCESS;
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
