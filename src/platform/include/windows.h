// Stand-in for the SDK's windows.h, for the linux target: the base types and error codes, the
// kernel, code-page and resource calls the component makes, and (unless WIN32_LEAN_AND_MEAN) OLE,
// as the real header brings them in.
#ifndef DORVNET_STANDIN_WINDOWS_H
#define DORVNET_STANDIN_WINDOWS_H

#include <windef.h>
#include <winerror.h>
#include <winbase.h>
#include <libloaderapi.h>
#include <synchapi.h>
#include <fileapi.h>
#include <winbase_profile.h>
#include <winbase_resources.h>
#include <winnls.h>
#include <wingdi.h>
#include <winuser.h>
#include <winreg.h>

#ifndef WIN32_LEAN_AND_MEAN
#include <rpc.h>
#include <ole2.h>
#include <commdlg.h>
#endif

#endif
