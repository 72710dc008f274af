#include "statements/StatementPosting.h"

#include "component/ComPtr.h"
#include "component/ErrorConvention.h"

namespace {

// An amount is a credit only when it is clearly above zero.
constexpr double kSmallestCredit = 0.000005;

} // namespace

void PrepareStatement(IBankStatement* target) {
    if (target == nullptr) {
        RaiseMissingHostObject();
    }
    target->BeginImport();
    target->SetBalance(0.0);
}

void PostTransaction(IBankStatement* target, CTransactionRecord& record, LONG sequence) {
    if (target == nullptr) {
        RaiseMissingHostObject();
    }
    ComPtr<IStatementTransaction> transaction;
    HRESULT added = target->AddTransaction(transaction.Put());
    if (!transaction) {
        // Nothing to post into: the import ends as a failed host call. When AddTransaction failed,
        // its error object goes with that failure, so that the host does not find its own
        // description on the thread after the import's DISP_E_EXCEPTION.
        if (FAILED(added)) {
            RaiseHostCallFailure(target, __uuidof(IBankStatement), E_POINTER);
        }
        RaiseMissingHostObject();
    }

    VARIANT id;
    VariantInit(&id);
    id.vt = VT_I4;
    id.lVal = sequence;
    transaction->SetId(&id);
    VariantClear(&id);

    double amount = record.GetAmount();
    transaction->SetIsCredit(amount > kSmallestCredit ? 1 : 0);
    transaction->SetAmount(amount);
    transaction->SetDate(record.GetValueDate());

    UniqueBstr reference(record.GetTextLine(1).AllocSysString());
    transaction->SetReference(reference.Get());

    CString description = SysStringLen(reference.Get()) > 0 ? record.JoinFurtherText() : record.JoinAllText();
    UniqueBstr wideDescription(description.AllocSysString());
    transaction->SetDescription(wideDescription.Get());
}
