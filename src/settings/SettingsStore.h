// The settings store: the few values that must survive from one payment export to the next (per
// bank account: the next serial number, the Service User Number and the user narrative last
// confirmed), kept as text under keys in one initialization file shared by every user of the machine.
//
// The file is BANKSERV.INI in the folder "TARQ\Tarq EBanking" of the machine-wide application data
// folder, and every value is in its section "MIGRATED". The store is a thin layer over the platform's
// initialization-file functions: every read and write goes to the file at once, and nothing is kept
// in memory but the file's path. Those functions give the rules the callers rely on: keys are
// compared without regard to case, a missing key and an empty value read alike (as nothing), blanks
// around a value are not part of it, a write creates the file and the section when they are missing
// and replaces an existing key's value, and the folder is never created.
//
// Nothing here raises a failure: a store that cannot be reached (the folder is missing or not
// writable, the shell gives no data folder) reads and writes as false, and the caller decides.
// Called on the host's user-interface thread only; nothing is locked.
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

// Writes `value` under `key` in section "MIGRATED", creating the file and the section when needed.
// Gives true when the platform reports success; on failure GetLastError gives the platform's reason
// (ERROR_PATH_NOT_FOUND when there is no settings file path). A null value gives false and writes
// nothing (for the platform a null value would delete the key). Values are single lines: a line break
// in a value would end up as a line of its own in the file.
bool WriteSetting(const CString& key, const char* value);

// For tests only. Forgets the kept path and makes the next use build it from `folder` in place of the
// shell's machine-wide application data folder; null goes back to asking the shell. Each test program
// can thus keep its settings file in a folder of its own on every target.
void SetSettingsFolderForTesting(const char* folder);

// For tests only. Makes the write `nth` from now (1: the next one) fail with `error` without
// touching the file, as the platform's function fails; 0 makes none fail.
void FailSettingsWriteForTesting(int nth, DWORD error);
