// Stand-in for the SDK's winnls.h (stringapiset.h): code-page conversions.
//
// The ANSI code page of the stand-in is Windows-1252: CP_ACP, CP_THREAD_ACP and 1252 convert alike,
// the five bytes that 1252 leaves undefined standing for the control characters of the same value,
// and wide text converting with the platform's best-fit mapping (U+0141 gives "L"). CP_UTF8 is
// also understood; other code pages give ERROR_INVALID_PARAMETER. The flags understood are
// MB_PRECOMPOSED, MB_ERR_INVALID_CHARS, WC_NO_BEST_FIT_CHARS and (UTF-8) WC_ERR_INVALID_CHARS;
// others give ERROR_INVALID_FLAGS.
#ifndef DORVNET_STANDIN_WINNLS_H
#define DORVNET_STANDIN_WINNLS_H

#include <windef.h>

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_SYMBOL 42
#define CP_UTF7 65000
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008

#define WC_COMPOSITECHECK 0x00000200
#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_NO_BEST_FIT_CHARS 0x00000400

#define NORM_IGNORECASE 0x00000001
#define NORM_IGNORENONSPACE 0x00000002
#define NORM_IGNORESYMBOLS 0x00000004
#define NORM_IGNOREKANATYPE 0x00010000
#define NORM_IGNOREWIDTH 0x00020000

EXTERN_C_START

// The ANSI code page: 1252.
UINT WINAPI GetACP(void);

// Gives the number of wide characters written (or needed, when cchWideChar is 0). A source length
// of -1 means a zero-terminated source, the terminator being converted and counted. A buffer that
// is too small gives 0 and ERROR_INSUFFICIENT_BUFFER; bad arguments give 0 and
// ERROR_INVALID_PARAMETER.
// TRUE when `TestChar` is the lead byte of a double-byte character in the ANSI code page. The
// stand-in's ANSI code page, Windows-1252, is single-byte: never.
BOOL WINAPI IsDBCSLeadByte(BYTE TestChar);

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar);

// The reverse, with the same conventions; a character the code page cannot represent (and that has
// no best-fit character) becomes lpDefaultChar's first byte, or "?" without one, and sets
// *lpUsedDefaultChar (when given) to TRUE. For CP_UTF8 both of those must be null.
int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                               LPBOOL lpUsedDefaultChar);

EXTERN_C_END

#endif
