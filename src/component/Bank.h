// The bank object: the entry point through which the host's e-banking framework uses the component.
// It names the bank ("DORV Net"), hands out the bank's services collection, gives its version and
// passes the bank's name to the host's configuration service when the host asks it to configure.
// Registered as CLSID_Bank, the one class entered as implementing the host's bank category.
#pragma once

#include <TarqDORVNet.h>

#include "component/BankImpl.h"
#include "component/BankServices.h"
#include "component/ObjectLifecycle.h"
#include "hostcall/ErrorConvention.h"

class CBank : public ObjectRoot<CBank>,
              public SupportErrorInfoImpl<IBank>,
              public IBankImpl<CBankServices, IBank> {
public:
    using Interfaces = InterfaceList<InterfaceEntry<IUnknown, IBank>, InterfaceEntry<IBank>,
                                     InterfaceEntry<ITarqBank, IBank>, InterfaceEntry<IDispatch, IBank>,
                                     InterfaceEntry<ISupportErrorInfo>>;

    // Gives 1.
    HRESULT STDMETHODCALLTYPE get_Version(LONG* version) noexcept override;
    // Asks the host's configuration service to configure the bank (ConfigureBank("DORV Net", 3)).
    // `value` is not used. A service that is not there, or that fails, gives 0x80020009.
    HRESULT STDMETHODCALLTYPE Configure(LONG value) noexcept override;

protected:
    CBank();
    ~CBank() = default;
};
