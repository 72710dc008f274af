// Files over the linux file system: opening a file for reading (the statement import learns why a
// file cannot be read), and what the payment export needs to put a new file in place of an old one
// (attributes, kinds and final paths, a new file written through the C run-time's stream and
// flushed to the disk, replacing, moving and deleting).
#include <windows.h>
#include <fileapi.h>
#include <io.h>
#include <testcontrols/drives.h>
#include <testcontrols/file_faults.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "file_errors.h"
#include "synch_handles.h"

namespace {

using standin_files::ErrorOf;
using standin_files::FileFault;

// What a handle was opened for, as the sharing rules and the seam need it.
struct OpenFile {
    DWORD access = 0;
    DWORD shareMode = 0;
    std::string path; // as the caller named it
};

std::mutex g_filesLock;
// The descriptors of the handles given out.
std::map<int, OpenFile> g_openFiles;

// A handle is its descriptor, moved clear of the null handle and of INVALID_HANDLE_VALUE.
HANDLE HandleOf(int fd) {
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd) + 0x1000);
}

int RawDescriptorOf(HANDLE handle) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(handle) - 0x1000);
}

// The descriptor of a handle CreateFileA gave, or -1.
int DescriptorOf(HANDLE handle) {
    const int fd = RawDescriptorOf(handle);
    std::lock_guard lock(g_filesLock);
    return g_openFiles.count(fd) != 0 ? fd : -1;
}

// The path the caller opened a handle by, for the seam's record; empty for a handle not given.
std::string PathOf(HANDLE handle) {
    std::lock_guard lock(g_filesLock);
    auto open = g_openFiles.find(RawDescriptorOf(handle));
    return open != g_openFiles.end() ? open->second.path : std::string();
}

// Whether a handle is open on the file `info` describes that does not let others do what needs
// `share` (FILE_SHARE_DELETE to move or remove it; 0 when the caller wants the file alone).
bool HeldAgainst(const struct stat& info, DWORD share) {
    std::lock_guard lock(g_filesLock);
    for (const auto& [fd, open] : g_openFiles) {
        struct stat held;
        if (::fstat(fd, &held) == 0 && held.st_dev == info.st_dev && held.st_ino == info.st_ino &&
            (share == 0 || (open.shareMode & share) != share)) {
            return true;
        }
    }
    return false;
}

