#include "component/BankPaymentService.h"

CBankPaymentService::CBankPaymentService() {
    SetName("Bank Payment Service");
}

// Not there yet: the status texts come with the payment records.
HRESULT STDMETHODCALLTYPE CBankPaymentService::GetStatusText([[maybe_unused]] LONG code,
                                                             [[maybe_unused]] BSTR* text) noexcept {
    return OperationEdge([&] { RaiseStatus(E_NOTIMPL); });
}

// Not there yet: the export driver comes with the payment file writer.
HRESULT STDMETHODCALLTYPE CBankPaymentService::ExportPayments(
    [[maybe_unused]] IPaymentBatch* batch, [[maybe_unused]] IBankAccount* account) noexcept {
    return OperationEdge([&] { RaiseStatus(E_NOTIMPL); });
}
