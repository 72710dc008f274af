#include "payments/PaymentFile.h"

#include <cerrno>
#include <cstring>
#include <new>

namespace {

// The temporary file's name starts so; the system adds a number and ".TMP".
constexpr char kTemporaryPrefix[] = "PAY";

// Where a failed call of the C run-time leaves no code of the system's, its errno in the system's
// terms.
DWORD SystemErrorOf(int error) {
    switch (error) {
    case ENOSPC:
    case EFBIG:
        return ERROR_DISK_FULL;
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case ENOENT:
        return ERROR_PATH_NOT_FOUND;
    default:
        return ERROR_WRITE_FAULT;
    }
}

// The folder part of `path` with its last separator ("C:\PAY\" of "C:\PAY\MAY.TXT"), or the
// current folder when the path has none.
CString FolderOf(const CString& path) {
    const LONG backslash = path.ReverseFind('\\');
    const LONG slash = path.ReverseFind('/');
    const LONG last = backslash > slash ? backslash : slash;
    return last < 0 ? CString(".\\") : path.Left(last + 1);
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

CPaymentFile::CPaymentFile(const CString& chosenPath) {
    if (FindTarget(chosenPath))
        OpenTemporary();
}

CPaymentFile::~CPaymentFile() {
    Discard();
}

bool CPaymentFile::FindTarget(const CString& chosenPath) {
    const DWORD attributes = GetFileAttributesA(chosenPath);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) {
            // Nothing stands there: the new file takes the chosen name.
            m_target = chosenPath;
            return true;
        }
        m_error = error;
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        m_error = ERROR_ACCESS_DENIED;
        return false;
    }
    // Opened only to learn what it is and where a link leads; nothing is read or written.
    const HANDLE existing =
        CreateFileA(chosenPath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (existing == INVALID_HANDLE_VALUE) {
        // A link whose target is missing among them: the link is left alone.
        m_error = GetLastError();
        return false;
    }
    char finalPath[1024];
    const DWORD kind = GetFileType(existing);
    const DWORD length =
        GetFinalPathNameByHandleA(existing, finalPath, sizeof finalPath, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    const DWORD finalError = GetLastError();
    CloseHandle(existing);
    if (kind != FILE_TYPE_DISK) {
        // A device or a pipe: writing there would send the file to it, replacing it would remove it.
        m_error = ERROR_ACCESS_DENIED;
        return false;
    }
    if (length == 0 || length >= sizeof finalPath) {
        m_error = length == 0 ? finalError : ERROR_FILENAME_EXCED_RANGE;
        return false;
    }
    m_target = WithoutLongPathPrefix(finalPath);
    // A read-only file is one its owner protected: it is not replaced (Windows' move refuses it too,
    // but not every implementation of the platform does).
    const DWORD targetAttributes = GetFileAttributesA(m_target);
    if (targetAttributes != INVALID_FILE_ATTRIBUTES &&
        (targetAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
        m_error = ERROR_ACCESS_DENIED;
        return false;
    }
    return true;
}

void CPaymentFile::OpenTemporary() {
    if (GetTempFileNameA(FolderOf(m_target), kTemporaryPrefix, 0, m_temporary) == 0) {
        m_error = GetLastError();
        m_temporary[0] = '\0';
        return;
    }
    SetLastError(ERROR_SUCCESS);
    m_file = std::fopen(m_temporary, "wb");
    if (!m_file) {
        TakeRunTimeError();
        DeleteFileA(m_temporary);
        m_temporary[0] = '\0';
        return;
    }
    // A buffer of its own, larger than the C library's, so that a large batch reaches the disk in
    // few writes; without it the library's own buffer serves.
    m_buffer.reset(new (std::nothrow) char[kBufferSize]);
    if (m_buffer)
        std::setvbuf(m_file, m_buffer.get(), _IOFBF, kBufferSize);
}

void CPaymentFile::TakeRunTimeError() {
    const DWORD error = GetLastError();
    m_error = error != ERROR_SUCCESS ? error : SystemErrorOf(errno);
}

bool CPaymentFile::Finish() {
    if (!m_file)
        return false;
    // A write that failed earlier lost its bytes; the flush writes what is left and fails again on
    // a disk that is still full, which gives the reason afresh.
    SetLastError(ERROR_SUCCESS);
    errno = 0;
    const bool flushed = std::fflush(m_file) == 0;
    const bool written = flushed && !std::ferror(m_file);
    if (!flushed)
        TakeRunTimeError();
    else if (!written)
        m_error = ERROR_WRITE_FAULT;
    SetLastError(ERROR_SUCCESS);
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    if (written && !closed)
        TakeRunTimeError();
    if (written && closed) {
        m_finished = true;
        return true;
    }
    Discard();
    return false;
}

bool CPaymentFile::Commit() {
    if (!m_finished || m_temporary[0] == '\0')
        return false;
    if (!MoveFileExA(m_temporary, m_target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        m_error = GetLastError();
        Discard();
        return false;
    }
    m_temporary[0] = '\0';
    return true;
}

void CPaymentFile::Discard() {
    m_finished = false;
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (m_temporary[0] != '\0') {
        DeleteFileA(m_temporary);
        m_temporary[0] = '\0';
    }
}
