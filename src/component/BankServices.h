// The services collection: the bank's services in order (the payment service, then the statement
// service), which the host counts, indexes by position or name, and enumerates. Registered as
// CLSID_BankServices; made by the bank's get_Services or by the host directly. Each collection made
// fills itself with two new services of its own.
#pragma once

#include <TarqDORVNet.h>

#include "component/ListImpl.h"
#include "component/ObjectLifecycle.h"
#include "hostcall/ErrorConvention.h"

// The collection interface `Interface` (IBankServices) over a list of services.
template <class Interface> class IBankServicesImpl : public CListImpl<ITarqBankService, Interface> {
protected:
    IBankServicesImpl() = default;
};

class CBankServices : public ObjectRoot<CBankServices>,
                      public SupportErrorInfoImpl<IBankServices>,
                      public IBankServicesImpl<IBankServices> {
public:
    using Interfaces =
        InterfaceList<InterfaceEntry<IUnknown, IBankServices>, InterfaceEntry<IDispatch, IBankServices>,
                      InterfaceEntry<IBankServices>, InterfaceEntry<ITarqBankServices, IBankServices>,
                      InterfaceEntry<ISupportErrorInfo>>;

    // The construction step: fills the list with a new payment service and a new statement service,
    // the collection holding the only reference to each. A service that cannot be made gives the
    // error convention's status (0x800AFFFD, "Out of Memory", for one that cannot be allocated).
    HRESULT FinalConstruct() noexcept;

protected:
    CBankServices() = default;
    ~CBankServices() = default;
};
