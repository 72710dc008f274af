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
// The first seven are the required headings: ACCOUNTNO, UKSORTCDE, ENTRYDATE, XACTTYPE, VAL_DATE,
// FIELDAMOUN and TEXTLINE1. ACCNAME (13) and TEXTLINE2 to TEXTLINE13 (43 to 54) make up the
// optional thirteen. Columns count from 1.
const std::vector<LONG> kLayoutRequiredColumns(kLayoutColumns.begin(), kLayoutColumns.begin() + 7);

// What a read of a line of the host's account took from it, copied out of the reader's posting.
struct Taken {
    LineRead read = LineRead::End;
    LineProblem::Kind problem = LineProblem::None;
    double amount = 0;
    DATE valueDate = 0;
    std::vector<std::string> textLines;
};

Taken Copied(LineRead read, const CJKBTransactionFile& reader, const CJKBTransactionFile::LinePosting& posting) {
    Taken taken;
    taken.read = read;
    taken.problem = reader.Problem().kind;
    if (read == LineRead::Read) {
        taken.amount = posting.amount;
        taken.valueDate = posting.valueDate;
        for (std::string_view text : posting.textLines)
            taken.textLines.emplace_back(text);
    }
    return taken;
}

class TransactionFileTest : public ::testing::Test {
protected:
    std::string Write(const std::string& text) { return files_.Write(text); }

    // Every read of `text` (header first) after locating the columns, to the end of the file, for
    // the host account `sortCode` / `accountNumber` (by default the empty one, whose lines leave
    // "ACCOUNTNO" empty).
    std::vector<Taken> ReadAll(const std::string& text, std::vector<LONG>* columns = nullptr,
                               const char* sortCode = "", const char* accountNumber = "") {
        CJKBTransactionFile reader(Write(text).c_str());
        EXPECT_TRUE(reader.LocateRequiredColumns());
        reader.LocateOptionalColumns();
        if (columns)
            *columns = reader.GetColumnIndexes();
        std::vector<Taken> reads;
        CJKBTransactionFile::LinePosting posting;
        for (LineRead read; (read = reader.ReadPostingOfAccount(sortCode, accountNumber, posting)) != LineRead::End;)
            reads.push_back(Copied(read, reader, posting));
        return reads;
    }

    // The one read that a file with the layout's header and a line of `values` gives.
    Taken ReadOne(const std::map<std::string, std::string>& values, const char* sortCode = "",
                  const char* accountNumber = "") {
        std::vector<Taken> reads = ReadAll(FileText({LayoutHeader(), LayoutLine(values)}), nullptr, sortCode, accountNumber);
        EXPECT_EQ(1u, reads.size());
        return reads.empty() ? Taken() : reads.front();
    }

    statementtest::TempFiles files_;
};

// Replaces whole headings that match exactly and keeps their positions, so the expected column
// numbers stay those of the layout. A name that is not among the headings is ignored without a
// sign.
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
    CJKBTransactionFile::LinePosting posting;
    ASSERT_EQ(LineRead::Read, first.ReadPostingOfAccount("", "", posting));
    EXPECT_EQ("first", posting.textLines[0]);
    ASSERT_EQ(LineRead::Read, second.ReadPostingOfAccount("", "", posting));
    EXPECT_EQ("second", posting.textLines[0]);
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

    CJKBTransactionFile::LinePosting posting;
    EXPECT_EQ(LineRead::End, reader.ReadPostingOfAccount("", "", posting));
    EXPECT_EQ((std::vector<std::string>{"File Stream is NOT open", "Failed to read the Balance record\n"}),
              statementtest::DebugOutput());
}

