// Stand-in for the SDK's shlwapi.h: joining paths.
#ifndef DORVNET_STANDIN_SHLWAPI_H
#define DORVNET_STANDIN_SHLWAPI_H

#include <windef.h>

EXTERN_C_START

// Appends pszMore to the path in pszPath (a buffer of MAX_PATH characters) with exactly one
// backslash between them: a trailing backslash of pszPath and a leading one of pszMore are not
// doubled, and an empty pszMore leaves the path as it is. A pszMore that starts with a drive
// ("D:\...") replaces the path. The result is put in canonical form ("." parts dropped, ".." parts
// taking the part before them away, never past the root). Gives TRUE; FALSE when an argument is null
// or the result would not fit in MAX_PATH characters with its terminator, and then pszPath is left
// empty.
BOOL WINAPI PathAppendA(LPSTR pszPath, LPCSTR pszMore);

EXTERN_C_END

#define PathAppend PathAppendA

#endif
