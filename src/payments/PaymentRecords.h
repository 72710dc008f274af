// The data record of each payment and the contra record of a Standard 18 payment file.
//
// Both records are exactly 106 characters followed by a carriage return and a line feed, whatever
// the host's items hold: a value is cut to its field or filled, and a control character in a text
// is written as a blank so that it cannot break the line. The names, the reference and the
// narrative are folded into the BACS character set from the host's wide text before they are cut to
// their fields (BacsText.h), so that the bank's software takes every character as written. Each
// record is formatted in one buffer and written with one call; the file must be opened in binary
// mode (see LabelRecords.h).
//
// The host's item operations are called without examining their results: a text the host does not
// supply counts as empty, an amount as zero. Every text and interface obtained from the item is
// released before the writer returns, also when it fails.
#pragma once

#include <TarqDORVNet.h>

#include <cstdio>

#include "support/CString.h"

// An amount in pounds as whole pence: the amount times 100 as a double, rounded to the nearest whole
// number with halves going away from zero (0.125 gives 13, -5 gives -500). `fits` is false when the
// pence do not fit a signed 32-bit value (or the amount is not a number); `pence` then holds the
// nearest value that fits (0 for not a number).
struct Pence {
    LONG pence;
    bool fits;
};
Pence PoundsToPence(double pounds);

// Adds `pence` to the running total. Gives false when the sum would leave the signed 32-bit range;
// the total then stops at the range's end instead of wrapping around.
bool AddToRunningTotal(LONG& runningTotal, LONG pence);

// The decimal digits of `text`, in their order (40-12-34 gives 401234).
CString DigitsOnly(const CString& text);

// The ASCII letters, decimal digits and white-space characters of `text`, in their order
// (INV-0042 gives INV0042).
CString ReferenceCharacters(const CString& text);

// An RTI reference is valid when it is exactly four characters, the first "/" and none of the other
// three "&" or a blank.
bool IsValidRtiReference(const CString& reference);

// The account a batch pays from, which its one contra record debits: the originating sort code and
// account number of the batch's first payment, as positions 18-31 of its data record hold them. The
// record writer fills it from the first payment it is given and compares every later payment with
// it. A batch whose first payment's own sort code or account number failed its check has no account
// to compare with (`valid` stays false), and its later payments are not compared.
struct BatchPayingAccount {
    bool taken = false; // the first payment's record has been written
    bool valid = false; // and its sort code and account number passed their checks
    char sortCode[7] = {};
    char accountNumber[9] = {};
};

// The bank details of one payment as its data record holds them, for the checks the export makes
// on them beyond the record's own (the modulus check): each account's sort code and account number
// when they passed their own checks, and the payee's name as written.
struct RecordedBankDetails {
    bool payeeWellFormed = false; // the payee's sort code and account number passed 28 and 29
    char payeeSortCode[7] = {};
    char payeeAccountNumber[9] = {};
    bool payerWellFormed = false; // the payer's passed 23 and 24
    char payerSortCode[7] = {};
    char payerAccountNumber[9] = {};
    char payeeName[19] = {}; // positions 83-100 without their trailing blanks
};

// Checks one payment and writes its data record. Sets the item's status to 0 first and then to the
// code of each check that fails, in the record's order: payee sort code (28), payee account number
// (29: not exactly eight digits), payer sort code (23), payer account number (24: not exactly eight
// digits), the batch's paying account (39, with `batchAccount` only: a payment whose sort code and
// account number passed 23 and 24 but are not those of the batch's first payment), RTI reference
// (36, through IPaymentItemRti, only for an item that answers it and whose UsesRti is non-zero),
// amount (21), payee account name (30: empty, or nothing but blanks once folded into the BACS
// character set). Gives true when every check passed.
// An account number that fails is still written as it is, cut to 8 or filled with zeros on the left.
//
// The amount's pence are added to `runningTotal` even when the payment fails. An amount that is not
// above zero, or comes to no pence (0.004), fails check 21, and so does one whose pence do not fit
// a signed 32-bit value or would take the running total out of that range: the amount field then
// shows the pence and the total stops at the range's end (see PoundsToPence, AddToRunningTotal), so
// the batch is rejected rather than carrying a wrapped-around number.
//
// With `details`, the payment's bank details are left in it as the record holds them (also when the
// payment fails its comparison with `batchAccount`).
//
// With a null file or item nothing is called or written, and the result is false.
bool WritePaymentRecord(FILE* file, IPaymentItem* item, LONG& runningTotal, DATE processingDate,
                        BatchPayingAccount* batchAccount = nullptr, RecordedBankDetails* details = nullptr);

// Writes the contra record, which debits the paying account (the sort code, account number and name
// of `firstPayment`) with `total`, carrying the user narrative. It sets no status. The paying
// account is read again for it, and a sort code or account number that is no longer a valid one
// (the host failing to give it this time) would make a record that debits no account: then nothing
// is written and the result is false. So would one that is no longer the account the data records
// pay from (`batchAccount`, when given and valid): the file would take one account's money for
// another's payments. Nothing is written, and the result is false, when the file or the item is
// missing.
bool WriteContraRecord(FILE* file, LONG total, IPaymentItem* firstPayment, DATE processingDate,
                       const CString& narrative, const BatchPayingAccount* batchAccount = nullptr);