TEST_F(TransactionFileTest, AReaderMadeWithoutAFileReadsNothing) {
    CJKBTransactionFile reader;
    EXPECT_EQ(0, reader.GetFieldCount());
    EXPECT_FALSE(reader.LocateRequiredColumns());
    statementtest::ClearDebugOutput();
    CJKBTransactionFile::LinePosting posting;
    EXPECT_EQ(LineRead::End, reader.ReadPostingOfAccount("", "", posting));
    EXPECT_EQ((std::vector<std::string>{"File Stream is NOT open", "Failed to read the Balance record\n"}),
              statementtest::DebugOutput());
}

// The account of a line is its "ACCOUNTNO" value's first six characters (the sort code) and the
// eight after them (the account number); the value date and the amount are taken by their rules.
TEST_F(TransactionFileTest, TakesEachLocatedValueByItsRule) {
    struct Case {
        std::map<std::string, std::string> values;
        const char* sortCode;
        const char* accountNumber;
        DATE valueDate;
        double amount;
    };
    const Case cases[] = {
        {{{"ACCOUNTNO", "40123412345678"}}, "401234", "12345678", 0, 0},
        {{{"ACCOUNTNO", "4012341234567890"}}, "401234", "12345678", 0, 0},
        {{{"ACCOUNTNO", "\"40123412345678\""}}, "401234", "12345678", 0, 0},
        {{{"ACCOUNTNO", "401234"}}, "401234", "", 0, 0},
        // UKSORTCDE is located but reaches no host, whatever it holds.
        {{{"UKSORTCDE", "40-12-34"}}, "", "", 0, 0},
        {{{"UKSORTCDE", "\"40-12-\""}}, "", "", 0, 0},
        {{{"ENTRYDATE", "31/05/2010"}, {"VAL_DATE", "2010-05-31"}}, "", "", 40329, 0},
        {{{"ENTRYDATE", "2010-05-31"}, {"VAL_DATE", "\"31/05/2010\""}}, "", "", 40329, 0},
        // Six characters are too few to be taken as a date.
        {{{"ENTRYDATE", "1/5/10"}, {"VAL_DATE", "1/5/10"}}, "", "", 0, 0},
        {{{"VAL_DATE", "1/5/2010"}}, "", "", 40299, 0},
        {{{"FIELDAMOUN", "-12.50"}}, "", "", 0, -12.5},
        {{{"FIELDAMOUN", "\"1,234.56\""}}, "", "", 0, 1234.56},
        {{{"FIELDAMOUN", "\"\""}}, "", "", 0, 0},
        {{{"FIELDAMOUN", "0.000005"}}, "", "", 0, 0.000005},
    };
    for (const Case& c : cases) {
        const std::string what = LayoutLine(c.values);
        const Taken taken = ReadOne(c.values, c.sortCode, c.accountNumber);
        EXPECT_EQ(LineRead::Read, taken.read) << what;
        EXPECT_EQ(c.valueDate, taken.valueDate) << what;
        EXPECT_EQ(c.amount, taken.amount) << what;
        // Any other account's line is not read further.
        EXPECT_EQ(LineRead::OtherAccount, ReadOne(c.values, "999999", "").read) << what;
    }
}

TEST_F(TransactionFileTest, TakesTheNarrativeAndLeavesTheUnreadColumns) {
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
    const Taken taken = ReadOne(values);
    ASSERT_EQ(LineRead::Read, taken.read);
    ASSERT_EQ(13u, taken.textLines.size());
    EXPECT_EQ("REF, 1", taken.textLines[0]);
    EXPECT_EQ("  line 7", taken.textLines[6]);
    EXPECT_EQ("last", taken.textLines[12]);
    EXPECT_EQ(0, taken.amount);
    EXPECT_EQ(0, taken.valueDate);
}

