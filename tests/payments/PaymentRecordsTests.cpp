#include "payments/PaymentRecords.h"

#include "common/PaymentTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <iomanip>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using hoststub::CallLog;
using hostobjects::OleString;
using hoststub::PaymentItemRtiStub;
using hoststub::PaymentItemStub;
using hostobjects::PaymentItemValues;
using paymenttest::CapturedFile;
using paymenttest::FieldOf;
using paymenttest::HeldItem;
using paymenttest::kLongMax;
using paymenttest::kLongMin;
using paymenttest::SplitRecords;
using paymenttest::Wide;

constexpr DATE kProcessingDate = 44553; // Thursday 23 December 2021, day 357

// Keeps two cases apart: a null pointer gives an item that supplies no text, "" one that supplies
// an empty text.
std::optional<OleString> Text(const char* text) {
    if (!text) {
        return std::nullopt;
    }
    return Wide(text);
}

// A payment that passes every check.
PaymentItemValues ValidPayment() {
    // The roll number is left unset, so the reference comes from the BACS reference, as "INV0042".
    PaymentItemValues v;
    v.amount = 12.34;
    v.payeeSortCode = Wide("40-12-34");
    v.payeeAccountNumber = Wide("12345678");
    v.payerSortCode = Wide("20-00-00");
    v.payerAccountNumber = Wide("87654321");
    v.payerAccountName = Wide("ACME SUPPLIES LTD");
    v.payeeBacsReference = Wide("INV-0042");
    v.details = Wide("December");
    v.payeeAccountName = Wide("J SMITH");
    // A value that no check stores, so a final status of 0 proves that the writer set it.
    v.status = -99;
    return v;
}

// Plain items offer IPaymentItem alone; Rti items also answer a query for IPaymentItemRti.
enum class ItemKind { Plain, Rti };

// Plain copies of what the call left behind, so a test can examine them after the item has been
// released.
struct Outcome {
    bool passed = false;
    std::string record;
    LONG total = 0;
    LONG finalStatus = 0;
    std::vector<std::string> statuses; // the SetStatus calls, in order
    std::vector<std::string> calls;
};

// Writes one data record for a stand-in item of `kind` and checks what every record must satisfy:
// one record of 106 characters and CR LF, and the item left with only the test's own reference.
Outcome Write(ItemKind kind, const PaymentItemValues& values, LONG startTotal = 0,
              const std::function<void(hoststub::StubState&)>& plan = nullptr) {
    // Shared by the item and this function, so the entries can be read independently of the item's
    // lifetime.
    auto log = std::make_shared<CallLog>();
    // The writer needs the interface pointer, while reference count, values and planned failures
    // are reached through the concrete type. Exactly one of the two typed pointers is set.
    IPaymentItem* item = nullptr;
    hoststub::StubState* state = nullptr;
    PaymentItemStub* plain = nullptr;
    PaymentItemRtiStub* rti = nullptr;
    if (kind == ItemKind::Plain) {
        plain = PaymentItemStub::Create(values, log);
        item = plain;
        state = &plain->State();
    } else {
        rti = PaymentItemRtiStub::Create(values, log);
        item = rti;
        state = &rti->State();
    }
    // Failures have to be planned before the call below, as the writer starts using the item at
    // once.
    if (plan) {
        plan(*state);
    }
    Outcome outcome;
    outcome.total = startTotal;
    CapturedFile file;
    outcome.passed = WritePaymentRecord(file.Get(), item, outcome.total, kProcessingDate);
    std::vector<std::string> records;
    // Not fatal, because this function returns a value; hence the test for an empty list before
    // the first record is taken.
    EXPECT_TRUE(SplitRecords(file.Contents(), 106, records));
    EXPECT_EQ(1u, records.size());
    if (!records.empty()) {
        outcome.record = records.front();
    }
    outcome.calls = log->Calls();
    outcome.statuses = log->Matching("PaymentItem.SetStatus");
    if (plain) {
        // A count of 1 shows that the writer gave back what it obtained, including the second
        // interface of an Rti item. The status has to be read before Release, which drops the last
        // reference.
        EXPECT_EQ(1, plain->RefCount());
        outcome.finalStatus = plain->Values().status;
        plain->Release();
    } else {
        EXPECT_EQ(1, rti->RefCount());
        outcome.finalStatus = rti->Values().status;
        rti->Release();
    }
    return outcome;
}

// Builds the entries in the log's own form, so that Statuses({0, 28}) equals a log of the initial
// reset followed by one failure.
std::vector<std::string> Statuses(std::initializer_list<int> codes) {
    std::vector<std::string> calls;
    for (int code : codes) {
        calls.push_back("PaymentItem.SetStatus(" + std::to_string(code) + ")");
    }
    return calls;
}

// Every test ends with every stand-in released.
class PaymentRecords : public ::testing::Test {
protected:
    // Remembers the current count instead of expecting zero, so an item leaked by an earlier test
    // is not blamed on this one. TearDown runs after the test body has ended, when its local
    // holders have already let go of their items.
    void SetUp() override { live_ = hoststub::LiveStubObjects(); }
    void TearDown() override {
        EXPECT_EQ(live_, hoststub::LiveStubObjects()) << "a stand-in item was not released";
    }

private:
    LONG live_ = 0;
};

