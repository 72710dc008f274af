// The in-process server module (TarqDORVNet.dll): its entry function and the four entry points the
// platform's component services and registration tools call. Everything else the module exports is
// hidden (TarqDORVNet.def, TarqDORVNet.map).
#include <windows.h>
#include <ole2.h>

#include "component/ClassObjects.h"
#include "component/Registration.h"

// Process attach records the module and asks not to be told of threads; process detach releases
// the class objects and type information the module made.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        AttachModule(instance);
    else if (reason == DLL_PROCESS_DETACH)
        DetachModule();
    return TRUE;
}

STDAPI DllRegisterServer() {
    return RegisterServer();
}

STDAPI DllUnregisterServer() {
    return UnregisterServer();
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* out) {
    return GetClassObject(clsid, iid, out);
}

STDAPI DllCanUnloadNow() {
    return CanUnloadNow();
}
