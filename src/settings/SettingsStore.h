// The settings store: the few values that must survive from one payment export to the next (per
// bank account: the next serial number, the Service User Number and the user narrative last
// confirmed), kept as text under keys in one initialization file shared by every user of the machine.
//
// The file is BANKSERV.INI in the folder "TARQ\Tarq EBanking" of the machine-wide application data
// folder, and every value is in its section "MIGRATED". The store is a thin layer over the platform's
// initialization-file functions: every read and write goes to the file at once (a write through a
// copy that replaces the file, see WriteSettings), and nothing is kept in memory but the file's
// path. Those functions give the rules the callers rely on: keys are compared without regard to
// case, a missing key and an empty value read alike (as nothing), blanks around a value are not part
// of it, a write creates the file and the section when they are missing and replaces an existing
// key's value, and the folder is never created.
//
// Nothing here raises a failure: a store that cannot be reached (the folder is missing or not
// writable, the shell gives no data folder) reads and writes as false, and the caller decides.
// Called on the host's user-interface thread only; nothing is locked here (the export holds the
// machine's lock of the file while it stores, settings/SettingsLock.h).
#pragma once

#include <windows.h>

#include "support/CString.h"

// The settings file's full path, built on first use from the shell's machine-wide application data
// folder and then kept for the life of the process. Empty when the shell cannot give the folder (or
// the path would not fit the platform's path size); the next use then asks the shell again. Never
// null; valid until SetSettingsFolderForTesting is called.
const char* GetSettingsFilePath();

// Copies the value of `key` in section "MIGRATED" into `buffer`, zero-terminated and cut to
// size - 1 characters. Gives true when at least one character was copied; a missing or empty value,
// a missing file and an unreachable store give false and an empty buffer (when size is at least 1).
bool ReadSetting(const CString& key, char* buffer, DWORD size);

// Reads `key` (at most 258 characters of its value). When a value is found it replaces `value`;
// otherwise `value` keeps what the caller put in it, its default.
void ReadSettingText(const CString& key, CString& value);

// Writes the `count` values (at most 32) under their keys in section "MIGRATED" in one replacement
// of the settings file: the file is copied to a new file of the store's own beside it (SET????.TMP;
// an empty one when there is no settings file yet), the values are written into the copy through the
// platform's initialization-file function, the copy is flushed to the disk and then put in place of
// the settings file by the platform's replacement, which keeps what protects the file (its
// attributes and access control list: every user of the machine writes it), or moved to its name
// when none stood there. The platform's function itself rewrites the file it writes in place, so
// that a process ended in the middle of it (or a power cut) could leave a torn or empty file; so
// the settings file holds, at any moment, either all the values it held before or all the new ones.
//
// Gives ERROR_SUCCESS, or the system's reason of the first failure. A value whose write into the
// copy fails is left out and the others are written into a fresh copy (the failed write may have
// left the copy torn), so that it keeps its old value and the others are stored. Any other failure
// (a settings file nobody may write, a folder or a device in its place, the copy or the replacement
// refused: ERROR_ACCESS_DENIED for the first three) stores nothing. On every failure the settings
// file stays as it was and the copy is removed. ERROR_PATH_NOT_FOUND when there is no settings file
// path or its folder is missing (the folder is never created).
DWORD WriteSettings(const CString* keys, const CString* values, int count);

// Writes `value` under `key` as WriteSettings writes one value. Gives true when it is stored; on
// failure GetLastError gives the reason. A null value gives false and writes nothing (for the
// platform a null value would delete the key). Values are single lines: a line break in a value
// would end up as a line of its own in the file.
bool WriteSetting(const CString& key, const char* value);

// For tests only. Forgets the kept path and makes the next use build it from `folder` in place of the
// shell's machine-wide application data folder; null goes back to asking the shell. Each test program
// can thus keep its settings file in a folder of its own on every target.
void SetSettingsFolderForTesting(const char* folder);

// For tests only. Makes the write of a value `nth` from now (1: the next one) fail with `error`
// without touching the file, as the platform's function fails; 0 makes none fail. Each value written
// into a copy counts, so the values written again into a fresh copy after a failure count again.
void FailSettingsWriteForTesting(int nth, DWORD error);
