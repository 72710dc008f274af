// Stand-in for the SDK's oaidl.h: VARIANT with the Windows layout, the dispatch structures, and
// the automation interfaces IDispatch, ITypeInfo, ITypeLib, IEnumVARIANT, IErrorInfo,
// ICreateErrorInfo and ISupportErrorInfo, each with the real method order.
//
// The linux target has no type library machinery: ITypeInfo and ITypeLib are declared so that code
// written against them compiles, but LoadRegTypeLib and LoadTypeLib never hand one out.
#ifndef DORVNET_STANDIN_OAIDL_H
#define DORVNET_STANDIN_OAIDL_H

#include <objidl.h>

// Gives automation callers and objects one shared binary contract: plain structures plus abstract
// interfaces, with no executable code. A late-bound caller turns names into DISPIDs through
// IDispatch::GetIDsOfNames, packs its arguments as VARIANTs in DISPPARAMS and calls Invoke, which
// answers with a VARIANT or with failure details in EXCEPINFO. Error details can also travel in an
// object written through ICreateErrorInfo and read through IErrorInfo. Field order and the order
// of virtual methods are the contract, so inserting or moving either breaks code compiled against
// the old layout. The forward declarations come first because VARIANT and the interfaces refer to
// each other.
interface IDispatch;
interface ITypeInfo;
interface ITypeLib;
interface ITypeComp;
interface IRecordInfo;
interface IEnumVARIANT;
interface IErrorInfo;
interface ICreateErrorInfo;
interface ISupportErrorInfo;

// One dimension of an array. Indexes run from lLbound to lLbound + cElements - 1, so lLbound 1
// with cElements 3 allows 1, 2 and 3.
typedef struct tagSAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
} SAFEARRAYBOUND, *LPSAFEARRAYBOUND;

// Array descriptor; the elements themselves lie at pvData, cbElements bytes each. rgsabound is
// declared with one entry but holds cDims of them, so sizeof(SAFEARRAY) covers one dimension only
// and a two-dimensional descriptor needs room for one more SAFEARRAYBOUND.
typedef struct tagSAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    PVOID pvData;
    SAFEARRAYBOUND rgsabound[1];
} SAFEARRAY, *LPSAFEARRAY;

// The members are reached as v.vt, v.lVal, v.bstrVal, ... through anonymous unions, as with
// mingw-w64; DECIMAL overlays the whole variant.
typedef struct tagVARIANT VARIANT;
// vt tells which member of the inner union is valid; reading another one reinterprets its bytes.
// Set vt and the value together, and release the old content first, since plain assignment to a
// member frees nothing.
struct tagVARIANT {
    union {
        struct {
            VARTYPE vt;
            WORD wReserved1;
            WORD wReserved2;
            WORD wReserved3;
            union {
                LONGLONG llVal;
                LONG lVal;
                BYTE bVal;
                SHORT iVal;
                FLOAT fltVal;
                DOUBLE dblVal;
                // Automation's true is -1 (all bits set) and false is 0; storing 1 breaks code
                // that compares with VARIANT_TRUE.
                VARIANT_BOOL boolVal;
                SCODE scode;
                CY cyVal;
                DATE date;
                // Owned by the variant when vt is VT_BSTR: VariantClear frees it. Likewise it
                // releases the reference held in punkVal or pdispVal.
                BSTR bstrVal;
                IUnknown* punkVal;
                IDispatch* pdispVal;
                SAFEARRAY* parray;
                // The pointer members go with VT_BYREF in vt and refer to storage owned by someone
                // else; VariantClear does not free what they point to.
                BYTE* pbVal;
                SHORT* piVal;
                LONG* plVal;
                LONGLONG* pllVal;
                FLOAT* pfltVal;
                DOUBLE* pdblVal;
                VARIANT_BOOL* pboolVal;
                SCODE* pscode;
                CY* pcyVal;
                DATE* pdate;
                BSTR* pbstrVal;
                IUnknown** ppunkVal;
                IDispatch** ppdispVal;
                SAFEARRAY** pparray;
                VARIANT* pvarVal;
                PVOID byref;
                CHAR cVal;
                USHORT uiVal;
                ULONG ulVal;
                ULONGLONG ullVal;
                INT intVal;
                UINT uintVal;
                DECIMAL* pdecVal;
                CHAR* pcVal;
                USHORT* puiVal;
                ULONG* pulVal;
                ULONGLONG* pullVal;
                INT* pintVal;
                UINT* puintVal;
                // Two pointers side by side make this the member that sets the union's size on
                // 64-bit targets: 16 bytes, against 8 for a single pointer or number.
                struct {
                    PVOID pvRecord;
                    IRecordInfo* pRecInfo;
                };
            };
        };
        // The first 16-bit field of DECIMAL lies on top of vt. Write decVal first and set vt to
        // VT_DECIMAL afterwards, or the assignment overwrites the type.
        DECIMAL decVal;
    };
};

