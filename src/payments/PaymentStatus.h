// The status code the export leaves on each payment, and the texts the host shows for them.
//
// A payment's status starts at Processed; each check of its record that fails sets its own code, so
// the code of the last failing check stays. The export itself sets only Processed, InvalidAmount,
// the sort code and account number codes, InvalidPayeeAccountName and InvalidRtiReference, and
// ValidButBatchRejected on every payment that passed its checks in a batch that others rejected,
// PayerAccountNotTheBatchs on a payment paying from another account than the batch's first,
// PayeeFailsModulusCheck and PayerFailsModulusCheck in a batch not sent for bank details that
// cannot exist (in place of ValidButBatchRejected), and
// ValidButFileNotWritten on every payment that passed when no file could be written; the others
// belong to the host's own vocabulary and have texts all the same.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include "support/CString.h"

enum class PaymentStatus : LONG {
    Processed = 0,
    RtiLengthIdentifier = 1, // its text is the resource's identifier itself
    RtiLength = 2,
    // 3 to 19 have no text.
    ValidButBatchRejected = 20,
    InvalidAmount = 21,
    InvalidPayerBacsReference = 22,
    InvalidPayerSortCode = 23,
    InvalidPayerAccountNumber = 24,
    InvalidPayerAccountName = 25,
    InvalidPayerRollNumber = 26,
    InvalidPayeeBacsReference = 27,
    InvalidPayeeSortCode = 28,
    InvalidPayeeAccountNumber = 29,
    InvalidPayeeAccountName = 30,
    InvalidPayeeRollNumber = 31,
    InvalidReference = 32,
    InvalidDetails = 33,
    InvalidCurrency = 34,
    StatusFieldError = 35,
    InvalidRtiReference = 36,
    PayeeFailsModulusCheck = 37,
    PayerFailsModulusCheck = 38,
    PayerAccountNotTheBatchs = 39,
    // 40 and 41 are no statuses: their numbers hold messages of the export.
    ValidButFileNotWritten = 42,
};

// The string resources hold the text of code c under number 300 + c.
constexpr UINT kFirstPaymentStatusString = 300;
constexpr LONG kLastPaymentStatusCode = 42;

// Replaces `text` with the text of status `code` from `module`'s string table and gives TRUE, when
// the code is a status (0 to 42, without 40 and 41) and has a text. Otherwise gives FALSE and leaves
// `text` as it was.
BOOL LoadPaymentStatusText(HINSTANCE module, LONG code, CString& text);

// The payment service's answer to the host's request for a status text: when `code` has a text in
// `module`'s string table, *text receives it as a new BSTR owned by the caller; otherwise *text is
// left as it was. `text` must not be null (the service tests it first).
void GivePaymentStatusText(HINSTANCE module, LONG code, BSTR* text);
