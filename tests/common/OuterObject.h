// An outer object for the aggregation tests: it answers IUnknown itself, hands every other
// interface out from the inner object it aggregates, and counts every reference sent to it.
#pragma once

#include <ole2.h>

#include <vector>

namespace componenttest {

class OuterObject : public IUnknown {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        asked.push_back(iid);
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (IsEqualIID(iid, IID_IUnknown)) {
            *out = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return inner ? inner->QueryInterface(iid, out) : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }

    // The outer object's own reference is the first.
    LONG refs = 1;
    IUnknown* inner = nullptr;
    // Every interface asked of the outer object, in order.
    std::vector<IID> asked;
};

} // namespace componenttest
