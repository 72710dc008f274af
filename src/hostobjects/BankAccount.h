// The host's bank account (IBankAccount) and its details (IBankAccountDetails).
//
// The account holds one details object for its whole life and hands it out from AccountDetails, so
// its hook (made by the account's) sees the details' calls and its references can be checked. The
// sort code, account name and account number are texts, each possibly absent: a getter of an absent
// text succeeds and gives no text (a null BSTR). The calls, as a hook sees them:
//   Account.AccountDetails()  Details.SortCode()  Details.AccountNumber()  Details.AccountName()
//   Details.SetSortCode(text)  Details.SetAccountName(text)  Details.SetAccountNumber(text)
// A failing getter gives no text.
#pragma once

#include <TarqEBanking.h>

#include <optional>

#include "hostobjects/HostObject.h"

namespace hostobjects {

class BankAccountDetails : public HostObject<BankAccountDetails, IBankAccountDetails> {
public:
    static constexpr const char* kName = "Details";

    explicit BankAccountDetails(std::unique_ptr<CallHook> hook = nullptr) : HostObject(std::move(hook)) {}

    std::optional<OleString> sortCode;
    std::optional<OleString> accountName;
    std::optional<OleString> accountNumber;

    HRESULT STDMETHODCALLTYPE SortCode(BSTR* sortCode) override;
    HRESULT STDMETHODCALLTYPE SetSortCode(BSTR sortCode) override;
    HRESULT STDMETHODCALLTYPE AccountName(BSTR* accountName) override;
    HRESULT STDMETHODCALLTYPE SetAccountName(BSTR accountName) override;
    HRESULT STDMETHODCALLTYPE AccountNumber(BSTR* accountNumber) override;
    HRESULT STDMETHODCALLTYPE SetAccountNumber(BSTR accountNumber) override;

private:
    HRESULT GiveText(const char* operation, const std::optional<OleString>& text, BSTR* out);
    HRESULT TakeText(const char* operation, std::optional<OleString>& text, BSTR value);
};

class BankAccount : public HostObject<BankAccount, IBankAccount> {
public:
    static constexpr const char* kName = "Account";

    // An account whose details give `sortCode` and `accountNumber` (absent: no text); the details'
    // hook is made by the account's.
    explicit BankAccount(std::unique_ptr<CallHook> hook = nullptr,
                         std::optional<OleString> sortCode = std::nullopt,
                         std::optional<OleString> accountNumber = std::nullopt);
    ~BankAccount() override;

    BankAccountDetails& Details() { return *details_; }
    // When set, AccountDetails succeeds without giving details.
    void SetGivesNoDetails(bool none) { givesNoDetails_ = none; }

    HRESULT STDMETHODCALLTYPE AccountDetails(IBankAccountDetails** details) override;

private:
    BankAccountDetails* details_;
    bool givesNoDetails_ = false;
};

} // namespace hostobjects
