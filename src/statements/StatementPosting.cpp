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
    target->AddTransaction(transaction.Put());
    if (!transaction) {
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
