// The statement import from end to end, as the host runs it: the statement service's operations
// through its interface, with stand-ins for the configuration service, the statement file dialog,
// the bank account and the reconciliation target, checked from their shared call log.
#include <TarqDORVNet.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "StatementImportFixture.h"
#include "common/ComTestHelpers.h"
#include "common/StatementFiles.h"
#include "component/BankStatementService.h"
#include "component/ObjectLifecycle.h"
#include "hoststub/HostStubs.h"
#include "statements/StatementImport.h"
#include "statements/TransactionFile.h"

using componenttest::Hr;
using hostobjects::OleString;
using statementtest::FileText;
using statementtest::LayoutHeader;
using statementtest::LayoutLine;
using statementtest::Wide;

using statementtest::kSettingsCall;
using statementtest::Line;
using statementtest::StatementImportTest;

namespace {

TEST_F(StatementImportTest, PostsTheAccountsLinesWithTheCallsInOrder) {
    // The middle line belongs to another account and must leave no trace in the log, not even a
    // gap in the ids. The third amount is quoted because its comma would otherwise end the field.
    Choose(FileText({LayoutHeader(), Line("FIRST", "-12.50"), Line("OTHER", "3", "99999987654321"),
                     Line("SECOND", "\"1,234.56\"")}));
    // A status other than 0 is set first, so that the 0 read after the import shows that the
    // import itself wrote it.
    ASSERT_HR(S_OK, service_->put_Status(7));
    EXPECT_HR(S_OK, Import());
    EXPECT_EQ(0, Status());
    const std::vector<std::string> expected = {
        "Configuration.Run()",
        kSettingsCall,
        "Dialog.Show()",
        "Dialog.Cancelled()",
        "Dialog.FileName()",
        "Statement.BeginImport()",
        "Statement.SetBalance(0)",
        "Account.AccountDetails()",
        "Details.AccountNumber()",
        "Details.SortCode()",
        "Statement.AddTransaction()",
        "Transaction.SetId(VT_I4 1)",
        "Transaction.SetIsCredit(0)",
        "Transaction.SetAmount(-12.5)",
        "Transaction.SetDate(40329)",
        "Transaction.SetReference(\"FIRST\")",
        "Transaction.SetDescription(\" more\")",
        "Statement.AddTransaction()",
        "Transaction.SetId(VT_I4 2)",
        "Transaction.SetIsCredit(1)",
        "Transaction.SetAmount(1234.5599999999999)", // 1234.56, as the log writes a double
        "Transaction.SetDate(40329)",
        "Transaction.SetReference(\"SECOND\")",
        "Transaction.SetDescription(\" more\")",
    };
    // The whole log is compared at once, so an added, missing or moved host call fails the test
    // even when the posted values are right.
    EXPECT_EQ(expected, log_->Calls());
    // The dialog got the host's settings with the file check in front of them, and the check
    // recognised the file.
    ASSERT_EQ(1u, dialog_->Script().hostSettingsSeen.size());
    EXPECT_EQ(std::vector<BYTE>(400, 0x3C), dialog_->Script().hostSettingsSeen[0]);
    ASSERT_EQ(1u, dialog_->Script().fileChecks.size());
    EXPECT_EQ(1, dialog_->Script().fileChecks[0].result);
    EXPECT_EQ("DORVNet Statement", dialog_->Script().fileChecks[0].description);
}

// Cancelling is no error: the HRESULT stays S_OK and only the status, 1, tells it from a finished
// import. The file name is still asked for after Cancelled(). The chosen file holds a valid line,
// so an import that went on would show in the log.
TEST_F(StatementImportTest, ACancelledDialogTouchesNeitherAccountNorTarget) {
    Choose(FileText({LayoutHeader(), Line("FIRST")}));
    dialog_->Script().cancelled = 1;
    EXPECT_HR(S_OK, Import());
    EXPECT_EQ(1, Status());
    EXPECT_EQ((std::vector<std::string>{"Configuration.Run()", kSettingsCall, "Dialog.Show()",
                                        "Dialog.Cancelled()", "Dialog.FileName()"}),
              log_->Calls());
}

TEST_F(StatementImportTest, MatchesTheAccountByItsSortCodeAndNumber) {
    struct Case {
        const char* what;
        std::optional<std::string> sortCode;
        std::optional<std::string> accountNumber;
        std::vector<std::string> posted;
    };
    // A line's ACCOUNTNO value is the six digits of the sort code followed by the account number.
    // C has two digits after the eighth of its number and still matches 12345678. D differs from
    // the host's account only in its sort code, F has a number of six digits, and E has no value
    // at all.
    const std::string lines = FileText({LayoutHeader(), Line("A"), Line("B", "1", "40123487654321"),
                                        Line("C", "1", "4012341234567890"), Line("D", "1", "50123412345678"),
                                        Line("E", "1", ""), Line("F", "1", "401234123456")});
    // The byte 31 cases stand on both sides of the cut: 23 spaces and the 8 characters of 40-12-34
    // make 31 bytes and keep all six digits, while 24 spaces make 32, so the last 4 is lost and
    // 40123 matches nothing.
    const Case cases[] = {
        {"40-12-34", "40-12-34", "12345678", {"A", "C"}},
        {"401234", "401234", "12345678", {"A", "C"}},
        {"spaced", " 40 12 34 ", "12345678", {"A", "C"}},
        {"other number", "401234", "87654321", {"B"}},
        // The account number is compared as it is: no trimming, no filling.
        {"short number", "401234", "123456", {"F"}},
        {"padded number", "401234", "12345678 ", {}},
        {"empty texts", "", "", {"E"}},
        // A host text is cut to 31 bytes before its digits are taken.
        {"sort code at byte 31", std::string(23, ' ') + "40-12-34", "12345678", {"A", "C"}},
        {"sort code past byte 31", std::string(24, ' ') + "40-12-34", "12345678", {}},
        {"very long texts", std::string(5000, '4'), std::string(5000, '1'), {}},
    };
    for (const Case& c : cases) {
        target_->State().Log()->Clear();
        account_->Details().sortCode =
            c.sortCode ? std::optional<OleString>(Wide(*c.sortCode)) : std::nullopt;
        account_->Details().accountNumber =
            c.accountNumber ? std::optional<OleString>(Wide(*c.accountNumber)) : std::nullopt;
        // Clearing the log does not empty the target's list of transactions. The count taken here
        // marks where this case's own postings begin.
        size_t before = target_->Posted().size();
        Choose(lines);
        EXPECT_HR(S_OK, Import()) << c.what;
        std::vector<std::string> all = References();
        std::vector<std::string> posted(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        EXPECT_EQ(c.posted, posted) << c.what;
    }
}

TEST_F(StatementImportTest, TwoAccountsInOneFilePostOnlyTheHostsNumberedWithoutGaps) {
    // Lines of the other account stand before, between and after the host's. The ids count posted
    // lines and not file lines: A2 is the fifth line below the headings and still gets id 2.
    Choose(FileText({LayoutHeader(), Line("X1", "1", "99999911111111"), Line("A1"),
                     Line("X2", "1", "99999911111111"), Line("X3", "1", "99999911111111"), Line("A2"),
                     Line("A3"), Line("X4", "1", "99999911111111")}));
    EXPECT_HR(S_OK, Import());
    EXPECT_EQ((std::vector<std::string>{"A1", "A2", "A3"}), References());
    EXPECT_EQ((std::vector<LONG>{1, 2, 3}), Ids());

    // A second import of the same file posts the lines again, numbered from 1.
    EXPECT_HR(S_OK, Import());
    EXPECT_EQ((std::vector<std::string>{"A1", "A2", "A3", "A1", "A2", "A3"}), References());
    EXPECT_EQ((std::vector<LONG>{1, 2, 3, 1, 2, 3}), Ids());
}

TEST_F(StatementImportTest, FailingAccountDetailsKeepTheTextsOfTheLastImport) {
    const std::string text =
        FileText({LayoutHeader(), Line("A"), Line("E", "1", ""), Line("O", "1", "11111122222222")});
    // The steps depend on their order, since each import starts from the sort code and number that
    // the one before it left in the service.
    struct Step {
        const char* what;
        bool detailsFail;
        std::string sortCode;
        std::vector<std::string> posted;
    };
    // The first import has no texts yet: only the line without an ACCOUNTNO value matches. Then the
    // account's own lines, and they stay when the details fail again.
    const Step steps[] = {
        {"first import, details fail", true, "40-12-34", {"E"}},
        {"second import, details given", false, "40-12-34", {"A"}},
        {"third import, details fail", true, "11-11-11", {"A"}},
    };
    size_t before = 0;
    // The third step offers the sort code 11-11-11, which must not be read. If it were, A would no
    // longer match and nothing would be posted, so A in the result proves that the old texts are
    // still in use.
    for (const Step& step : steps) {
        log_->Clear();
        account_->State().ClearFailures();
        if (step.detailsFail)
            account_->State().Fail("AccountDetails", {E_FAIL, true});
        account_->Details().sortCode = Wide(step.sortCode);
        Choose(text);
        EXPECT_HR(S_OK, Import()) << step.what;
        EXPECT_EQ(0, Status()) << step.what;
        // Without a details object neither text can be asked for, which gives 0 calls. With one
        // there are two, AccountNumber and SortCode.
        EXPECT_EQ(step.detailsFail ? 0u : 2u, Calls("Details.").size()) << step.what;
        std::vector<std::string> all = References();
        std::vector<std::string> posted(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        before = all.size();
        EXPECT_EQ(step.posted, posted) << step.what;
        // A failing host call can leave an error object on the thread, so it is cleared before the
        // next step.
        componenttest::ClearThreadError();
    }
}

TEST_F(StatementImportTest, DetailsThatGiveNoTextsKeepTheLastOnes) {
    const std::string text = FileText({LayoutHeader(), Line("A"), Line("E", "1", "")});
    Choose(text);
    EXPECT_HR(S_OK, Import());
    // The details' statuses are not examined: failing getters, or getters without texts, change nothing.
    hoststub::State(account_->Details()).Fail("SortCode", {E_FAIL, true});
    account_->Details().accountNumber.reset();
    Choose(text);
    EXPECT_HR(S_OK, Import());
    hoststub::State(account_->Details()).ClearFailures();
    account_->SetGivesNoDetails(true);
    Choose(text);
    EXPECT_HR(S_OK, Import());
    EXPECT_EQ((std::vector<std::string>{"A", "A", "A"}), References());
}

// Whatever stops the import before the file is known, a failed call or a service that is not
// registered, the caller gets the same HRESULT, and neither the account nor the target is touched.
TEST_F(StatementImportTest, HostFailuresBeforeTheFileLeaveAsFailedHostCalls) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"GetStatementFileSettings fails",
         [this] {
             configuration_->Fail("GetStatementFileSettings", {E_FAIL, true});
         }},
        {"Show fails",
         [this] {
             dialog_->Fail("Show", {E_ACCESSDENIED, false});
         }},
        {"no dialog", [this] { dialog_.reset(); }},
        {"no configuration service", [this] { configuration_.reset(); }},
    };
    for (const Case& c : cases) {
        // Each case on fresh registrations.
        dialog_.reset();
        configuration_.reset();
        // Both old registrations are gone by now. Assigning straight over them would build the new
        // one while the old one still stood, and the old one's destructor would run last.
        configuration_ = std::make_unique<hoststub::ConfigurationRegistration>(log_);
        dialog_ = std::make_unique<hoststub::StatementFileDialogRegistration>(log_);
        log_->Clear();
        Choose(FileText({LayoutHeader(), Line("A")}));
        // The case's own arrangement comes after the common set-up, because two of the cases take
        // away a registration that the lines above have just made.
        c.arrange();
        ASSERT_HR(S_OK, service_->put_Status(5));
        EXPECT_HR(Hr(0x80020009), Import()) << c.what;
        // The status goes from 5 to 0 here as well, the same value as after a successful import.
        // Only the HRESULT tells the two apart.
        EXPECT_EQ(0, Status()) << c.what;
        EXPECT_FALSE(componenttest::TakeThreadError().present) << c.what;
        EXPECT_TRUE(Calls("Statement.").empty()) << c.what;
        EXPECT_TRUE(Calls("Account.").empty()) << c.what;
        EXPECT_TRUE(Calls("Dialog.Cancelled").empty()) << c.what;
    }
}

