// Checks shared by the platform tests, which run against the stand-in on linux and against the real
// API on Windows: wide texts as code units, owned BSTRs, and a counted object whose interfaces and
// references the tests can see (statuses in common/Status.h).
#ifndef DORVNET_TESTS_PLATFORM_HELPERS_H
#define DORVNET_TESTS_PLATFORM_HELPERS_H

#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include "common/Status.h"

#include <string>
#include <vector>

namespace platformtest {

using ::commontest::Hex;

// The code units of a wide text, for comparisons that print readably on both targets.
inline std::vector<unsigned> Units(const OLECHAR* text, size_t length) {
    return std::vector<unsigned>(text, text + length);
}
inline std::vector<unsigned> Units(const OLECHAR* text) {
    size_t length = 0;
    while (text[length] != 0) {
        ++length;
    }
    return Units(text, length);
}

// An object living on the test's stack: answers IUnknown and, when asked to, IDispatch (its
// default member giving `value`) and IRunnableObject; counts references and records calls.
class CountedObject : public IDispatch, public IRunnableObject {
public:
    bool dispatch = false;
    bool runnable = false;
    LONG references = 1;
    int queries = 0;

    HRESULT invokeResult = S_OK;
    VARIANT value{};
    int invokes = 0;
    DISPID invokedMember = -99;
    WORD invokeFlags = 0;
    LCID invokeLocale = 0;
    UINT invokeArguments = 99;
    bool invokeHadResult = false;

    HRESULT runResult = S_OK;
    int runs = 0;
    IBindCtx* runContext = reinterpret_cast<IBindCtx*>(1);

    CountedObject() { VariantInit(&value); }
    ~CountedObject() { VariantClear(&value); }

    IUnknown* unknown() { return static_cast<IDispatch*>(this); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
        ++queries;
        if (riid == IID_IUnknown || (dispatch && riid == IID_IDispatch)) {
            *ppvObject = static_cast<IDispatch*>(this);
        } else if (runnable && riid == IID_IRunnableObject) {
            *ppvObject = static_cast<IRunnableObject*>(this);
        } else {
            *ppvObject = nullptr;
            return E_NOINTERFACE;
        }
        ++references;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--references); }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID locale, WORD flags, DISPPARAMS* parameters,
                                     VARIANT* result, EXCEPINFO*, UINT*) override {
        ++invokes;
        invokedMember = member;
        invokeFlags = flags;
        invokeLocale = locale;
        invokeArguments = parameters != nullptr ? parameters->cArgs + parameters->cNamedArgs : 99;
        invokeHadResult = result != nullptr;
        if (SUCCEEDED(invokeResult) && result != nullptr) {
            VariantCopy(result, &value);
        }
        return invokeResult;
    }

    HRESULT STDMETHODCALLTYPE GetRunningClass(LPCLSID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Run(LPBINDCTX context) override {
        ++runs;
        runContext = context;
        return runResult;
    }
    BOOL STDMETHODCALLTYPE IsRunning() override { return FALSE; }
    HRESULT STDMETHODCALLTYPE LockRunning(BOOL, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetContainedObject(BOOL) override { return E_NOTIMPL; }
};

} // namespace platformtest

#endif
