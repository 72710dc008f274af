// Stand-in for the initialization-file part of the SDK's winbase.h.
//
// Initialization files are lines of text: "[section]" headers, then "key=value" lines. Paths are
// Windows paths, mapped onto the linux file system as testcontrols/drives.h describes.
//
// Reading: section and key names are compared without regard to case, blanks (spaces and tabs)
// around names and values are not part of them, and a value enclosed in a matching pair of single or
// double quotation marks is given without them. Only the first section of a name is read. Only a
// missing key reads as the default; a key with an empty value reads as empty.
//
// Writing replaces the whole file by a complete new one (written beside it, then renamed over it),
// so a reader never sees a half-written file and a write that fails (full disk, folder not writable,
// file read-only) leaves the old file as it was. Lines the write does not touch are kept as they
// are; lines it writes end in a carriage return and a line feed. The folder is never created.
//
// Needed by the module itself: the settings store (src/settings) keeps the next serial numbers and
// the answers per account in BANKSERV.INI through these functions. Tested by
// tests/platform/ProfileTests.cpp on every target and by the settings crash test
// (tests/reliability).
#ifndef DORVNET_STANDIN_WINBASE_PROFILE_H
#define DORVNET_STANDIN_WINBASE_PROFILE_H

#include <windef.h>
#include <winerror.h>

EXTERN_C_START

// Copies into lpReturnedString (nSize characters) the value of lpKeyName in section lpAppName, or
// lpDefault (null is the empty text; its trailing blanks are dropped) when there is none, cut to
// nSize - 1 characters and terminated; gives the number of characters copied. A missing file gives
// the default with ERROR_FILE_NOT_FOUND.
// A null lpKeyName gives the names of the section's keys instead, a null lpAppName the names of all
// sections: each name terminated, the list ended by a second zero; when the buffer is too small the
// list is cut, ended by two zeros, and the result is nSize - 2.
DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                      LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName);

// Writes "lpKeyName=lpString" into section lpAppName: an existing key's line (the first of that
// name) is replaced where it stands, keeping the key's spelling; a new key goes after the section's
// last line that is not blank; a new section goes at the end of the file; a missing file is created.
// A null lpString deletes the key, a null lpKeyName the whole section. Gives TRUE on success; FALSE
// when the file cannot be written (ERROR_PATH_NOT_FOUND for a missing folder, ERROR_ACCESS_DENIED
// for a read-only file or folder, ERROR_DISK_FULL, ERROR_WRITE_FAULT) and the file is then unchanged.
// All arguments null gives TRUE (there is nothing kept in memory to flush).
BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                       LPCSTR lpFileName);

EXTERN_C_END

#define GetPrivateProfileString GetPrivateProfileStringA
#define WritePrivateProfileString WritePrivateProfileStringA

#endif
