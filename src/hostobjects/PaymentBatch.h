// The host's payment batch (IPaymentBatch): an ordered list of payment items.
//
// Item gives the item at a zero-based index with a new reference, or fails with E_INVALIDARG
// outside the list. Count gives the number of items, unless a sequence of counts is planned with
// SetCounts (the host changing the batch while the dialogs are open: the first Count gives the
// first planned value, and so on; the last planned value repeats). An observer, when set, is called
// at the end of every Count; another, when set, before every Item gives its item (the host changing
// a payment between two fetches). The calls, as a hook sees them:
//   Batch.Count()  Batch.Item(3)
#pragma once

#include <TarqBankPayments.h>

#include <functional>
#include <vector>

#include "hostobjects/HostObject.h"
#include "support/ComPtr.h"

namespace hostobjects {

class PaymentBatch : public HostObject<PaymentBatch, IPaymentBatch> {
public:
    static constexpr const char* kName = "Batch";

    explicit PaymentBatch(std::unique_ptr<CallHook> hook = nullptr) : HostObject(std::move(hook)) {}

    // Appends an item; the batch holds one reference to it.
    void Add(IPaymentItem* item) { items_.emplace_back(item); }
    IPaymentItem* At(size_t index) const { return items_.at(index).Get(); }
    size_t Size() const { return items_.size(); }
    void SetCounts(std::vector<LONG> counts) { counts_ = std::move(counts); }
    void SetCountObserver(std::function<void()> observer) { countObserver_ = std::move(observer); }
    void SetItemObserver(std::function<void(LONG index)> observer) { itemObserver_ = std::move(observer); }
    // Drops the batch's references to its items.
    void Clear() { items_.clear(); }

    HRESULT STDMETHODCALLTYPE Item(LONG index, IPaymentItem** item) override;
    HRESULT STDMETHODCALLTYPE Count(LONG* count) override;

private:
    std::vector<ComPtr<IPaymentItem>> items_;
    std::vector<LONG> counts_;
    size_t countCalls_ = 0;
    std::function<void()> countObserver_;
    std::function<void(LONG index)> itemObserver_;
};

} // namespace hostobjects
