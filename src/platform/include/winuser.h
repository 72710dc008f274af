// Stand-in for the SDK's winuser.h: string resources.
#ifndef DORVNET_STANDIN_WINUSER_H
#define DORVNET_STANDIN_WINUSER_H

#include <windef.h>

EXTERN_C_START

// Copies string resource uID into lpBuffer, cut to cchBufferMax - 1 characters and zero-terminated,
// and gives the number of characters copied; a missing resource gives 0, an empty buffer and
// ERROR_RESOURCE_NAME_NOT_FOUND; a size of 0 gives -1 and leaves the buffer alone.
// Off Windows the strings are those the modules of the process registered (standin/module_resources.h),
// whatever the module handle.
int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax);

EXTERN_C_END

#define LoadString LoadStringA

#include <winuser_dialogs.h>

#endif
