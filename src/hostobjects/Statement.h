// The host's bank reconciliation: the reconciliation target (IBankStatement) and the transactions
// it creates (IStatementTransaction), whose hooks the statement's hook makes.
//
// Every operation begins at the hook with its arguments:
//   Statement.AddTransaction()  Statement.BeginImport()  Statement.SetBalance(0)
//   Transaction.SetId(VT_I4 1)  Transaction.SetIsCredit(1)  Transaction.SetAmount(-12.5)
//   Transaction.SetDate(40329)  Transaction.SetReference(text)  Transaction.SetDescription(text)
// The operations the component must not call begin there too (Statement.EndImport(),
// Transaction.Reserved18() and so on) and answer E_NOTIMPL. What each transaction received is kept
// in Posted(), in the order the transactions were added, after the transactions themselves are
// released (unless the target is told not to keep them, for a benchmark whose memory must not grow
// with the lines).
#pragma once

#include <TarqBankReconciliation.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hostobjects/HostObject.h"

namespace hostobjects {

// The values one transaction received; a value whose setter was not called stays absent.
struct PostedTransaction {
    std::optional<VARTYPE> idType;
    std::optional<LONG> id;
    std::optional<DATE> date;
    std::optional<OleString> reference;
    std::optional<LONG> isCredit;
    std::optional<OleString> description;
    std::optional<double> amount;
};

using PostedTransactions = std::vector<PostedTransaction>;

class StatementTransaction : public HostObject<StatementTransaction, IStatementTransaction> {
public:
    static constexpr const char* kName = "Transaction";

    // Keeps what it receives in (*posted)[index]; keeps nothing when `posted` is null. When `sink` is
    // given, it is handed what the transaction received when the transaction is released for the
    // last time.
    StatementTransaction(std::unique_ptr<CallHook> hook, std::shared_ptr<PostedTransactions> posted,
                         size_t index, std::function<void(const PostedTransaction&)> sink = {});
    ~StatementTransaction() override;

    HRESULT STDMETHODCALLTYPE Reserved7() override;
    HRESULT STDMETHODCALLTYPE Id(VARIANT* id) override;
    HRESULT STDMETHODCALLTYPE SetId(VARIANT* id) override;
    HRESULT STDMETHODCALLTYPE Date(DATE* date) override;
    HRESULT STDMETHODCALLTYPE SetDate(DATE date) override;
    HRESULT STDMETHODCALLTYPE Reference(BSTR* reference) override;
    HRESULT STDMETHODCALLTYPE SetReference(BSTR reference) override;
    HRESULT STDMETHODCALLTYPE Reserved14() override;
    HRESULT STDMETHODCALLTYPE Reserved15() override;
    HRESULT STDMETHODCALLTYPE IsCredit(LONG* isCredit) override;
    HRESULT STDMETHODCALLTYPE SetIsCredit(LONG isCredit) override;
    HRESULT STDMETHODCALLTYPE Reserved18() override;
    HRESULT STDMETHODCALLTYPE Reserved19() override;
    HRESULT STDMETHODCALLTYPE Reserved20() override;
    HRESULT STDMETHODCALLTYPE Reserved21() override;
    HRESULT STDMETHODCALLTYPE Reserved22() override;
    HRESULT STDMETHODCALLTYPE Reserved23() override;
    HRESULT STDMETHODCALLTYPE Reserved24() override;
    HRESULT STDMETHODCALLTYPE Reserved25() override;
    HRESULT STDMETHODCALLTYPE Reserved26() override;
    HRESULT STDMETHODCALLTYPE Reserved27() override;
    HRESULT STDMETHODCALLTYPE Reserved28() override;
    HRESULT STDMETHODCALLTYPE Reserved29() override;
    HRESULT STDMETHODCALLTYPE Reserved30() override;
    HRESULT STDMETHODCALLTYPE Reserved31() override;
    HRESULT STDMETHODCALLTYPE Reserved32() override;
    HRESULT STDMETHODCALLTYPE Reserved33() override;
    HRESULT STDMETHODCALLTYPE Reserved34() override;
    HRESULT STDMETHODCALLTYPE Reserved35() override;
    HRESULT STDMETHODCALLTYPE Description(BSTR* description) override;
    HRESULT STDMETHODCALLTYPE SetDescription(BSTR description) override;
    HRESULT STDMETHODCALLTYPE Reserved38() override;
    HRESULT STDMETHODCALLTYPE Reserved39() override;
    HRESULT STDMETHODCALLTYPE Reserved40() override;
    HRESULT STDMETHODCALLTYPE Reserved41() override;
    HRESULT STDMETHODCALLTYPE Amount(double* amount) override;
    HRESULT STDMETHODCALLTYPE SetAmount(double amount) override;

private:
    HRESULT NotCalled(const char* operation);
    PostedTransaction* Values();

    std::shared_ptr<PostedTransactions> posted_;
    size_t index_;
    std::function<void(const PostedTransaction&)> sink_;
};

class BankStatement : public HostObject<BankStatement, IBankStatement> {
public:
    static constexpr const char* kName = "Statement";

    explicit BankStatement(std::unique_ptr<CallHook> hook = nullptr);

    // What each transaction added so far received, in the order they were added.
    const PostedTransactions& Posted() const { return *posted_; }
    // Whether the transactions added from now on keep what they receive in Posted() (the default).
    void SetKeepsPosted(bool keeps) { keepsPosted_ = keeps; }
    // Hands each transaction added from now on, once it is released, to `sink`, keeping nothing of
    // it: a host that writes out what it receives as it comes (dorvnet) needs no memory that grows
    // with the lines.
    void SetPostingSink(std::function<void(const PostedTransaction&)> sink) { sink_ = std::move(sink); }
    // How many transactions AddTransaction has given, kept or not.
    size_t TransactionsAdded() const { return added_; }
    // When set, AddTransaction succeeds without giving a transaction.
    void SetGivesNoTransaction(bool none) { givesNoTransaction_ = none; }

    HRESULT STDMETHODCALLTYPE TransactionCount(LONG* count) override;
    HRESULT STDMETHODCALLTYPE Transaction(LONG index, IStatementTransaction** transaction) override;
    HRESULT STDMETHODCALLTYPE AddTransaction(IStatementTransaction** transaction) override;
    HRESULT STDMETHODCALLTYPE BeginImport() override;
    HRESULT STDMETHODCALLTYPE EndImport() override;
    HRESULT STDMETHODCALLTYPE Balance(double* balance) override;
    HRESULT STDMETHODCALLTYPE SetBalance(double balance) override;

private:
    std::shared_ptr<PostedTransactions> posted_ = std::make_shared<PostedTransactions>();
    bool givesNoTransaction_ = false;
    bool keepsPosted_ = true;
    std::function<void(const PostedTransaction&)> sink_;
    size_t added_ = 0;
};

} // namespace hostobjects
