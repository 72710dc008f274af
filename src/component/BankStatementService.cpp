#include "component/BankStatementService.h"

#include "component/ModuleState.h"
#include "statements/StatementImport.h"

CBankStatementService::CBankStatementService() {
    SetName("Bank Reconciliation Service");
}

// The import's status values have no texts: the out text is only tested and left as it was.
HRESULT STDMETHODCALLTYPE CBankStatementService::GetStatusText([[maybe_unused]] LONG code,
                                                               BSTR* text) noexcept {
    return OperationEdge([&] { RequireOutParameters(text); });
}

HRESULT STDMETHODCALLTYPE CBankStatementService::ImportStatement(IBankAccount* account,
                                                                 IBankStatement* target) noexcept {
    return OperationEdge([&] {
        ::ImportStatement(ModuleState::Get().Instance(), account, target, m_status, m_sortCode, m_accountNumber);
    });
}
