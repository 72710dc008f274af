#include "payments/PaymentStatus.h"

#include <TarqDORVNet.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <string>

#include "common/Status.h"
#include "component/BankPaymentService.h"
#include "component/ModuleState.h"
#include "component/ObjectLifecycle.h"
#include "hoststub/StubState.h"

namespace {

constexpr LONG kLongMax = std::numeric_limits<LONG>::max();
constexpr LONG kLongMin = std::numeric_limits<LONG>::min();

// The texts the host shows for each status code, as users know them.
const std::map<LONG, std::string>& KnownTexts() {
    static const std::map<LONG, std::string> texts = {
        {0, "Payment processed successfully."},
        {1, "IDS_ERR_RTI_LENGTH"},
        {2, "RTI must be 4 characters in length"},
        {20, "This payment is valid but the payment batch has been rejected because of errors elsewhere."},
        {21, "Invalid Amount specified for payment: negative payments not supported."},
        {22,
         "Invalid Payer BACS Reference. This value must comprise only numeric values, and be no more than 4 "
         "digits long."},
        {23, "Invalid Payer Sort Code: the sort code must contain exactly 6 digits."},
        {24, "Invalid Payer Bank Account Number: the account number must be 8 digits."},
        {25, "Invalid or missing Payer bank account name."},
        {26, "Invalid or missing Payer Building Society roll number."},
        {27,
         "Invalid Payee BACS Reference. This value must comprise only numeric values, and be no more than 4 "
         "digits long."},
        {28, "Invalid Payee Sort Code: the sort code must contain exactly 6 digits."},
        {29, "Invalid Payee Bank Account Number: the account number must be 8 digits."},
        {30, "Invalid or missing Payee bank account name."},
        {31, "Invalid or missing Payee Building Society roll number."},
        {32, "Invalid or missing reference field."},
        {33, "Invalid or missing details field."},
        {34, "Invalid or unknown currency specified."},
        {35, "An error occurred with the status field."},
        {36,
         "Invalid RTI Ref: Value must start with / followed by 3 alpha-numeric characters (excluding & or "
         "spaces)."},
        {37, "Invalid Payee bank details: the sort code and account number fail the bank's modulus check."},
        {38, "Invalid Payer bank details: the sort code and account number fail the bank's modulus check."},
        {39,
         "Invalid Payer account: a batch pays from one account, and this payment's differs from the first "
         "payment's."},
        {42, "This payment is valid but the payment file could not be written: nothing was sent."},
    };
    return texts;
}

TEST(LoadPaymentStatusText, EveryCodeWithATextAndNoOther) {
    // A null name gives the module of the running executable, so the string table has to be linked
    // into the test program itself.
    const HINSTANCE module = GetModuleHandleA(nullptr);
    // The range crosses each edge of the table: below 0, the gap from 3 to 19, and past 36.
    for (LONG code = -2; code <= 45; ++code) {
        SCOPED_TRACE(code);
        CString text("untouched");
        const auto known = KnownTexts().find(code);
        const BOOL loaded = LoadPaymentStatusText(module, code, text);
        if (known != KnownTexts().end()) {
            EXPECT_EQ(TRUE, loaded);
            EXPECT_STREQ(known->second.c_str(), text);
        } else {
            // 3 to 19 have no text; 40 and 41, and the numbers beyond 42, are the string table's other
            // messages (340 and 341 among them).
            EXPECT_EQ(FALSE, loaded);
            EXPECT_STREQ("untouched", text);
        }
    }
    // At the two extremes, arithmetic on the code could overflow or wrap round to an existing
    // text.
    for (LONG code : {LONG(-300), LONG(100), kLongMin, kLongMax}) {
        CString text("untouched");
        EXPECT_EQ(FALSE, LoadPaymentStatusText(module, code, text)) << code;
        EXPECT_STREQ("untouched", text);
    }
}

using commontest::Hex;

// The thread's error object's description (taken, so the thread holds none afterwards); empty when
// there is none.
std::string TakeErrorDescription() {
    IErrorInfo* info = nullptr;
    // GetErrorInfo clears the thread's error object and hands its reference to the caller, hence
    // the Release below. With no object set it returns S_FALSE.
    if (GetErrorInfo(0, &info) != S_OK || !info) {
        return "";
    }
    BSTR description = nullptr;
    info->GetDescription(&description);
    info->Release();
    std::string narrow = description ? hoststub::Narrow(description) : "";
    SysFreeString(description);
    return narrow;
}

// The host asks the payment service for a status text through its own interface and through the
// component's.
class PaymentServiceStatusText : public ::testing::TestWithParam<const IID*> {
protected:
    void SetUp() override {
        TakeErrorDescription();
        // The pointer may belong to either interface, yet it is stored and called as the host's.
        // This relies on matching vtable positions, including Release, which COM fixes for every
        // interface.
        const HRESULT hr = ComObject<CBankPaymentService>::CreateInstance(
            nullptr, *GetParam(), reinterpret_cast<void**>(&service_));
        ASSERT_EQ(S_OK, hr) << Hex(hr);
        ASSERT_NE(nullptr, service_);
    }
    void TearDown() override {
        // TearDown runs even when an assertion in SetUp has failed, so there may be no service to
        // release.
        if (service_) {
            // Zero shows that the test held the last reference, so no call kept one.
            EXPECT_EQ(0u, service_->Release());
        }
        EXPECT_EQ(0, ModuleState::Get().LockCount());
    }

