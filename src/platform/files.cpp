// Files over the linux file system: opening a file for reading (the statement import learns why a
// file cannot be read), and what the payment export needs to put a new file in place of an old one
// (attributes, kinds and final paths, temporary files, moving and deleting).
#include <windows.h>
#include <fileapi.h>
#include <standin/drives.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "file_errors.h"

namespace {

using standin_files::ErrorOf;

std::mutex g_filesLock;
// The descriptors of the handles given out.
std::set<int> g_openFiles;

// A handle is its descriptor, moved clear of the null handle and of INVALID_HANDLE_VALUE.
HANDLE HandleOf(int fd) {
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd) + 0x1000);
}

// The descriptor of a handle CreateFileA gave, or -1.
int DescriptorOf(HANDLE handle) {
    const int fd = static_cast<int>(reinterpret_cast<std::intptr_t>(handle) - 0x1000);
    std::lock_guard lock(g_filesLock);
    return g_openFiles.count(fd) != 0 ? fd : -1;
}

std::string FolderOf(const std::string& hostPath) {
    size_t slash = hostPath.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : hostPath.substr(0, slash);
}

// The error of a name that is not there: the file is missing when its folder exists, else the path.
DWORD MissingError(const std::string& hostPath) {
    struct stat folder;
    return ::stat(FolderOf(hostPath).c_str(), &folder) == 0 && S_ISDIR(folder.st_mode) ? ERROR_FILE_NOT_FOUND
                                                                                        : ERROR_PATH_NOT_FOUND;
}

DWORD FailedCallError(int error, const std::string& hostPath) {
    return error == ENOENT ? MissingError(hostPath) : ErrorOf(error);
}

bool NobodyMayWrite(const struct stat& info) {
    return (info.st_mode & 0222) == 0;
}

// Whether Windows file systems hold such a node: files, folders and links.
bool IsWindowsNode(const struct stat& info) {
    return S_ISREG(info.st_mode) || S_ISDIR(info.st_mode) || S_ISLNK(info.st_mode);
}

std::optional<std::string> Mapped(LPCSTR path) {
    if (path == nullptr || *path == '\0')
        return std::nullopt;
    return standin::HostPath(path);
}

// The linux path of `path` and what stands there, links not followed; nothing, with the last error
// set, when the path cannot be mapped or nothing is there.
std::optional<std::string> Lstat(LPCSTR path, struct stat& info) {
    std::optional<std::string> hostPath = Mapped(path);
    if (!hostPath) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    if (::lstat(hostPath->c_str(), &info) != 0) {
        SetLastError(FailedCallError(errno, *hostPath));
        return std::nullopt;
    }
    return hostPath;
}

} // namespace

DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) {
    struct stat info;
    std::optional<std::string> hostPath = Lstat(lpFileName, info);
    if (!hostPath)
        return INVALID_FILE_ATTRIBUTES;
    if (S_ISLNK(info.st_mode)) {
        struct stat target;
        bool folder = ::stat(hostPath->c_str(), &target) == 0 && S_ISDIR(target.st_mode);
        return FILE_ATTRIBUTE_REPARSE_POINT | (folder ? FILE_ATTRIBUTE_DIRECTORY : 0);
    }
    if (S_ISDIR(info.st_mode))
        return FILE_ATTRIBUTE_DIRECTORY;
    if (!S_ISREG(info.st_mode))
        return FILE_ATTRIBUTE_DEVICE;
    return NobodyMayWrite(info) ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_ARCHIVE;
}

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD, LPSECURITY_ATTRIBUTES,
                          DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE) {
    const bool reading = dwDesiredAccess == GENERIC_READ;
    if ((!reading && dwDesiredAccess != 0) || dwCreationDisposition != OPEN_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::optional<std::string> hostPath = Mapped(lpFileName);
    if (!hostPath) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // For its kind and path only, O_PATH opens the node without reading or writing it: a pipe does
    // not wait for a writer, a device is not opened as a device.
    int fd = ::open(hostPath->c_str(), (reading ? O_RDONLY : O_PATH) | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == EMFILE || error == ENFILE)
            SetLastError(ERROR_TOO_MANY_OPEN_FILES);
        else if (error == ENOENT || error == ENOTDIR)
            SetLastError(FailedCallError(error, *hostPath));
        else
            SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    struct stat info;
    // A folder is no file to read, and opens for its kind only with FILE_FLAG_BACKUP_SEMANTICS.
    if (::fstat(fd, &info) != 0 ||
        (S_ISDIR(info.st_mode) && (reading || (dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) == 0))) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    std::lock_guard lock(g_filesLock);
    g_openFiles.insert(fd);
    return HandleOf(fd);
}

DWORD WINAPI GetFileType(HANDLE hFile) {
    const int fd = DescriptorOf(hFile);
    struct stat info;
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FILE_TYPE_UNKNOWN;
    }
    if (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))
        return FILE_TYPE_DISK;
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return FILE_TYPE_CHAR;
    return FILE_TYPE_PIPE;
}

