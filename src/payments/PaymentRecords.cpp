#include "payments/PaymentRecords.h"

#include "payments/BacsText.h"
#include "payments/FixedRecord.h"
#include "payments/PaymentStatus.h"
#include "support/ComPtr.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace {

using Record = FixedRecord<kDataRecordLength>;
using enum FieldKind;

namespace dataRecord {
constexpr Field kDestinationSortCode{1, 6, Text};
constexpr Field kDestinationAccountNumber{7, 8, ZeroPaddedText};
constexpr Field kDestinationAccountType{15, 1, Literal, "0"};
constexpr Field kTransactionCode{16, 2, Literal, "99"}; // credit
constexpr Field kOriginatingSortCode{18, 6, Text};
constexpr Field kOriginatingAccountNumber{24, 8, ZeroPaddedText};
constexpr Field kRtiReference{32, 4, Text};
constexpr Field kAmount{36, 11, ZeroFilled};
constexpr Field kUserName{47, 18, Text};
constexpr Field kReference{65, 18, Text};
constexpr Field kDestinationAccountName{83, 18, Text};
constexpr Field kProcessingDate{101, 6, BacsDate};
constexpr Field kLayout[] = {kDestinationSortCode,
                             kDestinationAccountNumber,
                             kDestinationAccountType,
                             kTransactionCode,
                             kOriginatingSortCode,
                             kOriginatingAccountNumber,
                             kRtiReference,
                             kAmount,
                             kUserName,
                             kReference,
                             kDestinationAccountName,
                             kProcessingDate};
static_assert(TilesRecord(kLayout, kDataRecordLength));
} // namespace dataRecord

namespace contraRecord {
constexpr Field kSortCode{1, 6, Text};
constexpr Field kAccountNumber{7, 8, ZeroPaddedText};
constexpr Field kAccountType{15, 1, Literal, "0"};
constexpr Field kTransactionCode{16, 2, Literal, "17"}; // debit contra
constexpr Field kSortCodeAgain{18, 6, Text};
constexpr Field kAccountNumberAgain{24, 8, ZeroPaddedText};
constexpr Field kReserved{32, 4, Blank};
constexpr Field kTotal{36, 11, ZeroFilled};
constexpr Field kNarrative{47, 18, Text};
constexpr Field kContra{65, 18, Literal, "CONTRA            "};
constexpr Field kAccountName{83, 18, Text};
constexpr Field kProcessingDate{101, 6, BacsDate};
constexpr Field kLayout[] = {
    kSortCode, kAccountNumber, kAccountType, kTransactionCode, kSortCodeAgain, kAccountNumberAgain,
    kReserved, kTotal,         kNarrative,   kContra,          kAccountName,   kProcessingDate};
static_assert(TilesRecord(kLayout, kDataRecordLength));
} // namespace contraRecord

// Host texts are held as 8-bit text of at most this many characters.
constexpr LONG kHostTextLimit = 255;

// A host text as 8-bit text of at most kHostTextLimit characters, held on the stack. Filled in
// place (by ReadText, then maybe Keep), so that no text is copied on the way to its field.
struct Text8 {
    char text[kHostTextLimit + 1];
    LONG length;
    std::string_view View() const { return {text, static_cast<size_t>(length)}; }
};

// Calls a text getter of the host and gives its text in `narrow` as 8-bit text, as CString converts
// it (the whole text through the ANSI code page) cut to kHostTextLimit characters; what the host
// does not supply is empty. The getter's result is not examined. Characters below 0x80 are the same
// bytes in every ANSI code page, so a text that starts with kHostTextLimit of them, or holds nothing
// else, is narrowed unit by unit.
template <class Getter> void ReadText(Getter getter, Text8& narrow) {
    UniqueBstr wide;
    getter(wide.Put());
    // Counted in a local: the text's bytes could alias a member, and would make the compiler store
    // and reload it for every character.
    LONG length = 0;
    const OLECHAR* text = wide.Get();
    if (text != nullptr) {
        char* out = narrow.text;
        while (length < kHostTextLimit && text[length] != 0 && text[length] < 0x80) {
            out[length] = static_cast<char>(text[length]);
            ++length;
        }
        if (length < kHostTextLimit && text[length] != 0) {
            const CString converted = CString(wide.Get()).Left(kHostTextLimit);
            length = converted.GetLength();
            std::memcpy(out, static_cast<const char*>(converted), static_cast<size_t>(length));
        }
    }
    narrow.text[length] = '\0';
    narrow.length = length;
}

