// The payment service: writes a batch of the host's payments as a payment file for the bank.
// Registered as CLSID_BankPaymentService; made by the services collection or by the host directly.
#pragma once

#include <TarqDORVNet.h>

#include "component/BankServiceImpl.h"
#include "component/ObjectLifecycle.h"
#include "hostcall/ErrorConvention.h"

class CBankPaymentService : public ObjectRoot<CBankPaymentService>,
                            public SupportErrorInfoImpl<IBankPaymentService>,
                            public IBankServiceImpl<IBankPaymentService> {
public:
    using Interfaces =
        InterfaceList<InterfaceEntry<IUnknown, IBankPaymentService>, InterfaceEntry<IBankPaymentService>,
                      InterfaceEntry<ITarqBankPaymentService, IBankPaymentService>,
                      InterfaceEntry<ITarqBankService, IBankPaymentService>, InterfaceEntry<IDispatch, IBankPaymentService>,
                      InterfaceEntry<ISupportErrorInfo>>;

    // The text of the status code a payment was left with.
    HRESULT STDMETHODCALLTYPE GetStatusText(LONG code, BSTR* text) noexcept override;
    // Writes the batch paid from `account` as a payment file.
    HRESULT STDMETHODCALLTYPE ExportPayments(IPaymentBatch* batch, IBankAccount* account) noexcept override;

protected:
    CBankPaymentService();
    ~CBankPaymentService() = default;
};
