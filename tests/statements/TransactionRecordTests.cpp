// CTransactionRecord: the state of construction and of Clear, copies, the ACCOUNTNO split and the
// two narrative joins.
#include <gtest/gtest.h>

#include <string>

#include "common/Status.h"
#include "statements/TransactionRecord.h"

namespace {

// Goes through the getters one by one, so a member added to the record has to be added here too
// before construction and Clear are checked for it.
void ExpectEmpty(const CTransactionRecord& record, commontest::Caller caller = {}) {
    const commontest::CalledFrom trace(caller);
    EXPECT_EQ(0, record.GetUniqueId());
    EXPECT_EQ(0, record.GetAsOfDate());
    EXPECT_EQ(0, record.GetAsOfTime());
    EXPECT_EQ(0, record.GetIntraEnd());
    for (const CString& text :
         {record.GetCurrencyCode(), record.GetCurrencyCodeType(), record.GetAccountType(),
          record.GetAccountNo(), record.GetAccountNumber(), record.GetSortCode(), record.GetInstitutionId(),
          record.GetChipsId(), record.GetRoutingNumber(), record.GetAccountName(), record.GetUkSortCode(),
          record.GetTransactionType(), record.GetTFlag()}) {
        EXPECT_STREQ("", text);
    }
    // A braced list in a range-for needs elements of one type, so just the getters that give a
    // double can stand here. DATE is a double, which is why dates sit among the balances.
    for (double number :
         {record.GetEntryDate(),         record.GetLedgerBalance(),        record.GetOpenAvailableBalance(),
          record.GetOpenBalance(),       record.GetClearedBalance(),       record.GetAdjustedBalance(),
          record.GetDepositBalance(),    record.GetTotalFloat(),           record.GetSavingsAvailable(),
          record.GetOneDayFloat(),       record.GetTwoDayFloat(),          record.GetThreeDayFloat(),
          record.GetTotalCredits(),      record.GetAutoCreditClearing(),   record.GetTotalDebits(),
          record.GetAutoDebitClearing(), record.GetHeadOfficeCollection(), record.GetCreditFacility(),
          record.GetInterestAccrued(),   record.GetInterestRate(),         record.GetValueDate(),
          record.GetTransactionTime(),   record.GetStatementDate(),        record.GetAmount(),
          record.GetHoldAmount()}) {
        EXPECT_EQ(0, number);
    }
    EXPECT_EQ(0, record.GetNumberOfCredits());
    EXPECT_EQ(0, record.GetNumberOfDebits());
    for (LONG line = 1; line <= CTransactionRecord::kTextLines; ++line)
        EXPECT_STREQ("", record.GetTextLine(line)) << "TEXTLINE" << line;
}

// Fills the members that reading a file can set, each with a value that is neither zero nor empty,
// so that a member missed by Clear or by a copy shows.
CTransactionRecord FilledRecord() {
    CTransactionRecord record;
    // One call fills three members: sort code 401234, and 12345678 as both account number and
    // account no.
    record.SetAccountNoValue("40123412345678");
    record.SetUkSortCode("401234");
    record.SetEntryDate("31/05/2010", 40329);
    record.SetTransactionType("CHQ");
    record.SetValueDate("2010-05-31", 40329);
    record.SetAmount(-12.5);
    record.SetAccountName("Name");
    // Each line gets its own text, T1 to T13, so lines that changed places would be noticed.
    for (LONG line = 1; line <= CTransactionRecord::kTextLines; ++line)
        record.SetTextLine(line, ("T" + std::to_string(line)).c_str());
    return record;
}

TEST(TransactionRecord, StartsAndClearsToZerosAndEmptyTexts) {
    CTransactionRecord fresh;
    ExpectEmpty(fresh);
    CTransactionRecord record = FilledRecord();
    // Joining before clearing makes sure that nothing of a joined text outlives Clear.
    record.JoinAllText();
    record.Clear();
    ExpectEmpty(record);
    // Thirteen empty lines joined by single spaces leave the twelve separators.
    EXPECT_STREQ("            ", record.JoinAllText());
}

TEST(TransactionRecord, CopiesEveryFilledMember) {
    CTransactionRecord original = FilledRecord();
    CTransactionRecord copy(original);
    CTransactionRecord assigned;
    assigned = original;
    // Clearing the original after both copies shows that they own their texts: a shared buffer
    // would now read as empty.
    original.Clear();
    for (const CTransactionRecord* record : {&copy, &assigned}) {
        EXPECT_STREQ("401234", record->GetSortCode());
        EXPECT_STREQ("12345678", record->GetAccountNumber());
        EXPECT_STREQ("12345678", record->GetAccountNo());
        EXPECT_STREQ("401234", record->GetUkSortCode());
        EXPECT_EQ(40329, record->GetEntryDate());
        EXPECT_STREQ("CHQ", record->GetTransactionType());
        EXPECT_EQ(40329, record->GetValueDate());
        EXPECT_EQ(-12.5, record->GetAmount());
        EXPECT_STREQ("Name", record->GetAccountName());
        EXPECT_STREQ("T13", record->GetTextLine(13));
    }
}

// The account number stops at eight characters, while the account no takes the whole rest. With
// 401234123 the rest is just 123, so both hold it, and nothing is padded or refused.
TEST(TransactionRecord, SplitsTheAccountNoValue) {
    struct Case {
        const char* value;
        const char* sortCode;
        const char* accountNumber;
        const char* accountNo;
    };
    const Case cases[] = {
        {"40123412345678", "401234", "12345678", "12345678"},
        {"4012341234567890", "401234", "12345678", "1234567890"},
        {"401234123", "401234", "123", "123"},
        {"401234", "401234", "", ""},
        // Shorter than a sort code: all of it is taken as the sort code.
        {"4012", "4012", "", ""},
    };
    for (const Case& c : cases) {
        CTransactionRecord record;
        record.SetAccountNoValue(c.value);
        EXPECT_STREQ(c.sortCode, record.GetSortCode()) << c.value;
        EXPECT_STREQ(c.accountNumber, record.GetAccountNumber()) << c.value;
        EXPECT_STREQ(c.accountNo, record.GetAccountNo()) << c.value;
    }
}

TEST(TransactionRecord, JoinsTheNarrativeLines) {
    struct Case {
        std::vector<std::pair<LONG, const char*>> lines;
        const char* all;
        const char* further;
    };
    const Case cases[] = {
        {{}, "            ", ""},
        {{{2, "  AB"}, {4, "CD"}}, "   AB  CD         ", " AB CD"},
        {{{1, "REF"}, {2, "B"}, {13, "M"}}, "REF B           M", " B M"},
        {{{1, "REF"}}, "REF            ", ""},
        // Only spaces are trimmed, and only from the front of further lines.
        {{{1, " R "}, {3, "\tX "}}, " R   \tX           ", " \tX "},
        {{{5, "   "}},
         "    "
         "   "
         "        ",
         " "},
    };
    for (const Case& c : cases) {
        CTransactionRecord record;
        for (const auto& [line, text] : c.lines)
            record.SetTextLine(line, text);
        // The further join runs first on purpose: its trimming must work on a copy, because the
        // full join afterwards still expects the leading spaces.
        EXPECT_STREQ(c.further, record.JoinFurtherText()) << "all: [" << c.all << "]";
        EXPECT_STREQ(c.all, record.JoinAllText());
    }
}

TEST(TransactionRecord, TextLinesAreNumberedOneToThirteen) {
    CTransactionRecord record;
    // The numbers just outside 1 to 13, and a negative one.
    for (LONG line : {0, 14, -1}) {
        try {
            record.GetTextLine(line);
            // Reached when nothing was raised. An exception of another type is not caught here and
            // fails the test through googletest.
            ADD_FAILURE() << "line " << line << " was given";
        } catch (const StatusFailure& failure) {
            EXPECT_EQ(E_INVALIDARG, failure.status) << "line " << line;
        }
    }
}

} // namespace
