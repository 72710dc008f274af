// Stand-in for the SDK's synchapi.h (with the CRITICAL_SECTION type of minwinbase.h): critical
// sections, which the component uses to serialise the making of its class objects, and named
// mutexes, which serialise the settings' read and writes between the processes of the machine.
//
// As on Windows, a critical section may be entered again by the thread that holds it (each
// EnterCriticalSection needs its own LeaveCriticalSection), and must be set up by
// InitializeCriticalSection before use and torn down by DeleteCriticalSection after.
#ifndef DORVNET_STANDIN_SYNCHAPI_H
#define DORVNET_STANDIN_SYNCHAPI_H

#include <windef.h>

// The layout is the stand-in's own: room for a recursive mutex of the C++ run-time.
typedef struct _RTL_CRITICAL_SECTION {
    alignas(16) unsigned char opaque[64];
} RTL_CRITICAL_SECTION, *PRTL_CRITICAL_SECTION, CRITICAL_SECTION, *PCRITICAL_SECTION, *LPCRITICAL_SECTION;

EXTERN_C_START

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
// Waits until no other thread holds the section, then holds it (once more).
void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
// Gives TRUE and holds the section when no other thread holds it; FALSE otherwise, at once.
BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);

// Mutexes, named across the processes of the machine as on Windows: every process that opens a
// name gets the same mutex. A mutex is owned by one thread at a time, which may wait for it again
// (each wait needs its own ReleaseMutex); a process that ends while one of its threads owns it leaves
// it abandoned, and the next wait gets it with WAIT_ABANDONED. The names "Global\NAME" and
// "Local\NAME" and a plain NAME are one namespace (the stand-in has one session); any other
// backslash gives ERROR_PATH_NOT_FOUND. Across processes a mutex is a file of the folder
// "dorvnet-standin-objects" of /tmp, locked while it is owned and holding its owner's process id
// (what an abandoned mutex leaves); a process's last handle closed removes the file unless the
// mutex is owned or was left abandoned.
#ifndef SYNCHRONIZE
#define SYNCHRONIZE 0x00100000L
#endif
#define MUTEX_MODIFY_STATE 0x0001
#define MUTEX_ALL_ACCESS 0x001F0001
#define CREATE_MUTEX_INITIAL_OWNER 0x00000001
#define INFINITE 0xFFFFFFFF
#define WAIT_OBJECT_0 0x00000000L
#define WAIT_ABANDONED 0x00000080L
#define WAIT_TIMEOUT 0x00000102L
#define WAIT_FAILED 0xFFFFFFFF

// Opens the mutex of that name, making it when no process of the machine has (a null name makes one
// of this process only). dwFlags must be 0 (the mutex is made unowned); the security and the access
// are not checked (the stand-in has one user). ERROR_ALREADY_EXISTS when this process had the name
// open already, else ERROR_SUCCESS. Gives a handle for WaitForSingleObject, ReleaseMutex and
// CloseHandle, or null with ERROR_INVALID_PARAMETER or ERROR_PATH_NOT_FOUND (the name), or the
// file's error.
HANDLE WINAPI CreateMutexExA(LPSECURITY_ATTRIBUTES lpMutexAttributes, LPCSTR lpName, DWORD dwFlags,
                             DWORD dwDesiredAccess);
// Waits at most dwMilliseconds (INFINITE: for ever) for the mutex, then owns it: WAIT_OBJECT_0,
// WAIT_ABANDONED when its owner's process ended while owning it, WAIT_TIMEOUT, or WAIT_FAILED with
// ERROR_INVALID_HANDLE for a handle that is no mutex.
DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
// Gives up one ownership; FALSE with ERROR_NOT_OWNER when the calling thread does not own it.
BOOL WINAPI ReleaseMutex(HANDLE hMutex);

EXTERN_C_END

#endif
