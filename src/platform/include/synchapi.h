// Stand-in for the SDK's synchapi.h (with the CRITICAL_SECTION type of minwinbase.h): critical
// sections, which the component uses to serialise the making of its class objects.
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

EXTERN_C_END

#endif
