#include "component/BankServices.h"

#include "component/BankPaymentService.h"
#include "component/BankStatementService.h"

namespace {

// Makes a service of class T in the plain form and appends it to `services`.
template <class T> void AddNewService(CBankServices& services) {
    ComObject<T>* made = nullptr;
    HRESULT status = ComObject<T>::Create(nullptr, &made);
    if (FAILED(status))
        RaiseStatus(status);
    // Held while it is added: a service the list cannot take goes again when this reference does.
    ComPtr<ITarqBankService> service(static_cast<ITarqBankService*>(made));
    status = services.Add(service.Get());
    if (FAILED(status))
        RaiseStatus(status);
}

} // namespace

HRESULT CBankServices::FinalConstruct() noexcept {
    return OperationEdge([&] {
        HRESULT status = RemoveAll();
        if (FAILED(status))
            RaiseStatus(status);
        AddNewService<CBankPaymentService>(*this);
        AddNewService<CBankStatementService>(*this);
    });
}
