// The payment file while the export writes it: a new temporary file in the chosen file's folder,
// put in place of the chosen file only once every byte of it is written and on the disk.
//
// Whatever stands at the chosen path stays as it was, byte for byte, until a complete new payment
// file takes its place in one step; nothing but the export's own temporary files is ever removed.
// A file replaced keeps what protects it (its attributes, permissions, owner and access control
// list). A symbolic link at the chosen path is followed, so that the file it names is replaced and
// the link stays. A path that names something other than a file (a folder, a device, a pipe) is not
// written at all, nor is a path longer than the platform's 259 characters. Every failure keeps the
// system's error code, for telling the user why.
#pragma once

#include <windows.h>

#include <cstdio>
#include <memory>

#include "support/CString.h"
#include "support/FilesBeside.h"

class CPaymentFile {
public:
    // Finds the file the chosen path names and makes a new temporary file beside it, open for
    // writing in binary mode. Get() is null when either cannot be done; Error() then says why.
    explicit CPaymentFile(const CString& chosenPath);
    // Closes and removes the temporary file unless Commit put it in place.
    ~CPaymentFile();
    CPaymentFile(const CPaymentFile&) = delete;
    CPaymentFile& operator=(const CPaymentFile&) = delete;

    FILE* Get() const { return m_file; }

    // Writes out what is buffered, flushes the temporary file to the disk and closes it. Gives true
    // when every byte is on the disk; otherwise the temporary file is removed and Error() says why.
    // The chosen path is not yet touched: a caller may still ask the user, or give up (Discard),
    // before Commit.
    bool Finish();

    // Puts the finished temporary file in place of the chosen file: an existing file is replaced
    // so that it keeps its protections, a new name is moved to (written through to the disk).
    // Gives true when the new file is in place; otherwise what stood at the chosen path stays, the
    // temporary files are removed and Error() says why. Only after a successful Finish.
    bool Commit();

    // Finish, then Commit.
    bool Complete() { return Finish() && Commit(); }

    // Closes and removes the temporary file, leaving the chosen path as it was.
    void Discard();

    // The system's error code of the failure, ERROR_SUCCESS while there is none.
    DWORD Error() const { return m_error; }
    // What to tell the user of the failure: the system's text for Error(), or the component's own
    // where the path itself is refused.
    CString Reason() const;

private:
    bool FindTarget(const CString& chosenPath);
    // Makes the temporary file, PAY????.TMP in the target's folder, and its stream.
    void OpenTemporary();
    // The error of a failed call of the C run-time: the system's code when the run-time kept one.
    void TakeRunTimeError();

    static constexpr size_t kBufferSize = 64 * 1024;

    CString m_target;
    // Whether a file stood at the target, to be replaced rather than moved to.
    bool m_replacing = false;
    CString m_temporary;
    // The temporary file's name and its backup's, when a file is replaced.
    CFilesBeside m_filesBeside{"PAY"};
    DWORD m_error = ERROR_SUCCESS;
    bool m_pathTooLong = false;
    // The temporary file's handle, which its stream owns and closes.
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    // Declared before the file, so that it outlives the file's closing in every case.
    std::unique_ptr<char[]> m_buffer;
    FILE* m_file = nullptr;
    // Set once Finish closed a temporary file that holds every byte written.
    bool m_finished = false;
};