// Fixes the order of the getters as well as the text. The status is reset to 0 before anything is
// read, so a code left from an earlier run cannot survive. UsesRti is asked only if the interface
// query succeeds, and RtiReference is not read when the flag is 0. Details is missing from the log
// because the BACS reference already gave a text. The total goes from 100 to 100 + 1234 = 1334.
TEST_F(PaymentRecords, ValidPaymentFieldByFieldAndTheCallsInOrder) {
    for (ItemKind kind : {ItemKind::Plain, ItemKind::Rti}) {
        SCOPED_TRACE(kind == ItemKind::Plain ? "IPaymentItem only" : "with IPaymentItemRti");
        const Outcome outcome = Write(kind, ValidPayment(), 100);
        EXPECT_TRUE(outcome.passed);
        EXPECT_EQ("401234"
                  "12345678"
                  "0"
                  "99"
                  "200000"
                  "87654321"
                  "    "
                  "00000001234"
                  "ACME SUPPLIES LTD "
                  "INV0042           "
                  "J SMITH           "
                  " 21357",
                  outcome.record);
        EXPECT_EQ(1334, outcome.total);
        EXPECT_EQ(0, outcome.finalStatus);
        std::vector<std::string> expected = {
            "PaymentItem.SetStatus(0)",         "PaymentItem.PayeeSortCode()",
            "PaymentItem.PayeeAccountNumber()", "PaymentItem.PayerSortCode()",
            "PaymentItem.PayerAccountNumber()", "PaymentItem.QueryInterface(IPaymentItemRti)",
        };
        if (kind == ItemKind::Rti) {
            expected.push_back("PaymentItem.UsesRti()");
        }
        for (const char* call :
             {"PaymentItem.Amount()", "PaymentItem.PayerAccountName()", "PaymentItem.PayeeRollNumber()",
              "PaymentItem.PayeeBacsReference()", "PaymentItem.PayeeAccountName()"}) {
            expected.push_back(call);
        }
        EXPECT_EQ(expected, outcome.calls);
    }
}

// The two kinds of field treat bad input differently. A sort code is first reduced to its digits,
// then cut or filled with blanks on the right: "40-12-3" gives "40123 ". An account number keeps
// its characters and is filled with zeros on the left: "1234567" gives "01234567". Both checks
// look at the text before cutting or filling, so seven or nine digits fail although the field ends
// up with eight.
TEST_F(PaymentRecords, SortCodesAndAccountNumbersAreCutAndFilled) {
    using Member = std::optional<OleString> PaymentItemValues::*;
    const Member payeeSort = &PaymentItemValues::payeeSortCode,
                 payeeAccount = &PaymentItemValues::payeeAccountNumber,
                 payerSort = &PaymentItemValues::payerSortCode,
                 payerAccount = &PaymentItemValues::payerAccountNumber;
    const struct {
        Member member;
        const char* value; // null: the host gives no text
        int start, width;
        const char* field;
        int failure; // 0: passes
    } cases[] = {
        {payeeSort, "40-12-34", 1, 6, "401234", 0},
        {payeeSort, " 40 12 34 ", 1, 6, "401234", 0},
        {payeeSort, "40-12-3", 1, 6, "40123 ", 28},
        {payeeSort, "40-12-345", 1, 6, "401234", 28},
        {payeeSort, "", 1, 6, "      ", 28},
        {payeeSort, nullptr, 1, 6, "      ", 28},
        {payeeSort, "AB-CD-EF", 1, 6, "      ", 28},
        {payerSort, "40-12-34", 18, 6, "401234", 0},
        {payerSort, "40-12-3", 18, 6, "40123 ", 23},
        {payerSort, nullptr, 18, 6, "      ", 23},
        {payeeAccount, "12345678", 7, 8, "12345678", 0},
        {payeeAccount, "1234567", 7, 8, "01234567", 29},
        {payeeAccount, "123456789", 7, 8, "12345678", 29},
        {payeeAccount, "", 7, 8, "00000000", 29},
        {payeeAccount, nullptr, 7, 8, "00000000", 29},
        // Eight characters that are not all digits fail, and are written as they are.
        {payeeAccount, "12-345AB", 7, 8, "12-345AB", 29},
        {payeeAccount, "ABCDEFGH", 7, 8, "ABCDEFGH", 29},
        {payeeAccount, "1234 678", 7, 8, "1234 678", 29},
        {payeeAccount, "-1234567", 7, 8, "-1234567", 29},
        {payerAccount, "87654321", 24, 8, "87654321", 0},
        {payerAccount, "ABCDEFGH", 24, 8, "ABCDEFGH", 24},
        {payerAccount, "1234 678", 24, 8, "1234 678", 24},
        {payerAccount, "-1234567", 24, 8, "-1234567", 24},
        {payerAccount, "1234567", 24, 8, "01234567", 24},
        {payerAccount, "123456789", 24, 8, "12345678", 24},
        {payerAccount, nullptr, 24, 8, "00000000", 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value ? c.value : "<none>") + " at " + std::to_string(c.start));
        PaymentItemValues values = ValidPayment();
        // The dot binds tighter than .*, so this reads as values.*(c.member).
        values.*c.member = Text(c.value);
        const Outcome outcome = Write(ItemKind::Plain, values);
        EXPECT_EQ(c.field, FieldOf(outcome.record, c.start, c.width));
        EXPECT_EQ(c.failure == 0, outcome.passed);
        // Even a payment that fails logs the 0 first; the failure code comes as a second call.
        EXPECT_EQ(c.failure == 0 ? Statuses({0}) : Statuses({0, c.failure}), outcome.statuses);
        EXPECT_EQ(c.failure, outcome.finalStatus);
    }
}

