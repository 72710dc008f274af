// The payment file while the export writes it: a new temporary file in the chosen file's folder,
// put in place of the chosen file only once every byte of it is written.
//
// Whatever stands at the chosen path stays as it was, byte for byte, until a complete new payment
// file is moved over it in one step; nothing but the temporary file is ever removed. A symbolic link
// at the chosen path is followed, so that the file it names is replaced and the link stays. A path
// that names something other than a file (a folder, a device, a pipe) is not written at all. Every
// failure keeps the system's error code, for telling the user why.
#pragma once

#include <windows.h>

#include <cstdio>
#include <memory>

#include "support/CString.h"

class CPaymentFile {
public:
    // Finds the file the chosen path names and opens a new temporary file beside it for writing in
    // binary mode. Get() is null when either cannot be done; Error() then says why.
    explicit CPaymentFile(const CString& chosenPath);
    // Closes and removes the temporary file unless Commit moved it into place.
    ~CPaymentFile();
    CPaymentFile(const CPaymentFile&) = delete;
    CPaymentFile& operator=(const CPaymentFile&) = delete;

    FILE* Get() const { return m_file; }

    // Writes out what is buffered and closes the temporary file. Gives true when every byte reached
    // it; otherwise the temporary file is removed and Error() says why. The chosen path is not yet
    // touched: a caller may still ask the user or give up (Discard) before Commit.
    bool Finish();

    // Moves the finished temporary file over the chosen file (writing the move through to the
    // disk). Gives true when the new file is in place; otherwise the temporary file is removed,
    // what stood at the chosen path stays, and Error() says why. Only after a successful Finish.
    bool Commit();

    // Finish, then Commit.
    bool Complete() { return Finish() && Commit(); }

    // Closes and removes the temporary file, leaving the chosen path as it was.
    void Discard();

    // The system's error code of the failure, ERROR_SUCCESS while there is none.
    DWORD Error() const { return m_error; }

private:
    bool FindTarget(const CString& chosenPath);
    void OpenTemporary();
    // The error of a failed call of the C run-time: the system's code when the run-time kept one.
    void TakeRunTimeError();

    static constexpr size_t kBufferSize = 64 * 1024;

    CString m_target;
    char m_temporary[MAX_PATH] = {};
    DWORD m_error = ERROR_SUCCESS;
    // Declared before the file, so that it outlives the file's closing in every case.
    std::unique_ptr<char[]> m_buffer;
    FILE* m_file = nullptr;
    // Set once Finish closed a temporary file that holds every byte written.
    bool m_finished = false;
};
