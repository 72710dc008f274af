#include "statements/StatementPosting.h"

#include "hostcall/ErrorConvention.h"
#include "statements/FieldSeparators.h"
#include "support/ComPtr.h"

#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>

namespace {

// An amount is a credit only when it is clearly above zero.
constexpr double kSmallestCredit = 0.000005;

// The longest narrative join: thirteen lines of a field's length at most, and the spaces between.
constexpr LONG kTextLines = CJKBTransactionFile::kTextLines;
constexpr size_t kLongestJoin = kTextLines * (kFieldBufferSize - 1) + kTextLines - 1;
// Texts up to this many bytes are converted through a buffer on the stack; a longer one (a record's
// text set by hand can be longer than a field) is measured first.
constexpr size_t kStackTextSize = kLongestJoin;

BSTR Allocated(const OLECHAR* text, size_t units) {
    BSTR made = SysAllocStringLen(text, static_cast<UINT>(units));
    if (made == nullptr) {
        RaiseStatus(E_OUTOFMEMORY);
    }
    return made;
}

// The wide form of the `length` bytes at `text` (no zero byte among them), read in `codePage`, in a
// new BSTR: the one widening of every text the posting hands the host.
BSTR WideText(const char* text, size_t length, UINT codePage) {
    if (length == 0) {
        return Allocated(nullptr, 0);
    }
    if (length > static_cast<size_t>(std::numeric_limits<int>::max())) {
        RaiseStatus(E_OUTOFMEMORY);
    }
    // The bytes below 0x80 are the same characters in every ANSI code page (none of them is a lead
    // byte) and in UTF-8, so a text of them alone is widened byte by byte: in one pass that also
    // tells whether any byte was 0x80 or above (a loop without an early end, which the compiler does
    // many bytes at a time); such a text is converted through the code page instead.
    BSTR widened = Allocated(nullptr, length);
    unsigned char high = 0;
    for (size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        high |= byte;
        widened[i] = static_cast<OLECHAR>(byte);
    }
    if (high < 0x80) {
        return widened;
    }
    SysFreeString(widened);
    // A byte sequence that is no character of UTF-8 becomes U+FFFD; every byte of an ANSI code page
    // is a character. A text is never longer in wide characters than in bytes.
    const int bytes = static_cast<int>(length);
    if (length <= kStackTextSize) {
        OLECHAR wide[kStackTextSize];
        const int units =
            MultiByteToWideChar(codePage, 0, text, bytes, wide, static_cast<int>(std::size(wide)));
        if (units > 0) {
            return Allocated(wide, static_cast<size_t>(units));
        }
    }
    const int units = MultiByteToWideChar(codePage, 0, text, bytes, nullptr, 0);
    if (units <= 0) {
        RaiseStatus(E_OUTOFMEMORY);
    }
    BSTR converted = Allocated(nullptr, static_cast<size_t>(units));
    MultiByteToWideChar(codePage, 0, text, bytes, converted, units);
    return converted;
}

// Appends `text` to the `length` bytes of `joined`; false when it does not fit.
bool Append(char (&joined)[kLongestJoin + 1], size_t& length, std::string_view text) {
    if (text.size() > kLongestJoin - length) {
        return false;
    }
    if (text.empty()) {
        return true; // an empty view may hold no pointer at all, which memcpy must not be given
    }
    std::memcpy(joined + length, text.data(), text.size());
    length += text.size();
    return true;
}

// The narrative lines' join that a posting describes a transaction by, written into `joined`
// (zero-terminated, its length in `length`) without making a text on the way; false when it does
// not fit. With `further`: a space and the line, left-trimmed of spaces (not tabs), for each
// non-empty line from the second on; otherwise the thirteen lines joined by single spaces,
// untrimmed.
template <class Line>
bool JoinInto(Line line, bool further, char (&joined)[kLongestJoin + 1], size_t& length) {
    length = 0;
    for (LONG number = further ? 2 : 1; number <= kTextLines; ++number) {
        std::string_view text = line(number);
        if (further) {
            if (text.empty()) {
                continue;
            }
            text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
        }
        if ((further || number > 1) && !Append(joined, length, " ")) {
            return false;
        }
        if (!Append(joined, length, text)) {
            return false;
        }
    }
    joined[length] = '\0';
    return true;
}

// Adds one transaction to the target and makes its six calls, in their fixed order; the texts are
// made (by `reference` and `description`, each giving a new BSTR) just before the call that takes
// them.
template <class Reference, class Description>
void PostValues(IBankStatement* target, LONG sequence, double amount, DATE valueDate, Reference reference,
                Description description) {
    if (target == nullptr) {
        RaiseMissingHostObject();
    }
    // Both texts are made before the host is given anything, so that a text that cannot be made
    // (memory running out) leaves no half-filled transaction in the host's reconciliation.
    UniqueBstr wideReference(reference());
    UniqueBstr wideDescription(description(SysStringLen(wideReference.Get()) > 0));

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

    transaction->SetIsCredit(amount > kSmallestCredit ? 1 : 0);
    transaction->SetAmount(amount);
    transaction->SetDate(valueDate);
    transaction->SetReference(wideReference.Get());
    transaction->SetDescription(wideDescription.Get());
}

} // namespace

void PrepareStatement(IBankStatement* target) {
    if (target == nullptr) {
        RaiseMissingHostObject();
    }
    target->BeginImport();
    target->SetBalance(0.0);
}

void PostLine(IBankStatement* target, const CJKBTransactionFile::LinePosting& line, LONG sequence) {
    PostValues(
        target, sequence, line.amount, line.valueDate,
        [&] {
            const std::string_view reference = line.textLines[0];
            return WideText(reference.data(), reference.size(), line.codePage);
        },
        [&](bool further) {
            // The lines are fields of the line read: their join always fits.
            char joined[kLongestJoin + 1];
            size_t length = 0;
            JoinInto([&](LONG number) { return line.textLines[number - 1]; }, further, joined, length);
            return WideText(joined, length, line.codePage);
        });
}
