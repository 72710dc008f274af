#include "statements/StatementPosting.h"

#include "component/ComPtr.h"
#include "component/ErrorConvention.h"

#include <cstring>
#include <iterator>

namespace {

// An amount is a credit only when it is clearly above zero.
constexpr double kSmallestCredit = 0.000005;

// Texts up to this many characters are converted in one pass through a buffer on the stack; a
// longer one (or one whose wide form would not fit) is converted as CString::AllocSysString does.
constexpr size_t kStackTextSize = 2048;

// The wide form of the `length` bytes at `text` (no zero byte among them) in a new BSTR, as
// CString::AllocSysString gives it for the same text; `slowly` gives it when the buffer is too small.
template <class Slowly> BSTR WideText(const char* text, size_t length, Slowly slowly) {
    if (length == 0) {
        BSTR empty = SysAllocStringLen(nullptr, 0);
        if (empty == nullptr) {
            RaiseStatus(E_OUTOFMEMORY);
        }
        return empty;
    }
    if (length <= kStackTextSize) {
        OLECHAR wide[kStackTextSize];
        const int units = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), wide,
                                              static_cast<int>(std::size(wide)));
        if (units > 0) {
            BSTR converted = SysAllocStringLen(wide, static_cast<UINT>(units));
            if (converted == nullptr) {
                RaiseStatus(E_OUTOFMEMORY);
            }
            return converted;
        }
    }
    return slowly();
}

BSTR WideText(const CString& text) {
    const char* bytes = text;
    return WideText(bytes, std::strlen(bytes), [&] { return text.AllocSysString(); });
}

// What CTransactionRecord::JoinFurtherText gives, written into `joined` (zero-terminated, its length
// in `length`) without making a text on the way; false when it does not fit.
bool JoinFurtherTextInto(const CTransactionRecord& record, char (&joined)[kStackTextSize + 1], size_t& length) {
    length = 0;
    for (LONG line = 2; line <= CTransactionRecord::kTextLines; ++line) {
        const char* text = record.TextLine(line);
        if (*text == '\0') {
            continue;
        }
        while (*text == ' ') {
            ++text;
        }
        const size_t textLength = std::strlen(text);
        if (length + 1 + textLength > kStackTextSize) {
            return false;
        }
        joined[length++] = ' ';
        std::memcpy(joined + length, text, textLength);
        length += textLength;
    }
    joined[length] = '\0';
    return true;
}

} // namespace

void PrepareStatement(IBankStatement* target) {
    if (target == nullptr) {
        RaiseMissingHostObject();
    }
    target->BeginImport();
    target->SetBalance(0.0);
}

void PostTransaction(IBankStatement* target, CTransactionRecord& record, LONG sequence) {
    if (target == nullptr) {
        RaiseMissingHostObject();
    }
    ComPtr<IStatementTransaction> transaction;
    HRESULT added = target->AddTransaction(transaction.Put());
    if (!transaction) {
        // Nothing to post into: the import ends as a failed host call. When AddTransaction failed,
        // its error object goes with that failure, so that the host does not find its own
        // description on the thread after the import's DISP_E_EXCEPTION.
        if (FAILED(added)) {
            RaiseHostCallFailure(target, __uuidof(IBankStatement), E_POINTER);
        }
        RaiseMissingHostObject();
    }

    VARIANT id;
    VariantInit(&id);
    id.vt = VT_I4;
    id.lVal = sequence;
    transaction->SetId(&id);
    VariantClear(&id);

    double amount = record.GetAmount();
    transaction->SetIsCredit(amount > kSmallestCredit ? 1 : 0);
    transaction->SetAmount(amount);
    transaction->SetDate(record.GetValueDate());

    UniqueBstr reference(WideText(record.TextLine(1)));
    transaction->SetReference(reference.Get());

    UniqueBstr wideDescription;
    char joined[kStackTextSize + 1];
    size_t joinedLength = 0;
    if (SysStringLen(reference.Get()) == 0) {
        wideDescription.Reset(WideText(record.JoinAllText()));
    } else if (JoinFurtherTextInto(record, joined, joinedLength)) {
        wideDescription.Reset(
            WideText(joined, joinedLength, [&] { return CString(joined).AllocSysString(); }));
    } else {
        wideDescription.Reset(WideText(record.JoinFurtherText()));
    }
    transaction->SetDescription(wideDescription.Get());
}
