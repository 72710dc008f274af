#include "hostobjects/BankAccount.h"

namespace hostobjects {

HRESULT BankAccountDetails::GiveText(const char* operation, const std::optional<OleString>& text, BSTR* out) {
    if (out)
        *out = nullptr;
    HRESULT status = EnterCall<IBankAccountDetails>(operation);
    if (FAILED(status))
        return status;
    return HandOut(text, out);
}

HRESULT BankAccountDetails::TakeText(const char* operation, std::optional<OleString>& text, BSTR value) {
    HRESULT status = EnterCall<IBankAccountDetails>(operation, static_cast<const OLECHAR*>(value));
    if (FAILED(status))
        return status;
    text = OwnText(value);
    return S_OK;
}

HRESULT BankAccountDetails::SortCode(BSTR* out) {
    return GiveText("SortCode", sortCode, out);
}
HRESULT BankAccountDetails::SetSortCode(BSTR value) {
    return TakeText("SetSortCode", sortCode, value);
}
HRESULT BankAccountDetails::AccountName(BSTR* out) {
    return GiveText("AccountName", accountName, out);
}
HRESULT BankAccountDetails::SetAccountName(BSTR value) {
    return TakeText("SetAccountName", accountName, value);
}
HRESULT BankAccountDetails::AccountNumber(BSTR* out) {
    return GiveText("AccountNumber", accountNumber, out);
}
HRESULT BankAccountDetails::SetAccountNumber(BSTR value) {
    return TakeText("SetAccountNumber", accountNumber, value);
}

BankAccount::BankAccount(std::unique_ptr<CallHook> hook, std::optional<OleString> sortCode,
                         std::optional<OleString> accountNumber)
    : HostObject(std::move(hook)), details_(new BankAccountDetails(HookForMadeObject())) {
    details_->AddRef();
    details_->sortCode = std::move(sortCode);
    details_->accountNumber = std::move(accountNumber);
}

BankAccount::~BankAccount() {
    details_->Release();
}

HRESULT BankAccount::AccountDetails(IBankAccountDetails** details) {
    if (details)
        *details = nullptr;
    HRESULT status = EnterCall<IBankAccount>("AccountDetails");
    if (FAILED(status))
        return status;
    if (!details)
        return E_POINTER;
    if (givesNoDetails_)
        return S_OK;
    details_->AddRef();
    *details = details_;
    return S_OK;
}

} // namespace hostobjects