// A reference is checked when the item answers the query and its flag is not 0; -1 counts as set.
// The check sees the whole text: "/AB12" is written as "/AB1", which would be valid, and still
// fails. Where the query or the flag fails, the row holds the invalid "AB12", so passing shows
// that the check was skipped. If only the reference itself cannot be read, the flag still demands
// one and status 36 follows.
TEST_F(PaymentRecords, RtiReferenceIsWrittenAndTestedOnlyWhenTheItemUsesIt) {
    const struct {
        ItemKind kind;
        LONG usesRti;
        const char* reference;
        const char* field;
        bool valid;
        const char* failingOperation; // planned to fail, or null
    } cases[] = {
        // An older item cannot carry a reference, whatever it holds.
        {ItemKind::Plain, 1, "AB12", "    ", true, nullptr},
        {ItemKind::Rti, 0, "AB12", "    ", true, nullptr},
        {ItemKind::Rti, 1, "/AB1", "/AB1", true, nullptr},
        {ItemKind::Rti, -1, "/XYZ", "/XYZ", true, nullptr},
        {ItemKind::Rti, 1, "AB12", "AB12", false, nullptr},
        {ItemKind::Rti, 1, "/A&1", "/A&1", false, nullptr},
        {ItemKind::Rti, 1, "/A 1", "/A 1", false, nullptr},
        {ItemKind::Rti, 1, "/AB12", "/AB1", false, nullptr},
        {ItemKind::Rti, 1, "/AB", "/AB ", false, nullptr},
        {ItemKind::Rti, 1, "", "    ", false, nullptr},
        {ItemKind::Rti, 1, nullptr, "    ", false, nullptr},
        // A host that refuses the query or supplies no flag: no reference.
        {ItemKind::Rti, 1, "AB12", "    ", true, "QueryInterface"},
        {ItemKind::Rti, 1, "AB12", "    ", true, "UsesRti"},
        {ItemKind::Rti, 1, "/AB1", "    ", false, "RtiReference"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind == ItemKind::Plain ? "plain " : "rti ") + std::to_string(c.usesRti) +
                     " " + (c.reference ? c.reference : "<none>") + " " +
                     (c.failingOperation ? c.failingOperation : ""));
        PaymentItemValues values = ValidPayment();
        values.usesRti = c.usesRti;
        values.rtiReference = Text(c.reference);
        const Outcome outcome = Write(c.kind, values, 0, [&](hoststub::StubState& state) {
            if (c.failingOperation) {
                state.Fail(c.failingOperation, {E_FAIL});
            }
        });
        EXPECT_EQ(c.field, FieldOf(outcome.record, 32, 4));
        EXPECT_EQ(c.valid, outcome.passed);
        EXPECT_EQ(c.valid ? Statuses({0}) : Statuses({0, 36}), outcome.statuses);
    }
}

// The pence are the product rounded to a whole number, halves away from zero. 0.29 times 100 is
// just under 29 and becomes 29; cutting off the fraction would lose a penny. The range is judged
// after rounding: 21474836.475 comes to 2147483647.5, rounds to one past the largest LONG and is
// held at the end with fits false. NaN has no nearest end, so it gives 0 and false.
TEST(PoundsToPence, HalvesAwayFromZeroOfTheAmountTimesAHundred) {
    const struct {
        double pounds;
        LONG pence;
        bool fits;
    } cases[] = {
        {12.34, 1234, true},
        {1234.56, 123456, true},
        {0.125, 13, true},
        {-0.125, -13, true},
        {-5.00, -500, true},
        {0, 0, true},
        {-0.0, 0, true},
        {0.29, 29, true},  // 28.999999999999996 as a double
        {4.35, 435, true}, // 434.99999999999994
        // The amount times 100 is rounded to a double first: a product that lands on a half goes
        // away from zero, one just below a half stays below.
        {2.675, 268, true}, // 267.49999999999998... becomes 267.5
        {0.015, 2, true},   // 1.4999999999999999... becomes 1.5
        {1.115, 112, true}, // 111.49999999999999... becomes 111.5
        {1.005, 100, true}, // 100.49999999999998934 stays 100.49999999999999
        {0.285, 28, true},  // 28.499999999999996
        {10.075, 1007, true},
        {1234567.895, 123456790, true},
        {0.004999999999999999, 0, true},
        {0.005, 1, true},
        {1e-300, 0, true},
        {5e-324, 0, true},
        {-5e-324, 0, true},
        {21474836.47, 2147483647, true},
        {-21474836.48, -2147483648, true},
        // Pence beyond the signed 32-bit range stop at its end.
        {21474836.475, 2147483647, false},
        {21474836.48, 2147483647, false},
        {-21474836.485, kLongMin, false},
        {9007199254740992.0, 2147483647, false},
        {DBL_MAX, 2147483647, false},
        {-DBL_MAX, kLongMin, false},
        {std::numeric_limits<double>::infinity(), 2147483647, false},
        {-std::numeric_limits<double>::infinity(), kLongMin, false},
        {std::numeric_limits<double>::quiet_NaN(), 0, false},
    };
    for (const auto& c : cases) {
        // The hexadecimal form shows the exact double, which matters for rows whose decimal text
        // hides on which side of a half they lie.
        SCOPED_TRACE(::testing::Message() << std::hexfloat << c.pounds << " = " << std::defaultfloat
                                          << std::setprecision(17) << c.pounds);
        const Pence result = PoundsToPence(c.pounds);
        EXPECT_EQ(c.pence, result.pence);
        EXPECT_EQ(c.fits, result.fits);
    }
}

