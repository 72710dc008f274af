// The base types, status codes and identifiers, as the component's code and the real SDK see them.
#include "PlatformTestHelpers.h"

#include <cstddef>

namespace {

using platformtest::Hex;

// Pins down the sizes, field offsets, signedness, status codes and interface identifiers that must
// match Windows bit for bit wherever values cross a binary interface. Three of the tests walk a
// table of named cases, comparing what the headers declare with numbers written out by hand, so a
// failing row is reported by its name. The last test works on single values and covers GUID
// comparison and the ways of asking for an identifier. The tests share no state and can run in any
// order.
TEST(Types, WindowsWidthsAndLayouts) {
    struct Case {
        const char* name;
        size_t size;
        // Pointer-sized entries are computed from sizeof(void*), so one table serves both builds:
        // VARIANT is 8 + 2 * 4 = 16 bytes with 32-bit pointers and 8 + 2 * 8 = 24 with 64-bit
        // ones.
        size_t expected;
    } cases[] = {
        {"LONG", sizeof(LONG), 4},
        {"ULONG", sizeof(ULONG), 4},
        {"DWORD", sizeof(DWORD), 4},
        {"HRESULT", sizeof(HRESULT), 4},
        {"BOOL", sizeof(BOOL), 4},
        {"SHORT", sizeof(SHORT), 2},
        {"WORD", sizeof(WORD), 2},
        {"BYTE", sizeof(BYTE), 1},
        {"OLECHAR", sizeof(OLECHAR), 2},
        {"VARIANT_BOOL", sizeof(VARIANT_BOOL), 2},
        {"DATE", sizeof(DATE), 8},
        {"LCID", sizeof(LCID), 4},
        {"GUID", sizeof(GUID), 16},
        {"SYSTEMTIME", sizeof(SYSTEMTIME), 16},
        {"DECIMAL", sizeof(DECIMAL), 16},
        {"CY", sizeof(CY), 8},
        {"VARIANT", sizeof(VARIANT), 8 + 2 * sizeof(void*)},
        {"VARIANT.lVal", offsetof(VARIANT, lVal), 8},
        {"VARIANT.bstrVal", offsetof(VARIANT, bstrVal), 8},
        {"LONG_PTR", sizeof(LONG_PTR), sizeof(void*)},
        {"WPARAM", sizeof(WPARAM), sizeof(void*)},
        {"LPARAM", sizeof(LPARAM), sizeof(void*)},
        {"DISPPARAMS.cArgs", offsetof(DISPPARAMS, cArgs), 2 * sizeof(void*)},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, so one run lists
    // every wrong width.
    for (const Case& c : cases) {
        EXPECT_EQ(c.size, c.expected) << c.name;
    }
    // A width alone does not show the sign, and range checks on LONG and ULONG depend on it: -1
    // stays below zero in LONG but becomes 0xFFFFFFFF in ULONG.
    EXPECT_LT(LONG(-1), 0) << "LONG is signed";
    EXPECT_GT(ULONG(-1), 0u) << "ULONG is unsigned";
    // The true value has all 16 bits set, so code comparing a VARIANT_BOOL with 1 would miss it.
    EXPECT_EQ(VARIANT_TRUE, -1);
}

TEST(Status, CompositionAndTheDocumentedValues) {
    struct Case {
        const char* name;
        HRESULT value;
        // Unsigned because a literal such as 0x80004005 does not fit a signed 32-bit HRESULT; the
        // loop casts it back before comparing.
        unsigned expected;
    } cases[] = {
        {"S_OK", S_OK, 0},
        {"S_FALSE", S_FALSE, 1},
        {"E_UNEXPECTED", E_UNEXPECTED, 0x8000FFFF},
        {"E_NOTIMPL", E_NOTIMPL, 0x80004001},
        {"E_NOINTERFACE", E_NOINTERFACE, 0x80004002},
        {"E_POINTER", E_POINTER, 0x80004003},
        {"E_FAIL", E_FAIL, 0x80004005},
        {"E_OUTOFMEMORY", E_OUTOFMEMORY, 0x8007000E},
        {"E_INVALIDARG", E_INVALIDARG, 0x80070057},
        {"DISP_E_MEMBERNOTFOUND", DISP_E_MEMBERNOTFOUND, 0x80020003},
        {"DISP_E_TYPEMISMATCH", DISP_E_TYPEMISMATCH, 0x80020005},
        {"DISP_E_BADVARTYPE", DISP_E_BADVARTYPE, 0x80020008},
        {"DISP_E_EXCEPTION", DISP_E_EXCEPTION, 0x80020009},
        {"DISP_E_OVERFLOW", DISP_E_OVERFLOW, 0x8002000A},
        {"DISP_E_PARAMNOTFOUND", DISP_E_PARAMNOTFOUND, 0x80020004},
        {"CLASS_E_NOAGGREGATION", CLASS_E_NOAGGREGATION, 0x80040110},
        {"CLASS_E_CLASSNOTAVAILABLE", CLASS_E_CLASSNOTAVAILABLE, 0x80040111},
        {"REGDB_E_CLASSNOTREG", REGDB_E_CLASSNOTREG, 0x80040154},
        {"CO_E_NOTINITIALIZED", CO_E_NOTINITIALIZED, 0x800401F0},
        {"TYPE_E_LIBNOTREGISTERED", TYPE_E_LIBNOTREGISTERED, 0x8002801D},
        {"TYPE_E_CANTLOADLIBRARY", TYPE_E_CANTLOADLIBRARY, 0x80029C4A},
        {"RPC_E_CHANGED_MODE", RPC_E_CHANGED_MODE, 0x80010106},
        {"HRESULT_FROM_WIN32(0)", HRESULT_FROM_WIN32(ERROR_SUCCESS), 0},
        {"HRESULT_FROM_WIN32(122)", HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER), 0x8007007A},
        {"HRESULT_FROM_WIN32(E_FAIL)", HRESULT_FROM_WIN32(E_FAIL), 0x80004005},
        {"MAKE_HRESULT(1, 10, 0xFFFC)", MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, 0xFFFC), 0x800AFFFC},
    };
    for (const Case& c : cases) {
        // The cast keeps the bits, so 0x80004005 becomes the same negative number as E_FAIL, and
        // both sides go through Hex in the same form.
        EXPECT_EQ(Hex(c.value), Hex(static_cast<HRESULT>(c.expected))) << c.name;
    }
    // 0x800AFFFC taken apart: the top bit gives severity 1, the facility field holds 0x00A, which
    // is 10, and the low 16 bits are 0xFFFC.
    EXPECT_EQ(HRESULT_FACILITY(static_cast<HRESULT>(0x800AFFFC)), FACILITY_CONTROL);
    EXPECT_EQ(HRESULT_CODE(static_cast<HRESULT>(0x800AFFFC)), 0xFFFC);
    EXPECT_EQ(HRESULT_SEVERITY(E_FAIL), SEVERITY_ERROR);
    // S_FALSE is 1, and success means not negative, so it passes here although it differs from
    // S_OK.
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
    EXPECT_TRUE(FAILED(E_UNEXPECTED));
    // Checked while compiling, so the build stops if HRESULT_FROM_WIN32 can no longer be used in a
    // constant expression.
    static_assert(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED) == E_ACCESSDENIED,
                  "usable in constant expressions");
}