typedef VARIANT* LPVARIANT;
typedef VARIANT VARIANTARG;
typedef VARIANT* LPVARIANTARG;

// With 8-byte pointers this is 8 + 16 = 24 bytes, with 4-byte pointers 8 + 8 = 16. Argument arrays
// are indexed by this size, so a mismatch would misplace every element after the first.
static_assert(sizeof(VARIANT) == 8 + 2 * sizeof(void*), "VARIANT has the Windows size");
// The value starts after vt and the three reserved words: 4 * 2 = 8 bytes.
static_assert(offsetof(VARIANT, lVal) == 8 && offsetof(VARIANT, bstrVal) == 8);

typedef LONG DISPID;
typedef DISPID MEMBERID;
typedef DWORD HREFTYPE;

// The value GetIDsOfNames stores for a name it does not know.
#define DISPID_UNKNOWN (-1)
#define DISPID_VALUE (0)
// Used in rgdispidNamedArgs rather than as a member to call: it marks the argument that carries a
// property's new value.
#define DISPID_PROPERTYPUT (-3)
// The member that hands out a collection's enumerator, from which IEnumVARIANT is queried.
#define DISPID_NEWENUM (-4)
#define DISPID_EVALUATE (-5)
#define DISPID_CONSTRUCTOR (-6)
#define DISPID_DESTRUCTOR (-7)
#define DISPID_COLLECT (-8)
#define MEMBERID_NIL DISPID_UNKNOWN

// Arguments are stored last to first: f(10, 20) has rgvarg[0] = 20, rgvarg[1] = 10, cArgs 2 and
// cNamedArgs 0. Named arguments occupy the front of rgvarg and are counted in cArgs too. A simple
// property put has cArgs 1, cNamedArgs 1 and DISPID_PROPERTYPUT as its one name.
typedef struct tagDISPPARAMS {
    VARIANTARG* rgvarg;
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
} DISPPARAMS;

// Meaningful when Invoke returns DISP_E_EXCEPTION. The caller then owns the three strings and
// frees them with SysFreeString. The error is in either wCode or scode, with the other zero.
typedef struct tagEXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    PVOID pvReserved;
    // When not null, the caller runs this on the structure before reading the strings, as the
    // callee has put off filling them in.
    HRESULT(STDMETHODCALLTYPE* pfnDeferredFillIn)(struct tagEXCEPINFO*);
    SCODE scode;
} EXCEPINFO, *LPEXCEPINFO;

typedef enum tagTYPEKIND {
    TKIND_ENUM = 0,
    TKIND_RECORD,
    TKIND_MODULE,
    TKIND_INTERFACE,
    TKIND_DISPATCH,
    TKIND_COCLASS,
    TKIND_ALIAS,
    TKIND_UNION,
    TKIND_MAX
} TYPEKIND;

// Single bits with the same values as the DISPATCH_ flags in oleauto.h, where a method call or
// property read can be asked for together as 1 | 2 = 3.
typedef enum tagINVOKEKIND {
    INVOKE_FUNC = 1,
    INVOKE_PROPERTYGET = 2,
    INVOKE_PROPERTYPUT = 4,
    INVOKE_PROPERTYPUTREF = 8
} INVOKEKIND;

typedef enum tagSYSKIND { SYS_WIN16 = 0, SYS_WIN32, SYS_MAC, SYS_WIN64 } SYSKIND;