// A value's enclosing quotes go when its first character is a double quote and its last one too:
// one pair.
TEST_F(TransactionFileTest, RemovesOnePairOfEnclosingQuotes) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"abc", "abc"},
        {"\"abc\"", "abc"},
        {"\"\"", ""},
        {"\"\"abc\"\"", "\"abc\""},
        {"\"1,234.56\"", "1,234.56"},
        // Both the first and the last quote must stand at the ends.
        {"a\"bc\"", "a\"bc\""},
        {"\"ab\"c", "\"ab\"c"},
        {" \"abc\"", " \"abc\""},
        {"\"a\"\"b\"", "a\"\"b"},
    };
    for (const Case& c : cases) {
        const Taken taken = ReadOne({{"TEXTLINE1", c.text}, {"TEXTLINE2", c.text}});
        ASSERT_EQ(LineRead::Read, taken.read) << c.text;
        EXPECT_EQ(c.expected, taken.textLines[0]) << c.text;
        EXPECT_EQ(c.expected, taken.textLines[1]) << c.text;
    }
}

TEST_F(TransactionFileTest, ReadsOptionalColumnsOnlyWhenAllWereFound) {
    std::vector<std::string> headings = Renamed(LayoutHeadings(), {{"TEXTLINE9", "TEXT9"}});
    std::map<std::string, std::string> values = {
        {"TEXTLINE1", "one"}, {"ACCNAME", "name"}, {"TEXTLINE2", "two"}, {"TEXTLINE13", "thirteen"}};
    std::vector<LONG> columns;
    std::vector<Taken> reads = ReadAll(
        FileText({statementtest::JoinFields(headings), LineFor(headings, values), LineFor(headings, values)}),
        &columns);
    EXPECT_EQ(19u, columns.size());
    ASSERT_EQ(2u, reads.size());
    for (const Taken& taken : reads) {
        ASSERT_EQ(LineRead::Read, taken.read);
        EXPECT_EQ("one", taken.textLines[0]);
        for (size_t line = 1; line < 13; ++line)
            EXPECT_EQ("", taken.textLines[line]) << "TEXTLINE" << line + 1;
    }
}

TEST_F(TransactionFileTest, AQuotedHeaderReadsTheRightColumns) {
    std::vector<std::string> quoted;
    for (const std::string& heading : LayoutHeadings())
        quoted.push_back("\"" + heading + "\"");
    std::vector<Taken> reads =
        ReadAll(FileText({statementtest::JoinFields(quoted), LayoutLine({{"ACCOUNTNO", "40123412345678"},
                                                                         {"UKSORTCDE", "401234"},
                                                                         {"FIELDAMOUN", "7.5"},
                                                                         {"TEXTLINE1", "REF"},
                                                                         {"TEXTLINE2", "two"},
                                                                         {"ACCNAME", "name"},
                                                                         {"BRANCHID", "xx"}})}),
                nullptr, "401234", "12345678");
    ASSERT_EQ(1u, reads.size());
    ASSERT_EQ(LineRead::Read, reads[0].read);
    EXPECT_EQ(7.5, reads[0].amount);
    EXPECT_EQ("REF", reads[0].textLines[0]);
    EXPECT_EQ("two", reads[0].textLines[1]);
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
        {"fewer fields than a located column", "a,b,c,d,e,f,g,,i,j", LineRead::Unreadable,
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
        CJKBTransactionFile::LinePosting posting;
        EXPECT_EQ(LineRead::Read, reader.ReadPostingOfAccount("", "", posting)) << c.what;
        EXPECT_EQ(2, reader.LineNumber()) << c.what;
        statementtest::ClearDebugOutput();
        EXPECT_EQ(c.read, reader.ReadPostingOfAccount("", "", posting)) << c.what;
        EXPECT_EQ(c.read, reader.LastRead()) << c.what;
        EXPECT_EQ(c.problem, reader.Problem().kind) << c.what;
        EXPECT_STREQ(c.value, reader.Problem().value) << c.what;
        EXPECT_EQ(3, reader.LineNumber()) << c.what;
        EXPECT_EQ(std::vector<std::string>{"Failed to read the Balance record\n"},
                  statementtest::DebugOutput())
            << c.what;
        EXPECT_EQ(LineRead::Read, reader.ReadPostingOfAccount("", "", posting)) << c.what;
        EXPECT_EQ("good", posting.textLines[0]) << c.what;
        EXPECT_EQ(4, reader.LineNumber()) << c.what;
        EXPECT_EQ(LineRead::End, reader.ReadPostingOfAccount("", "", posting)) << c.what << ": the end of the file";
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
            CJKBTransactionFile::LinePosting posting;
            // The carriage return of a CR LF line end is part of the line end, not of the line.
            const bool fits = length <= 2047u;
            EXPECT_EQ(fits ? LineRead::Read : LineRead::Unreadable, reader.ReadPostingOfAccount("", "", posting))
                << length;
            EXPECT_EQ(fits ? LineProblem::None : LineProblem::TooLong, reader.Problem().kind) << length;
            if (fits) {
                EXPECT_EQ("first", posting.textLines[0]) << length;
            }
            EXPECT_EQ(LineRead::Read, reader.ReadPostingOfAccount("", "", posting)) << length;
            EXPECT_EQ("second", posting.textLines[0]) << length;
            EXPECT_EQ(LineRead::End, reader.ReadPostingOfAccount("", "", posting)) << length;
        }
    }
}

