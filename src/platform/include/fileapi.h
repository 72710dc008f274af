// Stand-in for the SDK's fileapi.h (with the types of minwindef.h and minwinbase.h it needs): the
// file search.
//
// Paths are Windows paths and are mapped onto the linux file system as standin/drives.h describes
// (drive letters to folders named by the stand-in host's setup; backslashes and slashes both
// separate; a path that starts with a slash is a plain linux path). File names are compared as the
// linux file system compares them; only the search pattern matches without regard to case.
#ifndef DORVNET_STANDIN_FILEAPI_H
#define DORVNET_STANDIN_FILEAPI_H

#include <windef.h>
#include <winerror.h>

#ifndef _FILETIME_
#define _FILETIME_
// 100-nanosecond intervals since 1 January 1601 (UTC).
typedef struct _FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME, *PFILETIME, *LPFILETIME;
#endif

#ifndef INVALID_HANDLE_VALUE
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)
#endif

#ifndef ERROR_NO_MORE_FILES
#define ERROR_NO_MORE_FILES 18
#endif

#ifndef FILE_ATTRIBUTE_READONLY
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#endif

typedef struct _WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
} WIN32_FIND_DATAA, *PWIN32_FIND_DATAA, *LPWIN32_FIND_DATAA;

static_assert(sizeof(FILETIME) == 8);
static_assert(sizeof(WIN32_FIND_DATAA) == 320);

EXTERN_C_START

// Starts a search for the entries of one folder whose names match the last part of lpFileName:
// '*' stands for any run of characters, '?' for any one character, case does not count, and a
// pattern ending in ".*" also matches names without an extension ("*.*" matches every entry). A
// folder other than a drive's root also gives its "." and ".." entries first; the rest follow in
// the order of their names, compared without regard to case. Gives a handle for FindNextFileA and
// FindClose with the first entry in lpFindFileData; INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND
// when nothing matches (a path ending in a backslash matches nothing), ERROR_PATH_NOT_FOUND when the
// folder does not exist or the path cannot be mapped.
HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData);
// The next entry; FALSE with ERROR_NO_MORE_FILES after the last one.
BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData);
// Ends the search. FALSE with ERROR_INVALID_HANDLE for a handle that no search gave.
BOOL WINAPI FindClose(HANDLE hFindFile);

// Opening a file for reading (the stand-in serves only this use of CreateFileA).
#ifndef GENERIC_READ
#define GENERIC_READ 0x80000000u
#endif
#ifndef FILE_SHARE_READ
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004
#endif
#ifndef OPEN_EXISTING
#define OPEN_EXISTING 3
#endif
#ifndef ERROR_TOO_MANY_OPEN_FILES
#define ERROR_TOO_MANY_OPEN_FILES 4
#endif
struct _SECURITY_ATTRIBUTES;

// Opens the existing file lpFileName for reading: dwDesiredAccess GENERIC_READ and
// dwCreationDisposition OPEN_EXISTING (anything else gives INVALID_HANDLE_VALUE with
// ERROR_INVALID_PARAMETER); the share mode, security attributes, flags and template are taken as
// given and do not change the result. Gives a handle for CloseHandle, or INVALID_HANDLE_VALUE with
// ERROR_FILE_NOT_FOUND (no such file in an existing folder), ERROR_PATH_NOT_FOUND (a folder of the
// path does not exist, or the path cannot be mapped), ERROR_ACCESS_DENIED (the file may not be
// read, or is a folder) or ERROR_TOO_MANY_OPEN_FILES.
HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          struct _SECURITY_ATTRIBUTES* lpSecurityAttributes, DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                          HANDLE hTemplateFile);
// Closes a handle that CreateFileA gave; FALSE with ERROR_INVALID_HANDLE for any other.
BOOL WINAPI CloseHandle(HANDLE hObject);

EXTERN_C_END

#define CreateFile CreateFileA
#define WIN32_FIND_DATA WIN32_FIND_DATAA
#define LPWIN32_FIND_DATA LPWIN32_FIND_DATAA
#define FindFirstFile FindFirstFileA
#define FindNextFile FindNextFileA

#endif
