#include "hostobjects/PaymentItem.h"

#include <string>

namespace hostobjects {

template <class D, class I>
HRESULT PaymentItemBase<D, I>::GiveText(const char* operation, const std::optional<OleString>& text,
                                        BSTR* out) {
    const HRESULT status = this->template EnterCall<IPaymentItem>(operation);
    if (FAILED(status))
        return status;
    return HandOut(text, out);
}

template <class D, class I>
HRESULT PaymentItemBase<D, I>::TakeText(const char* operation, std::optional<OleString>& text, BSTR value) {
    const HRESULT status =
        this->template EnterCall<IPaymentItem>(operation, static_cast<const OLECHAR*>(value));
    if (FAILED(status))
        return status;
    text = OwnText(value);
    return S_OK;
}

template <class D, class I> HRESULT PaymentItemBase<D, I>::EnterRtiQuery() {
    return this->template EnterCall<IPaymentItem>("QueryInterface", "IPaymentItemRti");
}

template <class D, class I> HRESULT PaymentItemBase<D, I>::Amount(double* pounds) {
    const HRESULT status = this->template EnterCall<IPaymentItem>("Amount");
    if (FAILED(status))
        return status;
    if (!pounds)
        return E_POINTER;
    *pounds = values_.amount;
    return S_OK;
}

template <class D, class I> HRESULT PaymentItemBase<D, I>::SetAmount(double pounds) {
    const HRESULT status = this->template EnterCall<IPaymentItem>("SetAmount", pounds);
    if (SUCCEEDED(status))
        values_.amount = pounds;
    return status;
}

template <class D, class I> HRESULT PaymentItemBase<D, I>::PaymentDate(DATE* date) {
    const HRESULT status = this->template EnterCall<IPaymentItem>("PaymentDate");
    if (FAILED(status))
        return status;
    if (!date)
        return E_POINTER;
    *date = values_.paymentDate;
    return S_OK;
}

template <class D, class I> HRESULT PaymentItemBase<D, I>::SetPaymentDate(DATE date) {
    const HRESULT status = this->template EnterCall<IPaymentItem>("SetPaymentDate", date);
    if (SUCCEEDED(status))
        values_.paymentDate = date;
    return status;
}

template <class D, class I> HRESULT PaymentItemBase<D, I>::Status(LONG* status) {
    const HRESULT result = this->template EnterCall<IPaymentItem>("Status");
    if (FAILED(result))
        return result;
    if (!status)
        return E_POINTER;
    *status = values_.status;
    return S_OK;
}

template <class D, class I> HRESULT PaymentItemBase<D, I>::SetStatus(LONG status) {
    const HRESULT result = this->template EnterCall<IPaymentItem>("SetStatus", status);
    if (SUCCEEDED(result)) {
        values_.status = status;
        values_.statusStored = true;
    }
    return result;
}

#define DORVNET_PAYMENT_ITEM_TEXT(Getter, Setter, member)                                                    \
    template <class D, class I> HRESULT PaymentItemBase<D, I>::Getter(BSTR* out) {                           \
        return GiveText(#Getter, values_.member, out);                                                       \
    }                                                                                                        \
    template <class D, class I> HRESULT PaymentItemBase<D, I>::Setter(BSTR value) {                          \
        return TakeText(#Setter, values_.member, value);                                                     \
    }

DORVNET_PAYMENT_ITEM_TEXT(Currency, SetCurrency, currency)
DORVNET_PAYMENT_ITEM_TEXT(PayerSortCode, SetPayerSortCode, payerSortCode)
DORVNET_PAYMENT_ITEM_TEXT(PayerAccountNumber, SetPayerAccountNumber, payerAccountNumber)
DORVNET_PAYMENT_ITEM_TEXT(PayerAccountName, SetPayerAccountName, payerAccountName)
DORVNET_PAYMENT_ITEM_TEXT(PayerBacsReference, SetPayerBacsReference, payerBacsReference)
DORVNET_PAYMENT_ITEM_TEXT(PayeeBacsReference, SetPayeeBacsReference, payeeBacsReference)
DORVNET_PAYMENT_ITEM_TEXT(PayeeSortCode, SetPayeeSortCode, payeeSortCode)
DORVNET_PAYMENT_ITEM_TEXT(PayeeAccountNumber, SetPayeeAccountNumber, payeeAccountNumber)
DORVNET_PAYMENT_ITEM_TEXT(PayeeAccountName, SetPayeeAccountName, payeeAccountName)
DORVNET_PAYMENT_ITEM_TEXT(PayeeRollNumber, SetPayeeRollNumber, payeeRollNumber)
DORVNET_PAYMENT_ITEM_TEXT(PayerRollNumber, SetPayerRollNumber, payerRollNumber)
DORVNET_PAYMENT_ITEM_TEXT(Details, SetDetails, details)
DORVNET_PAYMENT_ITEM_TEXT(Reference, SetReference, reference)

#undef DORVNET_PAYMENT_ITEM_TEXT

template class PaymentItemBase<PaymentItem, IPaymentItem>;
template class PaymentItemBase<PaymentItemRti, IPaymentItemRti>;

PaymentItem* PaymentItem::Create(PaymentItemValues values, std::unique_ptr<CallHook> hook) {
    auto* item = new PaymentItem(std::move(hook), std::move(values));
    item->AddRef();
    return item;
}

HRESULT PaymentItem::QueryInterface(REFIID iid, void** out) {
    if (IsEqualIID(iid, __uuidof(IPaymentItemRti))) {
        if (out)
            *out = nullptr;
        const HRESULT status = EnterRtiQuery();
        return FAILED(status) ? status : E_NOINTERFACE;
    }
    return PaymentItemBase::QueryInterface(iid, out);
}

PaymentItemRti* PaymentItemRti::Create(PaymentItemValues values, std::unique_ptr<CallHook> hook) {
    auto* item = new PaymentItemRti(std::move(hook), std::move(values));
    item->AddRef();
    return item;
}

HRESULT PaymentItemRti::QueryInterface(REFIID iid, void** out) {
    if (IsEqualIID(iid, __uuidof(IPaymentItemRti))) {
        if (out)
            *out = nullptr;
        const HRESULT status = EnterRtiQuery();
        if (FAILED(status))
            return status;
    }
    // IPaymentItemRti extends IPaymentItem, so one table answers both.
    if (IsEqualIID(iid, __uuidof(IPaymentItem))) {
        if (!out)
            return E_POINTER;
        *out = static_cast<IPaymentItemRti*>(this);
        AddRef();
        return S_OK;
    }
    return PaymentItemBase::QueryInterface(iid, out);
}

HRESULT PaymentItemRti::Reserved39() {
    const HRESULT status = EnterCall<IPaymentItemRti>("Reserved39");
    return FAILED(status) ? status : E_NOTIMPL;
}

HRESULT PaymentItemRti::Reserved40() {
    const HRESULT status = EnterCall<IPaymentItemRti>("Reserved40");
    return FAILED(status) ? status : E_NOTIMPL;
}

HRESULT PaymentItemRti::RtiReference(BSTR* out) {
    return GiveText("RtiReference", values_.rtiReference, out);
}

HRESULT PaymentItemRti::SetRtiReference(BSTR value) {
    return TakeText("SetRtiReference", values_.rtiReference, value);
}

HRESULT PaymentItemRti::UsesRti(LONG* usesRti) {
    const HRESULT status = EnterCall<IPaymentItemRti>("UsesRti");
    if (FAILED(status))
        return status;
    if (!usesRti)
        return E_POINTER;
    *usesRti = values_.usesRti;
    return S_OK;
}

HRESULT PaymentItemRti::SetUsesRti(LONG usesRti) {
    const HRESULT status = EnterCall<IPaymentItemRti>("SetUsesRti", usesRti);
    if (SUCCEEDED(status))
        values_.usesRti = usesRti;
    return status;
}

} // namespace hostobjects
