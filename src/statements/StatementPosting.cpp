#include "statements/StatementPosting.h"

#include "hostcall/ErrorConvention.h"
#include "support/ComPtr.h"

#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>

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
    // The bytes below 0x80 are the same characters in every ANSI code page (none of them is a lead
    // byte), so a text of them alone is widened byte by byte: in one pass that also tells whether
    // any byte was 0x80 or above (a loop without an early end, which the compiler does many bytes
    // at a time); such a text is converted through the code page instead.
    if (length <= std::numeric_limits<UINT>::max()) {
        BSTR widened = SysAllocStringLen(nullptr, static_cast<UINT>(length));
        if (widened == nullptr) {
            RaiseStatus(E_OUTOFMEMORY);
        }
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

// Appends `text` to the `length` bytes of `joined`; false when it does not fit.
bool Append(char (&joined)[kStackTextSize + 1], size_t& length, std::string_view text) {
    if (text.size() > kStackTextSize - length) {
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
// not fit. With `further`, what CTransactionRecord::JoinFurtherText gives: a space and the line,
// left-trimmed of spaces, for each non-empty line from the second on; otherwise what JoinAllText
// gives: the thirteen lines joined by single spaces, untrimmed.
template <class Line>
bool JoinInto(Line line, bool further, char (&joined)[kStackTextSize + 1], size_t& length) {
    length = 0;
    for (LONG number = further ? 2 : 1; number <= CTransactionRecord::kTextLines; ++number) {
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

void PostTransaction(IBankStatement* target, CTransactionRecord& record, LONG sequence) {
    PostValues(
        target, sequence, record.GetAmount(), record.GetValueDate(),
        [&] { return WideText(record.TextLine(1)); },
        [&](bool further) {
            char joined[kStackTextSize + 1];
            size_t length = 0;
            auto line = [&](LONG number) { return std::string_view(record.TextLine(number)); };
            if (further && JoinInto(line, true, joined, length)) {
                return WideText(joined, length, [&] { return CString(joined).AllocSysString(); });
            }
            return WideText(further ? record.JoinFurtherText() : record.JoinAllText());
        });
}

void PostLine(IBankStatement* target, const CJKBTransactionFile::LinePosting& line, LONG sequence) {
    PostValues(
        target, sequence, line.amount, line.valueDate,
        [&] {
            const std::string_view reference = line.textLines[0];
            return WideText(reference.data(), reference.size(),
                            [&] { return CString(std::string(reference).c_str()).AllocSysString(); });
        },
        [&](bool further) {
            char joined[kStackTextSize + 1];
            size_t length = 0;
            auto text = [&](LONG number) { return line.textLines[number - 1]; };
            if (JoinInto(text, further, joined, length)) {
                return WideText(joined, length, [&] { return CString(joined).AllocSysString(); });
            }
            // Too long for the stack: joined as the record joins its lines.
            std::string whole;
            if (further) {
                for (LONG number = 2; number <= CTransactionRecord::kTextLines; ++number) {
                    std::string_view piece = text(number);
                    if (piece.empty()) {
                        continue;
                    }
                    piece.remove_prefix(std::min(piece.find_first_not_of(' '), piece.size()));
                    whole.append(" ").append(piece);
                }
            } else {
                for (LONG number = 1; number <= CTransactionRecord::kTextLines; ++number) {
                    whole.append(number > 1 ? " " : "").append(text(number));
                }
            }
            return CString(whole.c_str()).AllocSysString();
        });
}