// Calls a text getter of the host and gives its text in `folded` folded into the BACS character set
// by `fold` (FoldToBacs or FoldReferenceToBacs), straight from the wide text, at most
// kHostTextLimit characters. Gives false when the host supplied nothing or an empty text (a text
// that folds to nothing was still given).
template <class Getter, class Fold> bool ReadFolded(Getter getter, Fold fold, Text8& folded) {
    UniqueBstr wide;
    getter(wide.Put());
    folded.length = fold(wide.Get(), folded.text, kHostTextLimit);
    folded.text[folded.length] = '\0';
    return wide.Get() != nullptr && wide.Get()[0] != 0;
}

LONG FoldName(const OLECHAR* text, char* out, LONG limit) {
    return FoldToBacs(text, out, limit);
}
LONG FoldReference(const OLECHAR* text, char* out, LONG limit) {
    return FoldReferenceToBacs(text, out, limit);
}

bool IsAllBlank(const Text8& text) {
    return text.View().find_first_not_of(' ') == std::string_view::npos;
}

// Keeps the characters of `text` that `keep` keeps, in their order.
template <class Keeps> void Keep(Text8& text, Keeps keep) {
    char* bytes = text.text;
    const LONG length = text.length;
    LONG kept = 0;
    for (LONG i = 0; i < length; ++i) {
        if (keep(bytes[i])) {
            bytes[kept++] = bytes[i];
        }
    }
    bytes[kept] = '\0';
    text.length = kept;
}

// The item's IPaymentItemRti; empty when the item does not answer (whatever a refusing item left in
// the out-parameter is not taken).
ComPtr<IPaymentItemRti> RtiOf(IPaymentItem* item) {
    void* answer = nullptr;
    if (FAILED(item->QueryInterface(__uuidof(IPaymentItemRti), &answer)))
        return nullptr;
    return ComPtr<IPaymentItemRti>::Adopt(static_cast<IPaymentItemRti*>(answer));
}

bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsAsciiWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsReferenceCharacter(char c) {
    return IsAsciiLetter(c) || IsAsciiDigit(c) || IsAsciiWhiteSpace(c);
}

bool IsValidRtiReference(const char* reference, LONG length) {
    if (length != 4 || reference[0] != '/') {
        return false;
    }
    for (int i = 1; i < 4; ++i) {
        if (reference[i] == '&' || reference[i] == ' ') {
            return false;
        }
    }
    return true;
}

// An account number is exactly eight decimal digits.
bool IsAccountNumber(const Text8& text) {
    if (text.length != 8) {
        return false;
    }
    for (LONG i = 0; i < text.length; ++i) {
        if (!IsAsciiDigit(text.text[i])) {
            return false;
        }
    }
    return true;
}

template <class Keep> CString Keeping(const CString& text, Keep keep) {
    std::string kept;
    for (const char* bytes = text; *bytes; ++bytes) {
        if (keep(*bytes)) {
            kept += *bytes;
        }
    }
    return CString(kept.c_str());
}

void SetStatus(IPaymentItem* item, PaymentStatus status) {
    item->SetStatus(static_cast<LONG>(status));
}

constexpr std::int64_t kLongMin = std::numeric_limits<LONG>::min();
constexpr std::int64_t kLongMax = std::numeric_limits<LONG>::max();

} // namespace

Pence PoundsToPence(double pounds) {
    if (std::isnan(pounds)) {
        return {0, false};
    }
    if (std::isinf(pounds)) {
        return {pounds > 0 ? LONG(kLongMax) : LONG(kLongMin), false};
    }
    // Worked in integers, so that the result is the same whatever precision the processor computes
    // doubles in. pounds = mantissa * 2^exponent exactly, with a mantissa of at most 53 bits.
    int exponent = 0;
    const double fraction = std::frexp(pounds, &exponent);
    const bool negative = fraction < 0;
    std::uint64_t magnitude = static_cast<std::uint64_t>(std::ldexp(std::fabs(fraction), 53));
    exponent -= 53;
    // The exact product with 100 (at most 60 bits), then rounded to a double's 53 bits with ties to
    // even, as the multiplication of two doubles rounds it.
    magnitude *= 100;
    if (const int excess = std::bit_width(magnitude) - 53; excess > 0) {
        const std::uint64_t dropped = magnitude & ((std::uint64_t(1) << excess) - 1);
        const std::uint64_t half = std::uint64_t(1) << (excess - 1);
        magnitude >>= excess;
        exponent += excess;
        if (dropped > half || (dropped == half && (magnitude & 1))) {
            ++magnitude; // may reach 2^53, which a double still holds exactly
        }
    }
    // That double to a whole number, halves away from zero.
    std::uint64_t whole = 0;
    bool tooLarge = false;
    if (exponent >= 0) {
        tooLarge = magnitude != 0 && std::bit_width(magnitude) + exponent > 62;
        whole = tooLarge ? 0 : magnitude << exponent;
    } else if (-exponent < 64) {
        const int shift = -exponent;
        whole = (magnitude >> shift) + ((magnitude >> (shift - 1)) & 1);
    }
    const std::int64_t limit = negative ? -kLongMin : kLongMax;
    if (tooLarge || whole > static_cast<std::uint64_t>(limit)) {
        return {negative ? LONG(kLongMin) : LONG(kLongMax), false};
    }
    const std::int64_t signedWhole =
        negative ? -static_cast<std::int64_t>(whole) : static_cast<std::int64_t>(whole);
    return {static_cast<LONG>(signedWhole), true};
}

