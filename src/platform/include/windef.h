// Stand-in for the SDK's windef.h (and minwindef.h): BOOL, BYTE, WORD, DWORD, UINT, the
// pointer-sized message types and the handle types.
#ifndef DORVNET_STANDIN_WINDEF_H
#define DORVNET_STANDIN_WINDEF_H

#include <winnt.h>

#define WINAPI
#define WINAPIV
#define APIENTRY
#define CALLBACK
#define PASCAL
#define FAR
#define NEAR

#ifndef FALSE
#define FALSE 0
#endif
#ifndef TRUE
#define TRUE 1
#endif
#ifndef NULL
// Kept when a standard header has already defined it; this plain 0 is an integer, so an overloaded
// call would pick int before a pointer.
#define NULL 0
#endif

#define MAX_PATH 260

// An integer, not C++ bool: any nonzero value counts as true, so test against FALSE rather than
// for equality with TRUE.
typedef int32_t BOOL, *PBOOL, *LPBOOL;
typedef uint8_t BYTE, *PBYTE, *LPBYTE;
typedef uint16_t WORD, *PWORD, *LPWORD;
typedef uint32_t DWORD, *PDWORD, *LPDWORD;
typedef int INT, *PINT, *LPINT;
typedef unsigned int UINT, *PUINT, *LPUINT;
typedef LONG* LPLONG;
typedef float FLOAT, *PFLOAT;
typedef double DOUBLE;
typedef void* LPVOID;
typedef const void* LPCVOID;

// Pointer-sized, so a message can carry an address without cutting it.
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef WORD ATOM;

static_assert(sizeof(BOOL) == 4 && sizeof(BYTE) == 1 && sizeof(WORD) == 2 && sizeof(DWORD) == 4);
static_assert(sizeof(INT) == 4 && sizeof(UINT) == 4);
static_assert(sizeof(WPARAM) == sizeof(void*) && sizeof(LPARAM) == sizeof(void*));
static_assert(sizeof(LRESULT) == sizeof(void*));

// Each half is masked before joining, so excess bits of low cannot spill into high:
// MAKEWORD(0x134, 0x12) gives 0x1234.
#define MAKEWORD(low, high)                                                                                  \
    ((WORD)(((BYTE)((DWORD_PTR)(low)&0xff)) | ((WORD)((BYTE)((DWORD_PTR)(high)&0xff))) << 8))
// The result is signed: MAKELONG(0, 0x8000) is negative, and widening it directly to 64 bits would
// copy the sign upwards.
#define MAKELONG(low, high)                                                                                  \
    ((LONG)(((WORD)((DWORD_PTR)(low)&0xffff)) | ((DWORD)((WORD)((DWORD_PTR)(high)&0xffff))) << 16))
#define LOWORD(l) ((WORD)((DWORD_PTR)(l)&0xffff))
// The cast to WORD drops everything above bit 31, including a copied sign: 0x12345678 gives
// 0x1234.
#define HIWORD(l) ((WORD)((DWORD_PTR)(l) >> 16))
#define LOBYTE(w) ((BYTE)((DWORD_PTR)(w)&0xff))
#define HIBYTE(w) ((BYTE)((DWORD_PTR)(w) >> 8))

// Each handle kind is its own pointer type, so that one cannot be passed for another.
#define DECLARE_HANDLE(name)                                                                                 \
    struct name##__ {                                                                                        \
        int unused;                                                                                          \
    };                                                                                                       \
    typedef struct name##__* name

DECLARE_HANDLE(HWND);
DECLARE_HANDLE(HINSTANCE);
DECLARE_HANDLE(HICON);
DECLARE_HANDLE(HBRUSH);
DECLARE_HANDLE(HDC);
DECLARE_HANDLE(HFONT);
DECLARE_HANDLE(HMENU);
DECLARE_HANDLE(HKEY);
DECLARE_HANDLE(HRSRC);
typedef HINSTANCE HMODULE;
typedef HICON HCURSOR;
// An untyped pointer, unlike the handles declared above, so the compiler does not catch a wrong
// kind passed here.
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;
typedef HANDLE HGDIOBJ;
typedef HKEY* PHKEY;

// Cast to the function's real signature before calling with arguments; in C++ the empty list means
// none.
typedef INT_PTR(WINAPI* FARPROC)();

// The security of a new object (minwinbase.h): registry keys and files take it.
typedef struct _SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

#endif
