#include "payments/PaymentFile.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <new>

#include "support/MessageText.h"

namespace {

constexpr char kPathTooLong[] = "the path is longer than 259 characters";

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
    case EMFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_WRITE_FAULT;
    }
}

} // namespace

CPaymentFile::CPaymentFile(const CString& chosenPath) {
    // The platform's calls would refuse or, worse, cut it: it is refused whole here, with its reason.
    if (chosenPath.GetLength() > kLongestPath) {
        m_error = ERROR_FILENAME_EXCED_RANGE;
        m_pathTooLong = true;
        return;
    }
    if (FindTarget(chosenPath))
        OpenTemporary();
}

CPaymentFile::~CPaymentFile() {
    Discard();
}

CString CPaymentFile::Reason() const {
    return m_pathTooLong ? CString(kPathTooLong) : SystemReason(m_error);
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
        m_error = LastErrorOr(ERROR_ACCESS_DENIED);
        return false;
    }
    const DWORD found = FindFileToReplace(chosenPath, attributes, m_target);
    if (found != ERROR_SUCCESS) {
        m_error = found;
        return false;
    }
    m_replacing = true;
    return true;
}

void CPaymentFile::OpenTemporary() {
    m_handle = m_filesBeside.Create(FolderOf(m_target), m_temporary, m_error);
    if (m_handle == INVALID_HANDLE_VALUE)
        return;
    // The C run-time's stream over the handle, which the records are written through; the handle
    // itself stays at hand for flushing the file to the disk.
    SetLastError(ERROR_SUCCESS);
    errno = 0;
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(m_handle), _O_WRONLY | _O_BINARY);
    if (descriptor == -1) {
        TakeRunTimeError();
        CloseHandle(m_handle);
    } else {
        m_file = _fdopen(descriptor, "wb");
        if (!m_file) {
            TakeRunTimeError();
            _close(descriptor);
        }
    }
    if (!m_file) {
        m_handle = INVALID_HANDLE_VALUE;
        DeleteFileA(m_temporary);
        m_temporary = CString();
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
    bool written = flushed && !std::ferror(m_file);
    if (!flushed)
        TakeRunTimeError();
    else if (!written)
        m_error = ERROR_WRITE_FAULT;
    // On the disk before it may take the old file's place: file systems that delay writing would
    // otherwise leave, after a power cut, an empty file where the old one stood.
    if (written && !FlushFileBuffers(m_handle)) {
        m_error = LastErrorOr(ERROR_WRITE_FAULT);
        written = false;
    }
    SetLastError(ERROR_SUCCESS);
    errno = 0;
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    m_handle = INVALID_HANDLE_VALUE;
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
    if (!m_finished || m_temporary.GetLength() == 0)
        return false;
    const bool placed = m_replacing ? m_filesBeside.Replace(m_target, m_temporary, m_error)
                                    : MoveFileExA(m_temporary, m_target, MOVEFILE_REPLACE_EXISTING |
                                                                             MOVEFILE_WRITE_THROUGH) != FALSE;
    if (!placed) {
        if (!m_replacing)
            m_error = LastErrorOr(ERROR_WRITE_FAULT);
        Discard();
        return false;
    }
    m_temporary = CString();
    m_finished = false;
    return true;
}

void CPaymentFile::Discard() {
    m_finished = false;
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
        m_handle = INVALID_HANDLE_VALUE;
    }
    if (m_temporary.GetLength() != 0) {
        DeleteFileA(m_temporary);
        m_temporary = CString();
    }
}