DWORD WINAPI GetFinalPathNameByHandleA(HANDLE hFile, LPSTR lpszFilePath, DWORD cchFilePath, DWORD dwFlags) {
    const int fd = DescriptorOf(hFile);
    if (fd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (dwFlags != (FILE_NAME_NORMALIZED | VOLUME_NAME_DOS)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    ssize_t length = ::readlink(link, target, sizeof target);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof target) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    const std::string path = std::string("\\\\?\\") + std::string(target, static_cast<size_t>(length));
    if (lpszFilePath == nullptr || path.size() >= cchFilePath)
        return static_cast<DWORD>(path.size() + 1);
    std::memcpy(lpszFilePath, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}

BOOL WINAPI CloseHandle(HANDLE hObject) {
    const int fd = static_cast<int>(reinterpret_cast<std::intptr_t>(hObject) - 0x1000);
    {
        std::lock_guard lock(g_filesLock);
        if (g_openFiles.erase(fd) == 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    ::close(fd);
    return TRUE;
}

UINT WINAPI GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName) {
    if (lpPathName == nullptr || lpTempFileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string folder = lpPathName;
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
        folder += '\\';
    const std::string prefix = std::string(lpPrefixString ? lpPrefixString : "").substr(0, 3);
    // Room for the longest name: four hexadecimal digits and ".TMP".
    if (folder.size() + prefix.size() + 8 > MAX_PATH - 1) {
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return 0;
    }
    auto nameFor = [&](UINT number) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%X.TMP", number & 0xFFFFu);
        return folder + prefix + digits;
    };
    if (uUnique != 0) {
        std::string name = nameFor(uUnique);
        std::memcpy(lpTempFileName, name.c_str(), name.size() + 1);
        return uUnique & 0xFFFFu;
    }
    // As on Windows, the numbers start from the clock and count up past the names already taken.
    UINT start = static_cast<UINT>(std::chrono::steady_clock::now().time_since_epoch().count()) & 0xFFFFu;
    for (UINT step = 0; step < 0xFFFFu; ++step) {
        UINT number = (start + step) % 0xFFFFu + 1;
        std::string name = nameFor(number);
        std::optional<std::string> hostPath = standin::HostPath(name.c_str());
        if (!hostPath) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return 0;
        }
        int fd = ::open(hostPath->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            std::memcpy(lpTempFileName, name.c_str(), name.size() + 1);
            return number;
        }
        if (errno != EEXIST) {
            SetLastError(ErrorOf(errno));
            return 0;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
    struct stat info;
    std::optional<std::string> hostPath = Lstat(lpFileName, info);
    if (!hostPath)
        return FALSE;
    if (S_ISDIR(info.st_mode) || (S_ISREG(info.st_mode) && NobodyMayWrite(info))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (::unlink(hostPath->c_str()) != 0) {
        SetLastError(FailedCallError(errno, *hostPath));
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
    if ((dwFlags & ~static_cast<DWORD>(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::optional<std::string> from = Mapped(lpExistingFileName);
    std::optional<std::string> to = Mapped(lpNewFileName);
    if (!from || !to) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    struct stat source;
    if (::lstat(from->c_str(), &source) != 0) {
        SetLastError(FailedCallError(errno, *from));
        return FALSE;
    }
    struct stat existing;
    if (::lstat(to->c_str(), &existing) == 0) {
        bool same = existing.st_dev == source.st_dev && existing.st_ino == source.st_ino;
        if (!same && (dwFlags & MOVEFILE_REPLACE_EXISTING) == 0) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
        // Only a file may be replaced, and only one that may be written; a link is replaced itself.
        if (!same && (S_ISDIR(source.st_mode) || S_ISDIR(existing.st_mode) || !IsWindowsNode(existing) ||
                      (S_ISREG(existing.st_mode) && NobodyMayWrite(existing)))) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
    }
    if (::rename(from->c_str(), to->c_str()) != 0) {
        SetLastError(FailedCallError(errno, *to));
        return FALSE;
    }
    if (dwFlags & MOVEFILE_WRITE_THROUGH) {
        int folder = ::open(FolderOf(*to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        bool synced = folder >= 0 && ::fsync(folder) == 0;
        int error = errno;
        if (folder >= 0)
            ::close(folder);
        if (!synced) {
            SetLastError(ErrorOf(error));
            return FALSE;
        }
    }
    return TRUE;
}
