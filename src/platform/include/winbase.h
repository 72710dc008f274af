// Stand-in for the SDK's winbase.h (with the parts of minwinbase.h, processthreadsapi.h,
// sysinfoapi.h, libloaderapi.h, debugapi.h and errhandlingapi.h that the component uses).
#ifndef DORVNET_STANDIN_WINBASE_H
#define DORVNET_STANDIN_WINBASE_H

#include <windef.h>
#include <winerror.h>
#include <libloaderapi.h>

#include <stdarg.h>

typedef struct _SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
} SYSTEMTIME, *PSYSTEMTIME, *LPSYSTEMTIME;

static_assert(sizeof(SYSTEMTIME) == 16);

EXTERN_C_START

// The calling thread's last error code.
DWORD WINAPI GetLastError(void);
void WINAPI SetLastError(DWORD dwErrCode);

// The debugger output channel. Off Windows the messages are kept in order, in memory, for the
// process's own readers (testcontrols/debug_output.h).
void WINAPI OutputDebugStringA(LPCSTR lpOutputString);

// A null name gives the handle of the program itself; otherwise the name of a module (shared
// object) already loaded into the process. The handle is not counted as a reference.
HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName);
// Full path of the module's file; truncated to nSize - 1 characters and terminated, giving nSize
// and ERROR_INSUFFICIENT_BUFFER, when the buffer is too small.
DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);

// The clock: local time and coordinated universal time, to the millisecond.
void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime);
void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime);

#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_COPY_ALLOWED 0x00000002
#define MOVEFILE_DELAY_UNTIL_REBOOT 0x00000004
#define MOVEFILE_WRITE_THROUGH 0x00000008

// Gives the new name to the file (or folder) lpExistingFileName, in one step: a reader of
// lpNewFileName sees the old file or the new one, never a mixture. With MOVEFILE_REPLACE_EXISTING
// an existing file of the new name is replaced; without it, or when the new name is a folder, a
// file nobody may write, or a node that Windows file systems do not hold (a device, a pipe, a
// socket), it stays and the move fails: ERROR_ALREADY_EXISTS without the flag, ERROR_ACCESS_DENIED
// otherwise. A symbolic link of the new name is replaced itself, not the file it names. With
// MOVEFILE_WRITE_THROUGH the call returns only when the move has reached the disk. A file held open
// by a handle that does not share deletion is not moved (ERROR_SHARING_VIOLATION). The stand-in
// serves these two flags only (others: ERROR_INVALID_PARAMETER), so a move between file systems
// fails with ERROR_NOT_SAME_DEVICE. ERROR_FILE_NOT_FOUND when the old name is missing,
// ERROR_PATH_NOT_FOUND when a folder is missing or a path cannot be mapped.
BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags);

#define REPLACEFILE_WRITE_THROUGH 0x00000001
#define REPLACEFILE_IGNORE_MERGE_ERRORS 0x00000002
#define REPLACEFILE_IGNORE_ACL_ERRORS 0x00000004

// Puts the file lpReplacementFileName in place of the file lpReplacedFileName, which keeps what
// protects it: the result has the replaced file's permissions and owner. With lpBackupFileName the
// replaced file is first moved to that name (replacing what had it), else it is replaced in one
// step. The replacement may not be open at all, the replaced file not by a handle that does not
// share deletion (ERROR_SHARING_VIOLATION); both must be files on one file system, the replaced one
// writable (ERROR_ACCESS_DENIED, ERROR_NOT_SAME_DEVICE). When the move to the backup name fails:
// ERROR_UNABLE_TO_REMOVE_REPLACED, both files keep their names. When the replacement cannot then be
// moved: ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 with a backup (the replaced file is under the backup
// name, the replacement under its own), ERROR_UNABLE_TO_MOVE_REPLACEMENT without one (both keep
// their names). The stand-in serves no flags and no lpExclude or lpReserved
// (ERROR_INVALID_PARAMETER). Returns once the replacement has reached the disk.
BOOL WINAPI ReplaceFileA(LPCSTR lpReplacedFileName, LPCSTR lpReplacementFileName, LPCSTR lpBackupFileName,
                         DWORD dwReplaceFlags, LPVOID lpExclude, LPVOID lpReserved);

// Messages of the system's error codes, as FormatMessageA gives them.
#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FF

// The system's message for the Win32 error code dwMessageId, copied into lpBuffer (nSize
// characters) and terminated; gives the number of characters copied. Only what the component asks
// for is served: FORMAT_MESSAGE_FROM_SYSTEM, with or without FORMAT_MESSAGE_IGNORE_INSERTS (the
// messages served have no inserts), in the language 0 (the user's) or English (0x0400, 0x0409); any
// other flag gives 0 with ERROR_INVALID_PARAMETER, another language ERROR_RESOURCE_LANG_NOT_FOUND.
// The messages are Windows' own English texts, each ending with a carriage return and a line feed,
// for the error codes of file creation, writing, moving and reading (messages.cpp lists
// them); any other code gives 0 with ERROR_MR_MID_NOT_FOUND. A message that does not fit nSize - 1
// characters gives 0 with ERROR_INSUFFICIENT_BUFFER.
DWORD WINAPI FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                            LPSTR lpBuffer, DWORD nSize, va_list* Arguments);

EXTERN_C_END

#define FormatMessage FormatMessageA
#define MoveFileEx MoveFileExA
#define OutputDebugString OutputDebugStringA
#define GetModuleHandle GetModuleHandleA
#define GetModuleFileName GetModuleFileNameA

// Interlocked operations on 32-bit values: full barriers; each gives the resulting value
// (Increment, Decrement) or the previous one (Exchange, CompareExchange).
inline LONG InterlockedIncrement(LONG volatile* addend) {
    return __atomic_add_fetch(addend, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedDecrement(LONG volatile* addend) {
    return __atomic_sub_fetch(addend, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchange(LONG volatile* target, LONG value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedCompareExchange(LONG volatile* destination, LONG exchange, LONG comparand) {
    __atomic_compare_exchange_n(destination, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}
inline ULONG InterlockedIncrement(ULONG volatile* addend) {
    return __atomic_add_fetch(addend, 1u, __ATOMIC_SEQ_CST);
}
inline ULONG InterlockedDecrement(ULONG volatile* addend) {
    return __atomic_sub_fetch(addend, 1u, __ATOMIC_SEQ_CST);
}
inline ULONG InterlockedExchange(ULONG volatile* target, ULONG value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline ULONG InterlockedCompareExchange(ULONG volatile* destination, ULONG exchange, ULONG comparand) {
    __atomic_compare_exchange_n(destination, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}

#endif
