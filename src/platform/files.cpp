// Opening files for reading: CreateFileA and CloseHandle, for the uses fileapi.h names.
#include <windows.h>
#include <fileapi.h>
#include <standin/drives.h>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex g_filesLock;
// The descriptors of the handles given out.
std::set<int> g_openFiles;

// A handle is its descriptor, moved clear of the null handle and of INVALID_HANDLE_VALUE.
HANDLE HandleOf(int fd) {
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd) + 0x1000);
}

int DescriptorOf(HANDLE handle) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(handle) - 0x1000);
}

// Whether the folder that holds `path` exists: it tells a missing file from a missing folder.
bool FolderOfExists(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD, struct _SECURITY_ATTRIBUTES*,
                          DWORD dwCreationDisposition,
                          DWORD, HANDLE) {
    if (lpFileName == nullptr || dwDesiredAccess != GENERIC_READ || dwCreationDisposition != OPEN_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::optional<std::string> path = standin::HostPath(lpFileName);
    if (!path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        switch (error) {
        case ENOENT:
            SetLastError(FolderOfExists(*path) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
            break;
        case ENOTDIR:
            SetLastError(ERROR_PATH_NOT_FOUND);
            break;
        case EMFILE:
        case ENFILE:
            SetLastError(ERROR_TOO_MANY_OPEN_FILES);
            break;
        default:
            SetLastError(ERROR_ACCESS_DENIED);
            break;
        }
        return INVALID_HANDLE_VALUE;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        // A folder is no file: opening one as a file is refused.
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    std::lock_guard lock(g_filesLock);
    g_openFiles.insert(fd);
    return HandleOf(fd);
}

BOOL WINAPI CloseHandle(HANDLE hObject) {
    const int fd = DescriptorOf(hObject);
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