// Whether the seam fails this call; when it does, the call's error is set.
bool Refused(const char* function, const std::string& path, DWORD bytes = 0) {
    const DWORD error = FileFault(function, path, bytes);
    if (error == ERROR_SUCCESS)
        return false;
    SetLastError(error);
    return true;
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
    if (Refused("GetFileAttributesA", lpFileName ? lpFileName : ""))
        return INVALID_FILE_ATTRIBUTES;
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

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES,
                          DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE) {
    const bool reading = dwDesiredAccess == GENERIC_READ && dwCreationDisposition == OPEN_EXISTING;
    const bool querying = dwDesiredAccess == 0 && dwCreationDisposition == OPEN_EXISTING;
    const bool creating = dwDesiredAccess == GENERIC_WRITE && dwCreationDisposition == CREATE_NEW;
    const bool opening = dwDesiredAccess == GENERIC_WRITE && dwCreationDisposition == OPEN_EXISTING;
    if (!reading && !querying && !creating && !opening) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (Refused("CreateFileA", lpFileName ? lpFileName : ""))
        return INVALID_HANDLE_VALUE;
    std::optional<std::string> hostPath = Mapped(lpFileName);
    if (!hostPath) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // For its kind and path only, O_PATH opens the node without reading or writing it: a pipe does
    // not wait for a writer, a device is not opened as a device. A new file is made only where
    // nothing, not even a link, has the name. An existing file opened for writing is opened without
    // waiting (a pipe in its place would wait for a reader), and only a file is kept open so.
    const int flags = creating  ? O_WRONLY | O_CREAT | O_EXCL
                      : opening ? O_WRONLY | O_NONBLOCK | O_NOCTTY
                      : reading ? O_RDONLY
                                : O_PATH;
    int fd = ::open(hostPath->c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        if (error == EMFILE || error == ENFILE)
            SetLastError(ERROR_TOO_MANY_OPEN_FILES);
        else if (error == EEXIST)
            SetLastError(ERROR_FILE_EXISTS);
        else if (error == ENOENT || error == ENOTDIR)
            SetLastError(creating ? ERROR_PATH_NOT_FOUND : FailedCallError(error, *hostPath));
        else if (creating)
            SetLastError(ErrorOf(error));
        else
            SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    struct stat info;
    // A folder is no file to read, and opens for its kind only with FILE_FLAG_BACKUP_SEMANTICS; only
    // a file that somebody may write opens for writing (the super-user could write any).
    if (::fstat(fd, &info) != 0 ||
        (S_ISDIR(info.st_mode) && (reading || (dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) == 0)) ||
        (opening && (!S_ISREG(info.st_mode) || NobodyMayWrite(info)))) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    std::lock_guard lock(g_filesLock);
    g_openFiles[fd] = {dwDesiredAccess, dwShareMode, lpFileName};
    return HandleOf(fd);
}

namespace {

// Whether the handle of descriptor `fd` was opened with `access`; ERROR_ACCESS_DENIED when not.
bool OpenedFor(int fd, DWORD access) {
    std::lock_guard lock(g_filesLock);
    if ((g_openFiles[fd].access & access) != 0)
        return true;
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
}

} // namespace

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
                      LPOVERLAPPED lpOverlapped) {
    if (lpNumberOfBytesWritten != nullptr)
        *lpNumberOfBytesWritten = 0;
    if (Refused("WriteFile", PathOf(hFile), nNumberOfBytesToWrite))
        return FALSE;
    const int fd = DescriptorOf(hFile);
    if (fd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (lpOverlapped != nullptr || (lpBuffer == nullptr && nNumberOfBytesToWrite != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!OpenedFor(fd, GENERIC_WRITE))
        return FALSE;
    const char* bytes = static_cast<const char*>(lpBuffer);
    DWORD done = 0;
    while (done < nNumberOfBytesToWrite) {
        const ssize_t written = ::write(fd, bytes + done, nNumberOfBytesToWrite - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            SetLastError(written < 0 ? ErrorOf(errno) : ERROR_DISK_FULL);
            if (lpNumberOfBytesWritten != nullptr)
                *lpNumberOfBytesWritten = done;
            return FALSE;
        }
        done += static_cast<DWORD>(written);
    }
    if (lpNumberOfBytesWritten != nullptr)
        *lpNumberOfBytesWritten = done;
    return TRUE;
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED lpOverlapped) {
    if (lpNumberOfBytesRead != nullptr)
        *lpNumberOfBytesRead = 0;
    if (Refused("ReadFile", PathOf(hFile), nNumberOfBytesToRead))
        return FALSE;
    const int fd = DescriptorOf(hFile);
    if (fd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (lpOverlapped != nullptr || lpNumberOfBytesRead == nullptr ||
        (lpBuffer == nullptr && nNumberOfBytesToRead != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!OpenedFor(fd, GENERIC_READ))
        return FALSE;
    ssize_t got = 0;
    do {
        got = ::read(fd, lpBuffer, nNumberOfBytesToRead);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        SetLastError(ERROR_READ_FAULT);
        return FALSE;
    }
    *lpNumberOfBytesRead = static_cast<DWORD>(got);
    return TRUE;
}

BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
    if (Refused("FlushFileBuffers", PathOf(hFile)))
        return FALSE;
    const int fd = DescriptorOf(hFile);
    if (fd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!OpenedFor(fd, GENERIC_WRITE))
        return FALSE;
    if (::fsync(fd) != 0) {
        SetLastError(ErrorOf(errno));
        return FALSE;
    }
    return TRUE;
}

DWORD WINAPI GetFileType(HANDLE hFile) {
    if (Refused("GetFileType", PathOf(hFile)))
        return FILE_TYPE_UNKNOWN;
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
    if (Refused("GetFinalPathNameByHandleA", PathOf(hFile)))
        return 0;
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
    if (standin_synch::CloseIfSynchHandle(hObject))
        return TRUE;
    const int fd = RawDescriptorOf(hObject);
    const std::string path = PathOf(hObject);
    // A close the seam refuses still closes: the handle is gone either way, as with a failed close
    // of linux's.
    const bool refused = Refused("CloseHandle", path);
    {
        std::lock_guard lock(g_filesLock);
        if (g_openFiles.erase(fd) == 0) {
            if (!refused)
                SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    if (::close(fd) != 0 && !refused) {
        SetLastError(ErrorOf(errno));
        return FALSE;
    }
    return refused ? FALSE : TRUE;
}

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
    if (Refused("DeleteFileA", lpFileName ? lpFileName : ""))
        return FALSE;
    struct stat info;
    std::optional<std::string> hostPath = Lstat(lpFileName, info);
    if (!hostPath)
        return FALSE;
    if (S_ISDIR(info.st_mode) || (S_ISREG(info.st_mode) && NobodyMayWrite(info))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (HeldAgainst(info, FILE_SHARE_DELETE)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    if (::unlink(hostPath->c_str()) != 0) {
        SetLastError(FailedCallError(errno, *hostPath));
        return FALSE;
    }
    return TRUE;
}

namespace {

// Writes a rename through to the disk: the folder that holds the new name is flushed.
bool SyncFolderOf(const std::string& hostPath) {
    int folder = ::open(FolderOf(hostPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool synced = folder >= 0 && ::fsync(folder) == 0;
    int error = errno;
    if (folder >= 0)
        ::close(folder);
    if (!synced)
        SetLastError(ErrorOf(error));
    return synced;
}

} // namespace

BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
    if ((dwFlags & ~static_cast<DWORD>(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (Refused("MoveFileExA", lpExistingFileName ? lpExistingFileName : ""))
        return FALSE;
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
    // As on Windows, a file held open by a handle that does not share deletion is not moved.
    if (HeldAgainst(source, FILE_SHARE_DELETE)) {
        SetLastError(ERROR_SHARING_VIOLATION);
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
        if (!same && HeldAgainst(existing, FILE_SHARE_DELETE)) {
            SetLastError(ERROR_SHARING_VIOLATION);
            return FALSE;
        }
    }
    if (::rename(from->c_str(), to->c_str()) != 0) {
        SetLastError(FailedCallError(errno, *to));
        return FALSE;
    }
    if ((dwFlags & MOVEFILE_WRITE_THROUGH) && !SyncFolderOf(*to))
        return FALSE;
    return TRUE;
}

BOOL WINAPI ReplaceFileA(LPCSTR lpReplacedFileName, LPCSTR lpReplacementFileName, LPCSTR lpBackupFileName,
                         DWORD dwReplaceFlags, LPVOID lpExclude, LPVOID lpReserved) {
    if (dwReplaceFlags != 0 || lpExclude != nullptr || lpReserved != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const DWORD fault = FileFault("ReplaceFileA", lpReplacedFileName ? lpReplacedFileName : "");
    if (fault != ERROR_SUCCESS && fault != ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
        SetLastError(fault);
        return FALSE;
    }
    std::optional<std::string> replaced = Mapped(lpReplacedFileName);
    std::optional<std::string> replacement = Mapped(lpReplacementFileName);
    std::optional<std::string> backup;
    if (lpBackupFileName != nullptr)
        backup = Mapped(lpBackupFileName);
    if (!replaced || !replacement || (lpBackupFileName != nullptr && !backup)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    struct stat old;
    struct stat fresh;
    if (::lstat(replaced->c_str(), &old) != 0) {
        SetLastError(FailedCallError(errno, *replaced));
        return FALSE;
    }
    if (::lstat(replacement->c_str(), &fresh) != 0) {
        SetLastError(FailedCallError(errno, *replacement));
        return FALSE;
    }
    // Files only, the replaced one writable; the replacement is opened for itself alone, the
    // replaced one shared with everyone but for deletion.
    if (!S_ISREG(old.st_mode) || !S_ISREG(fresh.st_mode) || NobodyMayWrite(old)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (HeldAgainst(fresh, 0) || HeldAgainst(old, FILE_SHARE_DELETE)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    if (old.st_dev != fresh.st_dev) {
        SetLastError(ERROR_NOT_SAME_DEVICE);
        return FALSE;
    }
    // The replacement takes on what protects the replaced file: its permissions and its owner.
    if (::chmod(replacement->c_str(), old.st_mode & 07777) != 0 ||
        ((fresh.st_uid != old.st_uid || fresh.st_gid != old.st_gid) &&
         ::chown(replacement->c_str(), old.st_uid, old.st_gid) != 0)) {
        SetLastError(ERROR_UNABLE_TO_REMOVE_REPLACED);
        return FALSE;
    }
    if (backup) {
        // The replaced file keeps its identity under the backup name, which it takes from whatever
        // had it.
        if (::rename(replaced->c_str(), backup->c_str()) != 0) {
            SetLastError(ERROR_UNABLE_TO_REMOVE_REPLACED);
            return FALSE;
        }
        if (fault == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 || ::rename(replacement->c_str(), replaced->c_str()) != 0) {
            SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
            return FALSE;
        }
    } else {
        if (fault == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
            SetLastError(fault);
            return FALSE;
        }
        // In one step, so that the replaced file is never missing.
        if (::rename(replacement->c_str(), replaced->c_str()) != 0) {
            SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
            return FALSE;
        }
    }
    return SyncFolderOf(*replaced) ? TRUE : FALSE;
}

// The C run-time's descriptors over handles: the descriptor is the handle's own, and a stream made
// from it writes through WriteFile and closes through CloseHandle, as the platform's run-time does.
namespace {

ssize_t StreamWrite(void* cookie, const char* buffer, size_t size) {
    const HANDLE handle = static_cast<HANDLE>(cookie);
    size_t done = 0;
    while (done < size) {
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(handle, buffer + done, piece, &written, nullptr)) {
            errno = GetLastError() == ERROR_DISK_FULL ? ENOSPC : EIO;
            return done > 0 ? static_cast<ssize_t>(done) : -1;
        }
        done += written;
    }
    return static_cast<ssize_t>(done);
}

int StreamClose(void* cookie) {
    if (!CloseHandle(static_cast<HANDLE>(cookie))) {
        errno = EIO;
        return EOF;
    }
    return 0;
}

} // namespace

int _open_osfhandle(intptr_t osfhandle, int flags) {
    const HANDLE handle = reinterpret_cast<HANDLE>(osfhandle);
    if (Refused("_open_osfhandle", PathOf(handle))) {
        errno = EMFILE;
        return -1;
    }
    const int fd = DescriptorOf(handle);
    if (fd < 0 || (flags & ~(_O_BINARY | _O_WRONLY)) != 0) {
        errno = EBADF;
        return -1;
    }
    return fd;
}

FILE* _fdopen(int fd, const char* mode) {
    const HANDLE handle = HandleOf(fd);
    if (Refused("_fdopen", PathOf(handle))) {
        errno = ENOMEM;
        return nullptr;
    }
    if (DescriptorOf(handle) < 0 || mode == nullptr || std::strcmp(mode, "wb") != 0) {
        errno = EINVAL;
        return nullptr;
    }
    cookie_io_functions_t functions = {};
    functions.write = StreamWrite;
    functions.close = StreamClose;
    return ::fopencookie(handle, "w", functions);
}

int _close(int fd) {
    return CloseHandle(HandleOf(fd)) ? 0 : -1;
}
