// Stand-in for the SDK's winnt.h: the fixed-width scalar types, text pointers, HANDLE, HRESULT,
// locale identifiers and the declaration macros the rest of the stand-in is written with.
//
// Windows' 32-bit types are 32 bits here too (LONG is int32_t, not the 64-bit long of linux), so
// structures and interfaces have the same layout as the real ones.
#ifndef DORVNET_STANDIN_WINNT_H
#define DORVNET_STANDIN_WINNT_H

#include <cstdint>

#include <basetsd.h>

#ifdef __cplusplus
#define EXTERN_C extern "C"
#define EXTERN_C_START extern "C" {
#define EXTERN_C_END }
#else
#define EXTERN_C extern
#define EXTERN_C_START
#define EXTERN_C_END
#endif

// x86-64 and other linux targets have one calling convention; the Windows ones mean nothing here.
#define __stdcall
#define __cdecl
#define STDMETHODCALLTYPE
#define STDMETHODVCALLTYPE
#define STDAPICALLTYPE
#define STDAPIVCALLTYPE

// Selectable definitions (one copy kept when several units define the same identifier) are weak
// symbols on ELF.
#define DECLSPEC_SELECTANY __attribute__((weak))
#define DECLSPEC_NOVTABLE
#define DECLSPEC_UUID(x)
#define DECLSPEC_NOTHROW
#define DECLSPEC_IMPORT
#define DECLSPEC_EXPORT __attribute__((visibility("default")))
#define FORCEINLINE inline __attribute__((always_inline))

#define CONST const
#define VOID void
#define IN
#define OUT
#define OPTIONAL

typedef void* PVOID;
typedef char CHAR, *PCHAR, *LPCH, *PCH;
typedef const char *LPCCH, *PCCH;
typedef unsigned char UCHAR, *PUCHAR;
typedef int16_t SHORT, *PSHORT;
typedef uint16_t USHORT, *PUSHORT;
typedef int32_t LONG, *PLONG;
typedef uint32_t ULONG, *PULONG;
typedef int64_t LONGLONG, *PLONGLONG;
typedef uint64_t ULONGLONG, *PULONGLONG;
typedef char16_t WCHAR, *PWCHAR, *LPWCH, *PWCH;
typedef const WCHAR *LPCWCH, *PCWCH;

typedef CHAR *LPSTR, *PSTR;
typedef const CHAR *LPCSTR, *PCSTR;
typedef WCHAR *LPWSTR, *PWSTR;
typedef const WCHAR *LPCWSTR, *PCWSTR;

typedef void* HANDLE;
typedef HANDLE* PHANDLE;

typedef LONG HRESULT;
typedef uint32_t LCID, *PLCID;
typedef uint16_t LANGID;

typedef union _LARGE_INTEGER {
    struct {
        uint32_t LowPart;
        LONG HighPart;
    };
    LONGLONG QuadPart;
} LARGE_INTEGER;

typedef union _ULARGE_INTEGER {
    struct {
        uint32_t LowPart;
        uint32_t HighPart;
    };
    ULONGLONG QuadPart;
} ULARGE_INTEGER;

static_assert(sizeof(CHAR) == 1 && sizeof(SHORT) == 2 && sizeof(USHORT) == 2);
static_assert(sizeof(LONG) == 4 && sizeof(ULONG) == 4 && sizeof(HRESULT) == 4);
static_assert(sizeof(LONGLONG) == 8 && sizeof(ULONGLONG) == 8);
static_assert(sizeof(WCHAR) == 2 && sizeof(LCID) == 4 && sizeof(LANGID) == 2);

// Language and locale identifiers.
#define LANG_NEUTRAL 0x00
#define LANG_INVARIANT 0x7f
#define LANG_ENGLISH 0x09
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_SYS_DEFAULT 0x02
#define SUBLANG_ENGLISH_US 0x01
#define SUBLANG_ENGLISH_UK 0x02
#define SORT_DEFAULT 0x0

#define MAKELANGID(primary, sub) ((LANGID)((((LANGID)(sub)) << 10) | (LANGID)(primary)))
#define PRIMARYLANGID(lang) ((LANGID)(lang)&0x3ff)
#define SUBLANGID(lang) ((LANGID)(lang) >> 10)
#define MAKELCID(lang, sort) ((LCID)((((LCID)((uint16_t)(sort))) << 16) | ((LCID)((uint16_t)(lang)))))
#define LANGIDFROMLCID(lcid) ((LANGID)(lcid))

#define LANG_SYSTEM_DEFAULT MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT)
#define LANG_USER_DEFAULT MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT)
#define LOCALE_SYSTEM_DEFAULT MAKELCID(LANG_SYSTEM_DEFAULT, SORT_DEFAULT)
#define LOCALE_USER_DEFAULT MAKELCID(LANG_USER_DEFAULT, SORT_DEFAULT)
#define LOCALE_NEUTRAL MAKELCID(MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), SORT_DEFAULT)
#define LOCALE_INVARIANT MAKELCID(MAKELANGID(LANG_INVARIANT, SUBLANG_NEUTRAL), SORT_DEFAULT)

#endif