// Type descriptions appear only by pointer: nothing on the linux target produces them.
typedef struct tagTYPEATTR TYPEATTR, *LPTYPEATTR;
typedef struct tagFUNCDESC FUNCDESC, *LPFUNCDESC;
typedef struct tagVARDESC VARDESC, *LPVARDESC;
typedef struct tagTLIBATTR TLIBATTR, *LPTLIBATTR;

// Declarations only: code that names these constants needs a definition at link time, whereas
// __uuidof takes its value from the __CRT_UUID_DECL line after each interface.
EXTERN_C const IID IID_IDispatch;
EXTERN_C const IID IID_ITypeInfo;
EXTERN_C const IID IID_ITypeLib;
EXTERN_C const IID IID_IEnumVARIANT;
EXTERN_C const IID IID_IErrorInfo;
EXTERN_C const IID IID_ICreateErrorInfo;
EXTERN_C const IID IID_ISupportErrorInfo;

MIDL_INTERFACE("00020400-0000-0000-c000-000000000046")
IDispatch : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT * pctinfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo * *ppTInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR * rgszNames, UINT cNames, LCID lcid,
                                                    DISPID * rgDispId) = 0;
    virtual HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                                             DISPPARAMS * pDispParams, VARIANT * pVarResult,
                                             EXCEPINFO * pExcepInfo, UINT * puArgErr) = 0;
};
// Must spell the same identifier as the MIDL_INTERFACE string above. Without this line uuid_of has
// no definition for the interface, and __uuidof or IID_PPV_ARGS on it does not compile.
__CRT_UUID_DECL(IDispatch, 0x00020400, 0x0000, 0x0000, 0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)

typedef IDispatch* LPDISPATCH;

// Descriptions obtained from GetTypeAttr, GetFuncDesc and GetVarDesc belong to the type info and
// go back through the matching Release method of the same object.
MIDL_INTERFACE("00020401-0000-0000-c000-000000000046")
ITypeInfo : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetTypeAttr(TYPEATTR * *ppTypeAttr) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTypeComp(ITypeComp * *ppTComp) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFuncDesc(UINT index, FUNCDESC * *ppFuncDesc) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVarDesc(UINT index, VARDESC * *ppVarDesc) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNames(MEMBERID memid, BSTR * rgBstrNames, UINT cMaxNames,
                                               UINT * pcNames) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRefTypeOfImplType(UINT index, HREFTYPE * pRefType) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetImplTypeFlags(UINT index, INT * pImplTypeFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(LPOLESTR * rgszNames, UINT cNames, MEMBERID * pMemId) = 0;
    virtual HRESULT STDMETHODCALLTYPE Invoke(PVOID pvInstance, MEMBERID memid, WORD wFlags,
                                             DISPPARAMS * pDispParams, VARIANT * pVarResult,
                                             EXCEPINFO * pExcepInfo, UINT * puArgErr) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDocumentation(MEMBERID memid, BSTR * pBstrName,
                                                       BSTR * pBstrDocString, DWORD * pdwHelpContext,
                                                       BSTR * pBstrHelpFile) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDllEntry(MEMBERID memid, INVOKEKIND invKind, BSTR * pBstrDllName,
                                                  BSTR * pBstrName, WORD * pwOrdinal) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRefTypeInfo(HREFTYPE hRefType, ITypeInfo * *ppTInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddressOfMember(MEMBERID memid, INVOKEKIND invKind, PVOID * ppv) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown * pUnkOuter, REFIID riid, PVOID * ppvObj) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMops(MEMBERID memid, BSTR * pBstrMops) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetContainingTypeLib(ITypeLib * *ppTLib, UINT * pIndex) = 0;
    virtual void STDMETHODCALLTYPE ReleaseTypeAttr(TYPEATTR * pTypeAttr) = 0;
    virtual void STDMETHODCALLTYPE ReleaseFuncDesc(FUNCDESC * pFuncDesc) = 0;
    virtual void STDMETHODCALLTYPE ReleaseVarDesc(VARDESC * pVarDesc) = 0;
};
__CRT_UUID_DECL(ITypeInfo, 0x00020401, 0x0000, 0x0000, 0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)

