// Stand-in for the SDK's guiddef.h: GUID and its aliases, comparison, and DEFINE_GUID.
//
// DEFINE_GUID declares the identifier, or defines it when INITGUID is defined at the point of
// inclusion; like the SDK's, that part is outside the include guard so that <initguid.h> (or a
// generated identifier file defining INITGUID) can switch it on after an earlier inclusion.
#ifndef DORVNET_STANDIN_GUIDDEF_H
#define DORVNET_STANDIN_GUIDDEF_H

#include <cstdint>
#include <cstring>

#include <winnt.h>

typedef struct _GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
} GUID;

static_assert(sizeof(GUID) == 16);

typedef GUID IID;
typedef GUID CLSID;
typedef GUID FMTID;
typedef GUID *LPGUID, *LPIID, *LPCLSID, *LPFMTID;
typedef const GUID* LPCGUID;
typedef const IID* LPCIID;
typedef const CLSID* LPCCLSID;

#ifdef __cplusplus
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
typedef const FMTID& REFFMTID;

inline int IsEqualGUID(REFGUID first, REFGUID second) {
    return std::memcmp(&first, &second, sizeof(GUID)) == 0;
}
inline int InlineIsEqualGUID(REFGUID first, REFGUID second) {
    return IsEqualGUID(first, second);
}
inline bool operator==(REFGUID first, REFGUID second) {
    return IsEqualGUID(first, second) != 0;
}
inline bool operator!=(REFGUID first, REFGUID second) {
    return !(first == second);
}
#else
typedef const GUID* REFGUID;
typedef const IID* REFIID;
typedef const CLSID* REFCLSID;
#define IsEqualGUID(first, second) (!memcmp((first), (second), sizeof(GUID)))
#endif

#define IsEqualIID(first, second) IsEqualGUID(first, second)
#define IsEqualCLSID(first, second) IsEqualGUID(first, second)
#define IsEqualFMTID(first, second) IsEqualGUID(first, second)

#ifdef __cplusplus
// __uuidof works as with mingw-w64: each interface or class declared with __CRT_UUID_DECL (as the
// widl-generated headers and the stand-in's own headers do) specialises this trait, and __uuidof
// takes either the type itself or an expression of it or of a pointer to it.
extern "C++" {
namespace standin {
template <class T> struct uuid_of;
}
}
#define __CRT_UUID_DECL(type, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)                                     \
    extern "C++" {                                                                                           \
    template <> struct standin::uuid_of<type> {                                                              \
        static constexpr GUID value = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}};                         \
    };                                                                                                       \
    template <> struct standin::uuid_of<type*> : standin::uuid_of<type> {};                                  \
    }
#define __uuidof(x) (::standin::uuid_of<__typeof__(x)>::value)
#endif

#endif

#undef DEFINE_GUID
#ifdef INITGUID
#define DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)                                         \
    EXTERN_C const GUID DECLSPEC_SELECTANY name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}
#else
#define DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) EXTERN_C const GUID name
#endif

#ifndef DEFINE_OLEGUID
#define DEFINE_OLEGUID(name, l, w1, w2) DEFINE_GUID(name, l, w1, w2, 0xC0, 0, 0, 0, 0, 0, 0, 0x46)
#endif
