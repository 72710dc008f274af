/*
 * Answers the bank account and details calls from texts that a test sets. The details getters and
 * setters all go through GiveText or TakeText, which call Enter first, so a planned failure
 * returns before a text is copied or stored. The account creates its details with its own log and
 * holds one reference to them from constructor to destructor, while AccountDetails gives its
 * caller a further one.
 */
#include "hoststub/BankAccountStub.h"

#include "hoststub/StatementStubs.h"

namespace hoststub {

HRESULT BankAccountDetailsStub::GiveText(const char* operation, const std::optional<OleString>& text,
                                         BSTR* out) {
    // Cleared before Enter, so a planned failure also leaves the caller with null. The null check
    // waits until after Enter, so a call with a null pointer is still entered.
    if (out)
        *out = nullptr;
    HRESULT status = Enter<IBankAccountDetails>(operation);
    if (FAILED(status))
        return status;
    if (!out)
        return E_POINTER;
    if (text) {
        *out = CopyText(&*text);
        if (!*out)
            return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT BankAccountDetailsStub::TakeText(const char* operation, std::optional<OleString>& text, BSTR value) {
    HRESULT status = Enter<IBankAccountDetails>(operation, QuotedText(value));
    if (FAILED(status))
        return status;
    // A null BSTR is stored as a present but empty text, not as an absent one.
    text = value ? OleString(value, SysStringLen(value)) : OleString();
    return S_OK;
}

HRESULT BankAccountDetailsStub::SortCode(BSTR* out) {
    return GiveText("SortCode", sortCode, out);
}
HRESULT BankAccountDetailsStub::SetSortCode(BSTR value) {
    return TakeText("SetSortCode", sortCode, value);
}
HRESULT BankAccountDetailsStub::AccountName(BSTR* out) {
    return GiveText("AccountName", accountName, out);
}
HRESULT BankAccountDetailsStub::SetAccountName(BSTR value) {
    return TakeText("SetAccountName", accountName, value);
}
HRESULT BankAccountDetailsStub::AccountNumber(BSTR* out) {
    return GiveText("AccountNumber", accountNumber, out);
}
HRESULT BankAccountDetailsStub::SetAccountNumber(BSTR value) {
    return TakeText("SetAccountNumber", accountNumber, value);
}

BankAccountStub::BankAccountStub(std::shared_ptr<CallLog> log, std::optional<OleString> sortCode,
                                 std::optional<OleString> accountNumber)
    : StubObject(std::move(log)), details_(new BankAccountDetailsStub(State().Log())) {
    details_->AddRef();
    details_->sortCode = std::move(sortCode);
    details_->accountNumber = std::move(accountNumber);
}

BankAccountStub::~BankAccountStub() {
    details_->Release();
}

HRESULT BankAccountStub::AccountDetails(IBankAccountDetails** details) {
    if (details)
        *details = nullptr;
    HRESULT status = Enter<IBankAccount>("AccountDetails");
    if (FAILED(status))
        return status;
    if (!details)
        return E_POINTER;
    // Succeeds with the null set above, so a caller has to check the pointer as well as the
    // status.
    if (givesNoDetails_)
        return S_OK;
    details_->AddRef();
    *details = details_;
    return S_OK;
}

} // namespace hoststub
