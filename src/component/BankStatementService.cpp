#include "component/BankStatementService.h"

CBankStatementService::CBankStatementService() {
    SetName("Bank Reconciliation Service");
}

// Not there yet: the import status texts come with the import driver.
HRESULT STDMETHODCALLTYPE CBankStatementService::GetStatusText([[maybe_unused]] LONG code,
                                                               [[maybe_unused]] BSTR* text) noexcept {
    return OperationEdge([&] { RaiseStatus(E_NOTIMPL); });
}

// Not there yet: the import driver comes with the statement reader.
HRESULT STDMETHODCALLTYPE CBankStatementService::ImportStatement(
    [[maybe_unused]] IBankAccount* account, [[maybe_unused]] IBankStatement* target) noexcept {
    return OperationEdge([&] { RaiseStatus(E_NOTIMPL); });
}