// The rest of a header longer than the buffer is passed over: the first record is the second line.
TEST_F(TransactionFileTest, AHeaderOver2047CharactersIsCutAndTheRecordsFollow) {
    std::string header = LayoutHeader() + "," + std::string(3000, 'H');
    std::vector<Taken> reads =
        ReadAll(FileText({header, LayoutLine({{"TEXTLINE1", "first"}}), LayoutLine({{"TEXTLINE1", "second"}})}));
    ASSERT_EQ(2u, reads.size());
    ASSERT_EQ(LineRead::Read, reads[0].read);
    EXPECT_EQ("first", reads[0].textLines[0]);
}

TEST_F(TransactionFileTest, AFieldOver511CharactersIsCut) {
    std::string longText(600, 'n');
    const Taken taken = ReadOne({{"TEXTLINE1", longText}, {"TEXTLINE2", "\"" + longText + "\""}});
    ASSERT_EQ(LineRead::Read, taken.read);
    EXPECT_EQ(std::string(511, 'n'), taken.textLines[0]);
    // Cut before its closing quote, the second keeps its opening one.
    EXPECT_EQ("\"" + std::string(510, 'n'), taken.textLines[1]);
}

TEST_F(TransactionFileTest, CarriageReturnLineFeedsEndTheLines) {
    std::string text = LayoutHeader() + "\r\n" + LayoutLine({{"TEXTLINE1", "one"}, {"TFLAG", "Y"}}) + "\r\n" +
                       LayoutLine({{"TEXTLINE1", "two"}}) + "\r\n";
    std::vector<Taken> reads = ReadAll(text);
    ASSERT_EQ(2u, reads.size());
    EXPECT_EQ("one", reads[0].textLines.at(0));
    EXPECT_EQ("two", reads[1].textLines.at(0));
    CJKBTransactionFile reader(Write(text).c_str());
    EXPECT_EQ(56, reader.GetFieldCount());
}

TEST_F(TransactionFileTest, EachReadStartsFromNothing) {
    std::vector<Taken> reads = ReadAll(
        FileText({LayoutHeader(),
                  LayoutLine({{"ACCOUNTNO", "40123412345678"}, {"FIELDAMOUN", "5"}, {"VAL_DATE", "31/05/2010"},
                              {"TEXTLINE2", "x"}}),
                  LayoutLine({{"ACCOUNTNO", "40123412345678"}, {"TEXTLINE1", "only"}})}),
        nullptr, "401234", "12345678");
    ASSERT_EQ(2u, reads.size());
    ASSERT_EQ(LineRead::Read, reads[1].read);
    EXPECT_EQ(0, reads[1].amount);
    EXPECT_EQ(0, reads[1].valueDate);
    EXPECT_EQ("", reads[1].textLines[1]);
}

} // namespace