TEST_F(StatementImportTest, ATransactionNotGivenEndsTheImportAsAFailedHostCall) {
    Choose(FileText({LayoutHeader(), Line("A1"), Line("A2"), Line("A3")}));
    // The first AddTransaction goes through and the second fails. A1 stays at the target, as
    // nothing is taken back, and A3 is not tried, which is why the log has two calls and not
    // three.
    target_->State().Fail("AddTransaction", {E_OUTOFMEMORY, false}, 2, 1);
    EXPECT_HR(Hr(0x80020009), Import());
    EXPECT_EQ(0, Status());
    EXPECT_EQ((std::vector<std::string>{"A1"}), References());
    EXPECT_EQ(2u, Calls("Statement.AddTransaction").size());
}

// The arguments are checked before anything else happens: the status keeps its 5 and no host
// object is called. The error is read after each call, so that each message belongs to its own
// call.
TEST_F(StatementImportTest, MissingArgumentsAreInvalid) {
    Choose(FileText({LayoutHeader(), Line("A")}));
    ASSERT_HR(S_OK, service_->put_Status(5));
    EXPECT_HR(Hr(0x800AFFFC), service_->ImportStatement(nullptr, target_));
    EXPECT_EQ("Invalid argument", componenttest::TakeThreadError().description);
    EXPECT_HR(Hr(0x800AFFFC), service_->ImportStatement(account_, nullptr));
    EXPECT_EQ("Invalid argument", componenttest::TakeThreadError().description);
    EXPECT_EQ(5, Status());
    EXPECT_TRUE(log_->Calls().empty());
}