// The standard interfaces' identifiers, spelled out from their documentation.
TEST(Identifiers, StandardInterfacesHaveTheirDocumentedIdentifiers) {
    const GUID ole = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
    // Takes a fresh copy of the common pattern and replaces only Data1, the one field in which
    // these identifiers differ.
    auto oleGuid = [&](uint32_t first) {
        GUID guid = ole;
        guid.Data1 = first;
        return guid;
    };
    // Both declared forms are compared with the expected value rather than with each other, so a
    // mistake they share still fails.
    struct Case {
        const char* name;
        const GUID& declared;
        const GUID& uuidOf;
        GUID expected;
    } cases[] = {
        {"IUnknown", IID_IUnknown, __uuidof(IUnknown), oleGuid(0x00000000)},
        {"IClassFactory", IID_IClassFactory, __uuidof(IClassFactory), oleGuid(0x00000001)},
        {"IRunnableObject", IID_IRunnableObject, __uuidof(IRunnableObject), oleGuid(0x00000126)},
        {"IDispatch", IID_IDispatch, __uuidof(IDispatch), oleGuid(0x00020400)},
        {"ITypeInfo", IID_ITypeInfo, __uuidof(ITypeInfo), oleGuid(0x00020401)},
        {"ITypeLib", IID_ITypeLib, __uuidof(ITypeLib), oleGuid(0x00020402)},
        {"IEnumVARIANT", IID_IEnumVARIANT, __uuidof(IEnumVARIANT), oleGuid(0x00020404)},
        {"IErrorInfo",
         IID_IErrorInfo,
         __uuidof(IErrorInfo),
         {0x1CF2B120, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}}},
        {"ICreateErrorInfo",
         IID_ICreateErrorInfo,
         __uuidof(ICreateErrorInfo),
         {0x22F03340, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}}},
        {"ISupportErrorInfo",
         IID_ISupportErrorInfo,
         __uuidof(ISupportErrorInfo),
         {0xDF0B3D60, 0x548F, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.declared == c.expected) << c.name;
        EXPECT_TRUE(c.uuidOf == c.expected) << c.name << " through __uuidof";
    }
    const GUID zero = {};
    EXPECT_TRUE(IsEqualGUID(GUID_NULL, zero));
    EXPECT_TRUE(IsEqualIID(IID_NULL, zero));
    EXPECT_TRUE(IsEqualCLSID(CLSID_NULL, zero));
}

TEST(Identifiers, ComparisonAndUuidOfAnExpression) {
    GUID changed = IID_IDispatch;
    EXPECT_TRUE(changed == IID_IDispatch);
    EXPECT_FALSE(changed != IID_IDispatch);
    // Flips the lowest bit of the last byte, 0x46 to 0x47. A comparison that looked only at the
    // leading fields would still call the two equal.
    changed.Data4[7] ^= 1;
    EXPECT_FALSE(changed == IID_IDispatch);
    EXPECT_TRUE(changed != IID_IDispatch);
    EXPECT_FALSE(IsEqualGUID(changed, IID_IDispatch));

    // The pointers may stay null because the identifier comes from the static type, not from an
    // object.
    IDispatch* dispatch = nullptr;
    EXPECT_TRUE(__uuidof(dispatch) == IID_IDispatch) << "a pointer names its interface";
    EXPECT_TRUE(__uuidof(*dispatch) == IID_IDispatch);
    IUnknown* unknown = nullptr;
    // The helper must hand back the same address with only its type changed, so that a call given
    // the void** stores its result in unknown itself.
    void** asked = IID_PPV_ARGS_Helper(&unknown);
    EXPECT_EQ(asked, reinterpret_cast<void**>(&unknown));
}

} // namespace
