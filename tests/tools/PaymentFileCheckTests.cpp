// `dorvnet check`: a sound payment file passes; each broken file of the table carries one fault and
// is reported at its record and column; the text and JSON reports; the hook for further checks.
#include "PaymentFileCheck.h"

#include <gtest/gtest.h>

#include "ModulusRecordCheck.h"
#include "modulus/ShippedTables.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "BatchCsv.h"
#include "common/TempFolder.h"

namespace {

using dorvnet::CheckPaymentFile;
using dorvnet::CheckReport;
using dorvnet::Severity;

// The example batch as the component writes it (processing date Tuesday 6 April 2021).
const std::vector<std::string> kSoundRecords = {
    "VOL1000001                               123456                                1",
    "HDR1A123456S  112345600000100010001       21091 21097 000000                    ",
    "HDR2F0200000100                                   00                            ",
    "UHL1 21096999999    000000001 DAILY  001                                        ",
    "2000008765432109940123412345678/M0500000125000ACME LTD          SAL MAY           J SMITH            "
    "21096",
    "3011221122334409940123412345678/M0500000098050ACME LTD          SAL MAY           B JONES            "
    "21096",
    "6083715566778809940123412345678    00000041275ACME LTD          INV0042           PAPER SUPPLIES PLC "
    "21096",
    "0711901029384709940123412345678    00000008999ACME LTD          ROLL 44712        NORTHERN BUILDING  "
    "21096",
    "4012341234567801740123412345678    00000273324MAY SALARIES      CONTRA            ACME LTD           "
    "21096",
    "EOF1A123456S  112345600000100010001       21091 21097 000000                    ",
    "EOF2F0200000100                                   00                            ",
    "UTL10000000273324000000027332400000010000004                                    ",
};

// Ends every record with CR LF, the last one too. An empty string in the vector therefore becomes
// a bare line end, which the checker counts as a record of 0 characters.
std::string Joined(const std::vector<std::string>& records) {
    std::string text;
    for (const std::string& record : records)
        text += record + "\r\n";
    return text;
}

// Overwrites `text` at 1-based `column` of record `record` (1-based).
void Put(std::vector<std::string>& records, size_t record, size_t column, const std::string& text) {
    // Replaces as many characters as the text has, so the record keeps its length as long as the
    // text fits inside it. Put(r, 9, 36, "00000273325") overwrites columns 36 to 46. Both
    // positions must be at least 1: a zero would wrap round in the unsigned subtraction.
    records[record - 1].replace(column - 1, text.size(), text);
}

// Every record that carries the processing date gets `yyddd`.
void SetProcessingDate(std::vector<std::string>& records, const std::string& yyddd) {
    // UHL1 is record 4 and holds the date in columns 6 to 10. It must change together with the
    // data records, because a data record whose date differs from UHL1's draws a warning of its
    // own.
    Put(records, 4, 6, yyddd);
    // Records 5 to 8 are the payments and record 9 the contra. Each must still have its 106
    // characters, the date being the last five, so this does not suit records cut to 100.
    for (size_t record = 5; record <= 9; ++record)
        Put(records, record, 102, yyddd);
}

// Gives each problem as record:column: severity: message, both numbers counted from 1, in the
// order the report holds them.
std::vector<std::string> Lines(const CheckReport& report) {
    return report.Lines();
}

TEST(PaymentFileCheck, PassesTheComponentsFileAndSumsItUp) {
    const CheckReport report = CheckPaymentFile(Joined(kSoundRecords));
    EXPECT_EQ(Lines(report), std::vector<std::string>());
    EXPECT_TRUE(report.Passed());
    // Day 96 of 2021: January to March have 90 days, which leaves 6 April.
    EXPECT_EQ(report.summary.processingDate, "2021-04-06");
    EXPECT_EQ(report.summary.serviceUserNumber, "123456");
    EXPECT_EQ(report.summary.serial, "000001");
    // The contra is a data record but not a payment, so five data records give four payments.
    EXPECT_EQ(report.summary.payments, 4u);
    // The sum of the payments in pence: 125000 + 98050 + 41275 + 8999 = 273324. The contra carries
    // the same amount on the debit side and is not added.
    EXPECT_EQ(report.summary.totalPence, 273324);
    // Must stop the test when it fails, because the lines below read the first contra.
    ASSERT_EQ(report.summary.contras.size(), 1u);
    EXPECT_EQ(report.summary.contras[0].record, 9u);
    EXPECT_EQ(report.summary.contras[0].sortCode, "401234");
    EXPECT_EQ(report.summary.contras[0].accountNumber, "12345678");
    EXPECT_EQ(report.summary.contras[0].accountName, "ACME LTD");
    EXPECT_EQ(report.summary.contras[0].amountPence, 273324);
}

// Files of other producers that are sound too.
TEST(PaymentFileCheck, PassesOtherSoundLayouts) {
    struct Case {
        const char* what;
        std::function<void(std::vector<std::string>&)> change;
    } cases[] = {
        {"data records of 100 characters, without the processing date",
         [](auto& r) {
             for (size_t record = 5; record <= 9; ++record)
                 r[record - 1].resize(100);
         }},
        {"a block count in EOF1", [](auto& r) { Put(r, 10, 55, "000001"); }},
        {"two contras, each balancing the payments before it",
         [](auto& r) {
             r.insert(
                 r.begin() + 6,
                 "4012341234567801740123412345678    00000223050MAY SALARIES      CONTRA            ACME LTD "
                 "          21096");
             Put(r, 10, 36, "00000050274");
             Put(r, 13, 5, "0000000273324000000027332400000020000004");
         }},
        {"a serial of the ends of the letters and digits",
         [](auto& r) {
             for (auto [record, column] : {std::pair{1, 5}, {2, 22}, {10, 22}})
                 Put(r, record, column, "AZ09  ");
         }},
        {"no Service User Number",
         [](auto& r) {
             Put(r, 1, 42, "      ");
             Put(r, 2, 6, "      ");
             Put(r, 2, 16, "      ");
             Put(r, 10, 6, "      ");
             Put(r, 10, 16, "      ");
         }},
    };
    for (const Case& c : cases) {
        std::vector<std::string> records = kSoundRecords;
        c.change(records);
        EXPECT_EQ(Lines(CheckPaymentFile(Joined(records))), std::vector<std::string>()) << c.what;
    }
}

// One fault per file, and every problem it causes.
TEST(PaymentFileCheck, ReportsEachFaultAtItsRecordAndColumn) {
    struct Case {
        const char* what;
        std::function<void(std::vector<std::string>&)> change;
        std::vector<std::string> problems;
    } cases[] = {
        // Lengths.
        {"a short label",
         [](auto& r) { r[0].pop_back(); },
         {"1:80: error: VOL1 is 79 characters long; a label has 80"}},
        {"a data record of 105 characters",
         [](auto& r) { r[4].pop_back(); },
         {"5:106: error: a data record is 105 characters long; it has 100, or 106 with the processing date"}},
        {"a data record of 100 among records of 106",
         [](auto& r) { r[5].resize(100); },
         {"6:101: error: a data record is 100 characters long, the file's first one 106"}},
        // Order.
        {"HDR2 missing", [](auto& r) { r.erase(r.begin() + 2); }, {"3:1: error: UHL1 where HDR2 belongs"}},
        {"HDR1 and HDR2 swapped",
         [](auto& r) { std::swap(r[1], r[2]); },
         {"2:1: error: HDR2 where HDR1 belongs", "3:1: error: HDR1 where UHL1 belongs"}},
        {"a data record after EOF1",
         [](auto& r) { r.insert(r.begin() + 10, r[4]); },
         {"11:1: error: a data record where EOF2 belongs",
          "13:18: error: the credit total \"0000000273324\" is not the records' 3983.24",
          "13:38: error: the credit item count \"0000004\" is not the records' 5",
          "14:1: error: the payment at record 11 is balanced by no contra record"}},
        {"the file cut after the contra",
         [](auto& r) { r.resize(9); },
         {"10:1: error: the file ends without EOF1, EOF2, UTL1"}},
        {"a blank record after UTL1",
         [](auto& r) { r.push_back(""); },
         {"13:1: error: a data record after UTL1, where only the HDR1 of a further file belongs",
          "13:1: error: a data record is 0 characters long; it has 100, or 106 with the processing date"}},
        {"no data records",
         [](auto& r) { r.erase(r.begin() + 4, r.begin() + 9); },
         {"5:1: error: EOF1 where a data record belongs",
          "7:5: error: the debit total \"0000000273324\" is not the records' 0.00",
          "7:18: error: the credit total \"0000000273324\" is not the records' 0.00",
          "7:31: error: the debit item count \"0000001\" is not the records' 0",
          "7:38: error: the credit item count \"0000004\" is not the records' 0"}},
        // Service User Number and serial, HDR1 against EOF1.
        {"EOF1 with another serial",
         [](auto& r) { Put(r, 10, 22, "000002"); },
         {"10:22: error: the serial number \"000002\" is not VOL1's \"000001\"",
          "10:27: error: EOF1 differs from HDR1 from column 27: \"2\" where HDR1 has \"1\""}},
        {"HDR1 with another Service User Number",
         [](auto& r) { Put(r, 2, 16, "654321"); },
         {"2:16: error: the Service User Number \"654321\" is not VOL1's \"123456\"",
          "10:16: error: EOF1 differs from HDR1 from column 16: \"1\" where HDR1 has \"6\""}},
        {"a Service User Number of letters",
         [](auto& r) {
             for (auto [record, column] : {std::pair{1, 42}, {2, 6}, {2, 16}, {10, 6}, {10, 16}})
                 Put(r, record, column, "ABCDEF");
         },
         {"1:42: error: the Service User Number \"ABCDEF\" is not six digits"}},
        {"a serial with a blank inside",
         [](auto& r) {
             for (auto [record, column] : {std::pair{1, 5}, {2, 22}, {10, 22}})
                 Put(r, record, column, "00 001");
         },
         {"1:5: error: the serial number \"00 001\" is not one to six letters or digits, left-justified"}},
        {"EOF1 with another expiration date",
         [](auto& r) { Put(r, 10, 49, "21098"); },
         {"10:53: error: EOF1 differs from HDR1 from column 53: \"8\" where HDR1 has \"7\""}},
        {"EOF2 with another block length",
         [](auto& r) { Put(r, 11, 6, "01000"); },
         {"11:7: error: EOF2 differs from HDR2 from column 7: \"1\" where HDR2 has \"2\""}},
        {"HDR1 without its file identifier's A",
         [](auto& r) { Put(r, 2, 5, "B"), Put(r, 10, 5, "B"); },
         {"2:5: error: the first character of the file identifier is \"B\", not \"A\"",
          "10:5: error: the first character of the file identifier is \"B\", not \"A\""}},
        {"VOL1 without its label standard level",
         [](auto& r) { Put(r, 1, 80, " "); },
         {"1:80: error: the label standard level is \" \", not \"1\""}},
        // Numeric fields and dates.
        {"a currency code of letters",
         [](auto& r) { Put(r, 4, 21, "0X"); },
         {"4:21: error: the currency code \"0X\" is not 2 digits"}},
        {"HDR2's record length with a letter",
         [](auto& r) { Put(r, 3, 11, "001O0"), Put(r, 11, 11, "001O0"); },
         {"3:11: error: the record length \"001O0\" is not 5 digits"}},
        {"a processing date of day 400",
         [](auto& r) { SetProcessingDate(r, "21400"); },
         {"4:6: error: the processing date \"21400\" is not a date in the form yyddd",
          "5:102: error: the processing date \"21400\" is not a date in the form yyddd",
          "6:102: error: the processing date \"21400\" is not a date in the form yyddd",
          "7:102: error: the processing date \"21400\" is not a date in the form yyddd",
          "8:102: error: the processing date \"21400\" is not a date in the form yyddd",
          "9:102: error: the processing date \"21400\" is not a date in the form yyddd"}},
        {"a processing date on Easter Monday",
         [](auto& r) { SetProcessingDate(r, "21095"); },
         {"4:6: error: the processing date 2021-04-05 is not a banking day (a bank holiday)"}},
        {"a processing date on a Saturday",
         [](auto& r) { SetProcessingDate(r, "21093"); },
         {"4:6: error: the processing date 2021-04-03 is not a banking day (a weekend)"}},
        {"day 366 of a year that is not a leap year",
         [](auto& r) { Put(r, 2, 43, "21366"); },
         {"2:43: error: the creation date \"21366\" is not a date in the form yyddd",
          "10:45: error: EOF1 differs from HDR1 from column 45: \"0\" where HDR1 has \"3\""}},
        {"an expiration date before the creation date",
         [](auto& r) { Put(r, 2, 49, "21090"), Put(r, 10, 49, "21090"); },
         {"2:49: error: the expiration date 2021-03-31 is not after the creation date 2021-04-01",
          "10:49: error: the expiration date 2021-03-31 is not after the creation date 2021-04-01"}},
        {"a processing date before the creation date",
         [](auto& r) {
             Put(r, 2, 43, "21097"), Put(r, 10, 43, "21097"), Put(r, 2, 49, "21098"), Put(r, 10, 49, "21098");
         },
         {"4:6: warning: the processing date 2021-04-06 is before the creation date 2021-04-07"}},
        {"a data record with another processing date",
         [](auto& r) { Put(r, 6, 102, "21097"); },
         {"6:102: warning: the processing date 2021-04-07 is not UHL1's 2021-04-06"}},
        // Data records.
        {"a sort code of five digits",
         [](auto& r) { Put(r, 5, 1, "20000 "); },
         {"5:1: error: the destination sort code \"20000 \" is not 6 digits"}},
        {"an account number of seven digits",
         [](auto& r) { Put(r, 6, 7, "1122334 "); },
         {"6:7: error: the destination account number \"1122334 \" is not 8 digits"}},
        {"an originating sort code with a hyphen",
         [](auto& r) { Put(r, 7, 18, "40-123"); },
         {"7:18: error: the originating sort code \"40-123\" is not 6 digits"}},
        {"an originating account number of letters",
         [](auto& r) { Put(r, 7, 24, "ABCDEFGH"); },
         {"7:24: error: the originating account number \"ABCDEFGH\" is not 8 digits"}},
        {"an account type that is no digit",
         [](auto& r) { Put(r, 5, 15, "X"); },
         {"5:15: error: the destination account type \"X\" is not 1 digit"}},
        {"an unpublished transaction code",
         [](auto& r) { Put(r, 5, 16, "98"); },
         {"5:16: error: transaction code \"98\" is not a BACS transaction code",
          "12:18: error: the credit total \"0000000273324\" is not the records' 1483.24",
          "12:38: error: the credit item count \"0000004\" is not the records' 3"}},
        {"a zero amount, the contra and totals agreeing",
         [](auto& r) {
             Put(r, 8, 36, "00000000000"), Put(r, 9, 36, "00000264325"),
                 Put(r, 12, 5, "00000002643250000000264325");
         },
         {"8:36: error: the amount is zero"}},
        {"a negative amount, as a rejected export writes it",
         [](auto& r) { Put(r, 8, 36, "-0000008999"); },
         {"8:36: error: the amount \"-0000008999\" is negative",
          "9:36: error: the contra's amount 2733.24 is not the 2643.25 of the 4 payments it balances",
          "12:18: error: the credit total \"0000000273324\" is not the records' 2643.25",
          "12:38: error: the credit item count \"0000004\" is not the records' 3"}},
        {"an amount with a blank",
         [](auto& r) { Put(r, 7, 36, " 0000041275"); },
         {"7:36: error: the amount \" 0000041275\" is not 11 digits",
          "9:36: error: the contra's amount 2733.24 is not the 2320.49 of the 4 payments it balances",
          "12:18: error: the credit total \"0000000273324\" is not the records' 2320.49",
          "12:38: error: the credit item count \"0000004\" is not the records' 3"}},
        // Contra and trailer.
        {"a contra one penny below its payments",
         [](auto& r) { Put(r, 9, 36, "00000273323"); },
         {"9:36: error: the contra's amount 2733.23 is not the 2733.24 of the 4 payments it balances",
          "12:5: error: the debit total \"0000000273324\" is not the records' 2733.23"}},
        {"a contra one penny above its payments",
         [](auto& r) { Put(r, 9, 36, "00000273325"); },
         {"9:36: error: the contra's amount 2733.25 is not the 2733.24 of the 4 payments it balances",
          "12:5: error: the debit total \"0000000273324\" is not the records' 2733.25"}},
        {"no contra",
         [](auto& r) { r.erase(r.begin() + 8); },
         {"9:1: error: 4 payments from record 5 on are balanced by no contra record",
          "11:5: error: the debit total \"0000000273324\" is not the records' 0.00",
          "11:31: error: the debit item count \"0000001\" is not the records' 0"}},
        {"UTL1 counting three payments",
         [](auto& r) { Put(r, 12, 38, "0000003"); },
         {"12:38: error: the credit item count \"0000003\" is not the records' 4"}},
        {"UTL1 with a total of letters",
         [](auto& r) { Put(r, 12, 18, "000000027332X"); },
         {"12:18: error: the credit total \"000000027332X\" is not 13 digits"}},
        // Characters and line ends.
        {"a payee name with a hash",
         [](auto& r) { Put(r, 5, 90, "#"); },
         {"5:90: error: the character \"#\" is outside the BACS character set"}},
        {"a payee name in Latin-1",
         [](auto& r) { Put(r, 6, 85, "\xC9\xC9"); },
         {"6:85: error: the characters \"\\xC9\\xC9\" are outside the BACS character set"}},
        {"a payee name in lower case",
         [](auto& r) { Put(r, 5, 84, "smith"); },
         {"5:84: warning: lower case \"smith\": BACS accepts upper-case letters only"}},
        {"a payee name with the first and last lower-case letters",
         [](auto& r) { Put(r, 5, 84, "az"); },
         {"5:84: warning: lower case \"az\": BACS accepts upper-case letters only"}},
        {"a payee name with the characters beside the letters and digits",
         [](auto& r) { Put(r, 5, 84, "@[`{:"); },
         {"5:84: error: the characters \"@[`{:\" are outside the BACS character set"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> records = kSoundRecords;
        c.change(records);
        const CheckReport report = CheckPaymentFile(Joined(records));
        EXPECT_EQ(Lines(report), c.problems) << c.what;
        const bool errors = c.problems.end() !=
                            std::find_if(c.problems.begin(), c.problems.end(),
                                         [](auto& p) { return p.find(": error: ") != std::string::npos; });
        EXPECT_EQ(report.Passed(), !errors) << c.what;
    }
}

// One contra debits one account for the payments it balances, so they must all pay from it, and it
// goes the other way from them: in a file of credits a contra that credits too debits nothing.
TEST(PaymentFileCheck, AContraBalancesPaymentsFromItsAccountGoingTheOtherWay) {
    // The sound file as a file of debits (direct debits, code 17) balanced by a crediting contra.
    auto asDebits = [](std::vector<std::string>& r) {
        for (size_t record = 5; record <= 8; ++record)
            Put(r, record, 16, "17");
        Put(r, 9, 16, "99");
        Put(r, 12, 5, "0000000273324000000027332400000040000001");
    };
    struct Case {
        const char* what;
        std::function<void(std::vector<std::string>&)> change;
        std::vector<std::string> problems;
    } cases[] = {
        {"the sound file", [](auto&) {}, {}},
        {"a file of debits balanced by a credit", asDebits, {}},
        // Every code of each class is counted in its class's total and count.
        {"payments of every credit code",
         [](auto& r) { Put(r, 6, 16, "Z4"), Put(r, 7, 16, "Z5"); },
         {}},
        {"payments of every debit code, balanced by a credit",
         [&](auto& r) {
             asDebits(r);
             Put(r, 5, 16, "01"), Put(r, 7, 16, "18"), Put(r, 8, 16, "19");
         },
         {}},
        {"instructions of every code among the payments: they move no money and count in neither total",
         [](auto& r) {
             Put(r, 6, 16, "0C"), Put(r, 7, 16, "0N"), Put(r, 8, 16, "0S");
             for (size_t record = 6; record <= 8; ++record)
                 Put(r, record, 36, "00000000000");
             Put(r, 9, 36, "00000125000");
             Put(r, 12, 5, "0000000125000000000012500000000010000001");
         },
         {}},
        {"a credit contra in a file of credits",
         [](auto& r) {
             Put(r, 9, 16, "99");
             Put(r, 12, 5, "0000000000000000000054664800000000000005");
         },
         {"9:16: error: the contra's transaction code \"99\" is a credit, as the payments it balances are: it "
          "debits no account"}},
        {"a debit contra in a file of debits",
         [&](auto& r) {
             asDebits(r);
             Put(r, 9, 16, "17");
             Put(r, 12, 5, "0000000546648000000000000000000050000000");
         },
         {"9:16: error: the contra's transaction code \"17\" is a debit, as the payments it balances are: it "
          "credits no account"}},
        {"the second payment from another sort code",
         [](auto& r) { Put(r, 6, 18, "401235"); },
         {"6:18: error: the originating account 401235 12345678 is not 401234 12345678 of the payment at record 5, "
          "and one contra record balances both"}},
        {"the last payment from another account number",
         [](auto& r) { Put(r, 8, 24, "12345679"); },
         {"8:18: error: the originating account 401234 12345679 is not 401234 12345678 of the payment at record 5, "
          "and one contra record balances both"}},
        {"a contra debiting another account than its payments pay from",
         [](auto& r) { Put(r, 9, 1, "40123512345678"), Put(r, 9, 18, "40123512345678"); },
         {"9:1: error: the contra's account 401235 12345678 is not 401234 12345678, which the payment at record 5 "
          "pays from"}},
        {"each contra against its own payments",
         [](auto& r) {
             for (size_t record = 7; record <= 8; ++record)
                 Put(r, record, 18, "20000011111111");
             r.insert(r.begin() + 6,
                      "4012341234567801740123412345678    00000223050MAY SALARIES      CONTRA            ACME LTD "
                      "          21096");
             Put(r, 10, 1, "20000011111111"), Put(r, 10, 18, "20000011111111"), Put(r, 10, 36, "00000050274");
             Put(r, 13, 5, "0000000273324000000027332400000020000004");
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> records = kSoundRecords;
        c.change(records);
        EXPECT_EQ(Lines(CheckPaymentFile(Joined(records))), c.problems);
    }
}

// The creation date is read in the years 2000 to 2099, and the dates after it in the first year of
// their digits at or after it, so that a file created late in 2099 expires in 2100. A Saturday or
// Sunday is a weekend, also where the calendar counts the day as a holiday.
TEST(PaymentFileCheck, ReadsDatesAfterTheCreationDateIntoTheNextCentury) {
    struct Case {
        const char* what;
        const char* creation;
        const char* expiration;
        const char* processing;
        std::vector<std::string> problems;
        const char* processingDate; // the summary's
    } cases[] = {
        {"the example's dates", "21091", "21097", "21096", {}, "2021-04-06"},
        {"a file of the last days of 2099 expiring in 2100", "99355", "00004", "99365", {}, "2099-12-31"},
        {"processed on the first banking day of 2100", "99364", "00005", "00004", {}, "2100-01-04"},
        {"expiring in the same year's past: before the creation date",
         "21091",
         "20097",
         "21096",
         {"2:49: error: the expiration date 2020-04-06 is not after the creation date 2021-04-01",
          "10:49: error: the expiration date 2020-04-06 is not after the creation date 2021-04-01"},
         "2021-04-06"},
        {"created on the last day of a year", "21365", "22005", "22004", {}, "2022-01-04"},
        {"created on day 366 of a leap year", "24366", "25006", "25002", {}, "2025-01-02"},
        {"created on day 000",
         "21000",
         "21097",
         "21096",
         {"2:43: error: the creation date \"21000\" is not a date in the form yyddd",
          "10:43: error: the creation date \"21000\" is not a date in the form yyddd"},
         "2021-04-06"},
        {"expiring on the creation day",
         "21091",
         "21091",
         "21096",
         {"2:49: error: the expiration date 2021-04-01 is not after the creation date 2021-04-01",
          "10:49: error: the expiration date 2021-04-01 is not after the creation date 2021-04-01"},
         "2021-04-06"},
        {"processed on the creation day", "21096", "21097", "21096", {}, "2021-04-06"},
        {"processed on a Saturday that the calendar's January rules make a holiday",
         "21364",
         "22005",
         "22001",
         {"4:6: error: the processing date 2022-01-01 is not a banking day (a weekend)"},
         "2022-01-01"},
        {"processed on the Monday those rules make a holiday",
         "21364",
         "22005",
         "22003",
         {"4:6: error: the processing date 2022-01-03 is not a banking day (a bank holiday)"},
         "2022-01-03"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> records = kSoundRecords;
        for (size_t record : {2, 10}) {
            Put(records, record, 43, c.creation);
            Put(records, record, 49, c.expiration);
        }
        SetProcessingDate(records, c.processing);
        const CheckReport report = CheckPaymentFile(Joined(records));
        EXPECT_EQ(Lines(report), c.problems);
        EXPECT_EQ(report.summary.processingDate, c.processingDate);
    }
}

// A volume may hold several files, each from HDR1 to UTL1: each is checked as a file of its own
// (its own header labels, dates, totals and contras), under the one VOL1.
TEST(PaymentFileCheck, AVolumeOfSeveralFilesIsCheckedFileByFile) {
    const std::vector<std::string> secondFile(kSoundRecords.begin() + 1, kSoundRecords.end());
    struct Case {
        const char* what;
        std::function<void(std::vector<std::string>&)> change; // of the volume of two files
        std::vector<std::string> problems;
        size_t files;
        size_t payments;
    } cases[] = {
        {"two sound files", [](auto&) {}, {}, 2, 8},
        {"the second file processed a day later",
         [](auto& r) {
             Put(r, 15, 6, "21097");
             for (size_t record = 16; record <= 20; ++record)
                 Put(r, record, 102, "21097");
         },
         {}, 2, 8},
        {"the second file's UTL1 counting the first file's payments too",
         [](auto& r) { Put(r, 23, 38, "0000008"); },
         {"23:38: error: the credit item count \"0000008\" is not the records' 4"}, 2, 8},
        {"the second file's EOF1 with another expiration date than its HDR1",
         [](auto& r) { Put(r, 21, 49, "21098"); },
         {"21:53: error: EOF1 differs from HDR1 from column 53: \"8\" where HDR1 has \"7\""}, 2, 8},
        {"the second file with another serial than the volume's",
         [](auto& r) { Put(r, 13, 22, "000002"), Put(r, 21, 22, "000002"); },
         {"13:22: error: the serial number \"000002\" is not VOL1's \"000001\"",
          "21:22: error: the serial number \"000002\" is not VOL1's \"000001\""},
         2, 8},
        {"a second VOL1 after the first file",
         [](auto& r) { r.insert(r.begin() + 12, kSoundRecords[0]); },
         {"13:1: error: VOL1 after UTL1, where only the HDR1 of a further file belongs"}, 2, 8},
        {"the second file cut after its contra",
         [](auto& r) { r.resize(20); },
         {"21:1: error: the file ends without EOF1, EOF2, UTL1"}, 2, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> records = kSoundRecords;
        records.insert(records.end(), secondFile.begin(), secondFile.end());
        c.change(records);
        const CheckReport report = CheckPaymentFile(Joined(records));
        EXPECT_EQ(Lines(report), c.problems);
        EXPECT_EQ(report.summary.files, c.files);
        EXPECT_EQ(report.summary.payments, c.payments);
    }
}

// The file is checked as it is read: fed in blocks of any size, record ends falling anywhere in
// them, it gives what it gives at once; of a record far longer than any payment record only the
// start is held, and its length is still told.
TEST(PaymentFileCheck, ReadInBlocksOfAnySizeItGivesWhatItGivesAtOnce) {
    std::vector<std::string> faulty = kSoundRecords;
    Put(faulty, 5, 84, "smith");
    Put(faulty, 6, 18, "401235");
    Put(faulty, 12, 38, "0000003");
    std::string longRecord = kSoundRecords[4];
    longRecord += std::string(200000, 'A') + "#";
    std::vector<std::string> withLongRecord = kSoundRecords;
    withLongRecord.insert(withLongRecord.begin() + 5, longRecord);
    const std::string files[] = {Joined(kSoundRecords), Joined(faulty), Joined(faulty).substr(0, 700),
                                 Joined(withLongRecord), std::string("\r\n\n\r")};
    for (const std::string& text : files) {
        const CheckReport whole = CheckPaymentFile(text);
        for (size_t block : {size_t(1), size_t(2), size_t(7), size_t(81), size_t(108), size_t(4096)}) {
            SCOPED_TRACE(block);
            CheckReport report;
            dorvnet::PaymentFileChecker checker(report, {});
            for (size_t at = 0; at < text.size(); at += block)
                checker.Feed(std::string_view(text).substr(at, block));
            checker.Finish();
            EXPECT_EQ(Lines(report), Lines(whole));
            EXPECT_EQ(report.summary.payments, whole.summary.payments);
            EXPECT_EQ(report.summary.totalPence, whole.summary.totalPence);
            EXPECT_EQ(report.summary.contras.size(), whole.summary.contras.size());
        }
    }
    // The record's length is told; the character far past its held start is not.
    const std::vector<std::string> longLines = Lines(CheckPaymentFile(Joined(withLongRecord)));
    ASSERT_FALSE(longLines.empty());
    EXPECT_EQ(longLines[0], "6:107: error: a data record is 200107 characters long; it has 100, or 106 with the "
                            "processing date");
    EXPECT_EQ(longLines[1].substr(0, 5), "10:36");
}

TEST(PaymentFileCheck, ReportsLineEndsAndAnEmptyFile) {
    struct Case {
        const char* what;
        // A whole text, not a list of records, because Joined would give every record a proper
        // line end. The changed texts are built by lambdas called on the spot.
        std::string text;
        std::vector<std::string> problems;
    } cases[] = {
        {"an empty file", "", {"1:1: error: the file is empty"}},
        {"a label ended by LF alone",
         [] {
             std::string text = Joined(kSoundRecords);
             // VOL1 and its line end take offsets 0 to 81, so a search from 90 starts inside HDR1
             // and finds the CR at offset 162. Only that one character is erased and the LF stays,
             // which puts the problem just past the label's 80 characters, at column 81 of record
             // 2.
             return text.erase(text.find("\r\n", 90), 1);
         }(),
         {"2:81: error: the record ends with LF alone, not CR LF"}},
        {"the last record without its line end",
         [] {
             std::string text = Joined(kSoundRecords);
             // Cuts CR and LF off the end, leaving UTL1 whole with its 80 characters.
             return text.substr(0, text.size() - 2);
         }(),
         {"12:81: error: the record has no line end (CR LF)"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Lines(CheckPaymentFile(c.text)), c.problems) << c.what;
}

TEST(PaymentFileCheck, StrictCountsWarningsAsErrors) {
    std::vector<std::string> records = kSoundRecords;
    Put(records, 5, 84, "smith");
    // The same file passes without the strict flag, which shows that the flag alone turns the
    // verdict.
    EXPECT_TRUE(CheckPaymentFile(Joined(records)).Passed());
    const CheckReport strict = CheckPaymentFile(Joined(records), true);
    EXPECT_FALSE(strict.Passed());
    // Strict changes the severity in the report itself, not just the verdict. The five lower-case
    // letters make one problem, placed at the first of them.
    EXPECT_EQ(Lines(strict),
              std::vector<std::string>{"5:84: error: lower case \"smith\": BACS accepts upper-case "
                                       "letters only"});
}

TEST(PaymentFileCheck, FurtherChecksSeeEveryDataRecordAndReportThroughTheReport) {
    // Collects the record number and contra flag of each call, so that the order and number of
    // calls can be compared afterwards.
    std::vector<std::pair<size_t, bool>> seen;
    const CheckReport report = CheckPaymentFile(
        Joined(kSoundRecords), false, [&](const dorvnet::DataRecordView& record, CheckReport& r) {
            seen.emplace_back(record.record, record.contra);
            // The view's text is the record without its line end, here the long form with the
            // processing date.
            EXPECT_EQ(record.text.size(), 106u);
            // No data record starts with this sort code, so the warning must not turn up in the
            // report.
            if (record.text.substr(0, 6) == "300000")
                r.Report(Severity::Warning, record.record, 1, "never");
            // Matches record 7 alone. The callback gives the record number and column itself, and
            // its problem comes back in the returned report like the checker's own.
            if (record.text.substr(0, 6) == "608371")
                r.Report(Severity::Warning, record.record, 7, "a further warning");
        });
    // Labels are not passed to the callback: the calls start at record 5 and end with the contra,
    // the only one flagged.
    EXPECT_EQ(seen, (std::vector<std::pair<size_t, bool>>{
                        {5, false}, {6, false}, {7, false}, {8, false}, {9, true}}));
    EXPECT_EQ(Lines(report), std::vector<std::string>{"7:7: warning: a further warning"});
}

// The modulus check that dorvnet check adds: each payee's details and the contra's (the
// originator's) are checked against the shipped tables, those that fail being a warning at the
// account number, an error under --strict. The file's payees have valid details, its originator too
// (in the contra and in every data record); each case changes the details of one record.
TEST(PaymentFileCheck, ModulusCheckOfThePayeesAndTheOriginator) {
    const dorvnet::DataRecordCheck modulusCheck = dorvnet::ModulusRecordCheck(modulus::LoadShippedTables());
    std::vector<std::string> valid = kSoundRecords;
    for (size_t record = 5; record <= 8; ++record) {
        Put(valid, record, 1, "08999966374958");
        Put(valid, record, 18, "10799988837491");
    }
    Put(valid, 9, 1, "10799988837491");
    Put(valid, 9, 18, "10799988837491");

    struct Case {
        const char* what;
        size_t record;
        const char* details; // columns 1-14, or empty for the valid file as it is
        bool strict;
        std::vector<std::string> problems;
    };
    const Case cases[] = {
        {"every detail valid", 0, "", false, {}},
        {"a payee whose account number fails",
         6,
         "08999966374959",
         false,
         {"6:7: warning: the payee's account number 66374959 cannot exist at sort code 089999 (the modulus "
          "check MOD10 fails)"}},
        {"the originator's details failing in the contra",
         9,
         "10799988837493",
         false,
         {"9:1: error: the contra's account 107999 88837493 is not 107999 88837491, which the payment at "
          "record 5 pays from",
          "9:7: warning: the originator's account number 88837493 cannot exist at sort code 107999 (the "
          "modulus check MOD11 fails)"}},
        {"under --strict an error",
         5,
         "20309966831036",
         true,
         {"5:7: error: the payee's account number 66831036 cannot exist at sort code 203099 (the modulus "
          "check DBLAL fails)"}},
        {"a sort code in no range: not checked", 7, "00000112345678", true, {}},
        {"a foreign currency account: not checked", 8, "20091541011166", true, {}},
        {"a sort code that is no number: the record's own error alone",
         7,
         "08999X66374959",
         false,
         {"7:1: error: the destination sort code \"08999X\" is not 6 digits"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> records = valid;
        if (c.record != 0)
            Put(records, c.record, 1, c.details);
        EXPECT_EQ(Lines(CheckPaymentFile(Joined(records), c.strict, modulusCheck)), c.problems);
    }
}

TEST(PaymentFileCheck, PrintsTheReportAsTextAndAsJson) {
    std::vector<std::string> records = kSoundRecords;
    Put(records, 5, 84, "smith");
    Put(records, 12, 38, "0000003");
    const CheckReport report = CheckPaymentFile(Joined(records));
    EXPECT_EQ(dorvnet::CheckReportText(report, "PAY.TXT"),
              "PAY.TXT:5:84: warning: lower case \"smith\": BACS accepts upper-case letters only\n"
              "PAY.TXT:12:38: error: the credit item count \"0000003\" is not the records' 4\n"
              "PAY.TXT: processing date 2021-04-06, Service User Number 123456, serial 000001\n"
              "PAY.TXT: 4 payments, total 2733.24\n"
              "PAY.TXT: contra (record 9, code 17) 401234 12345678 ACME LTD, 2733.24\n"
              "PAY.TXT: 1 error, 1 warning\n");
    EXPECT_EQ(
        dorvnet::CheckReportJson(report, "PAY \"1\".TXT"),
        "{\"file\":\"PAY \\\"1\\\".TXT\",\"problems\":["
        "{\"record\":5,\"column\":84,\"severity\":\"warning\",\"message\":\"lower case \\\"smith\\\": BACS "
        "accepts upper-case letters only\"},"
        "{\"record\":12,\"column\":38,\"severity\":\"error\",\"message\":\"the credit item count "
        "\\\"0000003\\\" is not the records' 4\"}],"
        "\"summary\":{\"processing_date\":\"2021-04-06\",\"service_user_number\":\"123456\","
        "\"serial\":\"000001\",\"files\":1,\"payments\":4,\"total_pence\":273324,\"contras\":[{\"record\":9,"
        "\"transaction_code\":\"17\",\"sort_code\":\"401234\",\"account_number\":\"12345678\","
        "\"account_name\":\"ACME LTD\",\"amount_pence\":273324}]},"
        "\"errors\":1,\"warnings\":1,\"strict\":false,\"passed\":false}\n");
    const CheckReport empty = CheckPaymentFile("");
    EXPECT_EQ(
        dorvnet::CheckReportJson(empty, "E.TXT"),
        "{\"file\":\"E.TXT\",\"problems\":[{\"record\":1,\"column\":1,\"severity\":\"error\",\"message\":"
        "\"the file is empty\"}],\"summary\":{\"processing_date\":null,\"service_user_number\":\"\","
        "\"serial\":\"\",\"files\":0,\"payments\":0,\"total_pence\":0,\"contras\":[]},\"errors\":1,\"warnings\":0,"
        "\"strict\":false,\"passed\":false}\n");
}

// What `dorvnet check` prints: problems as they are found, then the summary; the same text and
// JSON as the report's own, one JSON document of UTF-8 for every file, and for a file that cannot be
// read an error document naming it (InputError thrown for the exit status).
TEST(PaymentFileCheck, RunCheckPrintsOneDocumentForEveryFile) {
    TempFolder folder;
    // Names as a command line gives them, bytes in the ANSI code page on Windows: the folder is
    // ASCII, and the files are named through the C library as dorvnet opens them.
    auto pathOf = [&](const std::string& name) { return folder.Path().string() + "/" + name; };
    auto write = [&](const std::string& name, const std::string& contents) {
        std::FILE* file = std::fopen(pathOf(name).c_str(), "wb");
        ASSERT_NE(file, nullptr) << name;
        std::fwrite(contents.data(), 1, contents.size(), file);
        std::fclose(file);
    };
    std::vector<std::string> faulty = kSoundRecords;
    Put(faulty, 5, 84, "smith");
    Put(faulty, 12, 38, "0000003");
    write("SOUND.TXT", Joined(kSoundRecords));
    write("FAULTY.TXT", Joined(faulty));
    // A name in the ANSI code page (Windows-1252), as a Windows command line gives it.
    write("CAF\xC9.TXT", Joined(kSoundRecords));
    std::filesystem::create_directory(folder.File("FOLDER.TXT"));

    auto run = [](const std::string& path, bool json, bool strict, int& status, std::string& thrown) {
        std::FILE* out = std::tmpfile();
        thrown.clear();
        status = -1;
        try {
            status = dorvnet::RunCheck(path, json, strict, out);
        } catch (const dorvnet::InputError& error) {
            thrown = error.what();
        }
        std::string printed;
        std::rewind(out);
        char block[4096];
        for (size_t got; (got = std::fread(block, 1, sizeof block, out)) > 0;)
            printed.append(block, got);
        std::fclose(out);
        return printed;
    };
    struct Case {
        const char* name;
        const char* jsonName; // as the document gives it
        int status;           // -1: not read
        const char* thrown;   // the InputError's text after the path
    } cases[] = {
        {"SOUND.TXT", "SOUND.TXT", 0, ""},
        {"FAULTY.TXT", "FAULTY.TXT", 1, ""},
        {"CAF\xC9.TXT", "CAF\xC3\x89.TXT", 0, ""},
        {"MISSING.TXT", "MISSING.TXT", -1, ": cannot be opened: No such file or directory"},
        {"FOLDER.TXT", "FOLDER.TXT", -1, ": is a folder, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = pathOf(c.name);
        int status = 0;
        std::string thrown;
        const std::string text = run(path, false, false, status, thrown);
        EXPECT_EQ(status, c.status);
        const std::string json = run(path, true, false, status, thrown);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(thrown, c.status == -1 ? path + c.thrown : std::string());
        // One document, of valid UTF-8, on one line.
        ASSERT_FALSE(json.empty());
        EXPECT_EQ(json.find('\n'), json.size() - 1);
        nlohmann::json document;
        ASSERT_NO_THROW(document = nlohmann::json::parse(json)) << json;
        const std::string jsonPath = pathOf(c.jsonName);
        EXPECT_EQ(document["file"].get<std::string>(), jsonPath);
        if (c.status == -1) {
            EXPECT_EQ(document.size(), 2u) << json;
            EXPECT_EQ(document["error"].get<std::string>(), jsonPath + c.thrown);
            EXPECT_EQ(text, "");
            continue;
        }
        // The same as the report's own text and document, printed as the file was read.
        const CheckReport report = CheckPaymentFile(dorvnet::ReadWholeFile(path, UINT64_MAX));
        EXPECT_EQ(text, dorvnet::CheckReportText(report, path));
        EXPECT_EQ(json, dorvnet::CheckReportJson(report, path));
        EXPECT_EQ(document["passed"].get<bool>(), c.status == 0);
    }
    // --strict in the document too.
    int status = 0;
    std::string thrown;
    const nlohmann::json strict = nlohmann::json::parse(run(pathOf("FAULTY.TXT"), true, true, status, thrown));
    EXPECT_EQ(status, 1);
    EXPECT_EQ(strict["errors"].get<int>(), 2);
    EXPECT_EQ(strict["warnings"].get<int>(), 0);
    EXPECT_TRUE(strict["strict"].get<bool>());
}

TEST(PaymentFileCheck, TextAsUtf8KeepsUtf8AndConvertsTheCodePage) {
    const struct {
        std::string text, utf8;
    } cases[] = {
        {"PAY.TXT", "PAY.TXT"},
        {"CAF\xC3\x89", "CAF\xC3\x89"},         // UTF-8 already
        {"CAF\xC9", "CAF\xC3\x89"},             // Windows-1252 E with acute
        {"\x80 5", "\xE2\x82\xAC 5"},           // the euro sign of Windows-1252
        {"\xC3\x28", "\xC3\x83("},              // not UTF-8: each byte from the code page
        {std::string("A\0B", 3), std::string("A\0B", 3)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dorvnet::TextAsUtf8(c.text), c.utf8);
}

} // namespace
