// Stand-in for the module-resource part of the SDK's winbase.h and libloaderapi.h, and for the
// module entry's notifications (winnt.h): finding and reading a module's resources, and the
// DllMain reasons.
//
// Off Windows the raw-data resources are those the modules of the process registered
// (standin/module_resources.h), whatever the module handle. Resource types and names are numbers
// (MAKEINTRESOURCE) or texts compared without regard to case.
#ifndef DORVNET_STANDIN_WINBASE_RESOURCES_H
#define DORVNET_STANDIN_WINBASE_RESOURCES_H

#include <windef.h>
#include <winerror.h>

#ifndef MAKEINTRESOURCEA
#define IS_INTRESOURCE(_r) ((((ULONG_PTR)(_r)) >> 16) == 0)
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEA
#endif

#ifndef DLL_PROCESS_ATTACH
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3
#endif

EXTERN_C_START

// The resource of that type and name, or null with ERROR_RESOURCE_TYPE_NOT_FOUND or
// ERROR_RESOURCE_NAME_NOT_FOUND.
HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType);
// The resource's data: read-only, valid while the module is loaded, never to be freed.
HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo);
LPVOID WINAPI LockResource(HGLOBAL hResData);
// The size of the resource's data in bytes; 0 for a null handle.
DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo);

// Off Windows no module is told of threads starting and ending, so this only checks the handle:
// FALSE with ERROR_INVALID_HANDLE for a null one.
BOOL WINAPI DisableThreadLibraryCalls(HMODULE hLibModule);

EXTERN_C_END

#define FindResource FindResourceA

#endif
