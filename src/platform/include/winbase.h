// Stand-in for the SDK's winbase.h (with the parts of minwinbase.h, processthreadsapi.h,
// sysinfoapi.h, libloaderapi.h, debugapi.h and errhandlingapi.h that the component uses).
#ifndef DORVNET_STANDIN_WINBASE_H
#define DORVNET_STANDIN_WINBASE_H

#include <windef.h>
#include <winerror.h>
#include <libloaderapi.h>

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
// process's own readers (standin/debug_output.h).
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

EXTERN_C_END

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