// Whole pounds and pence (every amount a user can type) come out exactly.
TEST(PoundsToPence, EveryAmountWithTwoDecimalsIsExact) {
    // The step of 7 shares no factor with 100, so the loop meets all hundred possible pence parts
    // while trying a seventh of the amounts up to 20,000 pounds. The sum of pounds and hundredths
    // may differ in the last bit from the same amount typed as a decimal; rounding has to absorb
    // that.
    for (LONG pence = 0; pence <= 2000000; pence += 7) {
        const double pounds = static_cast<double>(pence / 100) + static_cast<double>(pence % 100) / 100.0;
        ASSERT_EQ(pence, PoundsToPence(pounds).pence) << pence;
        ASSERT_EQ(-pence, PoundsToPence(-pounds).pence) << pence;
    }
    // Near the top of the range the amount is parsed from text, as typed input would be. The added
    // "0" keeps two decimals: 2147483600 becomes "21474836.00", and 5 pence would otherwise read
    // as .5.
    for (LONG pence : {LONG(2147483647), LONG(2147483600), LONG(1999999999), LONG(123456789)}) {
        const double pounds = std::stod(std::to_string(pence / 100) + "." + (pence % 100 < 10 ? "0" : "") +
                                        std::to_string(pence % 100));
        EXPECT_EQ(pence, PoundsToPence(pounds).pence) << pence;
    }
}

TEST(AddToRunningTotal, StopsAtTheEndsOfTheRange) {
    const struct {
        LONG total, pence, after;
        bool fits;
    } cases[] = {
        {0, 1234, 1234, true},
        {100, -500, -400, true},
        {2147483000, 647, kLongMax, true},
        {2147483000, 648, kLongMax, false},
        {kLongMax, 1, kLongMax, false},
        {kLongMax, kLongMax, kLongMax, false},
        {-2147483000, -648, kLongMin, true},
        {-2147483000, -649, kLongMin, false},
        {kLongMin, -1, kLongMin, false},
        {kLongMin, kLongMax, -1, true},
        {kLongMax, kLongMin, -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.total) + " + " + std::to_string(c.pence));
        LONG total = c.total;
        EXPECT_EQ(c.fits, AddToRunningTotal(total, c.pence));
        EXPECT_EQ(c.after, total);
    }
}

// Three things give status 21: an amount that comes to zero pence or less, one outside the LONG
// range, and one that pushes the running total past its end. The field shows this payment's own
// pence even when the total is the problem: 6.48 onto 2147483000 writes 648 while the total stops
// at its limit. Refused amounts still count, so -5.00 leaves the total at -500, but NaN adds
// nothing and 500 stays 500.
TEST_F(PaymentRecords, AmountFieldCheckAndRunningTotal) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double pounds;
        LONG startTotal;
        const char* field;
        bool passes;
        LONG totalAfter;
    } cases[] = {
        {12.34, 0, "00000001234", true, 1234},
        {1234.56, 0, "00000123456", true, 123456},
        {0.125, 0, "00000000013", true, 13},
        {0, 0, "00000000000", false, 0},
        {-5.00, 0, "-0000000500", false, -500},
        {21474836.47, 0, "02147483647", true, kLongMax},
        // Amounts the field's source value cannot hold: the batch is rejected, nothing wraps.
        {21474836.48, 0, "02147483647", false, kLongMax},
        {1e300, 0, "02147483647", false, kLongMax},
        {-21474836.49, 0, "-2147483648", false, kLongMin},
        {nan, 0, "00000000000", false, 0},
        {nan, 500, "00000000000", false, 500},
        // A running total that would leave the range fails the payment that takes it there.
        {6.47, 2147483000, "00000000647", true, kLongMax},
        {6.48, 2147483000, "00000000648", false, kLongMax},
        {0.01, kLongMax, "00000000001", false, kLongMax},
        {1.00, -100, "00000000100", true, 0},
        {-0.01, kLongMin, "-0000000001", false, kLongMin},
        // An amount above zero that comes to no pence pays nothing: refused as 0 is.
        {0.004, 0, "00000000000", false, 0},
        {0.00499999, 0, "00000000000", false, 0},
        {0.005, 0, "00000000001", true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::setprecision(17) << c.pounds << " onto " << c.startTotal);
        PaymentItemValues values = ValidPayment();
        values.amount = c.pounds;
        const Outcome outcome = Write(ItemKind::Plain, values, c.startTotal);
        EXPECT_EQ(c.field, FieldOf(outcome.record, 36, 11));
        EXPECT_EQ(c.passes, outcome.passed);
        EXPECT_EQ(c.passes ? Statuses({0}) : Statuses({0, 21}), outcome.statuses);
        EXPECT_EQ(c.totalAfter, outcome.total);
    }
}

