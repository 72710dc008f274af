#include "support/FilesBeside.h"

#include <cstdio>
#include <cstring>

namespace {

// The count of the numbers the names can hold.
constexpr UINT kNumbers = 0xFFFF;

// Where the numbers start: from the clock, so that files made one after the other rarely meet the
// names of each other's.
UINT FirstNumber() {
    SYSTEMTIME now;
    GetSystemTime(&now);
    return (static_cast<UINT>(now.wMinute) * 60000u + now.wSecond * 1000u + now.wMilliseconds) % kNumbers;
}

// A final path without the system's long-path prefix: "\\?\C:\PAY" gives "C:\PAY", "\\?\UNC\server"
// gives "\\server".
CString WithoutLongPathPrefix(const char* path) {
    if (std::strncmp(path, "\\\\?\\UNC\\", 8) == 0)
        return CString("\\\\") + (path + 8);
    if (std::strncmp(path, "\\\\?\\", 4) == 0)
        return CString(path + 4);
    return CString(path);
}

} // namespace

DWORD LastErrorOr(DWORD otherwise) {
    const DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? error : otherwise;
}

CString FolderOf(const CString& path) {
    const LONG backslash = path.ReverseFind('\\');
    const LONG slash = path.ReverseFind('/');
    const LONG last = backslash > slash ? backslash : slash;
    return last < 0 ? CString(".\\") : path.Left(last + 1);
}

DWORD FindFileToReplace(const CString& path, DWORD attributes, CString& target) {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return ERROR_ACCESS_DENIED;
    // Opened only to learn what it is and where a link leads; nothing is read or written.
    const HANDLE existing =
        CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (existing == INVALID_HANDLE_VALUE) {
        // A link whose target is missing among them: the link is left alone.
        return LastErrorOr(ERROR_ACCESS_DENIED);
    }
    char finalPath[1024];
    SetLastError(ERROR_SUCCESS);
    const DWORD kind = GetFileType(existing);
    const DWORD kindError = GetLastError();
    const DWORD length =
        GetFinalPathNameByHandleA(existing, finalPath, sizeof finalPath, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    const DWORD finalError = GetLastError();
    CloseHandle(existing);
    if (kind == FILE_TYPE_UNKNOWN && kindError != ERROR_SUCCESS)
        return kindError;
    // A device or a pipe: writing there would send the file to it, replacing it would remove it.
    if (kind != FILE_TYPE_DISK)
        return ERROR_ACCESS_DENIED;
    if (length == 0)
        return finalError != ERROR_SUCCESS ? finalError : ERROR_PATH_NOT_FOUND;
    if (length >= sizeof finalPath)
        return ERROR_FILENAME_EXCED_RANGE;
    const CString found = WithoutLongPathPrefix(finalPath);
    if (found.GetLength() > kLongestPath)
        return ERROR_FILENAME_EXCED_RANGE;
    // A read-only file is one its owner protected: it is not replaced (Windows' replacement refuses
    // it too, but not every implementation of the platform does). A link to a folder is no file.
    const DWORD foundAttributes = GetFileAttributesA(found);
    if (foundAttributes == INVALID_FILE_ATTRIBUTES)
        return LastErrorOr(ERROR_ACCESS_DENIED);
    if ((foundAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0)
        return ERROR_ACCESS_DENIED;
    target = found;
    return ERROR_SUCCESS;
}

HANDLE CFilesBeside::Create(const CString& folder, CString& name, DWORD& error) {
    name = CString();
    if (folder.GetLength() + kNameLength > kLongestPath) {
        error = ERROR_FILENAME_EXCED_RANGE;
        return INVALID_HANDLE_VALUE;
    }
    if (m_nextNumber == 0)
        m_nextNumber = FirstNumber() + 1;
    for (UINT attempt = 0; attempt < kNumbers; ++attempt) {
        char number[16];
        std::snprintf(number, sizeof number, "%04X.TMP", m_nextNumber);
        // The next name, for this file's next attempt or the next file.
        m_nextNumber = m_nextNumber % kNumbers + 1;
        // Named before it is made, so that a caller who removes its file by the name (and is cut
        // short by a failed allocation) never misses it; emptied when the name is another's.
        name = folder + m_prefix + number;
        const HANDLE handle = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE)
            return handle;
        const DWORD refused = LastErrorOr(ERROR_ACCESS_DENIED);
        name = CString();
        if (refused != ERROR_FILE_EXISTS && refused != ERROR_ALREADY_EXISTS) {
            error = refused;
            return INVALID_HANDLE_VALUE;
        }
    }
    error = ERROR_FILE_EXISTS;
    return INVALID_HANDLE_VALUE;
}

bool CFilesBeside::Replace(const CString& target, const CString& replacement, DWORD& error) {
    CString backup;
    const HANDLE reserved = Create(FolderOf(target), backup, error);
    if (reserved == INVALID_HANDLE_VALUE)
        return false;
    if (!CloseHandle(reserved)) {
        error = LastErrorOr(ERROR_WRITE_FAULT);
        DeleteFileA(backup);
        return false;
    }
    if (ReplaceFileA(target, replacement, backup, 0, nullptr, nullptr)) {
        DeleteFileA(backup);
        return true;
    }
    error = LastErrorOr(ERROR_WRITE_FAULT);
    if ((error == ERROR_UNABLE_TO_MOVE_REPLACEMENT || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) &&
        MoveFileExA(backup, target, MOVEFILE_WRITE_THROUGH)) {
        return false;
    }
    // The backup is removed only while a file stands at the target: otherwise it may hold the old
    // file's only copy, which is then left under its name.
    if (GetFileAttributesA(target) != INVALID_FILE_ATTRIBUTES)
        DeleteFileA(backup);
    return false;
}
