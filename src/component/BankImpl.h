// IBankImpl: the generic bank behind the component's bank object. `Services` is the collection
// class it hands out (CBankServices), `Interface` the dual bank interface it implements (IBank),
// whose get_Name and get_Services it answers; the bank class answers the rest.
//
// The collection is made on the first get_Services and kept, with one reference, for the bank's
// whole life: every get_Services gives the same collection. After the interface's operations comes
// the bank's own get_Status, out of the host's reach.
#pragma once

#include <ole2.h>
#include <oleauto.h>

#include "component/DualInterface.h"
#include "component/ObjectLifecycle.h"
#include "hostcall/ErrorConvention.h"
#include "support/CString.h"
#include "support/ComPtr.h"

template <class Services, class Interface> class IBankImpl : public DualInterfaceImpl<Interface> {
public:
    // A new copy of the name (the caller frees it); null when the copy cannot be allocated.
    HRESULT STDMETHODCALLTYPE get_Name(BSTR* name) noexcept override {
        return OperationEdge([&] {
            RequireOutParameters(name);
            *name =
                SysAllocStringByteLen(reinterpret_cast<LPCSTR>(m_name.Get()), SysStringByteLen(m_name.Get()));
        });
    }

    // The bank's services collection, made on first use. A collection that cannot be made gives its
    // creation's status as a status failure (0x800AFFFD, "Out of Memory", for one that cannot be
    // allocated; the status and description of its construction step otherwise), and the next call
    // tries again.
    HRESULT STDMETHODCALLTYPE get_Services(ITarqBankServices** services) noexcept override {
        return OperationEdge([&] {
            RequireOutParameters(services);
            if (!m_services) {
                ComObject<Services>* made = nullptr;
                HRESULT status = ComObject<Services>::Create(nullptr, &made);
                if (FAILED(status))
                    RaiseStatus(status);
                m_services = ComPtr<ITarqBankServices>(static_cast<ITarqBankServices*>(made));
            }
            m_services->AddRef();
            *services = m_services.Get();
        });
    }

    // The bank's status value, which nothing changes.
    virtual HRESULT STDMETHODCALLTYPE get_Status(LONG* status) noexcept {
        return OperationEdge([&] {
            RequireOutParameters(status);
            *status = m_status;
        });
    }

protected:
    IBankImpl() = default;
    ~IBankImpl() = default;

    // Sets the name from 8-bit text in the ANSI code page; a name that cannot be allocated raises
    // E_OUTOFMEMORY.
    void SetName(const char* name) { m_name.Reset(CString(name).AllocSysString()); }

    // Declared in this order so that destruction releases the collection first, then the name.
    UniqueBstr m_name;
    LONG m_status = 0;
    ComPtr<ITarqBankServices> m_services;
};
