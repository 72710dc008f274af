// A whole payment file, written record by record in the export's order, against the expected file
// kept beside this suite (SmallPaymentFile.txt, compiled into the program byte for byte).
#include "payments/LabelRecords.h"
#include "payments/PaymentRecords.h"

#include "common/CheckedPaymentFile.h"
#include "common/PaymentTestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

extern const unsigned char kSmallPaymentFile[];
extern const std::size_t kSmallPaymentFileSize;

namespace {

using hoststub::PaymentItemRtiStub;
using hoststub::PaymentItemStub;
using hostobjects::PaymentItemValues;
using paymenttest::CapturedFile;
using paymenttest::HeldItem;
using paymenttest::Wide;

// Fills the paying side, the same for all three payments, and the payee's account. References,
// details and the RTI values are left for the caller to set.
PaymentItemValues FromAcme(double amount, const char* sortCode, const char* accountNumber, const char* name) {
    PaymentItemValues v;
    v.amount = amount;
    v.payerSortCode = Wide("20-00-00");
    v.payerAccountNumber = Wide("87654321");
    v.payerAccountName = Wide("ACME SUPPLIES LTD");
    v.payeeSortCode = Wide(sortCode);
    v.payeeAccountNumber = Wide(accountNumber);
    v.payeeAccountName = Wide(name);
    return v;
}

TEST(PaymentFile, SmallBatchMatchesTheExpectedFileByteForByte) {
    const DATE creationDate = 44550;   // Monday 20 December 2021
    const DATE processingDate = 44553; // Thursday 23 December 2021
    const DATE expirationDate = 44554; // Friday 24 December 2021

    PaymentItemValues first = FromAcme(1234.56, "40-12-34", "12345678", "J SMITH");
    first.payeeBacsReference = Wide("INV-0042");
    first.details = Wide("Dec");
    PaymentItemValues second = FromAcme(250.00, "60-70-80", "11223344", "B JONES & SONS LIMITED");
    second.payeeRollNumber = Wide("ROLL 77/A");
    second.usesRti = 1;
    second.rtiReference = Wide("/AB1");
    // Seven digits: the record is written all the same and the payment is marked.
    PaymentItemValues third = FromAcme(0.125, "30-99-11", "1234567", "K PATEL");
    third.payeeRollNumber = Wide("");
    third.payeeBacsReference = Wide("");
    third.details = Wide("Dec wages");

    HeldItem<PaymentItemStub> item1(PaymentItemStub::Create(first));
    HeldItem<PaymentItemRtiStub> item2(PaymentItemRtiStub::Create(second));
    HeldItem<PaymentItemStub> item3(PaymentItemStub::Create(third));

    CapturedFile file;
    ASSERT_NE(nullptr, file.Get());
    CString serial("000042");
    CString serviceUserNumber("123456");
    WriteVolumeLabel(file.Get(), serial, serviceUserNumber);
    WriteHeaderLabel1(file.Get(), serviceUserNumber, serial, creationDate, expirationDate);
    WriteHeaderLabel2(file.Get());
    WriteUserHeaderLabel(file.Get(), processingDate, CString("001"));
    LONG total = 0;
    EXPECT_TRUE(WritePaymentRecord(file.Get(), item1.Item(), total, processingDate));
    EXPECT_TRUE(WritePaymentRecord(file.Get(), item2.Item(), total, processingDate));
    EXPECT_FALSE(WritePaymentRecord(file.Get(), item3.Item(), total, processingDate));
    WriteContraRecord(file.Get(), total, item1.Item(), processingDate, CString("DEC SUPPLIERS"));
    WriteEndOfFileLabel1(file.Get(), serviceUserNumber, serial, creationDate, expirationDate);
    WriteEndOfFileLabel2(file.Get());
    WriteUserTrailerLabel(file.Get(), total, total, 1, 3);

    const std::string expected(reinterpret_cast<const char*>(kSmallPaymentFile), kSmallPaymentFileSize);
    EXPECT_EQ(expected, file.Contents());
    // The third payment's reference, given in small letters, is written in capitals.
    paymenttest::ExpectCheckFinds(file.Contents());
    EXPECT_EQ(148469, total);
    EXPECT_EQ(0, item1->Values().status);
    EXPECT_EQ(0, item2->Values().status);
    EXPECT_EQ(29, item3->Values().status);
    for (LONG refs : {item1->RefCount(), item2->RefCount(), item3->RefCount()}) {
        EXPECT_EQ(1, refs);
    }
}

} // namespace
