// The payment and contra records against a plain model of them, on seeded random batches.
//
// The record writer narrows the host's texts on the stack and takes a shortcut for ASCII text; the
// model converts every text the plain way (the whole text through CString, then its first 255
// characters; names and references folded into the BACS set character by character over the whole
// wide text) and builds each field from the layout with nothing but std::string. The random texts
// mix ASCII, Windows-1252 letters, characters the code page does not have, letters with diacritics
// outside it, combining marks, surrogate pairs, control
// characters, quotes and commas, embedded nulls, and lengths on both sides of 255, so that both of
// the writer's paths and the point where it changes from one to the other are crossed.
//
// With DORVNET_RANDOM_BATCH_FOLDER set, the records of every batch are also written to a file of
// that folder (batch-NN.txt), so that the builds' files can be compared byte for byte
// (scripts/compare-payment-files.sh): the batches are the same on every build.
#include "payments/BacsText.h"
#include "payments/LabelRecords.h"
#include "payments/PaymentRecords.h"

#include "common/PaymentTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using hoststub::CallLog;
using hostobjects::OleString;
using hoststub::PaymentItemRtiStub;
using hoststub::PaymentItemStub;
using hostobjects::PaymentItemValues;
using paymenttest::CapturedFile;
using paymenttest::SplitRecords;

constexpr DATE kProcessingDate = 44553; // Thursday 23 December 2021

// Writes a batch's records to the folder named by DORVNET_RANDOM_BATCH_FOLDER, if it is set.
void KeepForComparison(int batch, const std::string& written) {
    const char* folder = std::getenv("DORVNET_RANDOM_BATCH_FOLDER");
    if (folder == nullptr || *folder == '\0') {
        return;
    }
    char name[32];
    std::snprintf(name, sizeof name, "/batch-%02d.txt", batch);
    FILE* kept = std::fopen((std::string(folder) + name).c_str(), "wb");
    ASSERT_NE(nullptr, kept) << folder << name;
    const bool whole = std::fwrite(written.data(), 1, written.size(), kept) == written.size();
    EXPECT_TRUE(std::fclose(kept) == 0 && whole) << folder << name;
}

// A text as the plain conversion gives it: nothing for a text the host does not supply, else the
// whole text through CString and its first 255 characters.
std::string Plain(const std::optional<OleString>& text) {
    if (!text) {
        return {};
    }
    return static_cast<const char*>(CString(text->c_str()).Left(255));
}

// A name or reference folded into the BACS character set the plain way: character by character over
// the whole wide text (up to a null), then its first 255 characters. Only the letters' plain
// capitals come from the writer's own table, which has its own tests.
std::string Folded(const std::optional<OleString>& text, bool reference) {
    std::string folded;
    if (!text) {
        return folded;
    }
    const OleString& units = *text;
    for (size_t i = 0; i < units.size() && units[i] != 0; ++i) {
        const OLECHAR unit = units[i];
        if (unit >= 0x0300 && unit <= 0x036F) {
            continue; // a combining mark: part of the letter before it
        }
        const bool pair = unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() &&
                          units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF;
        if (pair) {
            ++i;
            if (!reference)
                folded += ' ';
            continue;
        }
        const bool whiteSpace = unit == ' ' || (unit >= '\t' && unit <= '\r');
        if (const char capital = PlainCapital(unit)) {
            folded += capital;
        } else if (unit >= '0' && unit <= '9') {
            folded += static_cast<char>(unit);
        } else if (reference) {
            if (whiteSpace)
                folded += ' ';
        } else {
            const bool inSet = unit == ' ' || unit == '.' || unit == '&' || unit == '/' || unit == '-';
            folded += inSet ? static_cast<char>(unit) : ' ';
        }
    }
    return folded.substr(0, 255);
}

bool Given(const std::optional<OleString>& text) {
    return text && !text->empty() && (*text)[0] != 0;
}

