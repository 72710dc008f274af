// Interfaces compiled by widl from IDL, implemented and called as the component does: the generated
// header builds over the platform's headers, its identifiers and __uuidof agree, and calls land on
// the methods at their positions.
#include "PlatformTestHelpers.h"

#include <PlatformProbe.h>

namespace {

using platformtest::Units;

// A minimal implementation of the generated interface. It lives on the test's stack, so Release
// only counts and never deletes, and Combine records what it receives so that the test can see
// whether the arguments arrived intact.
class Probe : public IPlatformProbe {
public:
    LONG references = 1;
    LONG lastCount = 0;
    double lastAmount = 0;
    VARTYPE lastValueType = 0;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
        // The three interfaces form one chain of inheritance, so a single pointer answers for all
        // of them. A successful query adds a reference that the caller must release.
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == __uuidof(IPlatformProbe)) {
            *ppvObject = static_cast<IPlatformProbe*>(this);
            AddRef();
            return S_OK;
        }
        *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--references); }
    // A count of 0 tells callers that there is no type information, which agrees with GetTypeInfo
    // refusing below.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        // Calls by name are not supported here. The test reaches the methods directly through the
        // interface's table of functions.
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }
    // Allocates a new string on each call, which the caller must free.
    HRESULT STDMETHODCALLTYPE get_Text(BSTR* text) override {
        *text = SysAllocString(OLESTR("probe"));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Combine(BSTR text, VARIANT* value, LONG count, double amount,
                                      IUnknown** result) override {
        // Adds the length of the text to the count, so one number shows that both arguments
        // arrived.
        lastCount = count + static_cast<LONG>(SysStringLen(text));
        lastAmount = amount;
        lastValueType = value->vt;
        *result = this;
        // The result pointer is a reference of its own, which the caller releases.
        AddRef();
        return S_OK;
    }
};

TEST(WidlHeaders, IdentifiersAndUuidOfAgree) {
    // The interface and class identifiers differ only in the last byte, 0x64 and 0x65, so the test
    // would notice if the two were swapped. Each is checked both as a named constant and through
    // __uuidof, because the two are defined separately and could disagree.
    const IID expected = {0x6C1B7A52, 0x93E4, 0x4D0F, {0x8B, 0x2A, 0x5E, 0x7D, 0x9C, 0x3F, 0x1A, 0x64}};
    EXPECT_TRUE(IID_IPlatformProbe == expected);
    EXPECT_TRUE(__uuidof(IPlatformProbe) == expected);
    const CLSID expectedClass = {
        0x6C1B7A52, 0x93E4, 0x4D0F, {0x8B, 0x2A, 0x5E, 0x7D, 0x9C, 0x3F, 0x1A, 0x65}};
    EXPECT_TRUE(CLSID_PlatformProbe == expectedClass);
    EXPECT_TRUE(__uuidof(PlatformProbe) == expectedClass);
}

TEST(WidlHeaders, CallsThroughTheGeneratedInterfaceReachTheImplementation) {
    Probe probe;
    // Starting from IUnknown means the typed pointer comes from QueryInterface and not from a
    // plain conversion.
    IUnknown* unknown = &probe;
    IPlatformProbe* typed = nullptr;
    // IID_PPV_ARGS takes the identifier from the pointer's type through __uuidof, so this also
    // ties that identifier to the one Probe compares with.
    ASSERT_HR(S_OK, unknown->QueryInterface(IID_PPV_ARGS(&typed)));
    ASSERT_EQ(typed, static_cast<IPlatformProbe*>(&probe));

    BSTR text = nullptr;
    ASSERT_HR(S_OK, typed->get_Text(&text));
    EXPECT_EQ(Units(text), Units(OLESTR("probe")));

    // Only the type tag is set, because Combine reads nothing else. A VT_I4 value owns no memory,
    // so it needs no clearing afterwards.
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    IUnknown* result = nullptr;
    // The arguments mix pointers, an integer and a double, so a wrong order or position would
    // spoil what was recorded. The text "probe" has 5 characters, which with the count of 10 gives
    // 15.
    ASSERT_HR(S_OK, typed->Combine(text, &value, 10, 2.5, &result));
    EXPECT_EQ(probe.lastCount, 15);
    EXPECT_EQ(probe.lastAmount, 2.5);
    EXPECT_EQ(probe.lastValueType, VT_I4);
    EXPECT_EQ(result, static_cast<IUnknown*>(&probe));
    SysFreeString(text);
    result->Release();

    // The generated interface derives from IDispatch, so an inherited method must also be found at
    // its place. The count starts at 9 to show that the call set it to 0.
    IDispatch* dispatch = typed;
    UINT count = 9;
    EXPECT_HR(S_OK, dispatch->GetTypeInfoCount(&count));
    EXPECT_EQ(count, 0u);
    typed->Release();
    // The count went from 1 to 2 with the query and to 3 with Combine, and the two releases bring
    // it back to the test's own reference.
    EXPECT_EQ(probe.references, 1);
}

} // namespace
