// Stand-in for the SDK's wtypes.h: the automation base types (OLECHAR, BSTR, VARTYPE and its
// values, VARIANT_BOOL, DATE, CY, DECIMAL, SCODE) and the class contexts.
//
// OLECHAR is a 16-bit code unit, so a BSTR has the Windows layout: a 32-bit byte count just before
// the text, UTF-16 text, a zero code unit after it. Wide literals are written OLESTR("...").
#ifndef DORVNET_STANDIN_WTYPES_H
#define DORVNET_STANDIN_WTYPES_H

#include <rpc.h>
#include <rpcndr.h>
#include <guiddef.h>

// Base types that automation code shares, laid out so that code written for Windows compiles and
// finds the same sizes, field offsets and numeric values here. The unions let one piece of storage
// be read either as a whole or in parts. The enumerators are fixed numbers that travel between
// components, so a value must not be renumbered.
typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
// Pastes a u prefix onto the literal: OLESTR("ab") becomes u"ab", whose units are 16 bits wide.
// The argument has to be a literal itself, not a variable.
#define OLESTR(str) u##str

typedef OLECHAR* BSTR;
typedef BSTR* LPBSTR;

typedef LONG SCODE;
typedef SCODE* PSCODE;
typedef double DATE;
typedef uint16_t VARTYPE;

typedef int16_t VARIANT_BOOL;
// True is -1, all sixteen bits set, so a comparison with TRUE, which is 1, fails for it. Test
// against VARIANT_FALSE instead.
#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

// A currency amount as a 64-bit integer counted in ten-thousandths: 1.5 is held as 15000. Lo comes
// first, which makes it the low half on a little-endian machine.
typedef union tagCY {
    struct {
        ULONG Lo;
        LONG Hi;
    };
    LONGLONG int64;
} CY, *LPCY;

// A 96-bit whole number, Hi32, Mid32 and Lo32 from high to low, divided by ten to the power of
// scale: 12345 with scale 2 is 123.45.
typedef struct tagDEC {
    USHORT wReserved;
    union {
        struct {
            BYTE scale;
            BYTE sign;
        };
        USHORT signscale;
    };
    ULONG Hi32;
    union {
        struct {
            ULONG Lo32;
            ULONG Mid32;
        };
        ULONGLONG Lo64;
    };
} DECIMAL, *LPDECIMAL;

static_assert(sizeof(OLECHAR) == 2 && sizeof(VARTYPE) == 2 && sizeof(VARIANT_BOOL) == 2);
static_assert(sizeof(SCODE) == 4 && sizeof(DATE) == 8 && sizeof(CY) == 8 && sizeof(DECIMAL) == 16);

enum VARENUM {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_PTR = 26,
    VT_SAFEARRAY = 27,
    VT_CARRAY = 28,
    VT_USERDEFINED = 29,
    VT_LPSTR = 30,
    VT_LPWSTR = 31,
    VT_RECORD = 36,
    VT_INT_PTR = 37,
    VT_UINT_PTR = 38,
    VT_FILETIME = 64,
    VT_BLOB = 65,
    VT_STREAM = 66,
    VT_STORAGE = 67,
    VT_STREAMED_OBJECT = 68,
    VT_STORED_OBJECT = 69,
    VT_BLOB_OBJECT = 70,
    VT_CF = 71,
    VT_CLSID = 72,
    VT_VERSIONED_STREAM = 73,
    VT_BSTR_BLOB = 0xfff,
    // From here to VT_RESERVED the values are flag bits joined to a base type. VT_ARRAY | VT_UI1
    // is 0x2011, and masking it with VT_TYPEMASK gives back 0x11, which is VT_UI1.
    VT_VECTOR = 0x1000,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_RESERVED = 0x8000,
    VT_ILLEGAL = 0xffff,
    VT_ILLEGALMASKED = 0xfff,
    VT_TYPEMASK = 0xfff
};

enum CLSCTX {
    CLSCTX_INPROC_SERVER = 0x1,
    CLSCTX_INPROC_HANDLER = 0x2,
    CLSCTX_LOCAL_SERVER = 0x4,
    CLSCTX_INPROC_SERVER16 = 0x8,
    CLSCTX_REMOTE_SERVER = 0x10,
    CLSCTX_INPROC_HANDLER16 = 0x20,
    CLSCTX_NO_CODE_DOWNLOAD = 0x400,
    CLSCTX_NO_CUSTOM_MARSHAL = 0x1000,
    CLSCTX_ENABLE_CODE_DOWNLOAD = 0x2000,
    CLSCTX_NO_FAILURE_LOG = 0x4000,
    CLSCTX_DISABLE_AAA = 0x8000,
    CLSCTX_ENABLE_AAA = 0x10000,
    CLSCTX_FROM_DEFAULT_CONTEXT = 0x20000
};

#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

#endif
