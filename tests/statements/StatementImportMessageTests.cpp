// What the statement import tells the user, played by the linux stand-in's scripted user: the lines
// of a statement that could not be read (each case a bad line between two good ones), and a chosen
// file that is no statement. Under Wine the real message box is checked by
// StatementImportWindowTests.cpp.
#include <testcontrols/file_faults.h>
#include <testcontrols/scripted_user.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "StatementImportFixture.h"

using statementtest::FileText;
using statementtest::LayoutHeader;
using statementtest::LayoutLine;
using statementtest::Line;
using statementtest::StatementImportTest;
using statementtest::Wide;

namespace user = standin::scripted_user;

namespace {

// A line of the host's account (reference BAD) with the values of `changes` in place of the good
// line's.
std::string LineWith(const std::map<std::string, std::string>& changes) {
    std::map<std::string, std::string> values = {{"ACCOUNTNO", "40123412345678"}, {"VAL_DATE", "31/05/2010"},
                                                 {"ENTRYDATE", "31/05/2010"},     {"FIELDAMOUN", "1.00"},
                                                 {"TEXTLINE1", "BAD"},            {"TEXTLINE2", "more"}};
    for (const auto& [heading, value] : changes)
        values[heading] = value;
    return LayoutLine(values);
}

std::string LineWith(const std::string& heading, const std::string& value) {
    return LineWith({{heading, value}});
}

// The first `count` fields of `line` (which has no quotes), the last of them ending the line.
std::string FirstFields(const std::string& line, size_t count) {
    size_t end = 0;
    for (size_t i = 0; i < count && end != std::string::npos; ++i)
        end = line.find(',', end + (i == 0 ? 0 : 1));
    return line.substr(0, end);
}

// The message for one line not imported: the third line of the file, unless `line` says otherwise.
std::string OneLineNotImported(const std::string& reason, int line = 3) {
    return "1 line of the statement could not be read and was not imported:\r\nline " + std::to_string(line) +
           ": " + reason;
}

class StatementImportMessageTest : public StatementImportTest {
protected:
    void SetUp() override {
        user::Reset();
        StatementImportTest::SetUp();
    }
    void TearDown() override {
        StatementImportTest::TearDown();
        EXPECT_EQ(0, user::ScriptRanOut());
        EXPECT_TRUE(user::ScriptProblems().empty());
        user::Reset();
    }

