// Stand-in for the SDK's libloaderapi.h: loading a system library by name, finding an entry in it,
// and the module that holds a given address.
//
// The only system library off Windows is the common controls library, "comctl32.dll" (any case),
// whose one entry is "InitCommonControlsEx" (commctrl.h); on the stand-in's desktop the scripted
// user's setup can make the library or the entry missing (testcontrols/scripted_user.h).
#ifndef DORVNET_STANDIN_LIBLOADERAPI_H
#define DORVNET_STANDIN_LIBLOADERAPI_H

#include <windef.h>
#include <winerror.h>

#ifndef ERROR_MOD_NOT_FOUND
#define ERROR_MOD_NOT_FOUND 126
#endif
#ifndef ERROR_PROC_NOT_FOUND
#define ERROR_PROC_NOT_FOUND 127
#endif

#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004

EXTERN_C_START

// Loads the library, counting one more reference; null with ERROR_MOD_NOT_FOUND for another name.
HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName);
// Drops one reference; FALSE with ERROR_INVALID_HANDLE for a handle LoadLibraryA did not give.
BOOL WINAPI FreeLibrary(HMODULE hLibModule);
// The entry of that name; null with ERROR_PROC_NOT_FOUND.
FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
// With GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, lpModuleName is an address, and the module is the
// program or shared object that holds it (as GetModuleHandleA names them); otherwise it is a name,
// as for GetModuleHandleA. References are not counted.
BOOL WINAPI GetModuleHandleExA(DWORD dwFlags, LPCSTR lpModuleName, HMODULE* phModule);

EXTERN_C_END

#define LoadLibrary LoadLibraryA
#define GetModuleHandleEx GetModuleHandleExA

#endif
