// CJKBTransactionFile: the header and its columns, and one record per line, on small files written
// from string literals.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "DebugOutputCapture.h"
#include "common/StatementFiles.h"
#include "statements/TransactionFile.h"

using statementtest::FileText;
using statementtest::LayoutHeader;
using statementtest::LayoutHeadings;
using statementtest::LayoutLine;
using statementtest::LineFor;

namespace {

// The columns of the layout's twenty located headings, in the order they are kept.
const std::vector<LONG> kLayoutColumns = {8,  14, 15, 37, 38, 41, 42, 13, 43, 44,
                                          45, 46, 47, 48, 49, 50, 51, 52, 53, 54};
const std::vector<LONG> kLayoutRequiredColumns(kLayoutColumns.begin(), kLayoutColumns.begin() + 7);

class TransactionFileTest : public ::testing::Test {
protected:
    std::string Write(const std::string& text) { return files_.Write(text); }

    // Records read from `text` (header first) after locating the columns, to the end of the file.
    std::vector<CTransactionRecord> ReadAll(const std::string& text, std::vector<LONG>* columns = nullptr) {
        CJKBTransactionFile reader(Write(text).c_str());
        EXPECT_TRUE(reader.LocateRequiredColumns());
        reader.LocateOptionalColumns();
        if (columns)
            *columns = reader.GetColumnIndexes();
        std::vector<CTransactionRecord> records;
        CTransactionRecord record;
        for (;;) {
            if (reader.ReadRecord(record))
                records.push_back(record);
            else if (reader.LastRead() == LineRead::End)
                break;
        }
        return records;
    }

    // The one record that a file with the layout's header and a line of `values` gives.
    CTransactionRecord ReadOne(const std::map<std::string, std::string>& values) {
        std::vector<CTransactionRecord> records = ReadAll(FileText({LayoutHeader(), LayoutLine(values)}));
        EXPECT_EQ(1u, records.size());
        return records.empty() ? CTransactionRecord() : records.front();
    }