bool AddToRunningTotal(LONG& runningTotal, LONG pence) {
    const std::int64_t sum = std::int64_t(runningTotal) + pence;
    if (sum > kLongMax) {
        runningTotal = LONG(kLongMax);
        return false;
    }
    if (sum < kLongMin) {
        runningTotal = LONG(kLongMin);
        return false;
    }
    runningTotal = static_cast<LONG>(sum);
    return true;
}

CString DigitsOnly(const CString& text) {
    return Keeping(text, IsAsciiDigit);
}

CString ReferenceCharacters(const CString& text) {
    return Keeping(text, IsReferenceCharacter);
}

bool IsValidRtiReference(const CString& reference) {
    return IsValidRtiReference(reference, reference.GetLength());
}

namespace {

// Copies the text into a buffer of its field's size (a sort code, an account number, a name).
template <size_t Size> void CopyDetail(std::string_view text, char (&into)[Size]) {
    const size_t length = std::min(text.size(), Size - 1);
    std::memcpy(into, text.data(), length);
    into[length] = '\0';
}

} // namespace

bool WritePaymentRecord(FILE* file, IPaymentItem* item, LONG& runningTotal, DATE processingDate,
                        BatchPayingAccount* batchAccount, RecordedBankDetails* details) {
    if (!file || !item) {
        return false;
    }
    using namespace dataRecord;
    Record record(kLayout);
    bool passed = true;
    auto fail = [&passed](IPaymentItem* through, PaymentStatus status) {
        passed = false;
        SetStatus(through, status);
    };

    SetStatus(item, PaymentStatus::Processed);

    // One buffer for every text of the item, each put into its field before the next is read.
    Text8 text;

    RecordedBankDetails unused;
    RecordedBankDetails& recorded = details ? *details : unused;
    recorded = RecordedBankDetails();

    ReadText([&](BSTR* out) { return item->PayeeSortCode(out); }, text);
    Keep(text, IsAsciiDigit);
    bool wellFormed = text.length == 6;
    if (!wellFormed) {
        fail(item, PaymentStatus::InvalidPayeeSortCode);
    }
    record.PutText(kDestinationSortCode, text.View());
    CopyDetail(text.View(), recorded.payeeSortCode);

    ReadText([&](BSTR* out) { return item->PayeeAccountNumber(out); }, text);
    if (!IsAccountNumber(text)) {
        wellFormed = false;
        fail(item, PaymentStatus::InvalidPayeeAccountNumber);
    }
    record.PutZeroPadded(kDestinationAccountNumber, text.View());
    CopyDetail(text.View(), recorded.payeeAccountNumber);
    recorded.payeeWellFormed = wellFormed;

    // The paying account as the record holds it: six digits and eight digits once both checks pass,
    // so that 40-12-34 and 401234 are the same account.
    char payerSortCode[7] = {};
    char payerAccountNumber[9] = {};
    ReadText([&](BSTR* out) { return item->PayerSortCode(out); }, text);
    Keep(text, IsAsciiDigit);
    const bool payerSortCodeValid = text.length == 6;
    if (!payerSortCodeValid) {
        fail(item, PaymentStatus::InvalidPayerSortCode);
    } else {
        std::memcpy(payerSortCode, text.text, 6);
    }
    record.PutText(kOriginatingSortCode, text.View());
    CopyDetail(text.View(), recorded.payerSortCode);

    ReadText([&](BSTR* out) { return item->PayerAccountNumber(out); }, text);
    const bool payerAccountNumberValid = IsAccountNumber(text);
    if (!payerAccountNumberValid) {
        fail(item, PaymentStatus::InvalidPayerAccountNumber);
    } else {
        std::memcpy(payerAccountNumber, text.text, 8);
    }
    record.PutZeroPadded(kOriginatingAccountNumber, text.View());
    CopyDetail(text.View(), recorded.payerAccountNumber);
    recorded.payerWellFormed = payerSortCodeValid && payerAccountNumberValid;

    // One contra debits the first payment's account for the whole batch: a payment from any other
    // account would be paid with that account's money.
    if (batchAccount) {
        const bool valid = payerSortCodeValid && payerAccountNumberValid;
        if (!batchAccount->taken) {
            batchAccount->taken = true;
            batchAccount->valid = valid;
            std::memcpy(batchAccount->sortCode, payerSortCode, sizeof payerSortCode);
            std::memcpy(batchAccount->accountNumber, payerAccountNumber, sizeof payerAccountNumber);
        } else if (valid && batchAccount->valid &&
                   (std::memcmp(batchAccount->sortCode, payerSortCode, sizeof payerSortCode) != 0 ||
                    std::memcmp(batchAccount->accountNumber, payerAccountNumber, sizeof payerAccountNumber) != 0)) {
            fail(item, PaymentStatus::PayerAccountNotTheBatchs);
        }
    }

    {
        const ComPtr<IPaymentItemRti> answer = RtiOf(item);
        IPaymentItemRti* rti = answer.Get();
        LONG usesRti = 0;
        if (rti) {
            rti->UsesRti(&usesRti);
        }
        if (usesRti != 0) {
            ReadText([&](BSTR* out) { return rti->RtiReference(out); }, text);
            if (!IsValidRtiReference(text.text, text.length)) {
                fail(rti, PaymentStatus::InvalidRtiReference);
            }
            record.PutText(kRtiReference, text.View());
        }
    }

    double pounds = 0;
    item->Amount(&pounds);
    const Pence amount = PoundsToPence(pounds);
    const bool totalFits = AddToRunningTotal(runningTotal, amount.pence);
    // An amount too small to come to a penny pays nothing, as an amount of 0 does.
    if (!(pounds > 0) || amount.pence <= 0 || !amount.fits || !totalFits) {
        fail(item, PaymentStatus::InvalidAmount);
    }
    record.PutNumber(kAmount, amount.pence);

    ReadFolded([&](BSTR* out) { return item->PayerAccountName(out); }, FoldName, text);
    record.PutText(kUserName, text.View());

    // The first reference the host gives is the one written, even when none of its characters is
    // one a reference keeps.
    if (!ReadFolded([&](BSTR* out) { return item->PayeeRollNumber(out); }, FoldReference, text) &&
        !ReadFolded([&](BSTR* out) { return item->PayeeBacsReference(out); }, FoldReference, text)) {
        ReadFolded([&](BSTR* out) { return item->Details(out); }, FoldReference, text);
    }
    record.PutText(kReference, text.View());

    // A name that folds to nothing but blanks names no one, as an empty one does.
    ReadFolded([&](BSTR* out) { return item->PayeeAccountName(out); }, FoldName, text);
    if (IsAllBlank(text)) {
        fail(item, PaymentStatus::InvalidPayeeAccountName);
    }
    record.PutText(kDestinationAccountName, text.View());
    std::string_view writtenName = text.View().substr(0, static_cast<size_t>(kDestinationAccountName.width));
    writtenName = writtenName.substr(0, writtenName.find_last_not_of(' ') + 1);
    CopyDetail(writtenName, recorded.payeeName);

    record.PutDate(kProcessingDate, processingDate);
    record.WriteTo(file);
    return passed;
}