    // Both interfaces have GetStatusText at the same position; the host's is the one it calls.
    ITarqBankPaymentService* service_ = nullptr;
};

TEST_P(PaymentServiceStatusText, GivesANewTextForEveryCodeWithOne) {
    for (const auto& [code, expected] : KnownTexts()) {
        SCOPED_TRACE(code);
        BSTR text = nullptr;
        const HRESULT hr = service_->GetStatusText(code, &text);
        EXPECT_EQ(S_OK, hr) << Hex(hr);
        ASSERT_NE(nullptr, text);
        EXPECT_EQ(expected, hoststub::Narrow(text));
        // SysStringLen reads the stored length, without the terminator: code 1 must give 18.
        // Embedded or trailing extra characters would show here.
        EXPECT_EQ(expected.size(), SysStringLen(text));
        SysFreeString(text);
    }
}

TEST_P(PaymentServiceStatusText, CodesWithoutATextSucceedAndLeaveTheOutTextAlone) {
    for (LONG code : {LONG(3), LONG(19), LONG(40), LONG(41), LONG(43), LONG(-1), kLongMin, kLongMax}) {
        SCOPED_TRACE(code);
        BSTR sentinel = SysAllocString(OLESTR("before"));
        BSTR text = sentinel;
        const HRESULT hr = service_->GetStatusText(code, &text);
        EXPECT_EQ(S_OK, hr) << Hex(hr);
        EXPECT_EQ(sentinel, text);
        EXPECT_EQ("before", hoststub::Narrow(text));
        SysFreeString(sentinel);
    }
    EXPECT_EQ("", TakeErrorDescription());
}

TEST_P(PaymentServiceStatusText, MissingOutTextIsAnInvalidArgument) {
    // One code with a text and two without: the null pointer must be refused before it matters
    // whether a text exists.
    for (LONG code : {LONG(0), LONG(3), LONG(37)}) {
        const HRESULT hr = service_->GetStatusText(code, nullptr);
        EXPECT_EQ(static_cast<HRESULT>(0x800AFFFC), hr) << Hex(hr);
        // Taking the description also clears it, so each pass must raise its own error.
        EXPECT_EQ("Invalid argument", TakeErrorDescription());
    }
}

INSTANTIATE_TEST_SUITE_P(HostAndComponentInterfaces, PaymentServiceStatusText,
                         ::testing::Values(&IID_ITarqBankPaymentService, &IID_IBankPaymentService),
                         [](const auto& info) {
                             // Compares addresses, not GUID contents, which works because the
                             // parameters are pointers to these same two variables.
                             return std::string(info.param == &IID_IBankPaymentService
                                                    ? "IBankPaymentService"
                                                    : "ITarqBankPaymentService");
                         });

} // namespace