    statementtest::TempFiles files_;
};

std::vector<std::string> Renamed(std::vector<std::string> headings,
                                 const std::map<std::string, std::string>& names) {
    for (std::string& heading : headings) {
        auto found = names.find(heading);
        if (found != names.end())
            heading = found->second;
    }
    return headings;
}

TEST_F(TransactionFileTest, LocatesColumnsByHeading) {
    std::vector<std::string> layout = LayoutHeadings();
    std::vector<std::string> without56 = layout;
    without56.pop_back();
    std::vector<std::string> extra = layout;
    extra.push_back("EXTRA");
    std::vector<std::string> swapped = layout;
    std::swap(swapped[19], swapped[50]); // TEXTLINE10 in column 20, ahead of TEXTLINE1
    std::vector<std::string> quoted;
    for (const std::string& heading : layout)
        quoted.push_back("\"" + heading + "\"");
    std::vector<std::string> located20 = {"ACCOUNTNO", "UKSORTCDE",  "ENTRYDATE", "XACTTYPE",
                                          "VAL_DATE",  "FIELDAMOUN", "TEXTLINE1", "ACCNAME"};
    for (int line = 2; line <= 13; ++line)
        located20.push_back("TEXTLINE" + std::to_string(line));
    std::vector<std::string> located21 = located20;
    located21.push_back("X");

    struct Case {
        const char* what;
        std::vector<std::string> headings;
        bool required;
        bool optional;
        std::vector<LONG> columns;
    };
    const Case cases[] = {
        {"the layout", layout, true, true, kLayoutColumns},
        // Too few fields for a statement file; the optional columns are still found.
        {"55 fields", without56, false, true, {13, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54}},
        {"57 fields", extra, true, true, kLayoutColumns},
        {"FIELDAMOUNT", Renamed(layout, {{"FIELDAMOUN", "FIELDAMOUNT"}}), true, true, kLayoutColumns},
        {"longer headings", Renamed(layout, {{"UKSORTCDE", "UKSORTCDE_X"}, {"ACCNAME", "ACCNAME_LONG"}}),
         true, true, kLayoutColumns},
        // The first occurrence of "TEXTLINE1" is then the start of TEXTLINE10.
        {"TEXTLINE10 first", swapped, true, true, {8,  14, 15, 37, 38, 41, 20, 13, 43, 44,
                                                   45, 46, 47, 48, 49, 50, 20, 52, 53, 54}},
        {"a required heading missing",
         Renamed(layout, {{"VAL_DATE", "VALUEDATE"}}),
         false,
         true,
         {8, 14, 15, 37, 41, 42, 13, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54}},
        {"headings are case-sensitive",
         Renamed(layout, {{"XACTTYPE", "XactType"}}),
         false,
         true,
         {8, 14, 15, 38, 41, 42, 13, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54}},
        {"some optional headings missing",
         Renamed(layout, {{"ACCNAME", "NAME"}, {"TEXTLINE5", "TEXT5"}}),
         true,
         false,
         {8, 14, 15, 37, 38, 41, 42, 43, 44, 45, 47, 48, 49, 50, 51, 52, 53, 54}},
        // The optional columns are looked for only in a header of more than 20 fields.
        {"20 fields", located20, false, false, {}},
        {"21 fields", located21, false, true, {8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        // Quoted headings give the columns of the same header without quotes.
        {"quoted headings", quoted, true, true, kLayoutColumns},
    };
    for (const Case& c : cases) {
        CJKBTransactionFile reader(Write(FileText({statementtest::JoinFields(c.headings)})).c_str());
        EXPECT_EQ(static_cast<LONG>(c.headings.size()), reader.GetFieldCount()) << c.what;
        EXPECT_EQ(c.required, reader.LocateRequiredColumns()) << c.what;
        EXPECT_EQ(c.optional, reader.LocateOptionalColumns()) << c.what;
        EXPECT_EQ(c.columns, reader.GetColumnIndexes()) << c.what;
    }
}

TEST_F(TransactionFileTest, LocatingRequiredColumnsStartsTheListAfresh) {
    CJKBTransactionFile reader(Write(FileText({LayoutHeader()})).c_str());
    ASSERT_TRUE(reader.LocateRequiredColumns());
    ASSERT_TRUE(reader.LocateOptionalColumns());
    ASSERT_TRUE(reader.LocateRequiredColumns());
    EXPECT_EQ(kLayoutRequiredColumns, reader.GetColumnIndexes());
}

// Each reader keeps its own columns: a second reader on another layout changes nothing of the first.
TEST_F(TransactionFileTest, EachReaderKeepsItsOwnColumns) {
    std::vector<std::string> moved = LayoutHeadings();
    std::rotate(moved.begin(), moved.begin() + 10, moved.end());
    CJKBTransactionFile first(Write(FileText({LayoutHeader(), LayoutLine({{"TEXTLINE1", "first"}})})).c_str());
    ASSERT_TRUE(first.LocateRequiredColumns());
    CJKBTransactionFile second(
        Write(FileText({statementtest::JoinFields(moved), LineFor(moved, {{"TEXTLINE1", "second"}})})).c_str());
    ASSERT_TRUE(second.LocateRequiredColumns());
    ASSERT_NE(first.GetColumnIndexes(), second.GetColumnIndexes());
    EXPECT_EQ(kLayoutRequiredColumns, first.GetColumnIndexes());
    CTransactionRecord record;
    ASSERT_TRUE(first.ReadRecord(record));
    EXPECT_STREQ("first", record.GetTextLine(1));
    ASSERT_TRUE(second.ReadRecord(record));
    EXPECT_STREQ("second", record.GetTextLine(1));
}

TEST_F(TransactionFileTest, AFileThatIsNotThereHasNoHeader) {
    statementtest::ClearDebugOutput();
    CJKBTransactionFile reader(files_.Missing().c_str());
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), reader.OpenError());
    EXPECT_EQ(0, reader.GetFieldCount());
    EXPECT_STREQ("", reader.GetHeader());
    EXPECT_FALSE(reader.LocateRequiredColumns());
    EXPECT_FALSE(reader.LocateOptionalColumns());
    EXPECT_TRUE(reader.GetColumnIndexes().empty());
    // Failing to open is not a failure raised while opening: nothing is written.
    EXPECT_TRUE(statementtest::DebugOutput().empty());

    CTransactionRecord record;
    EXPECT_FALSE(reader.ReadRecord(record));
    EXPECT_EQ((std::vector<std::string>{"File Stream is NOT open", "Failed to read the Balance record\n"}),
              statementtest::DebugOutput());
}

TEST_F(TransactionFileTest, AReaderMadeWithoutAFileReadsNothing) {
    CJKBTransactionFile reader;
    EXPECT_EQ(0, reader.GetFieldCount());
    EXPECT_FALSE(reader.LocateRequiredColumns());
    statementtest::ClearDebugOutput();
    CTransactionRecord record;
    record.SetAmount(5);
    EXPECT_FALSE(reader.ReadRecord(record));
    EXPECT_EQ((std::vector<std::string>{"File Stream is NOT open", "Failed to read the Balance record\n"}),
              statementtest::DebugOutput());
}

TEST_F(TransactionFileTest, TakesEachLocatedValueByItsRule) {
    struct Case {
        std::map<std::string, std::string> values;
        const char* sortCode;
        const char* accountNumber;
        const char* accountNo;
        const char* ukSortCode;
        DATE entryDate;
        DATE valueDate;
        double amount;
    };
    const Case cases[] = {
        {{{"ACCOUNTNO", "40123412345678"}}, "401234", "12345678", "12345678", "", 0, 0, 0},
        {{{"ACCOUNTNO", "4012341234567890"}}, "401234", "12345678", "1234567890", "", 0, 0, 0},
        {{{"ACCOUNTNO", "\"40123412345678\""}}, "401234", "12345678", "12345678", "", 0, 0, 0},
        {{{"UKSORTCDE", "40-12-34"}}, "", "", "", "", 0, 0, 0},
        {{{"UKSORTCDE", "401234"}}, "", "", "", "401234", 0, 0, 0},
        {{{"UKSORTCDE", "\"40-12-\""}}, "", "", "", "40-12-", 0, 0, 0},
        {{{"ENTRYDATE", "31/05/2010"}, {"VAL_DATE", "2010-05-31"}}, "", "", "", "", 40329, 40329, 0},
        {{{"ENTRYDATE", "2010-05-31"}, {"VAL_DATE", "\"31/05/2010\""}}, "", "", "", "", 40329, 40329, 0},
        // Six characters are too few to be taken as a date.
        {{{"ENTRYDATE", "1/5/10"}, {"VAL_DATE", "1/5/10"}}, "", "", "", "", 0, 0, 0},
        {{{"VAL_DATE", "1/5/2010"}}, "", "", "", "", 0, 40299, 0},
        {{{"FIELDAMOUN", "-12.50"}}, "", "", "", "", 0, 0, -12.5},
        {{{"FIELDAMOUN", "\"1,234.56\""}}, "", "", "", "", 0, 0, 1234.56},
        {{{"FIELDAMOUN", "\"\""}}, "", "", "", "", 0, 0, 0},
        {{{"FIELDAMOUN", "0.000005"}}, "", "", "", "", 0, 0, 0.000005},
    };
    for (const Case& c : cases) {
        CTransactionRecord record = ReadOne(c.values);
        std::string what = LayoutLine(c.values);
        EXPECT_STREQ(c.sortCode, record.GetSortCode()) << what;
        EXPECT_STREQ(c.accountNumber, record.GetAccountNumber()) << what;
        EXPECT_STREQ(c.accountNo, record.GetAccountNo()) << what;
        EXPECT_STREQ(c.ukSortCode, record.GetUkSortCode()) << what;
        EXPECT_EQ(c.entryDate, record.GetEntryDate()) << what;
        EXPECT_EQ(c.valueDate, record.GetValueDate()) << what;
        EXPECT_EQ(c.amount, record.GetAmount()) << what;
    }
}

TEST_F(TransactionFileTest, TakesTextsAndLeavesTheUnreadColumns) {
    std::map<std::string, std::string> values = {{"XACTTYPE", "\"CHQ\""},
                                                 {"ACCNAME", "\"Smith, J\""},
                                                 {"TEXTLINE1", "\"REF, 1\""},
                                                 {"TEXTLINE13", "last"},
                                                 {"UNIQUE_ID", "77"},
                                                 {"LEDGERBALA", "100.5"},
                                                 {"BRANCHID", "999999"},
                                                 {"HOLDAMT", "3"},
                                                 {"TFLAG", "Y"}};
    for (int i = 2; i <= 12; ++i)
        values["TEXTLINE" + std::to_string(i)] = "  line " + std::to_string(i);
    CTransactionRecord record = ReadOne(values);
    EXPECT_STREQ("CHQ", record.GetTransactionType());
    EXPECT_STREQ("Smith, J", record.GetAccountName());
    EXPECT_STREQ("REF, 1", record.GetTextLine(1));
    EXPECT_STREQ("  line 7", record.GetTextLine(7));
    EXPECT_STREQ("last", record.GetTextLine(13));
    EXPECT_EQ(0, record.GetUniqueId());
    EXPECT_EQ(0, record.GetLedgerBalance());
    EXPECT_STREQ("", record.GetSortCode());
    EXPECT_EQ(0, record.GetHoldAmount());
    EXPECT_STREQ("", record.GetTFlag());
}

TEST_F(TransactionFileTest, ReadsOptionalColumnsOnlyWhenAllWereFound) {
    std::vector<std::string> headings = Renamed(LayoutHeadings(), {{"TEXTLINE9", "TEXT9"}});
    std::map<std::string, std::string> values = {
        {"TEXTLINE1", "one"}, {"ACCNAME", "name"}, {"TEXTLINE2", "two"}, {"TEXTLINE13", "thirteen"}};
    std::vector<LONG> columns;
    std::vector<CTransactionRecord> records = ReadAll(
        FileText({statementtest::JoinFields(headings), LineFor(headings, values), LineFor(headings, values)}),
        &columns);
    EXPECT_EQ(19u, columns.size());
    ASSERT_EQ(2u, records.size());
    for (const CTransactionRecord& record : records) {
        EXPECT_STREQ("one", record.GetTextLine(1));
        EXPECT_STREQ("", record.GetAccountName());
        for (LONG line = 2; line <= 13; ++line)
            EXPECT_STREQ("", record.GetTextLine(line)) << "TEXTLINE" << line;
    }
}

TEST_F(TransactionFileTest, AQuotedHeaderReadsTheRightColumns) {
    std::vector<std::string> quoted;
    for (const std::string& heading : LayoutHeadings())
        quoted.push_back("\"" + heading + "\"");
    std::vector<CTransactionRecord> records =
        ReadAll(FileText({statementtest::JoinFields(quoted), LayoutLine({{"ACCOUNTNO", "40123412345678"},
                                                                         {"UKSORTCDE", "401234"},
                                                                         {"FIELDAMOUN", "7.5"},
                                                                         {"TEXTLINE1", "REF"},
                                                                         {"TEXTLINE2", "two"},
                                                                         {"ACCNAME", "name"},
                                                                         {"BRANCHID", "xx"}})}));
    ASSERT_EQ(1u, records.size());
    EXPECT_STREQ("401234", records[0].GetSortCode());
    EXPECT_STREQ("12345678", records[0].GetAccountNumber());
    EXPECT_STREQ("401234", records[0].GetUkSortCode());
    EXPECT_EQ(7.5, records[0].GetAmount());
    EXPECT_STREQ("REF", records[0].GetTextLine(1));
    EXPECT_STREQ("two", records[0].GetTextLine(2));
    EXPECT_STREQ("name", records[0].GetAccountName());
}

// A line that cannot be read is one line: the read says what was wrong with it, and the next read
// takes the next line.
TEST_F(TransactionFileTest, ALineThatCannotBeReadIsOneLine) {
    const std::string good = LayoutLine({{"TEXTLINE1", "good"}});
    std::vector<std::string> fields42(42, "");
    fields42[41] = "last";
    struct Case {
        const char* what;
        std::string badLine;
        LineRead read;
        LineProblem::Kind problem;
        const char* value;
    };
    const Case cases[] = {
        {"an empty line", "", LineRead::Blank, LineProblem::None, ""},
        {"blanks and a carriage return", "  \t \r", LineRead::Blank, LineProblem::None, ""},
        {"six fields", "a,b,c,d,e,f", LineRead::Unreadable, LineProblem::TooFewFields, ""},
        {"a located column as the last field", statementtest::JoinFields(fields42), LineRead::Unreadable,
         LineProblem::TooFewFields, ""},
        {"fewer fields than a located column", "a,b,c,d,e,f,g,h,i,j", LineRead::Unreadable,
         LineProblem::TooFewFields, ""},
        {"a quote left open", "\"" + good, LineRead::Unreadable, LineProblem::OpenQuote, ""},
        {"an amount in pounds", LayoutLine({{"FIELDAMOUN", "\"\xA3" "5\""}}), LineRead::Unreadable,
         LineProblem::BadAmount, "\xA3" "5"},
        {"a date that does not exist", LayoutLine({{"VAL_DATE", "31/02/2020"}}), LineRead::Unreadable,
         LineProblem::NoSuchDate, "31/02/2020"},
        {"an entry date that is no date", LayoutLine({{"ENTRYDATE", "tomorrow"}}), LineRead::Unreadable,
         LineProblem::NotADate, "tomorrow"},
        {"a line of 2048 characters", good + std::string(2048 - good.size(), 'x'), LineRead::Unreadable,
         LineProblem::TooLong, ""},
    };
    for (const Case& c : cases) {
        std::string text = FileText({LayoutHeader(), good, c.badLine, good});
        CJKBTransactionFile reader(Write(text).c_str());
        ASSERT_TRUE(reader.LocateRequiredColumns()) << c.what;
        reader.LocateOptionalColumns();
        CTransactionRecord record;
        EXPECT_TRUE(reader.ReadRecord(record)) << c.what;
        EXPECT_EQ(2, reader.LineNumber()) << c.what;
        statementtest::ClearDebugOutput();
        EXPECT_FALSE(reader.ReadRecord(record)) << c.what;
        EXPECT_EQ(c.read, reader.LastRead()) << c.what;
        EXPECT_EQ(c.problem, reader.Problem().kind) << c.what;
        EXPECT_STREQ(c.value, reader.Problem().value) << c.what;
        EXPECT_EQ(3, reader.LineNumber()) << c.what;
        EXPECT_EQ(std::vector<std::string>{"Failed to read the Balance record\n"},
                  statementtest::DebugOutput())
            << c.what;
        EXPECT_TRUE(reader.ReadRecord(record)) << c.what;
        EXPECT_STREQ("good", record.GetTextLine(1)) << c.what;
        EXPECT_EQ(4, reader.LineNumber()) << c.what;
        EXPECT_FALSE(reader.ReadRecord(record)) << c.what << ": the end of the file";
        EXPECT_EQ(LineRead::End, reader.LastRead()) << c.what;
        EXPECT_EQ(4, reader.LineNumber()) << c.what;
    }
}

// A line longer than the buffer is read to its end, however long, and the next line is read whole.
TEST_F(TransactionFileTest, ALineOver2047CharactersIsOneLineThatCannotBeRead) {
    for (size_t length : {2046u, 2047u, 2048u, 5000u, 100000u}) {
        std::string line = LayoutLine({{"TEXTLINE1", "first"}});
        line += std::string(length - line.size(), 'x');
        for (const char* end : {"\n", "\r\n"}) {
            std::string text = LayoutHeader() + end + line + end + LayoutLine({{"TEXTLINE1", "second"}}) + end;
            CJKBTransactionFile reader(Write(text).c_str());
            ASSERT_TRUE(reader.LocateRequiredColumns());
            CTransactionRecord record;
            // The carriage return of a CR LF line end is part of the line end, not of the line.
            const bool fits = length <= 2047u;
            EXPECT_EQ(fits, reader.ReadRecord(record)) << length;
            EXPECT_EQ(fits ? LineProblem::None : LineProblem::TooLong, reader.Problem().kind) << length;
            if (fits) {
                EXPECT_STREQ("first", record.GetTextLine(1)) << length;
            }
            EXPECT_TRUE(reader.ReadRecord(record)) << length;
            EXPECT_STREQ("second", record.GetTextLine(1)) << length;
            EXPECT_FALSE(reader.ReadRecord(record)) << length;
            EXPECT_EQ(LineRead::End, reader.LastRead()) << length;
        }
    }
}

// The rest of a header longer than the buffer is passed over: the first record is the second line.
TEST_F(TransactionFileTest, AHeaderOver2047CharactersIsCutAndTheRecordsFollow) {
    std::string header = LayoutHeader() + "," + std::string(3000, 'H');
    std::vector<CTransactionRecord> records =
        ReadAll(FileText({header, LayoutLine({{"TEXTLINE1", "first"}}), LayoutLine({{"TEXTLINE1", "second"}})}));
    ASSERT_EQ(2u, records.size());
    EXPECT_STREQ("first", records[0].GetTextLine(1));
}

TEST_F(TransactionFileTest, AFieldOver511CharactersIsCut) {
    std::string longText(600, 'n');
    CTransactionRecord record = ReadOne({{"TEXTLINE1", longText}, {"TEXTLINE2", "\"" + longText + "\""}});
    EXPECT_EQ(std::string(511, 'n'), std::string(record.GetTextLine(1)));
    // Cut before its closing quote, the second keeps its opening one.
    EXPECT_EQ("\"" + std::string(510, 'n'), std::string(record.GetTextLine(2)));
}

TEST_F(TransactionFileTest, CarriageReturnsStayInTheLastField) {
    std::string text = LayoutHeader() + "\r\n" + LayoutLine({{"TEXTLINE1", "one"}, {"TFLAG", "Y"}}) + "\r\n" +
                       LayoutLine({{"TEXTLINE1", "two"}}) + "\r\n";
    std::vector<CTransactionRecord> records = ReadAll(text);
    ASSERT_EQ(2u, records.size());
    EXPECT_STREQ("one", records[0].GetTextLine(1));
    EXPECT_STREQ("two", records[1].GetTextLine(1));
    CJKBTransactionFile reader(Write(text).c_str());
    EXPECT_EQ(56, reader.GetFieldCount());
}

TEST_F(TransactionFileTest, ClearsTheRecordBeforeEachRead) {
    std::vector<CTransactionRecord> records = ReadAll(
        FileText({LayoutHeader(),
                  LayoutLine({{"ACCOUNTNO", "40123412345678"}, {"FIELDAMOUN", "5"}, {"TEXTLINE2", "x"}}),
                  LayoutLine({{"TEXTLINE1", "only"}})}));
    ASSERT_EQ(2u, records.size());
    EXPECT_STREQ("", records[1].GetSortCode());
    EXPECT_EQ(0, records[1].GetAmount());
    EXPECT_STREQ("", records[1].GetTextLine(2));
}

} // namespace
