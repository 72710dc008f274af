// The machine-wide lock of the settings file: the export holds it while it reads the stored next
// serial number again and stores the values of the batch, so that two exports of one machine (the
// clerks of a terminal server) never both take one serial number.
//
// The lock is a named mutex in the machine's global namespace, named after a hash of the settings
// file's path (so that processes using other settings files, parallel tests among them, never wait
// for each other), made with a security descriptor that lets every user wait for it and release it:
// the platform's default would give only its maker's user access, and the other users' exports
// would then go on unchecked. It is held only for that read and those writes, never while a window
// waits for the user. A lock that cannot be had within two seconds (a process hung holding it) is
// gone without: a longer wait would freeze the host's window.
#pragma once

#include <windows.h>

#include "support/CString.h"

// The mutex's name for the settings file at `path`: "Global\DORVNetSettings." and 16 hexadecimal
// digits of a hash of the path, its letters compared without regard to case as the file system does.
CString SettingsLockName(const char* path);

class CSettingsLock {
public:
    // How long the export waits for the lock.
    static constexpr DWORD kWaitMilliseconds = 2000;

    // Waits for the lock of the settings file at `path`, at most kWaitMilliseconds. An empty path
    // (no settings file) takes no lock.
    explicit CSettingsLock(const char* path);
    // Releases the lock if it is still held.
    ~CSettingsLock();
    CSettingsLock(const CSettingsLock&) = delete;
    CSettingsLock& operator=(const CSettingsLock&) = delete;

    // Whether the lock was had (an abandoned one counts: its owner ended, and the file's values are
    // whole, the store replacing the file by a complete copy, settings/SettingsStore.h).
    bool Held() const { return m_held; }
    void Release();

private:
    HANDLE m_mutex = nullptr;
    bool m_held = false;
};
