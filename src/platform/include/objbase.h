// Stand-in for the SDK's objbase.h (combaseapi.h): COM initialisation, the class table and
// CoCreateInstance, task memory.
//
// The stand-in's class table holds what CoRegisterClassObject registers: tests and the
// command-line host register their stand-in host classes by class identifier exactly as they do on
// Windows, and CoCreateInstance and CoGetClassObject find them there. There is no registry of
// in-process servers behind it: any other class identifier gives REGDB_E_CLASSNOTREG. Every
// registration is served as if made with REGCLS_MULTIPLEUSE.
#ifndef DORVNET_STANDIN_OBJBASE_H
#define DORVNET_STANDIN_OBJBASE_H

#include <rpc.h>
#include <rpcndr.h>
#include <basetyps.h>
#include <wtypes.h>
#include <unknwn.h>
#include <objidl.h>
#include <cguid.h>

#define WINOLEAPI STDAPI
#define WINOLEAPI_(type) STDAPI_(type)

typedef enum tagCOINIT {
    COINIT_MULTITHREADED = 0x0,
    COINIT_APARTMENTTHREADED = 0x2,
    COINIT_DISABLE_OLE1DDE = 0x4,
    COINIT_SPEED_OVER_MEMORY = 0x8
} COINIT;

typedef enum tagREGCLS {
    REGCLS_SINGLEUSE = 0,
    REGCLS_MULTIPLEUSE = 1,
    REGCLS_MULTI_SEPARATE = 2,
    REGCLS_SUSPENDED = 4,
    REGCLS_SURROGATE = 8
} REGCLS;

// Calls on a thread that has not initialised COM give CO_E_NOTINITIALIZED, unless some thread of
// the process has joined the multithreaded apartment (which then serves every thread, as on
// Windows). A second initialisation of a thread gives S_FALSE, and one of the other model
// RPC_E_CHANGED_MODE; each success is balanced by one CoUninitialize.
WINOLEAPI CoInitialize(LPVOID pvReserved);
WINOLEAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
WINOLEAPI_(void) CoUninitialize(void);

WINOLEAPI CoRegisterClassObject(REFCLSID rclsid, LPUNKNOWN pUnk, DWORD dwClsContext, DWORD flags,
                                LPDWORD lpdwRegister);
WINOLEAPI CoRevokeClassObject(DWORD dwRegister);
WINOLEAPI CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved, REFIID riid, LPVOID* ppv);
WINOLEAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid,
                           LPVOID* ppv);

WINOLEAPI_(LPVOID) CoTaskMemAlloc(SIZE_T cb);
WINOLEAPI_(LPVOID) CoTaskMemRealloc(LPVOID pv, SIZE_T cb);
WINOLEAPI_(void) CoTaskMemFree(LPVOID pv);

#ifdef __cplusplus
extern "C++" {
template <class T> void** IID_PPV_ARGS_Helper(T** pp) {
    return reinterpret_cast<void**>(pp);
}
}
#define IID_PPV_ARGS(ppType) __uuidof(**(ppType)), IID_PPV_ARGS_Helper(ppType)
#endif

#endif