// No check ends the sequence, so each failure overwrites the status before it and the caller sees
// the last one. The order is payee sort code 28, payee account 29, payer sort code 23, payer
// account 24, amount 21, payee name 30. The plain item has no RTI reference to test, so 36 does
// not appear.
TEST_F(PaymentRecords, LastFailingCheckGivesTheStatus) {
    PaymentItemValues values = ValidPayment();
    values.payerSortCode = Wide("20-00");
    values.amount = 0;
    const Outcome outcome = Write(ItemKind::Plain, values);
    EXPECT_FALSE(outcome.passed);
    EXPECT_EQ(Statuses({0, 23, 21}), outcome.statuses);
    EXPECT_EQ(21, outcome.finalStatus);

    values = ValidPayment();
    values.payeeSortCode = std::nullopt;
    values.payeeAccountNumber = Wide("1");
    values.payerSortCode = Wide("1");
    values.payerAccountNumber = Wide("1");
    values.amount = -1;
    values.payeeAccountName = Wide("");
    const Outcome all = Write(ItemKind::Plain, values);
    EXPECT_EQ(Statuses({0, 28, 29, 23, 24, 21, 30}), all.statuses);
    EXPECT_EQ(30, all.finalStatus);
}

TEST_F(PaymentRecords, ReferenceIsTheFirstTextGivenInReferenceCharacters) {
    const struct {
        const char* rollNumber;
        const char* bacsReference;
        const char* details;
        const char* field;
        int sourcesRead;
    } cases[] = {
        {"ROLL 77/A", "INV-1", "x", "ROLL 77A          ", 1},
        {nullptr, "INV-0042", "x", "INV0042           ", 2},
        {"", "INV-0042", "x", "INV0042           ", 2},
        {"", "", "Dec wages!", "DEC WAGES         ", 3},
        {nullptr, nullptr, nullptr, "                  ", 3},
        // A roll number with no reference characters is still the one chosen.
        {"--/--", "INV-1", "x", "                  ", 1},
        // White space is kept (a tab is written as a blank); a letter with a diacritic is its plain
        // letter; other characters are left out.
        {"A\tB", "", "", "A B               ", 1},
        {"\xa3"
         "100 Caf\xe9",
         "", "", "100 CAFE          ", 1},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "", "", "ABCDEFGHIJKLMNOPQR", 1},
    };
    const char* sources[] = {"PaymentItem.PayeeRollNumber()", "PaymentItem.PayeeBacsReference()",
                             "PaymentItem.Details()"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        PaymentItemValues values = ValidPayment();
        values.payeeRollNumber = Text(c.rollNumber);
        values.payeeBacsReference = Text(c.bacsReference);
        values.details = Text(c.details);
        const Outcome outcome = Write(ItemKind::Plain, values);
        EXPECT_EQ(c.field, FieldOf(outcome.record, 65, 18));
        EXPECT_TRUE(outcome.passed);
        for (int i = 0; i < 3; ++i) {
            const bool read =
                std::find(outcome.calls.begin(), outcome.calls.end(), sources[i]) != outcome.calls.end();
            EXPECT_EQ(i < c.sourcesRead, read) << sources[i];
        }
    }
}

