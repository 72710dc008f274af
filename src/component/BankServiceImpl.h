// The common part of the component's two services: the name shown to the host, the status value
// the service's own operations leave for the host, and two operations that only test their
// argument. `Interface` is the service's component interface (IBankPaymentService or
// IBankStatementService), whose own operations the service class adds.
#pragma once

#include <TarqDORVNet.h>

#include "component/DualInterface.h"
#include "hostcall/ErrorConvention.h"
#include "support/CString.h"
#include "support/ComPtr.h"

template <class Interface> class IBankServiceImpl : public DualInterfaceImpl<Interface> {
public:
    // A new copy of the name, which the caller frees; null when the copy cannot be allocated.
    HRESULT STDMETHODCALLTYPE get_Name(BSTR* name) noexcept override {
        return OperationEdge([&] {
            RequireOutParameters(name);
            *name = SysAllocStringLen(m_name.Get(), SysStringLen(m_name.Get()));
        });
    }
    HRESULT STDMETHODCALLTYPE get_Status(LONG* status) noexcept override {
        return OperationEdge([&] {
            RequireOutParameters(status);
            *status = m_status;
        });
    }
    HRESULT STDMETHODCALLTYPE put_Status(LONG status) noexcept override {
        return OperationEdge([&] { m_status = status; });
    }
    HRESULT STDMETHODCALLTYPE Reserved1(LONG value) noexcept override {
        return OperationEdge([&] {
            if (value == 0)
                RaiseStatus(E_INVALIDARG);
        });
    }
    HRESULT STDMETHODCALLTYPE Reserved2(LONG, LONG second) noexcept override {
        return OperationEdge([&] {
            if (second == 0)
                RaiseStatus(E_INVALIDARG);
        });
    }

protected:
    IBankServiceImpl() = default;
    ~IBankServiceImpl() = default;

    // Sets the name from 8-bit text in the ANSI code page; a name that cannot be allocated raises
    // E_OUTOFMEMORY.
    void SetName(const char* name) { m_name.Reset(CString(name).AllocSysString()); }

    UniqueBstr m_name;
    LONG m_status = 0;
};
