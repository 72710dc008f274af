#include "payments/PaymentStatus.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>

namespace {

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
    };
    return texts;
}

TEST(LoadPaymentStatusText, EveryCodeWithATextAndNoOther) {
    const HINSTANCE module = GetModuleHandleA(nullptr);
    for (LONG code = -2; code <= 45; ++code) {
        SCOPED_TRACE(code);
        CString text("untouched");
        const auto known = KnownTexts().find(code);
        const BOOL loaded = LoadPaymentStatusText(module, code, text);
        if (known != KnownTexts().end()) {
            EXPECT_EQ(TRUE, loaded);
            EXPECT_STREQ(known->second.c_str(), text);
        } else {
            // 3 to 19 have no text; beyond 36 the string table holds other messages (340 among them).
            EXPECT_EQ(FALSE, loaded);
            EXPECT_STREQ("untouched", text);
        }
    }
    for (LONG code : {LONG(-300), LONG(100), LONG_MIN, LONG_MAX}) {
        CString text("untouched");
        EXPECT_EQ(FALSE, LoadPaymentStatusText(module, code, text)) << code;
        EXPECT_STREQ("untouched", text);
    }
}

} // namespace