TEST_F(StatementImportTest, GetStatusTextGivesNoText) {
    for (LONG code : {0, 1, -1, 300}) {
        // A marker, not a string: it may be compared but not read or freed. It must come back
        // unchanged, so a caller has to set its own pointer to null before the call if it means to
        // test or free it afterwards.
        BSTR text = reinterpret_cast<BSTR>(static_cast<std::uintptr_t>(0x1234));
        EXPECT_HR(S_OK, service_->GetStatusText(code, &text)) << code;
        EXPECT_EQ(reinterpret_cast<BSTR>(static_cast<std::uintptr_t>(0x1234)), text) << code;
        EXPECT_HR(Hr(0x800AFFFC), service_->GetStatusText(code, nullptr)) << code;
        componenttest::ThreadError error = componenttest::TakeThreadError();
        EXPECT_TRUE(error.present) << code;
        EXPECT_EQ("Invalid argument", error.description) << code;
    }
    // The codes asked about, 1 among them, do not become the service's status.
    EXPECT_EQ(0, Status());
}

// A line ends at a carriage return, a line feed or both together, in any mix within one file.
TEST_F(StatementImportTest, EveryLineEndEndsALine) {
    const std::string a = Line("A");
    const std::string b = Line("B");
    const std::string c = Line("C");
    const std::string h = LayoutHeader();
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"LF", h + "\n" + a + "\n" + b + "\n" + c + "\n"},
        {"CR LF", h + "\r\n" + a + "\r\n" + b + "\r\n" + c + "\r\n"},
        {"CR, as a spreadsheet saves CSV (Macintosh)", h + "\r" + a + "\r" + b + "\r" + c + "\r"},
        {"CR, and none after the last line", h + "\r" + a + "\r" + b + "\r" + c},
        {"LF, and none after the last line", h + "\n" + a + "\n" + b + "\n" + c},
        {"mixed", h + "\r\n" + a + "\r" + b + "\n" + c + "\r\n"},
        {"CR CR LF: a blank line between", h + "\r" + a + "\r\r\n" + b + "\r" + c},
        {"LF CR: a blank line between", h + "\n" + a + "\n\r" + b + "\n\r" + c + "\n\r"},
        {"blank lines of each kind", h + "\r\r\n\n" + a + "\r\n\r\n" + b + "\r\r" + c + "\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = static_cast<std::ptrdiff_t>(target_->Posted().size());
        dialog_->Script().fileChecks.clear();
        Choose(c.text);
        EXPECT_HR(S_OK, Import());
        const std::vector<std::string> references = References();
        EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}),
                  std::vector<std::string>(references.begin() + before, references.end()));
        const std::vector<LONG> ids = Ids();
        EXPECT_EQ((std::vector<LONG>{1, 2, 3}), std::vector<LONG>(ids.begin() + before, ids.end()));
        ASSERT_EQ(1u, dialog_->Script().fileChecks.size());
        EXPECT_EQ(1, dialog_->Script().fileChecks[0].result);
    }
}