bool WriteContraRecord(FILE* file, LONG total, IPaymentItem* firstPayment, DATE processingDate,
                       const CString& narrative, const BatchPayingAccount* batchAccount) {
    if (!file || !firstPayment) {
        return false;
    }
    using namespace contraRecord;
    Record record(kLayout);
    Text8 text;
    ReadText([&](BSTR* out) { return firstPayment->PayerSortCode(out); }, text);
    Keep(text, IsAsciiDigit);
    const bool checked = batchAccount && batchAccount->valid;
    if (text.length != 6 || (checked && std::memcmp(text.text, batchAccount->sortCode, 6) != 0)) {
        return false;
    }
    record.PutText(kSortCode, text.View());
    record.PutText(kSortCodeAgain, text.View());
    ReadText([&](BSTR* out) { return firstPayment->PayerAccountNumber(out); }, text);
    if (!IsAccountNumber(text) || (checked && std::memcmp(text.text, batchAccount->accountNumber, 8) != 0)) {
        return false;
    }
    record.PutZeroPadded(kAccountNumber, text.View());
    record.PutZeroPadded(kAccountNumberAgain, text.View());
    ReadFolded([&](BSTR* out) { return firstPayment->PayerAccountName(out); }, FoldName, text);
    record.PutText(kAccountName, text.View());
    record.PutNumber(kTotal, total);
    record.PutText(kNarrative, FoldToBacs(narrative));
    record.PutDate(kProcessingDate, processingDate);
    record.WriteTo(file);
    return true;
}
