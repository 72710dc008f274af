// The statement service: imports a statement file of the bank's online service into the host's
// bank reconciliation. Registered as CLSID_BankStatementService; made by the services collection or
// by the host directly.
#pragma once

#include <TarqDORVNet.h>

#include "component/BankServiceImpl.h"
#include "component/ObjectLifecycle.h"
#include "hostcall/ErrorConvention.h"
#include "support/CString.h"

class CBankStatementService : public ObjectRoot<CBankStatementService>,
                              public SupportErrorInfoImpl<IBankStatementService>,
                              public IBankServiceImpl<IBankStatementService> {
public:
    using Interfaces =
        InterfaceList<InterfaceEntry<IUnknown, IBankStatementService>, InterfaceEntry<IBankStatementService>,
                      InterfaceEntry<ITarqBankStatementService, IBankStatementService>,
                      InterfaceEntry<ITarqBankService, IBankStatementService>, InterfaceEntry<IDispatch, IBankStatementService>,
                      InterfaceEntry<ISupportErrorInfo>>;

    // The text of an import status value.
    HRESULT STDMETHODCALLTYPE GetStatusText(LONG code, BSTR* text) noexcept override;
    // Lets the user choose a statement file and posts its lines for `account` into the reconciliation
    // `target`.
    HRESULT STDMETHODCALLTYPE ImportStatement(IBankAccount* account,
                                              IBankStatement* target) noexcept override;

protected:
    CBankStatementService();
    ~CBankStatementService() = default;

    // The sort code and account number of the account being imported; empty until an import.
    CString m_sortCode;
    CString m_accountNumber;
};