std::string Keeping(const std::string& text, bool (*keep)(char)) {
    std::string kept;
    for (char c : text) {
        if (keep(c)) {
            kept += c;
        }
    }
    return kept;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

char Shown(char c) {
    const auto code = static_cast<unsigned char>(c);
    return code < 0x20 || code == 0x7F ? ' ' : c;
}

// Left-justified and cut to `width`, blanks after.
std::string Fit(const std::string& text, size_t width) {
    std::string field(width, ' ');
    for (size_t i = 0; i < width && i < text.size(); ++i) {
        field[i] = Shown(text[i]);
    }
    return field;
}

// Cut to `width`, zeros before.
std::string ZeroPadded(const std::string& text, size_t width) {
    const std::string kept = text.substr(0, width);
    std::string field(width - kept.size(), '0');
    for (char c : kept) {
        field += Shown(c);
    }
    return field;
}

std::string Amount(LONG pence) {
    char digits[16];
    if (pence < 0) {
        std::snprintf(digits, sizeof digits, "-%010lld", -static_cast<long long>(pence));
    } else {
        std::snprintf(digits, sizeof digits, "%011lld", static_cast<long long>(pence));
    }
    return digits;
}

std::string Date() {
    return " " + std::string(static_cast<const char*>(FormatBacsDate(kProcessingDate)));
}

struct ModelPayment {
    std::string record;
    LONG finalStatus = 0;
    bool passed = true;
};

// The data record and final status of one payment, from the plain texts.
ModelPayment ModelRecord(const PaymentItemValues& v, bool answersRti, LONG& total) {
    ModelPayment model;
    auto fail = [&model](LONG status) {
        model.passed = false;
        model.finalStatus = status;
    };
    const std::string payeeSort = Keeping(Plain(v.payeeSortCode), IsDigit);
    const std::string payeeAccount = Plain(v.payeeAccountNumber);
    const std::string payerSort = Keeping(Plain(v.payerSortCode), IsDigit);
    const std::string payerAccount = Plain(v.payerAccountNumber);
    if (payeeSort.size() != 6)
        fail(28);
    if (payeeAccount.size() != 8 || Keeping(payeeAccount, IsDigit) != payeeAccount)
        fail(29);
    if (payerSort.size() != 6)
        fail(23);
    if (payerAccount.size() != 8 || Keeping(payerAccount, IsDigit) != payerAccount)
        fail(24);
    std::string rti(4, ' ');
    if (answersRti && v.usesRti != 0) {
        const std::string reference = Plain(v.rtiReference);
        if (reference.size() != 4 || reference[0] != '/' ||
            reference.find_first_of("& ", 1) != std::string::npos)
            fail(36);
        rti = Fit(reference, 4);
    }
    const Pence amount = PoundsToPence(v.amount);
    const bool totalFits = AddToRunningTotal(total, amount.pence);
    if (!(v.amount > 0) || amount.pence <= 0 || !amount.fits || !totalFits)
        fail(21);
    const std::optional<OleString>& referenceSource = Given(v.payeeRollNumber)      ? v.payeeRollNumber
                                                      : Given(v.payeeBacsReference) ? v.payeeBacsReference
                                                                                    : v.details;
    const std::string reference = Folded(referenceSource, true);
    const std::string payeeName = Folded(v.payeeAccountName, false);
    if (payeeName.find_first_not_of(' ') == std::string::npos)
        fail(30);

    model.record = Fit(payeeSort, 6) + ZeroPadded(payeeAccount, 8) + "0" + "99" + Fit(payerSort, 6) +
                   ZeroPadded(payerAccount, 8) + rti + Amount(amount.pence) +
                   Fit(Folded(v.payerAccountName, false), 18) + Fit(reference, 18) + Fit(payeeName, 18) +
                   Date();
    return model;
}

// The contra of a batch whose first payment is `first`; none (empty) unless its paying account is a
// six-digit sort code and an eight-digit account number.
std::string ModelContra(const PaymentItemValues& first, LONG total, const std::string& narrative) {
    const std::string sort = Keeping(Plain(first.payerSortCode), IsDigit);
    const std::string account = Plain(first.payerAccountNumber);
    if (sort.size() != 6 || account.size() != 8 || Keeping(account, IsDigit) != account)
        return {};
    return sort + account + "0" + "17" + sort + account + "    " + Amount(total) + Fit(narrative, 18) +
           "CONTRA            " + Fit(Folded(first.payerAccountName, false), 18) + Date();
}

// Random host texts, biased towards the cases the writer treats apart.
class TextMaker {
public:
    explicit TextMaker(unsigned seed) : random_(seed) {}

    std::optional<OleString> Text() {
        switch (Pick(12)) {
        case 0:
            return std::nullopt;
        case 1:
            return OleString();
        case 2: { // near the 255-character limit, maybe with one non-ASCII character at its edge
            const size_t length = 250 + Pick(12);
            OleString text = Ascii(length);
            if (Pick(2) == 0 && !text.empty()) {
                text[std::min<size_t>(text.size() - 1, 253 + Pick(4))] = NonAscii();
            }
            return text;
        }
        case 3:
            return Mixed(256 + Pick(200));
        case 4:
            return Digits(Pick(2) ? 6 : 8);
        default:
            return Mixed(Pick(24));
        }
    }

    OleString Mixed(size_t length) {
        OleString text;
        while (text.size() < length) {
            switch (Pick(10)) {
            case 0:
                text += NonAscii();
                break;
            case 1:
                text += static_cast<OLECHAR>(Pick(0x20)); // control characters and the odd null
                break;
            case 2:
                text += Pick(2) ? u'"' : u',';
                break;
            default:
                text += Ascii(1);
            }
        }
        return text;
    }

    OleString Ascii(size_t length) {
        static const char kCharacters[] =
            "0123456789 -/&.ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        OleString text;
        for (size_t i = 0; i < length; ++i) {
            text += static_cast<OLECHAR>(kCharacters[Pick(sizeof kCharacters - 1)]);
        }
        return text;
    }

    OleString Digits(size_t length) {
        OleString text;
        for (size_t i = 0; i < length; ++i) {
            text += static_cast<OLECHAR>(u'0' + Pick(10));
            if (Pick(5) == 0) {
                text += u'-';
            }
        }
        return text;
    }

    OLECHAR NonAscii() {
        // Windows-1252 letters and signs, the euro, letters of other scripts, a surrogate half, DEL.
        static const OLECHAR kCharacters[] = {0x00A3, 0x00E9, 0x00C7, 0x00A0, 0x20AC, 0x2013, 0x0416,
                                              0x4E2D, 0x0100, 0xD83D, 0xDE00, 0x007F, 0x00FF, 0xFFFD,
                                              0x0153, 0x0081, 0x0142, 0x0301, 0x00DF, 0x1EA0};
        return kCharacters[Pick(sizeof kCharacters / sizeof kCharacters[0])];
    }

    double Amount() {
        switch (Pick(8)) {
        case 0:
            return -static_cast<double>(Pick(1000)) / 100;
        case 1:
            return 0.005 * Pick(100000);
        default:
            return static_cast<double>(1 + Pick(99999999)) / 100;
        }
    }

    size_t Pick(size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(random_); }

private:
    std::mt19937 random_;
};

PaymentItemValues RandomPayment(TextMaker& make) {
    PaymentItemValues v;
    v.amount = make.Amount();
    v.payeeSortCode = make.Text();
    v.payeeAccountNumber = make.Text();
    v.payerSortCode = make.Text();
    v.payerAccountNumber = make.Text();
    v.payerAccountName = make.Text();
    v.payeeRollNumber = make.Pick(3) == 0 ? make.Text() : std::nullopt;
    v.payeeBacsReference = make.Text();
    v.details = make.Text();
    v.payeeAccountName = make.Text();
    v.usesRti = make.Pick(3) == 0 ? 0 : 1;
    v.rtiReference = make.Pick(3) == 0 ? std::optional<OleString>(OleString(1, OLECHAR('/')) + make.Mixed(3))
                                       : make.Text();
    return v;
}

TEST(PaymentRecordEquivalence, RandomBatchesMatchThePlainModel) {
    const LONG live = hoststub::LiveStubObjects();
    TextMaker make(20211223);
    constexpr int kBatches = 60;
    int checked = 0;
    for (int batch = 0; batch < kBatches; ++batch) {
        SCOPED_TRACE("batch " + std::to_string(batch));
        const size_t count = 1 + make.Pick(40);
        std::vector<PaymentItemValues> payments;
        std::vector<bool> answersRti;
        CapturedFile file;
        LONG total = 0;
        LONG modelTotal = 0;
        std::string expected;
        auto log = std::make_shared<CallLog>();
        for (size_t i = 0; i < count; ++i) {
            payments.push_back(RandomPayment(make));
            answersRti.push_back(make.Pick(2) == 0);
            IPaymentItem* item =
                answersRti.back()
                    ? static_cast<IPaymentItem*>(PaymentItemRtiStub::Create(payments.back(), log))
                    : PaymentItemStub::Create(payments.back(), log);
            const ModelPayment model = ModelRecord(payments.back(), answersRti.back(), modelTotal);
            EXPECT_EQ(model.passed, WritePaymentRecord(file.Get(), item, total, kProcessingDate))
                << "payment " << i;
            const LONG status = answersRti.back() ? static_cast<PaymentItemRtiStub*>(item)->Values().status
                                                  : static_cast<PaymentItemStub*>(item)->Values().status;
            EXPECT_EQ(model.finalStatus, status) << "payment " << i;
            EXPECT_EQ(modelTotal, total) << "payment " << i;
            expected += model.record + "\r\n";
            item->Release();
        }
        // The narrative comes from the dialog as 8-bit text; it is folded from that text's wide form.
        const CString narrative(make.Mixed(make.Pick(30)).c_str());
        const BSTR widened = narrative.AllocSysString();
        const std::string modelNarrative = Folded(OleString(widened), false);
        SysFreeString(widened);
        IPaymentItem* first = PaymentItemStub::Create(payments.front(), log);
        const std::string contra = ModelContra(payments.front(), total, modelNarrative);
        EXPECT_EQ(!contra.empty(), WriteContraRecord(file.Get(), total, first, kProcessingDate, narrative));
        first->Release();
        if (!contra.empty())
            expected += contra + "\r\n";

        const std::string written = file.Contents();
        KeepForComparison(batch, written);
        std::vector<std::string> records;
        ASSERT_TRUE(SplitRecords(written, 106, records));
        std::vector<std::string> expectedRecords;
        ASSERT_TRUE(SplitRecords(expected, 106, expectedRecords));
        ASSERT_EQ(expectedRecords.size(), records.size());
        for (size_t i = 0; i < records.size(); ++i) {
            const bool isContra = !contra.empty() && i + 1 == records.size();
            EXPECT_EQ(expectedRecords[i], records[i]) << (isContra ? "contra" : "payment " + std::to_string(i));
        }
        checked += static_cast<int>(records.size());
    }
    EXPECT_EQ(live, hoststub::LiveStubObjects()) << "a stand-in item was not released";
    std::printf("payment record equivalence: %d records of %d random batches match the plain model\n",
                checked, kBatches);
}

} // namespace
