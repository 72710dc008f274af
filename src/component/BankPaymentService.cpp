#include "component/BankPaymentService.h"

#include "component/ModuleState.h"
#include "payments/PaymentStatus.h"

CBankPaymentService::CBankPaymentService() {
    SetName("Bank Payment Service");
}

// A code without a text (3 to 19, or outside 0 to 36) succeeds and leaves the out text as it was.
HRESULT STDMETHODCALLTYPE CBankPaymentService::GetStatusText(LONG code, BSTR* text) noexcept {
    return OperationEdge([&] {
        RequireOutParameters(text);
        GivePaymentStatusText(ModuleState::Get().Instance(), code, text);
    });
}

// Not there yet: the export driver comes with the payment file writer.
HRESULT STDMETHODCALLTYPE CBankPaymentService::ExportPayments(
    [[maybe_unused]] IPaymentBatch* batch, [[maybe_unused]] IBankAccount* account) noexcept {
    return OperationEdge([&] { RaiseStatus(E_NOTIMPL); });
}