TEST_F(PaymentRecords, NamesAreCutAndAnEmptyPayeeNameFails) {
    const struct {
        const char* payerName;
        const char* payeeName;
        const char* payerField;
        const char* payeeField;
        bool passes;
    } cases[] = {
        {"ACME SUPPLIES LTD", "J SMITH", "ACME SUPPLIES LTD ", "J SMITH           ", true},
        {"ACME SUPPLIES LIMITED", "B JONES & SONS LIMITED", "ACME SUPPLIES LIMI", "B JONES & SONS LIM", true},
        {"", "J SMITH", "                  ", "J SMITH           ", true},
        {nullptr, "J SMITH", "                  ", "J SMITH           ", true},
        {"ACME", "", "ACME              ", "                  ", false},
        {"ACME", nullptr, "ACME              ", "                  ", false},
        // A name of nothing but characters outside the set folds to blanks and names no one.
        {"ACME", " ", "ACME              ", "                  ", false},
        {"ACME", "',;?", "ACME              ", "                  ", false},
        {"ACME", "\xe9", "ACME              ", "E                 ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.payerField) + "|" + c.payeeField);
        PaymentItemValues values = ValidPayment();
        values.payerAccountName = Text(c.payerName);
        values.payeeAccountName = Text(c.payeeName);
        const Outcome outcome = Write(ItemKind::Plain, values);
        EXPECT_EQ(c.payerField, FieldOf(outcome.record, 47, 18));
        EXPECT_EQ(c.payeeField, FieldOf(outcome.record, 83, 18));
        EXPECT_EQ(c.passes, outcome.passed);
        EXPECT_EQ(c.passes ? Statuses({0}) : Statuses({0, 30}), outcome.statuses);
        EXPECT_EQ(" 21357", FieldOf(outcome.record, 101, 6));
    }
}

// The names and the reference are folded into the BACS character set from the host's wide text, one
// character for one, before they are cut to their fields.
TEST_F(PaymentRecords, NamesAndReferencesAreFoldedIntoTheBacsCharacterSet) {
    const struct {
        const OLECHAR* text;
        const char* name;      // 47-64 and 83-100, and the contra's 83-100
        const char* reference; // 65-82
    } cases[] = {
        {OLESTR("Zo\u00eb O'Brien-Smith, Caf\u00e9 & Co."), "ZOE O BRIEN-SMITH ", "ZOE OBRIENSMITH CA"},
        // Lower case; the set's own signs stay.
        {OLESTR("j smith & sons ltd."), "J SMITH & SONS LTD", "J SMITH  SONS LTD "},
        {OLESTR("a/b-1.2&3"), "A/B-1.2&3         ", "AB123             "},
        // Letters of code page 1252 with diacritics, and letters the code page lacks.
        {OLESTR("\u00c9lise M\u00fcller-\u00c5berg"), "ELISE MULLER-ABERG", "ELISE MULLERABERG "},
        {OLESTR("\u00e7\u00f1\u00f8\u00fd\u00ff\u0160\u017e"), "CNOYYSZ           ", "CNOYYSZ           "},
        {OLESTR("\u0141ukasz \u017b\u00f3\u0142\u0107"), "LUKASZ ZOLC       ", "LUKASZ ZOLC       "},
        {OLESTR("\u0110or\u0111e \u0130\u0131\u1ea0"), "DORDE IIA         ", "DORDE IIA         "},
        // Letters of their own have no plain letter: a blank in a name, left out of a reference.
        {OLESTR("Stra\u00dfe \u00c6sir \u00fe"), "STRA E  SIR       ", "STRAE SIR         "},
        // Apostrophe, comma, tab, pound sign.
        {OLESTR("O'Neil, Pat"), "O NEIL  PAT       ", "ONEIL PAT         "},
        {OLESTR("A\tB"), "A B               ", "A B               "},
        {OLESTR("\u00a3100 rent"), " 100 RENT         ", "100 RENT          "},
        // Characters that are no letters at all: signs, a letter of another script, a character
        // outside the basic plane (two code units, one blank), a combining accent (part of its letter).
        {OLESTR("\u20ac5 #1 @ 50% \u2013 x"), " 5  1   50    X   ", "5 1  50  X        "},
        {OLESTR("\u0416\u4e2d\U0001F600e\u0301x!"), "   EX             ", "EX                "},
        // The first letter with a diacritic and the sign before it; the first and last combining marks
        // and the characters beside them; the first and last pairs of code units.
        {OLESTR("\u00bf\u00c0"), " A                ", "A                 "},
        {OLESTR("a\u0300b\u036fc\u02ffd\u0370e"), "ABC D E           ", "ABCDE             "},
        {OLESTR("a\U00010000b\U0010FFFFc"), "A B C             ", "ABC               "},
        // Folding comes before cutting: every character takes one place.
        {OLESTR("\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
                "\u00e9\u00e9\u00e9\u00e9x"),
         "EEEEEEEEEEEEEEEEEE", "EEEEEEEEEEEEEEEEEE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaymentItemValues values = ValidPayment();
        values.payerAccountName = OleString(c.text);
        values.payeeAccountName = OleString(c.text);
        values.payeeRollNumber = OleString(c.text);
        const Outcome outcome = Write(ItemKind::Plain, values);
        EXPECT_TRUE(outcome.passed);
        EXPECT_EQ(c.name, FieldOf(outcome.record, 47, 18));
        EXPECT_EQ(c.reference, FieldOf(outcome.record, 65, 18));
        EXPECT_EQ(c.name, FieldOf(outcome.record, 83, 18));

        HeldItem<PaymentItemStub> item(PaymentItemStub::Create(values));
        CapturedFile file;
        ASSERT_TRUE(WriteContraRecord(file.Get(), 100, item.Item(), kProcessingDate, CString("x")));
        std::vector<std::string> records;
        ASSERT_TRUE(SplitRecords(file.Contents(), 106, records));
        ASSERT_EQ(1u, records.size());
        EXPECT_EQ(c.name, FieldOf(records[0], 83, 18));
    }
}

// The narrative comes from the dialog as 8-bit text in the ANSI code page (here 1252); it is folded
// as its wide form would be.
TEST_F(PaymentRecords, ContraNarrativeIsFoldedIntoTheBacsCharacterSet) {
    const struct {
        const char* narrative;
        const char* field;
    } cases[] = {
        {"may salaries", "MAY SALARIES      "},
        {"Caf\xe9 \xa3"
         "5, O'Hara",
         "CAFE  5  O HARA   "},
        {"\xc6\xdf\t-/&.", "   -/&.           "},
        {"", "                  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        HeldItem<PaymentItemStub> item(PaymentItemStub::Create(ValidPayment()));
        CapturedFile file;
        ASSERT_TRUE(WriteContraRecord(file.Get(), 100, item.Item(), kProcessingDate, CString(c.narrative)));
        std::vector<std::string> records;
        ASSERT_TRUE(SplitRecords(file.Contents(), 106, records));
        ASSERT_EQ(1u, records.size());
        EXPECT_EQ(c.field, FieldOf(records[0], 47, 18));
    }
}

// The getters' results are not examined: a failing getter counts as giving nothing.
TEST_F(PaymentRecords, FailingHostOperationsCountAsGivingNothing) {
    // The status follows from what an absent value means in each field: no amount is zero and
    // fails with 21, no payer name is just a blank field. Without a BACS reference the details
    // step in, and without the query or the flag the payment has no RTI reference, so these rows
    // pass.
    const struct {
        const char* operation;
        int finalStatus;
    } cases[] = {
        {"PayeeSortCode", 28},    {"PayeeAccountNumber", 29},
        {"PayerSortCode", 23},    {"PayerAccountNumber", 24},
        {"Amount", 21},           {"PayerAccountName", 0},
        {"PayeeRollNumber", 0},   {"PayeeBacsReference", 0},
        {"PayeeAccountName", 30}, {"QueryInterface", 0},
        {"UsesRti", 0},
    };
    for (const auto& c : cases) {
        for (bool withErrorInfo : {false, true}) {
            SCOPED_TRACE(std::string(c.operation) + (withErrorInfo ? " with an error object" : ""));
            PaymentItemValues values = ValidPayment();
            // A valid reference in use, so the rows that fail the query or the flag pass through
            // the RTI branch as well.
            values.usesRti = 1;
            values.rtiReference = Wide("/AB1");
            const Outcome outcome = Write(ItemKind::Rti, values, 0, [&](hoststub::StubState& state) {
                // The second value decides whether the failing call also leaves a COM error
                // object, which must make no difference to the result.
                state.Fail(c.operation, {E_FAIL, withErrorInfo});
            });
            EXPECT_EQ(c.finalStatus, outcome.finalStatus);
            EXPECT_EQ(c.finalStatus == 0, outcome.passed);
        }
    }
    // COM keeps the error object per thread. GetErrorInfo hands it over and clears it, so later
    // tests start without one; the caller then owns a reference and must release it.
    IErrorInfo* left = nullptr;
    if (GetErrorInfo(0, &left) == S_OK && left) {
        left->Release();
    }
    // A host that cannot store the status does not stop the record either.
    const Outcome outcome = Write(ItemKind::Plain, ValidPayment(), 0,
                                  [](hoststub::StubState& state) { state.Fail("SetStatus", {E_FAIL}); });
    EXPECT_TRUE(outcome.passed);
    EXPECT_EQ(1234, outcome.total);
}

TEST_F(PaymentRecords, NoFileOrNoItemCallsAndWritesNothing) {
    auto log = std::make_shared<CallLog>();
    HeldItem<PaymentItemRtiStub> item(PaymentItemRtiStub::Create(ValidPayment(), log));
    LONG total = 5;
    EXPECT_FALSE(WritePaymentRecord(nullptr, item.Item(), total, kProcessingDate));
    EXPECT_FALSE(WriteContraRecord(nullptr, total, item.Item(), kProcessingDate, CString("X")));
    EXPECT_EQ(5, total);
    EXPECT_TRUE(log->Calls().empty());

    CapturedFile file;
    EXPECT_FALSE(WritePaymentRecord(file.Get(), nullptr, total, kProcessingDate));
    EXPECT_FALSE(WriteContraRecord(file.Get(), total, nullptr, kProcessingDate, CString("X")));
    EXPECT_EQ(5, total);
    EXPECT_EQ("", file.Contents());
    EXPECT_EQ(1, item->RefCount());
}

TEST_F(PaymentRecords, ContraRecordDebitsThePayingAccountWithTheTotal) {
    const struct {
        LONG total;
        const char* narrative;
        const char* accountNumber;
        const char* expected;
    } cases[] = {
        {1500050, "MAY SALARIES", "87654321",
         "200000"
         "87654321"
         "0"
         "17"
         "200000"
         "87654321"
         "    "
         "00001500050"
         "MAY SALARIES      "
         "CONTRA            "
         "ACME SUPPLIES LTD "
         " 21357"},
        {-500, "", "00001234",
         "200000"
         "00001234"
         "0"
         "17"
         "200000"
         "00001234"
         "    "
         "-0000000500"
         "                  "
         "CONTRA            "
         "ACME SUPPLIES LTD "
         " 21357"},
        {kLongMax, "PAYMENTS FOR DECEMBER 2021", "12345678",
         "200000"
         "12345678"
         "0"
         "17"
         "200000"
         "12345678"
         "    "
         "02147483647"
         "PAYMENTS FOR DECEM"
         "CONTRA            "
         "ACME SUPPLIES LTD "
         " 21357"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.narrative);
        auto log = std::make_shared<CallLog>();
        PaymentItemValues values = ValidPayment();
        values.payerAccountNumber = Wide(c.accountNumber);
        HeldItem<PaymentItemStub> item(PaymentItemStub::Create(values, log));
        CapturedFile file;
        EXPECT_TRUE(WriteContraRecord(file.Get(), c.total, item.Item(), kProcessingDate, CString(c.narrative)));
        EXPECT_EQ(std::string(c.expected) + "\r\n", file.Contents());
        const std::vector<std::string> expectedCalls = {"PaymentItem.PayerSortCode()",
                                                        "PaymentItem.PayerAccountNumber()",
                                                        "PaymentItem.PayerAccountName()"};
        EXPECT_EQ(expectedCalls, log->Calls());
        EXPECT_EQ(1, item->RefCount());
    }
}

// The paying account is read again for the contra: when the host gives no valid sort code or account
// number this time, no contra is written, rather than one that debits no account.
TEST_F(PaymentRecords, ContraRecordIsNotWrittenWithoutAValidPayingAccount) {
    const struct {
        std::optional<OleString> sortCode;
        std::optional<OleString> accountNumber;
    } cases[] = {
        {std::nullopt, Wide("87654321")}, {Wide(""), Wide("87654321")},     {Wide("20000"), Wide("87654321")},
        {Wide("20-00-00"), std::nullopt}, {Wide("20-00-00"), Wide("1234")}, {Wide("200000"), Wide("123456789")},
        {Wide("200000"), Wide("8765432X")},   {Wide("20-00-001"), Wide("87654321")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(hoststub::Narrow(c.sortCode.value_or(Wide("(none)")).c_str()) + " " +
                     hoststub::Narrow(c.accountNumber.value_or(Wide("(none)")).c_str()));
        PaymentItemValues values = ValidPayment();
        values.payerSortCode = c.sortCode;
        values.payerAccountNumber = c.accountNumber;
        HeldItem<PaymentItemStub> item(PaymentItemStub::Create(values));
        CapturedFile file;
        EXPECT_FALSE(WriteContraRecord(file.Get(), 100, item.Item(), kProcessingDate, CString("X")));
        EXPECT_EQ("", file.Contents());
        EXPECT_EQ(1, item->RefCount());
    }
}

// Whatever the host's texts hold, every record keeps its 106 characters and its one line end.
TEST_F(PaymentRecords, BadTextsInEveryFieldKeepTheRecordStructure) {
    const OleString hostile[] = {
        OleString(),
        OleString(300, OLECHAR('9')),
        Wide("\r\n"),
        Wide("40\r\n12\n34\r"),
        Wide("\t\x01\x1f\x7f"),
        Wide("\xe9\xa3\xff\x80"),
        OleString{OLECHAR(0x20AC), OLECHAR(0x4E2D), OLECHAR(0xD83D), OLECHAR(0xDE00), OLECHAR(0x0301)},
        OleString{OLECHAR('A'), OLECHAR('B'), OLECHAR(0), OLECHAR('\n'), OLECHAR('C')},
    };
    for (const OleString& text : hostile) {
        SCOPED_TRACE(hoststub::Narrow(text.c_str()) + " (" + std::to_string(text.size()) + " units)");
        PaymentItemValues values;
        values.amount = 1;
        for (auto member : {&PaymentItemValues::payerSortCode, &PaymentItemValues::payerAccountNumber,
                            &PaymentItemValues::payerAccountName, &PaymentItemValues::payeeBacsReference,
                            &PaymentItemValues::payeeSortCode, &PaymentItemValues::payeeAccountNumber,
                            &PaymentItemValues::payeeAccountName, &PaymentItemValues::payeeRollNumber,
                            &PaymentItemValues::details, &PaymentItemValues::rtiReference}) {
            values.*member = text;
        }
        values.usesRti = 1;
        HeldItem<PaymentItemRtiStub> item(PaymentItemRtiStub::Create(values));
        CapturedFile file;
        LONG total = 0;
        WritePaymentRecord(file.Get(), item.Item(), total, kProcessingDate);
        // The roll number is empty or blank-filled here, so also try the later reference sources.
        item->Values().payeeRollNumber = std::nullopt;
        item->Values().payeeBacsReference = std::nullopt;
        WritePaymentRecord(file.Get(), item.Item(), total, kProcessingDate);
        // The contra is written only for a valid paying account; its other texts are the hostile ones.
        item->Values().payerSortCode = Wide("20-00-00");
        item->Values().payerAccountNumber = Wide("87654321");
        EXPECT_TRUE(WriteContraRecord(file.Get(), total, item.Item(), kProcessingDate, CString(text.c_str())));
        std::vector<std::string> records;
        ASSERT_TRUE(SplitRecords(file.Contents(), 106, records));
        ASSERT_EQ(3u, records.size());
        for (const std::string& record : records) {
            for (char c : record) {
                const auto code = static_cast<unsigned char>(c);
                EXPECT_TRUE(code >= 0x20 && code != 0x7F)
                    << "control character " << unsigned(code) << " in " << record;
            }
        }
        EXPECT_EQ(1, item->RefCount());
    }
}

// DigitsOnly and ReferenceCharacters drop characters and keep the order of the rest.
// ReferenceCharacters lets line breaks and tabs through, so they have to be turned into blanks
// later, when the field is written. The RTI rule wants exactly four characters, a slash followed
// by three that are letters, digits, slashes or hyphens: "//-/" is valid, "/A 1" has a blank, and
// "/ABC " is one too long.
TEST(RecordTexts, DigitsReferenceCharactersAndRtiRule) {
    const struct {
        const char* text;
        const char* digits;
        const char* reference;
        bool validRti;
    } cases[] = {
        {"40-12-34", "401234", "401234", false},
        {"INV-0042", "0042", "INV0042", false},
        {"/AB1", "1", "AB1", true},
        {"/a9z", "9", "a9z", true},
        {"/A&1", "1", "A1", false},
        {"/A 1", "1", "A 1", false},
        {"/ABC ", "", "ABC ", false},
        {"//-/", "", "", true},
        {"", "", "", false},
        {"\xb2\xb3\xb9", "", "", false}, // superscript digits of the code page are not decimal digits
        {"a\tb\nc\rd\ve\ff", "", "a\tb\nc\rd\ve\ff", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
        EXPECT_STREQ(c.digits, DigitsOnly(CString(c.text)));
        EXPECT_STREQ(c.reference, ReferenceCharacters(CString(c.text)));
        EXPECT_EQ(c.validRti, IsValidRtiReference(CString(c.text)));
    }
}

} // namespace
