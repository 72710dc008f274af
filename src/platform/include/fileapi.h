// Stand-in for the SDK's fileapi.h (with the types of minwindef.h and minwinbase.h it needs): the
// file search, and what the payment export needs to put a new file in place of an old one (the
// file's attributes, kind and final path, a new file written and flushed to the disk, deletion).
//
// Paths are Windows paths and are mapped onto the linux file system as testcontrols/drives.h describes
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

#ifndef FILE_ATTRIBUTE_REPARSE_POINT
#define FILE_ATTRIBUTE_DEVICE 0x00000040
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400
#endif
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000
#define FILE_FLAG_OPEN_REPARSE_POINT 0x00200000

#define FILE_TYPE_UNKNOWN 0x0000
#define FILE_TYPE_DISK 0x0001
#define FILE_TYPE_CHAR 0x0002
#define FILE_TYPE_PIPE 0x0003

#define FILE_NAME_NORMALIZED 0x0
#define FILE_NAME_OPENED 0x8
#define VOLUME_NAME_DOS 0x0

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

// The attributes of what the path names, without following a symbolic link: a link itself gives
// FILE_ATTRIBUTE_REPARSE_POINT (with FILE_ATTRIBUTE_DIRECTORY when it names a folder, as a Windows
// folder link does). A folder gives FILE_ATTRIBUTE_DIRECTORY; a file FILE_ATTRIBUTE_READONLY when
// nobody may write it, and FILE_ATTRIBUTE_ARCHIVE otherwise; a node that Windows file systems do not
// hold (a device, a pipe, a socket) FILE_ATTRIBUTE_DEVICE. INVALID_FILE_ATTRIBUTES with
// ERROR_FILE_NOT_FOUND when nothing has that name, ERROR_PATH_NOT_FOUND when its folder is missing
// or the path cannot be mapped.
DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName);

// Opens a file, in one of the four ways the stand-in serves. dwDesiredAccess GENERIC_READ with
// OPEN_EXISTING opens a file for reading, following symbolic links (a folder gives
// ERROR_ACCESS_DENIED). dwDesiredAccess 0 with OPEN_EXISTING opens the node for its kind and final
// path only, without reading or writing it, so that a device or pipe is not touched and no peer is
// waited for (a folder opens only with FILE_FLAG_BACKUP_SEMANTICS, else ERROR_ACCESS_DENIED).
// dwDesiredAccess GENERIC_WRITE with CREATE_NEW makes a new empty file for writing, where nothing,
// not even a link, has the name (else ERROR_FILE_EXISTS). dwDesiredAccess GENERIC_WRITE with
// OPEN_EXISTING opens an existing file for writing (to flush it) without changing it; only a file
// opens so, a link to one followed (a folder, a device or a pipe gives ERROR_ACCESS_DENIED, a file
// nobody may write too). Any other access or disposition gives
// INVALID_HANDLE_VALUE with ERROR_INVALID_PARAMETER; the security attributes and template do not
// change the result. The share mode says what others may do while the handle is open: without
// FILE_SHARE_DELETE, the file is not moved, replaced or deleted (ERROR_SHARING_VIOLATION). Gives a
// handle for CloseHandle, or INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND (nothing of that name
// in an existing folder, also a link whose target is missing), ERROR_PATH_NOT_FOUND (a folder of the
// path is missing, or the path cannot be mapped), ERROR_ACCESS_DENIED (it may not be read, or the
// folder not written), ERROR_DISK_FULL or ERROR_TOO_MANY_OPEN_FILES.
HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);

typedef struct _OVERLAPPED OVERLAPPED, *LPOVERLAPPED;

// Writes the bytes to a file opened for writing, all of them or fail: FALSE with ERROR_DISK_FULL
// when the disk is full, ERROR_ACCESS_DENIED for a handle not opened for writing,
// ERROR_INVALID_HANDLE for one CreateFileA did not give; *lpNumberOfBytesWritten says how many were
// written. Only without lpOverlapped (else ERROR_INVALID_PARAMETER).
BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
                      LPOVERLAPPED lpOverlapped);

// Reads up to nNumberOfBytesToRead bytes from the file position of a handle CreateFileA opened for
// reading, and moves the position past them; *lpNumberOfBytesRead (which must not be null) is the
// count read, 0 at the end of the file. FALSE with ERROR_INVALID_HANDLE for a handle CreateFileA did
// not give, ERROR_ACCESS_DENIED for one not opened for reading, ERROR_INVALID_PARAMETER for an
// overlapped read, ERROR_READ_FAULT when the system fails.
BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED lpOverlapped);

// Returns when everything written to the file has reached the disk. FALSE with the system's error
// when it cannot be (ERROR_DISK_FULL, ERROR_WRITE_FAULT), ERROR_ACCESS_DENIED for a handle not
// opened for writing.
BOOL WINAPI FlushFileBuffers(HANDLE hFile);

// Closes a handle that CreateFileA or CreateMutexExA gave; FALSE with ERROR_INVALID_HANDLE for any other, or with the
// system's error when the close itself failed (the handle is closed all the same).
BOOL WINAPI CloseHandle(HANDLE hObject);

// FILE_TYPE_DISK for a file or a folder, FILE_TYPE_CHAR for a device, FILE_TYPE_PIPE for a pipe or
// a socket; FILE_TYPE_UNKNOWN with ERROR_INVALID_HANDLE for a handle CreateFileA did not give.
DWORD WINAPI GetFileType(HANDLE hFile);

// The full path of the opened file, links resolved, as "\\?\" followed by its linux path (which the
// stand-in's file functions take as it is).
// Gives the length without the terminator; when cchFilePath is too small, the size needed with
// the terminator and nothing copied. 0 with ERROR_INVALID_HANDLE for a handle CreateFileA did not
// give, ERROR_INVALID_PARAMETER for flags other than FILE_NAME_NORMALIZED | VOLUME_NAME_DOS.
DWORD WINAPI GetFinalPathNameByHandleA(HANDLE hFile, LPSTR lpszFilePath, DWORD cchFilePath, DWORD dwFlags);

// Removes the file. FALSE with ERROR_FILE_NOT_FOUND when it is missing, ERROR_ACCESS_DENIED for a
// folder or a file nobody may write, ERROR_SHARING_VIOLATION while a handle that does not share
// deletion holds it open.
BOOL WINAPI DeleteFileA(LPCSTR lpFileName);

EXTERN_C_END

#define GetFileAttributes GetFileAttributesA
#define CreateFile CreateFileA
#define GetFinalPathNameByHandle GetFinalPathNameByHandleA
#define DeleteFile DeleteFileA
#define WIN32_FIND_DATA WIN32_FIND_DATAA
#define LPWIN32_FIND_DATA LPWIN32_FIND_DATAA
#define FindFirstFile FindFirstFileA
#define FindNextFile FindNextFileA

#endif