    // The texts of the message boxes shown so far, each checked to be the import's warning over the
    // host's window.
    std::vector<std::string> Messages() {
        std::vector<std::string> texts;
        for (const user::ShownMessageBox& box : user::MessageBoxes()) {
            EXPECT_EQ("TarqDORVNet", box.caption);
            EXPECT_EQ(static_cast<UINT>(MB_OK), box.buttons);
            EXPECT_EQ(static_cast<UINT>(MB_ICONWARNING), box.icon);
            EXPECT_EQ(user::HostWindowHandle(), box.owner);
            texts.push_back(box.text);
        }
        return texts;
    }
};

// One line of the file between two good ones: what is posted from it, and what the user is told.
TEST_F(StatementImportMessageTest, EachLineThatCannotBeReadIsToldAndTheRestArePosted) {
    struct Case {
        const char* what;
        std::string line;
        // Whether the line is posted, with which amount and value date; what the user is told.
        bool posted;
        double amount;
        double valueDate;
        std::string message;
    };
    const std::string good = Line("GOOD");
    const std::string other = "99999911111111";
    const double may31 = 40329;
    auto notImported = [](const std::string& line, const std::string& reason) {
        return Case{line.c_str(), line, false, 0, 0, OneLineNotImported(reason)};
    };
    auto badAmount = [&](const std::string& amount) {
        return notImported(LineWith("FIELDAMOUN", amount), "amount \"" + amount + "\" is not a number");
    };
    auto badDate = [&](const char* heading, const std::string& date, const char* why) {
        return notImported(LineWith(heading, date), "date \"" + date + "\" " + why);
    };
    auto read = [&](const std::string& line, double amount, double valueDate) {
        return Case{line.c_str(), line, true, amount, valueDate, ""};
    };
    const Case cases[] = {
        // Lines that are no record at all, passed over without a word.
        {"an empty line", "", false, 0, 0, ""},
        {"blanks and a carriage return", " \t \r", false, 0, 0, ""},
        // Lines whose account cannot be read.
        notImported("a,b,c,d,e,f", "too few fields"),
        notImported(",,,,,,,40123412345678,i,j", "too few fields"),
        notImported(LineWith("TEXTLINE13", std::string(2000, 'x')), "longer than 2047 characters"),
        notImported(LineWith("ACCOUNTNO", other) + std::string(5000, 'x'), "longer than 2047 characters"),
        // Lines of the account that cannot be read.
        notImported(LineWith("TEXTLINE1", "\"OPEN"), "a double quote is not closed"),
        notImported(FirstFields(LineWith({}), 42), "too few fields"),
        badAmount("\xA3" "5"),
        badAmount("NaN"),
        badAmount("-"),
        badAmount("1e309"),
        badAmount("1.2.3"),
        badAmount("1 234"),
        badAmount("1e"),
        // An exponent is no way to write an amount.
        badAmount("1e3"),
        badAmount("1.5e2"),
        badAmount("1e15"),
        badAmount("-2E-3"),
        notImported(LineWith("FIELDAMOUN", "\"1e3\""), "amount \"1e3\" is not a number"),
        // A separator in a value that is not quoted shifts the columns after it: TFLAG's value
        // lands past the header's last column.
        notImported(LineWith({{"FIELDAMOUN", "1,234.56"}, {"TFLAG", "Y"}}), "has 57 fields, the header 56"),
        notImported(LineWith({{"TEXTLINE1", "A, B"}, {"TFLAG", "Y"}}), "has 57 fields, the header 56"),
        notImported(LineWith({}) + ", ", "has 57 fields, the header 56"),
        notImported(LineWith({}) + ",,x", "has 58 fields, the header 56"),
        // A shifted line's account may be a shifted value too: it is told whatever account it shows.
        notImported(LineWith({{"ACCOUNTNO", other}, {"FIELDAMOUN", "1,234.56"}, {"TFLAG", "Y"}}),
                    "has 57 fields, the header 56"),
        notImported(LineWith("FIELDAMOUN", "\"1,23\""), "amount \"1,23\" is not a number"),
        notImported(LineWith("FIELDAMOUN", "\"12,3456\""), "amount \"12,3456\" is not a number"),
        notImported(LineWith("FIELDAMOUN", "\",123\""), "amount \",123\" is not a number"),
        notImported(LineWith("FIELDAMOUN", "\"1,23,456\""), "amount \"1,23,456\" is not a number"),
        notImported(LineWith("FIELDAMOUN", "\"1234,567\""), "amount \"1234,567\" is not a number"),
        // A number too large for a double, beside the largest power of ten it holds.
        notImported(LineWith("FIELDAMOUN", "1" + std::string(309, '0')),
                    "amount \"1" + std::string(39, '0') + "...\" is not a number"),
        // A long value is cut in the message.
        notImported(LineWith("FIELDAMOUN", std::string(60, 'Z')),
                    "amount \"" + std::string(40, 'Z') + "...\" is not a number"),
        notImported(LineWith("FIELDAMOUN", std::string(41, 'Z')),
                    "amount \"" + std::string(40, 'Z') + "...\" is not a number"),
        notImported(LineWith("FIELDAMOUN", std::string(40, 'Z')),
                    "amount \"" + std::string(40, 'Z') + "\" is not a number"),
        badDate("VAL_DATE", "31/02/2020", "does not exist"),
        badDate("VAL_DATE", "00/00/0000", "does not exist"),
        badDate("VAL_DATE", "01/13/2020", "does not exist"),
        badDate("VAL_DATE", "2020-02-30", "does not exist"),
        badDate("VAL_DATE", "29/02/2021", "does not exist"),
        badDate("VAL_DATE", "15/00/2020", "does not exist"),
        badDate("VAL_DATE", "aa/bb/cccc", "is not a date"),
        badDate("ENTRYDATE", "32/01/2020", "does not exist"),
        badDate("ENTRYDATE", "tomorrow", "is not a date"),
        // Lines of other accounts are passed over without a word, whatever is wrong with them.
        {"another account's amount in pounds", LineWith({{"ACCOUNTNO", other}, {"FIELDAMOUN", "\xA3" "5"}}), false,
         0, 0, ""},
        {"another account's date", LineWith({{"ACCOUNTNO", other}, {"VAL_DATE", "31/02/2020"}}), false, 0, 0, ""},
        {"another account's missing columns", other + ",b,c,d,e,f,g,h,i,j,k,l,m", false, 0, 0, ""},
        {"an empty account's bad amount", LineWith({{"ACCOUNTNO", ""}, {"FIELDAMOUN", "NaN"}}), false, 0, 0, ""},
        // Values read as the number or date they show.
        read(LineWith("FIELDAMOUN", "\"1,234.56\""), 1234.56, may31),
        read(LineWith("FIELDAMOUN", "\"-12,000\""), -12000, may31),
        read(LineWith("FIELDAMOUN", "\"1,234,567.5\""), 1234567.5, may31),
        read(LineWith("FIELDAMOUN", "\"123,456.78\""), 123456.78, may31),
        read(LineWith("FIELDAMOUN", "1" + std::string(308, '0')), 1e308, may31),
        read(LineWith("FIELDAMOUN", "-12.50"), -12.5, may31),
        read(LineWith("FIELDAMOUN", "1250.00"), 1250, may31),
        read(LineWith("FIELDAMOUN", "\"  7.5 \""), 7.5, may31),
        read(LineWith("FIELDAMOUN", ""), 0, may31),
        read(LineWith("FIELDAMOUN", "\"\""), 0, may31),
        // Empty fields past the header's last, as a trailing separator leaves them, are no shift.
        read(LineWith({}) + ",", 1, may31),
        read(LineWith({}) + ",,,", 1, may31),
        read(LineWith("VAL_DATE", "29/02/2020"), 1, 43890),
        read(LineWith("VAL_DATE", "1/5/10"), 1, 0),
        read(LineWith("VAL_DATE", "01/5/10"), 1, 0), // seven characters: no date either
        read(LineWith("VAL_DATE", ""), 1, 0),
        read(LineWith("VAL_DATE", "31/05/0010"), 1, may31),
        read(LineWith("VAL_DATE", "2010-05-31"), 1, may31),
        read(LineWith("VAL_DATE", "31/05/2010 09:30"), 1, may31),
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.substr(0, 120));
        user::Reset();
        const size_t before = target_->Posted().size();
        Choose(FileText({LayoutHeader(), good, c.line, good}));
        EXPECT_HR(S_OK, Import());
        EXPECT_EQ(0, Status());
        std::vector<std::string> all = References();
        std::vector<std::string> posted(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        std::vector<std::string> expected = {"GOOD"};
        if (c.posted)
            expected.push_back("BAD");
        expected.push_back("GOOD");
        EXPECT_EQ(expected, posted);
        if (c.posted && posted.size() == 3) {
            EXPECT_EQ(c.amount, Amounts()[before + 1]);
            EXPECT_EQ(c.valueDate, Dates()[before + 1]);
            const std::vector<LONG> ids = Ids();
            EXPECT_EQ((std::vector<LONG>{1, 2, 3}), std::vector<LONG>(ids.begin() + static_cast<std::ptrdiff_t>(before), ids.end()));
        }
        EXPECT_EQ(c.message.empty() ? std::vector<std::string>() : std::vector<std::string>{c.message}, Messages());
    }
}

// The posting of a file with bad lines is the posting of the same file without them, call for call.
TEST_F(StatementImportMessageTest, BadLinesLeaveThePostingOfTheOthersAsItWas) {
    const std::vector<std::string> good = {Line("A1", "-12.50"), Line("A2", "\"1,234.56\""),
                                           Line("X", "3", "99999911111111"), Line("A3", "7")};
    const std::vector<std::string> bad = {"", "a,b,c", LineWith("FIELDAMOUN", "NaN"), LineWith("VAL_DATE", "31/02/2020"),
                                          Line("L") + std::string(3000, 'y')};
    std::vector<std::string> mixed = {LayoutHeader()};
    for (size_t i = 0; i < good.size(); ++i) {
        mixed.push_back(bad[i % bad.size()]);
        mixed.push_back(good[i]);
    }
    mixed.push_back(bad.back());
    std::vector<std::string> clean = {LayoutHeader()};
    clean.insert(clean.end(), good.begin(), good.end());

    Choose(FileText(clean));
    EXPECT_HR(S_OK, Import());
    const std::vector<std::string> cleanCalls = log_->Calls();
    EXPECT_TRUE(Messages().empty());
    log_->Clear();
    Choose(FileText(mixed));
    EXPECT_HR(S_OK, Import());
    EXPECT_EQ(cleanCalls, log_->Calls());
    EXPECT_EQ((std::vector<std::string>{"A1", "A2", "A3", "A1", "A2", "A3"}), References());
    EXPECT_EQ((std::vector<std::string>{
                  "4 lines of the statement could not be read and were not imported:\r\n"
                  "line 4: too few fields\r\n"
                  "line 6: amount \"NaN\" is not a number\r\n"
                  "line 8: date \"31/02/2020\" does not exist\r\n"
                  "line 10: longer than 2047 characters"}),
              Messages());
}

// Lines are counted as the file ends them: CR LF is one line end, CR and LF alone are one each, and a
// line end inside quotes ends the line as any other does.
TEST_F(StatementImportMessageTest, LinesAreNumberedAsTheFileEndsThem) {
    const std::string h = LayoutHeader();
    const std::string a = Line("A");
    const std::string bad = LineWith("FIELDAMOUN", "NaN");
    const std::string reason = "amount \"NaN\" is not a number";
    struct Case {
        const char* what;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"CR LF", h + "\r\n" + a + "\r\n" + bad + "\r\n" + a + "\r\n", OneLineNotImported(reason, 3)},
        {"CR", h + "\r" + a + "\r" + bad + "\r" + a + "\r", OneLineNotImported(reason, 3)},
        {"CR CR LF", h + "\r" + a + "\r\r\n" + bad + "\r\n" + a, OneLineNotImported(reason, 4)},
        {"LF CR", h + "\n\r" + a + "\n" + bad + "\n" + a, OneLineNotImported(reason, 4)},
        {"a CR inside quotes", h + "\n" + a + "\n" + LineWith("TEXTLINE1", "\"A\rB\"") + "\n" + a,
         // The rest of the line after the line end holds the closing quote alone.
         "2 lines of the statement could not be read and were not imported:\r\n"
         "line 3: a double quote is not closed\r\n"
         "line 4: a double quote is not closed"},
        {"a LF inside quotes", h + "\n" + a + "\n" + LineWith("TEXTLINE1", "\"A\nB\"") + "\n" + a,
         // The rest of the line after the line end holds the closing quote alone.
         "2 lines of the statement could not be read and were not imported:\r\n"
         "line 3: a double quote is not closed\r\n"
         "line 4: a double quote is not closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        user::Reset();
        const size_t before = target_->Posted().size();
        Choose(c.text);
        EXPECT_HR(S_OK, Import());
        EXPECT_EQ(before + 2, target_->Posted().size());
        EXPECT_EQ(std::vector<std::string>{c.message}, Messages());
    }
}

// The message shows a value of a file saved as Unicode in the user's code page.
TEST_F(StatementImportMessageTest, AValueOfAUnicodeFileIsShownInTheCodePage) {
    const std::string text = FileText({LayoutHeader(), LineWith("FIELDAMOUN", "\xC2\xA3" "5")});
    for (const std::string& bytes : {"\xEF\xBB\xBF" + text, statementtest::Utf16(text, false)}) {
        user::Reset();
        Choose(bytes);
        EXPECT_HR(S_OK, Import());
        EXPECT_EQ(std::vector<std::string>{OneLineNotImported("amount \"\xA3" "5\" is not a number", 2)}, Messages());
    }
    // A byte left over at the end of a UTF-16 file is no character: a line of its own.
    user::Reset();
    Choose(statementtest::Utf16(FileText({LayoutHeader(), Line("A")}), false) + "x");
    EXPECT_HR(S_OK, Import());
    EXPECT_EQ(std::vector<std::string>{OneLineNotImported("too few fields", 3)}, Messages());
}

// Ten lines are listed; the rest are counted.
TEST_F(StatementImportMessageTest, TheMessageListsTheFirstTenLines) {
    for (size_t bad : {10u, 11u, 25u}) {
        SCOPED_TRACE(bad);
        user::Reset();
        std::vector<std::string> lines = {LayoutHeader()};
        std::string expected = std::to_string(bad) + " lines of the statement could not be read and were not imported:";
        for (size_t i = 0; i < bad; ++i) {
            lines.push_back(Line("A"));
            lines.push_back("x,y");
            if (i < 10)
                expected += "\r\nline " + std::to_string(lines.size()) + ": too few fields";
        }
        if (bad > 10)
            expected += "\r\nand " + std::to_string(bad - 10) + " more";
        Choose(FileText(lines));
        EXPECT_HR(S_OK, Import());
        EXPECT_EQ(std::vector<std::string>{expected}, Messages());
    }
}

// An empty "ACCOUNTNO" is an account: that of a host account without texts.
TEST_F(StatementImportMessageTest, AnEmptyAccountMatchesAnEmptyHostAccount) {
    account_->State().Fail("AccountDetails", {E_FAIL, true});
    Choose(FileText({LayoutHeader(), Line("A"), LineWith({{"ACCOUNTNO", ""}, {"TEXTLINE1", "E"}}),
                     LineWith({{"ACCOUNTNO", ""}, {"FIELDAMOUN", "NaN"}}), Line("B", "NaN")}));
    EXPECT_HR(S_OK, Import());
    componenttest::ClearThreadError();
    // The empty account's line that cannot be read is one of the host's account; the other
    // account's is not.
    EXPECT_EQ((std::vector<std::string>{"E"}), References());
    EXPECT_EQ(std::vector<std::string>{OneLineNotImported("amount \"NaN\" is not a number", 4)}, Messages());
}

TEST_F(StatementImportMessageTest, APathTooLongForItsBufferCountsAsCancelled) {
    for (size_t length : {259u, 260u, 1000u}) {
        SCOPED_TRACE(length);
        user::Reset();
        log_->Clear();
        dialog_->Script().fileName = Wide(std::string(length, 'p'));
        EXPECT_HR(S_OK, Import());
        EXPECT_EQ(length < 260 ? 0 : 1, Status());
        EXPECT_EQ(length < 260 ? 1u : 0u, Calls("Statement.BeginImport").size());
        EXPECT_EQ(length < 260 ? 1u : 0u, Calls("Account.").size());
        EXPECT_TRUE(target_->Posted().empty());
        // The path that fits names no file.
        EXPECT_EQ(length < 260 ? 1u : 0u, Messages().size());
    }
}

TEST_F(StatementImportMessageTest, AFileThatIsNotAStatementPostsNothingAndIsNamed) {
    std::vector<std::string> headings = statementtest::LayoutHeadings();
    headings.pop_back();
    std::vector<std::string> withoutValueDate = statementtest::LayoutHeadings();
    withoutValueDate[37] = "VALUEDATE";
    // The bank's export names the column FIELDAMOUNT, found by its first ten characters.
    std::vector<std::string> withoutAmount = statementtest::LayoutHeadings();
    withoutAmount[40] = "AMOUNT";
    struct Case {
        const char* what;
        std::string text;
        LONG fileCheck;
        std::string problem;
    };
    const Case cases[] = {
        {"55 fields", FileText({statementtest::JoinFields(headings), Line("FIRST")}), 0,
         "is not a DORV Net statement file: its first line has 55 columns, a statement has 56"},
        {"12 fields", FileText({"a,b,c,d,e,f,g,h,i,j,k,l", Line("FIRST")}), 0,
         "is not a DORV Net statement file: its first line has 12 columns, a statement has 56"},
        {"no required headings", FileText({std::string(55, ','), Line("FIRST")}), 1, "lacks the column ACCOUNTNO"},
        {"no value date", FileText({statementtest::JoinFields(withoutValueDate), Line("FIRST")}), 1,
         "lacks the column VAL_DATE"},
        {"no amount", FileText({statementtest::JoinFields(withoutAmount), Line("FIRST")}), 1,
         "lacks the column FIELDAMOUNT"},
        {"one column (another separator)", FileText({"a;b;c;d", Line("FIRST")}), 0,
         "is not a DORV Net statement file: its first line has 1 column, a statement has 56"},
        {"an empty file", "", 0, "is not a DORV Net statement file: it is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        user::Reset();
        log_->Clear();
        dialog_->Script().fileChecks.clear();
        const std::string path = files_.Write(c.text);
        dialog_->Script().fileName = Wide(path);
        EXPECT_HR(S_OK, Import());
        EXPECT_EQ(0, Status());
        EXPECT_EQ((std::vector<std::string>{"Statement.BeginImport()", "Statement.SetBalance(0)"}),
                  Calls("Statement."));
        EXPECT_TRUE(Calls("Transaction.").empty());
        ASSERT_EQ(1u, dialog_->Script().fileChecks.size());
        EXPECT_EQ(c.fileCheck, dialog_->Script().fileChecks[0].result);
        EXPECT_EQ(c.fileCheck ? "DORVNet Statement" : hostobjects::kUnsetDescription,
                  dialog_->Script().fileChecks[0].description);
        EXPECT_EQ(std::vector<std::string>{"The file " + path + " " + c.problem}, Messages());
    }
    EXPECT_TRUE(target_->Posted().empty());
}

TEST_F(StatementImportMessageTest, AFileThatCannotBeOpenedIsNamedWithTheSystemsReason) {
    const std::string missing = files_.Missing();
    dialog_->Script().fileName = Wide(missing);
    EXPECT_HR(S_OK, Import());
    EXPECT_EQ(0, Status());
    EXPECT_EQ((std::vector<std::string>{"Statement.BeginImport()", "Statement.SetBalance(0)"}),
              Calls("Statement."));
    ASSERT_EQ(1u, dialog_->Script().fileChecks.size());
    EXPECT_EQ(0, dialog_->Script().fileChecks[0].result);
    EXPECT_EQ(std::vector<std::string>{"The file " + missing +
                                       " cannot be opened: The system cannot find the file specified."},
              Messages());

    // A folder that does not exist.
    user::Reset();
    const std::string inMissingFolder = missing + "/statement.csv";
    dialog_->Script().fileName = Wide(inMissingFolder);
    EXPECT_HR(S_OK, Import());
    EXPECT_EQ(std::vector<std::string>{"The file " + inMissingFolder +
                                       " cannot be opened: The system cannot find the path specified."},
              Messages());

    // A dialog that gives no path at all, with a file chosen all the same.
    user::Reset();
    log_->Clear();
    dialog_->Script().fileName.reset();
    EXPECT_HR(S_OK, Import());
    EXPECT_EQ(0, Status());
    EXPECT_EQ((std::vector<std::string>{"Statement.BeginImport()", "Statement.SetBalance(0)"}),
              Calls("Statement."));
    EXPECT_EQ(1u, Messages().size());
}

// Every file call of an import made to fail on its own, with an error of its kind: opening the
// statement, each read of it, closing it (and the same calls of the file check the dialog runs,
// which the import does not depend on). At each step: the status, the lines posted (those read whole
// before the failure, in order: never a line the failure cut short) and what the user is told.
TEST_F(StatementImportMessageTest, EachFileCallFailingAloneIsToldAndPostsNoLineCutShort) {
    // Lines enough for several of the reader's blocks.
    std::vector<std::string> lines = {LayoutHeader()};
    constexpr size_t kLines = 1200;
    for (size_t i = 0; i < kLines; ++i)
        lines.push_back(Line("REF" + std::to_string(i), std::to_string(i) + ".25"));
    const std::string text = FileText(lines);
    const std::map<std::string, DWORD> errorOf = {
        {"CreateFileA", ERROR_ACCESS_DENIED}, {"ReadFile", ERROR_READ_FAULT}, {"CloseHandle", ERROR_GEN_FAILURE}};
    struct Run {
        HRESULT result = E_FAIL;
        LONG status = -1;
        std::string path;
        std::vector<std::string> references;
        std::vector<std::string> told;
        std::vector<standin::FileCall> calls;
    };
    auto run = [&](std::int64_t failAt, DWORD error) {
        user::Reset();
        Run made;
        Choose(text);
        made.path = hoststub::Narrow(dialog_->Script().fileName->c_str());
        const size_t postedBefore = target_->Posted().size();
        standin::FailFileCallAt(failAt, error);
        made.result = Import();
        standin::StopFileFaults();
        made.status = Status();
        made.calls = standin::FileCallsMade();
        const std::vector<std::string> all = References();
        made.references.assign(all.begin() + static_cast<std::ptrdiff_t>(postedBefore), all.end());
        made.told = Messages();
        return made;
    };
    auto reasonOf = [](DWORD error) {
        char reason[512] = {};
        const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                            error, 0, reason, sizeof reason, nullptr);
        return std::string(reason, length >= 2 ? length - 2 : 0);
    };
    // The references of the first `count` lines.
    auto firstLines = [](size_t count) {
        std::vector<std::string> references;
        for (size_t i = 0; i < count; ++i)
            references.push_back("REF" + std::to_string(i));
        return references;
    };

    const Run clean = run(0, ERROR_SUCCESS);
    ASSERT_HR(S_OK, clean.result);
    ASSERT_EQ(firstLines(kLines), clean.references);
    ASSERT_TRUE(clean.told.empty()) << clean.told.front();
    // The import's own opening is the last; the calls before it are the file check's.
    size_t opened = clean.calls.size();
    for (size_t i = 0; i < clean.calls.size(); ++i) {
        if (clean.calls[i].function == "CreateFileA")
            opened = i;
    }
    ASSERT_LT(opened, clean.calls.size());
    EXPECT_LE(4, std::count_if(clean.calls.begin() + static_cast<std::ptrdiff_t>(opened), clean.calls.end(),
                               [](const standin::FileCall& call) { return call.function == "ReadFile"; }));
    EXPECT_EQ("CloseHandle", clean.calls.back().function);

    size_t bytesRead = 0; // by the import before the call
    for (size_t i = 0; i < clean.calls.size(); ++i) {
        const standin::FileCall& call = clean.calls[i];
        auto error = errorOf.find(call.function);
        ASSERT_NE(errorOf.end(), error) << "a file call the walk does not know: " << call.function;
        SCOPED_TRACE("call " + std::to_string(i + 1) + " of " + std::to_string(clean.calls.size()) + ": " +
                     call.function + " failing with " + std::to_string(error->second));
        const Run failed = run(static_cast<std::int64_t>(i + 1), error->second);
        EXPECT_TRUE(standin::FileCallRefused());
        EXPECT_HR(S_OK, failed.result);
        EXPECT_EQ(0, failed.status);
        if (i < opened || call.function == "CloseHandle") {
            // The file check's calls, and a close after every line was read, change nothing.
            EXPECT_EQ(firstLines(kLines), failed.references);
            EXPECT_TRUE(failed.told.empty()) << failed.told.front();
        } else if (call.function == "CreateFileA") {
            EXPECT_TRUE(failed.references.empty());
            EXPECT_EQ(std::vector<std::string>{"The file " + failed.path +
                                               " cannot be opened: " + reasonOf(error->second)},
                      failed.told);
        } else if (std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(bytesRead), '\n') == 0) {
            // Not even the header was read whole.
            EXPECT_TRUE(failed.references.empty());
            EXPECT_EQ(std::vector<std::string>{"The file " + failed.path +
                                               " cannot be read: " + reasonOf(error->second)},
                      failed.told);
        } else {
            // The lines whose line end came before the failing read are posted; the rest are not.
            const size_t whole =
                static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(bytesRead), '\n'));
            EXPECT_EQ(firstLines(whole - 1), failed.references);
            EXPECT_EQ(std::vector<std::string>{"The file " + failed.path + " cannot be read after its line " +
                                               std::to_string(whole) +
                                               ", and the lines after it were not imported: " +
                                               reasonOf(error->second)},
                      failed.told);
        }
        // What the import's read at this call took of the file, as the clean run read it.
        if (i > opened && call.function == "ReadFile")
            bytesRead = std::min(text.size(), bytesRead + call.bytes);
    }
}

} // namespace
