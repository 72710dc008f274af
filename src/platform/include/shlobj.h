// Stand-in for the SDK's shlobj.h: the shell's special folders, as far as the component asks for
// them (the machine-wide application data folder).
//
// Off Windows no folder is known until the stand-in host's setup names it
// (testcontrols/shell_folders.h); until then the shell cannot give it.
#ifndef DORVNET_STANDIN_SHLOBJ_H
#define DORVNET_STANDIN_SHLOBJ_H

#include <windef.h>
#include <winerror.h>

#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_FLAG_DONT_VERIFY 0x4000
#define CSIDL_FLAG_CREATE 0x8000
#define CSIDL_FLAG_MASK 0xFF00

typedef enum { SHGFP_TYPE_CURRENT = 0, SHGFP_TYPE_DEFAULT = 1 } SHGFP_TYPE;

// Copies the special folder `csidl` (with optional CSIDL_FLAG_ bits) into pszPath, which holds
// MAX_PATH characters, without a trailing backslash, and gives S_OK. The folder must exist unless
// CSIDL_FLAG_DONT_VERIFY is given; CSIDL_FLAG_CREATE creates it when it is missing. A folder that
// does not exist gives S_FALSE and an empty path; a folder that is not known gives E_FAIL and an
// empty path; a folder number the stand-in does not hold gives E_INVALIDARG.
STDAPI SHGetFolderPathA(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPSTR pszPath);

#define SHGetFolderPath SHGetFolderPathA

#endif
