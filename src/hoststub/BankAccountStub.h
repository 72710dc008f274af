// Stand-ins for the host's bank account (IBankAccount) and its details (IBankAccountDetails).
//
// The account holds one details object for its whole life and hands it out from AccountDetails, so
// a test can plan failures on it (Details().State().Fail("SortCode")) and check its references. The
// sort code, account name and account number are configurable texts, each possibly absent: a getter
// of an absent text succeeds and gives no text (a null BSTR). Log entries:
//   Account.AccountDetails()  Details.SortCode()  Details.AccountNumber()  Details.AccountName()
//   Details.SetSortCode("text")  Details.SetAccountName("text")  Details.SetAccountNumber("text")
// A failing getter gives no text.
#pragma once

#include <TarqEBanking.h>

#include <optional>

#include "hoststub/StubObject.h"

namespace hoststub {

class BankAccountDetailsStub : public StubObject<BankAccountDetailsStub, IBankAccountDetails> {
public:
    static constexpr const char* kName = "Details";

    explicit BankAccountDetailsStub(std::shared_ptr<CallLog> log = nullptr) : StubObject(std::move(log)) {}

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

class BankAccountStub : public StubObject<BankAccountStub, IBankAccount> {
public:
    static constexpr const char* kName = "Account";

    // An account whose details give `sortCode` and `accountNumber` (absent: no text); the details
    // share the account's log.
    explicit BankAccountStub(std::shared_ptr<CallLog> log = nullptr,
                             std::optional<OleString> sortCode = std::nullopt,
                             std::optional<OleString> accountNumber = std::nullopt);
    ~BankAccountStub() override;

    BankAccountDetailsStub& Details() { return *details_; }
    // When set, AccountDetails succeeds without giving details.
    void SetGivesNoDetails(bool none) { givesNoDetails_ = none; }

    HRESULT STDMETHODCALLTYPE AccountDetails(IBankAccountDetails** details) override;

private:
    BankAccountDetailsStub* details_;
    bool givesNoDetails_ = false;
};

} // namespace hoststub
