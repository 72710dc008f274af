#include "hostobjects/Statement.h"

namespace hostobjects {

StatementTransaction::StatementTransaction(std::unique_ptr<CallHook> hook,
                                           std::shared_ptr<PostedTransactions> posted, size_t index,
                                           std::function<void(const PostedTransaction&)> sink)
    : HostObject(std::move(hook)), posted_(std::move(posted)), index_(index), sink_(std::move(sink)) {}

StatementTransaction::~StatementTransaction() {
    if (sink_ && Values()) {
        sink_(*Values());
    }
}

PostedTransaction* StatementTransaction::Values() {
    return posted_ ? &(*posted_)[index_] : nullptr;
}

HRESULT StatementTransaction::NotCalled(const char* operation) {
    HRESULT status = EnterCall<IStatementTransaction>(operation);
    return FAILED(status) ? status : E_NOTIMPL;
}

HRESULT StatementTransaction::SetId(VARIANT* id) {
    HRESULT status = EnterCall<IStatementTransaction>("SetId", static_cast<const VARIANT*>(id));
    if (FAILED(status))
        return status;
    if (id && Values()) {
        Values()->idType = id->vt;
        if (id->vt == VT_I4)
            Values()->id = id->lVal;
    }
    return S_OK;
}

HRESULT StatementTransaction::SetDate(DATE date) {
    HRESULT status = EnterCall<IStatementTransaction>("SetDate", date);
    if (FAILED(status))
        return status;
    if (Values())
        Values()->date = date;
    return S_OK;
}

HRESULT StatementTransaction::SetReference(BSTR reference) {
    HRESULT status = EnterCall<IStatementTransaction>("SetReference", static_cast<const OLECHAR*>(reference));
    if (FAILED(status))
        return status;
    if (Values())
        Values()->reference = OwnText(reference);
    return S_OK;
}

HRESULT StatementTransaction::SetIsCredit(LONG isCredit) {
    HRESULT status = EnterCall<IStatementTransaction>("SetIsCredit", isCredit);
    if (FAILED(status))
        return status;
    if (Values())
        Values()->isCredit = isCredit;
    return S_OK;
}

HRESULT StatementTransaction::SetDescription(BSTR description) {
    HRESULT status =
        EnterCall<IStatementTransaction>("SetDescription", static_cast<const OLECHAR*>(description));
    if (FAILED(status))
        return status;
    if (Values())
        Values()->description = OwnText(description);
    return S_OK;
}

HRESULT StatementTransaction::SetAmount(double amount) {
    HRESULT status = EnterCall<IStatementTransaction>("SetAmount", amount);
    if (FAILED(status))
        return status;
    if (Values())
        Values()->amount = amount;
    return S_OK;
}

// The getters and the reserved positions are never called by the component.
HRESULT StatementTransaction::Id(VARIANT*) {
    return NotCalled("Id");
}
HRESULT StatementTransaction::Date(DATE*) {
    return NotCalled("Date");
}
HRESULT StatementTransaction::Reference(BSTR*) {
    return NotCalled("Reference");
}
HRESULT StatementTransaction::IsCredit(LONG*) {
    return NotCalled("IsCredit");
}
HRESULT StatementTransaction::Description(BSTR*) {
    return NotCalled("Description");
}
HRESULT StatementTransaction::Amount(double*) {
    return NotCalled("Amount");
}

#define DORVNET_RESERVED(position)                                                                           \
    HRESULT StatementTransaction::Reserved##position() {                                                     \
        return NotCalled("Reserved" #position);                                                              \
    }
DORVNET_RESERVED(7)
DORVNET_RESERVED(14)
DORVNET_RESERVED(15)
DORVNET_RESERVED(18)
DORVNET_RESERVED(19)
DORVNET_RESERVED(20)
DORVNET_RESERVED(21)
DORVNET_RESERVED(22)
DORVNET_RESERVED(23)
DORVNET_RESERVED(24)
DORVNET_RESERVED(25)
DORVNET_RESERVED(26)
DORVNET_RESERVED(27)
DORVNET_RESERVED(28)
DORVNET_RESERVED(29)
DORVNET_RESERVED(30)
DORVNET_RESERVED(31)
DORVNET_RESERVED(32)
DORVNET_RESERVED(33)
DORVNET_RESERVED(34)
DORVNET_RESERVED(35)
DORVNET_RESERVED(38)
DORVNET_RESERVED(39)
DORVNET_RESERVED(40)
DORVNET_RESERVED(41)
#undef DORVNET_RESERVED

BankStatement::BankStatement(std::unique_ptr<CallHook> hook) : HostObject(std::move(hook)) {}

HRESULT BankStatement::AddTransaction(IStatementTransaction** transaction) {
    if (transaction)
        *transaction = nullptr;
    HRESULT status = EnterCall<IBankStatement>("AddTransaction");
    if (FAILED(status))
        return status;
    if (!transaction)
        return E_POINTER;
    if (givesNoTransaction_)
        return S_OK;
    ++added_;
    StatementTransaction* added = nullptr;
    if (sink_) {
        added =
            new StatementTransaction(HookForMadeObject(), std::make_shared<PostedTransactions>(1), 0, sink_);
    } else if (keepsPosted_) {
        posted_->emplace_back();
        added = new StatementTransaction(HookForMadeObject(), posted_, posted_->size() - 1);
    } else {
        added = new StatementTransaction(HookForMadeObject(), nullptr, 0);
    }
    added->AddRef();
    *transaction = added;
    return S_OK;
}

HRESULT BankStatement::BeginImport() {
    return EnterCall<IBankStatement>("BeginImport");
}

HRESULT BankStatement::SetBalance(double balance) {
    return EnterCall<IBankStatement>("SetBalance", balance);
}

HRESULT BankStatement::TransactionCount(LONG* count) {
    if (count)
        *count = 0;
    HRESULT status = EnterCall<IBankStatement>("TransactionCount");
    return FAILED(status) ? status : E_NOTIMPL;
}

HRESULT BankStatement::Transaction(LONG index, IStatementTransaction** transaction) {
    if (transaction)
        *transaction = nullptr;
    HRESULT status = EnterCall<IBankStatement>("Transaction", index);
    return FAILED(status) ? status : E_NOTIMPL;
}

HRESULT BankStatement::EndImport() {
    HRESULT status = EnterCall<IBankStatement>("EndImport");
    return FAILED(status) ? status : E_NOTIMPL;
}

HRESULT BankStatement::Balance(double*) {
    HRESULT status = EnterCall<IBankStatement>("Balance");
    return FAILED(status) ? status : E_NOTIMPL;
}

} // namespace hostobjects
