// The host's payment items: PaymentItem answers IPaymentItem only, like an older host;
// PaymentItemRti also answers IPaymentItemRti (and IPaymentItem through it).
//
// Every value is configurable (PaymentItemValues); a text may be absent, and its getter then
// succeeds and gives no text (a null BSTR). Each operation begins at the hook under the name
// "PaymentItem", with its arguments:
//   PaymentItem.Amount()  PaymentItem.PayeeSortCode()  ...every text getter by its name...
//   PaymentItem.QueryInterface(IPaymentItemRti)   (on both kinds; only the RTI item answers)
//   PaymentItem.UsesRti()  PaymentItem.RtiReference()  PaymentItem.SetStatus(36)
//   PaymentItem.SetPayeeSortCode(text)  PaymentItem.SetAmount(12.5)  ...
// An operation the hook fails gives the hook's status; a failing getter leaves its out-value as it
// was.
#pragma once

#include <TarqBankPayments.h>

#include <optional>

#include "hostobjects/HostObject.h"

namespace hostobjects {

struct PaymentItemValues {
    double amount = 0;
    std::optional<OleString> currency;
    std::optional<OleString> payerSortCode;
    std::optional<OleString> payerAccountNumber;
    std::optional<OleString> payerAccountName;
    std::optional<OleString> payerBacsReference;
    std::optional<OleString> payeeBacsReference;
    std::optional<OleString> payeeSortCode;
    std::optional<OleString> payeeAccountNumber;
    std::optional<OleString> payeeAccountName;
    std::optional<OleString> payeeRollNumber;
    std::optional<OleString> payerRollNumber;
    std::optional<OleString> details;
    std::optional<OleString> reference;
    DATE paymentDate = 0;
    // The status last stored through SetStatus, and whether any was.
    LONG status = 0;
    bool statusStored = false;
    // Given only by the RTI item.
    std::optional<OleString> rtiReference;
    LONG usesRti = 0;
};

// The IPaymentItem operations shared by both kinds of item.
template <class Derived, class Interface> class PaymentItemBase : public HostObject<Derived, Interface> {
public:
    static constexpr const char* kName = "PaymentItem";

    PaymentItemBase(std::unique_ptr<CallHook> hook, PaymentItemValues values)
        : HostObject<Derived, Interface>(std::move(hook)), values_(std::move(values)) {}

    PaymentItemValues& Values() { return values_; }

    HRESULT STDMETHODCALLTYPE Amount(double* pounds) override;
    HRESULT STDMETHODCALLTYPE SetAmount(double pounds) override;
    HRESULT STDMETHODCALLTYPE Currency(BSTR* currency) override;
    HRESULT STDMETHODCALLTYPE SetCurrency(BSTR currency) override;
    HRESULT STDMETHODCALLTYPE PayerSortCode(BSTR* sortCode) override;
    HRESULT STDMETHODCALLTYPE SetPayerSortCode(BSTR sortCode) override;
    HRESULT STDMETHODCALLTYPE PayerAccountNumber(BSTR* accountNumber) override;
    HRESULT STDMETHODCALLTYPE SetPayerAccountNumber(BSTR accountNumber) override;
    HRESULT STDMETHODCALLTYPE PayerAccountName(BSTR* accountName) override;
    HRESULT STDMETHODCALLTYPE SetPayerAccountName(BSTR accountName) override;
    HRESULT STDMETHODCALLTYPE PayerBacsReference(BSTR* reference) override;
    HRESULT STDMETHODCALLTYPE SetPayerBacsReference(BSTR reference) override;
    HRESULT STDMETHODCALLTYPE PayeeBacsReference(BSTR* reference) override;
    HRESULT STDMETHODCALLTYPE SetPayeeBacsReference(BSTR reference) override;
    HRESULT STDMETHODCALLTYPE PayeeSortCode(BSTR* sortCode) override;
    HRESULT STDMETHODCALLTYPE SetPayeeSortCode(BSTR sortCode) override;
    HRESULT STDMETHODCALLTYPE PayeeAccountNumber(BSTR* accountNumber) override;
    HRESULT STDMETHODCALLTYPE SetPayeeAccountNumber(BSTR accountNumber) override;
    HRESULT STDMETHODCALLTYPE PayeeAccountName(BSTR* accountName) override;
    HRESULT STDMETHODCALLTYPE SetPayeeAccountName(BSTR accountName) override;
    HRESULT STDMETHODCALLTYPE PayeeRollNumber(BSTR* rollNumber) override;
    HRESULT STDMETHODCALLTYPE SetPayeeRollNumber(BSTR rollNumber) override;
    HRESULT STDMETHODCALLTYPE PayerRollNumber(BSTR* rollNumber) override;
    HRESULT STDMETHODCALLTYPE SetPayerRollNumber(BSTR rollNumber) override;
    HRESULT STDMETHODCALLTYPE Details(BSTR* details) override;
    HRESULT STDMETHODCALLTYPE SetDetails(BSTR details) override;
    HRESULT STDMETHODCALLTYPE Reference(BSTR* reference) override;
    HRESULT STDMETHODCALLTYPE SetReference(BSTR reference) override;
    HRESULT STDMETHODCALLTYPE PaymentDate(DATE* date) override;
    HRESULT STDMETHODCALLTYPE SetPaymentDate(DATE date) override;
    HRESULT STDMETHODCALLTYPE Status(LONG* status) override;
    HRESULT STDMETHODCALLTYPE SetStatus(LONG status) override;

protected:
    HRESULT GiveText(const char* operation, const std::optional<OleString>& text, BSTR* out);
    HRESULT TakeText(const char* operation, std::optional<OleString>& text, BSTR value);
    // Begins a query for IPaymentItemRti at the hook (S_OK to go on).
    HRESULT EnterRtiQuery();

    PaymentItemValues values_;
};

// An item of an older host: answers IPaymentItem, never IPaymentItemRti.
class PaymentItem : public PaymentItemBase<PaymentItem, IPaymentItem> {
public:
    // A new item holding one reference, which the caller releases.
    static PaymentItem* Create(PaymentItemValues values = {}, std::unique_ptr<CallHook> hook = nullptr);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;

protected:
    // Made on the heap only (Create), holding no reference yet.
    PaymentItem(std::unique_ptr<CallHook> hook, PaymentItemValues values)
        : PaymentItemBase(std::move(hook), std::move(values)) {}
};

// An item that can carry an RTI reference: answers IPaymentItemRti and IPaymentItem.
class PaymentItemRti : public PaymentItemBase<PaymentItemRti, IPaymentItemRti> {
public:
    // A new item holding one reference, which the caller releases.
    static PaymentItemRti* Create(PaymentItemValues values = {}, std::unique_ptr<CallHook> hook = nullptr);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;

    HRESULT STDMETHODCALLTYPE Reserved39() override;
    HRESULT STDMETHODCALLTYPE Reserved40() override;
    HRESULT STDMETHODCALLTYPE RtiReference(BSTR* reference) override;
    HRESULT STDMETHODCALLTYPE SetRtiReference(BSTR reference) override;
    HRESULT STDMETHODCALLTYPE UsesRti(LONG* usesRti) override;
    HRESULT STDMETHODCALLTYPE SetUsesRti(LONG usesRti) override;

protected:
    // Made on the heap only (Create), holding no reference yet.
    PaymentItemRti(std::unique_ptr<CallHook> hook, PaymentItemValues values)
        : PaymentItemBase(std::move(hook), std::move(values)) {}
};

} // namespace hostobjects
