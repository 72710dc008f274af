#include "component/BankPaymentService.h"

#include "component/ModuleState.h"
#include "payments/ExportDriver.h"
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

// The result is S_OK, 1 (a payment failed its checks) or 40 (the batch is too large); the outcome
// is in the service's status value.
HRESULT STDMETHODCALLTYPE CBankPaymentService::ExportPayments(IPaymentBatch* batch, IBankAccount* account) noexcept {
    return OperationEdge([&] { return RunPaymentExport(ModuleState::Get().Instance(), batch, account, m_status); });
}
