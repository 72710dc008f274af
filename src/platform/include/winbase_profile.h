// Stand-in for the initialization-file part of the SDK's winbase.h: reading a value and writing one,
// the two calls the settings store makes.
//
// Needed by the module itself: the settings store (src/settings) keeps the next serial numbers and
// the answers per account in BANKSERV.INI through these functions. Tested by
// tests/platform/ProfileTests.cpp on every target, by tests/platform/StandinFileTests.cpp for what
// only the stand-in does, and by the settings crash test (tests/reliability/SettingsCrashTests.cpp).
//
// Initialization files are lines of text: "[section]" headers, then "key=value" lines. Paths are
// Windows paths, mapped onto the linux file system as testcontrols/drives.h describes. Only a
// regular file is read or written: a pipe, a device or a folder in the file's place makes reading
// give the default and writing fail (ERROR_ACCESS_DENIED), where Windows file systems hold no pipes
// or devices at all.
//
// Reading: section and key names are compared without regard to case, blanks (spaces and tabs)
// around names and values are not part of them, and a value enclosed in a matching pair of single or
// double quotation marks is given without them. Only the first section of a name is read. Only a
// missing key reads as the default; a key with an empty value reads as empty.
//
// Writing rewrites the file in place, as the platform's function does: the file is emptied and
// written again whole, and nothing is flushed to the device. A write that fails or is cut short by
// the end of the process can leave the file torn or empty; the platform's functions promise nothing
// of that case either. The settings store therefore writes its values into a copy of its own and
// replaces the file by it (src/settings/SettingsStore.h), and the settings crash test proves that
// with this writer. Lines the write does not touch are kept as they are; lines it writes end in a
// carriage return and a line feed. The folder is never created.
//
// Not provided, as nothing calls them: the lists of sections or keys (a null section or key name
// when reading), deleting a key or a section (a null value or key name when writing) and the flush
// of all null arguments. They fail with ERROR_INVALID_PARAMETER.
#ifndef DORVNET_STANDIN_WINBASE_PROFILE_H
#define DORVNET_STANDIN_WINBASE_PROFILE_H

#include <windef.h>
#include <winerror.h>

EXTERN_C_START

// Copies into lpReturnedString (nSize characters) the value of lpKeyName in section lpAppName, or
// lpDefault (null is the empty text; its trailing blanks are dropped) when there is none, cut to
// nSize - 1 characters and terminated; gives the number of characters copied. A missing file gives
// the default with ERROR_FILE_NOT_FOUND.
DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                      LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName);

// Writes "lpKeyName=lpString" into section lpAppName: an existing key's line (the first of that
// name) is replaced where it stands, keeping the key's spelling; a new key goes after the section's
// last line that is not blank; a new section goes at the end of the file; a missing file is created.
// Gives TRUE on success; FALSE when the file cannot be written (ERROR_PATH_NOT_FOUND for a missing
// folder, ERROR_ACCESS_DENIED for a read-only file or anything but a file in its place,
// ERROR_DISK_FULL, ERROR_WRITE_FAULT); a failure while the file is written may leave it torn.
BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                       LPCSTR lpFileName);

EXTERN_C_END

#define GetPrivateProfileString GetPrivateProfileStringA
#define WritePrivateProfileString WritePrivateProfileStringA

#endif
