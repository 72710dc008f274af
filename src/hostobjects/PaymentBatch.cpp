#include "hostobjects/PaymentBatch.h"

#include <algorithm>

namespace hostobjects {

HRESULT STDMETHODCALLTYPE PaymentBatch::Item(LONG index, IPaymentItem** item) {
    if (HRESULT planned = EnterCall<IPaymentBatch>("Item", index); FAILED(planned))
        return planned;
    if (!item)
        return E_POINTER;
    *item = nullptr;
    if (index < 0 || static_cast<size_t>(index) >= items_.size())
        return E_INVALIDARG;
    if (itemObserver_)
        itemObserver_(index);
    *item = items_[static_cast<size_t>(index)].Get();
    (*item)->AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE PaymentBatch::Count(LONG* count) {
    if (HRESULT planned = EnterCall<IPaymentBatch>("Count"); FAILED(planned))
        return planned;
    if (!count)
        return E_POINTER;
    if (counts_.empty()) {
        *count = static_cast<LONG>(items_.size());
    } else {
        *count = counts_[std::min(countCalls_, counts_.size() - 1)];
        ++countCalls_;
    }
    if (countObserver_)
        countObserver_();
    return S_OK;
}

} // namespace hostobjects