typedef ITypeInfo* LPTYPEINFO;

// GetTypeInfoCount returns the count itself, unlike the IDispatch method of that name, which
// returns an HRESULT and writes through a pointer. Valid indexes run from 0 to count - 1.
MIDL_INTERFACE("00020402-0000-0000-c000-000000000046")
ITypeLib : public IUnknown {
    virtual UINT STDMETHODCALLTYPE GetTypeInfoCount() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, ITypeInfo * *ppTInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfoType(UINT index, TYPEKIND * pTKind) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfoOfGuid(REFGUID guid, ITypeInfo * *ppTinfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLibAttr(TLIBATTR * *ppTLibAttr) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTypeComp(ITypeComp * *ppTComp) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDocumentation(INT index, BSTR * pBstrName, BSTR * pBstrDocString,
                                                       DWORD * pdwHelpContext, BSTR * pBstrHelpFile) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsName(LPOLESTR szNameBuf, ULONG lHashVal, BOOL * pfName) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindName(LPOLESTR szNameBuf, ULONG lHashVal, ITypeInfo * *ppTInfo,
                                               MEMBERID * rgMemId, USHORT * pcFound) = 0;
    virtual void STDMETHODCALLTYPE ReleaseTLibAttr(TLIBATTR * pTLibAttr) = 0;
};
__CRT_UUID_DECL(ITypeLib, 0x00020402, 0x0000, 0x0000, 0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)

typedef ITypeLib* LPTYPELIB;

// Next gives S_FALSE when fewer than celt items remain: over five items, Next(3) yields three with
// S_OK, then two with S_FALSE. That is still a success code, so loops must check the fetched
// count. The caller clears each VARIANT received.
MIDL_INTERFACE("00020404-0000-0000-c000-000000000046")
IEnumVARIANT : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG celt, VARIANT * rgVar, ULONG * pCeltFetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG celt) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT * *ppEnum) = 0;
};
__CRT_UUID_DECL(IEnumVARIANT, 0x00020404, 0x0000, 0x0000, 0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)

typedef IEnumVARIANT* LPENUMVARIANT;

// The reading side of an error object; the caller frees each BSTR it receives.
MIDL_INTERFACE("1cf2b120-547d-101b-8e65-08002b2bd119")
IErrorInfo : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetGUID(GUID * pGUID) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSource(BSTR * pBstrSource) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDescription(BSTR * pBstrDescription) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHelpFile(BSTR * pBstrHelpFile) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHelpContext(DWORD * pdwHelpContext) = 0;
};
__CRT_UUID_DECL(IErrorInfo, 0x1cf2b120, 0x547d, 0x101b, 0x8e, 0x65, 0x08, 0x00, 0x2b, 0x2b, 0xd1, 0x19)

typedef IErrorInfo* LPERRORINFO;

// The writing side. After filling it in, query the object for IErrorInfo and pass that to
// SetErrorInfo.
MIDL_INTERFACE("22f03340-547d-101b-8e65-08002b2bd119")
ICreateErrorInfo : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetGUID(REFGUID rguid) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSource(LPOLESTR szSource) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDescription(LPOLESTR szDescription) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetHelpFile(LPOLESTR szHelpFile) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetHelpContext(DWORD dwHelpContext) = 0;
};
__CRT_UUID_DECL(ICreateErrorInfo, 0x22f03340, 0x547d, 0x101b, 0x8e, 0x65, 0x08, 0x00, 0x2b, 0x2b, 0xd1, 0x19)

typedef ICreateErrorInfo* LPCREATEERRORINFO;

// Asked before relying on GetErrorInfo, to learn whether the error object concerns the interface
// that failed. A "no" is S_FALSE, which SUCCEEDED accepts, so compare with S_OK.
MIDL_INTERFACE("df0b3d60-548f-101b-8e65-08002b2bd119")
ISupportErrorInfo : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) = 0;
};
__CRT_UUID_DECL(ISupportErrorInfo, 0xdf0b3d60, 0x548f, 0x101b, 0x8e, 0x65, 0x08, 0x00, 0x2b, 0x2b, 0xd1, 0x19)

typedef ISupportErrorInfo* LPSUPPORTERRORINFO;

#endif