// The file's text form is told by the mark it starts with: UTF-8 and UTF-16 (either byte order)
// reach the host as the characters they hold; without a mark, the bytes are the user's code page.
TEST_F(StatementImportTest, TheFilesMarkTellsItsTextForm) {
    const std::string utf8Mark = "\xEF\xBB\xBF";
    auto file = [](const std::string& reference) { return FileText({LayoutHeader(), Line(reference)}); };
    const OleString pound = {0x00A3, u'5'};
    struct Case {
        const char* what;
        std::string bytes;
        OleString reference;
    };
    const Case cases[] = {
        {"no mark: Windows-1252", file("\xA3" "5"), pound},
        {"no mark, UTF-8 bytes: read in the code page", file("\xC2\xA3" "5"), {0x00C2, 0x00A3, u'5'}},
        {"UTF-8", utf8Mark + file("\xC2\xA3" "5"), pound},
        {"UTF-8, a character of three bytes", utf8Mark + file("\xE2\x82\xAC" "5"), {0x20AC, u'5'}},
        {"UTF-8, a character beyond 16 bits", utf8Mark + file("\xF0\x9F\x98\x80"), {0xD83D, 0xDE00}},
        {"UTF-8, bytes that are no character", utf8Mark + file("\xC3(\xFF"), {0xFFFD, u'(', 0xFFFD}},
        {"UTF-8, cut at 511 bytes inside a character",
         utf8Mark + file("ab" + [] {
             std::string pounds;
             for (int i = 0; i < 300; ++i)
                 pounds += "\xC2\xA3";
             return pounds;
         }()),
         [] {
             OleString expected = {u'a', u'b'};
             expected.append(254, 0x00A3);
             expected.push_back(0xFFFD);
             return expected;
         }()},
        {"UTF-16", statementtest::Utf16(file("\xC2\xA3" "5"), false), pound},
        {"big-endian UTF-16", statementtest::Utf16(file("\xC2\xA3" "5"), true), pound},
        {"UTF-16, a character beyond 16 bits", statementtest::Utf16(file("\xF0\x9F\x98\x80"), false),
         {0xD83D, 0xDE00}},
        {"UTF-16 with CR line ends", statementtest::Utf16(LayoutHeader() + "\r" + Line("\xC2\xA3" "5") + "\r", false),
         pound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = target_->Posted().size();
        dialog_->Script().fileChecks.clear();
        Choose(c.bytes);
        EXPECT_HR(S_OK, Import());
        ASSERT_EQ(before + 1, target_->Posted().size());
        const hostobjects::PostedTransaction& posted = target_->Posted()[before];
        ASSERT_TRUE(posted.reference.has_value());
        EXPECT_EQ(c.reference, *posted.reference);
        EXPECT_EQ(40329, posted.date.value_or(-1));
        EXPECT_EQ(Wide(" more"), posted.description.value_or(OleString()));
        ASSERT_EQ(1u, dialog_->Script().fileChecks.size());
        EXPECT_EQ(1, dialog_->Script().fileChecks[0].result);
    }
}

// A UTF-16 code unit that is no character gives U+FFFD.
TEST_F(StatementImportTest, UnpairedUtf16UnitsAreReplaced) {
    std::string bytes = statementtest::Utf16(FileText({LayoutHeader(), Line("R")}), false);
    // "R" is the reference; a lone low surrogate goes before it, a lone high one after it.
    const size_t r = bytes.find(std::string(",\0R\0,\0", 6));
    ASSERT_NE(std::string::npos, r);
    bytes.replace(r + 2, 2, std::string("\x00\xDCR\0\x00\xD8", 6));
    Choose(bytes);
    EXPECT_HR(S_OK, Import());
    ASSERT_EQ(1u, target_->Posted().size());
    EXPECT_EQ((OleString{0xFFFD, u'R', 0xFFFD}), target_->Posted()[0].reference.value_or(OleString()));
}

TEST(CheckStatementFile, CountsTheFirstLinesFieldsOnly) {
    statementtest::TempFiles files;
    struct Case {
        const char* what;
        std::string text;
        LONG expected;
    };
    const Case cases[] = {
        {"56 fields without headings", std::string(55, ',') + "\nanything\n", 1},
        {"56 fields, no line end", std::string(55, ','), 1},
        {"the layout", LayoutHeader() + "\n", 1},
        {"55 fields", std::string(54, ',') + "\n" + LayoutHeader() + "\n", 0},
        {"56 fields but one quoted open", "\"" + std::string(55, ',') + "\n", 0},
        {"an empty file", "", 0},
        // The file check reads the header as the import does.
        {"56 fields ended by a carriage return", std::string(55, ',') + "\ranything\r", 1},
        {"56 fields after the UTF-8 mark", "\xEF\xBB\xBF" + std::string(55, ',') + "\n", 1},
        {"56 fields in UTF-16", statementtest::Utf16(std::string(55, ',') + "\r\n", false), 1},
        {"56 fields in big-endian UTF-16", statementtest::Utf16(std::string(55, ',') + "\r\n", true), 1},
    };
    for (const Case& c : cases) {
        char description[64] = "unchanged";
        EXPECT_EQ(c.expected, CheckStatementFile(description, files.Write(c.text).c_str())) << c.what;
        EXPECT_STREQ(c.expected ? "DORVNet Statement" : "unchanged", description) << c.what;
    }
    char description[64] = "unchanged";
    EXPECT_EQ(0, CheckStatementFile(description, files.Missing().c_str()));
    EXPECT_EQ(0, CheckStatementFile(description, nullptr));
    EXPECT_STREQ("unchanged", description);
    EXPECT_EQ(1, CheckStatementFile(nullptr, files.Write(LayoutHeader()).c_str()));
}

} // namespace
