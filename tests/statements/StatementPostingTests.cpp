// The preparation of the reconciliation target and the posting of one line as one host
// transaction, checked from the stand-in target's call log.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hostcall/ErrorConvention.h"
#include "hoststub/HostStubs.h"
#include "statements/StatementPosting.h"

using hoststub::BankStatementStub;
using hoststub::FormatDouble;

namespace {

class StatementPostingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The count is taken before the target is created, so that TearDown can expect exactly
        // this number once the target is gone.
        liveBefore_ = hoststub::LiveStubObjects();
        target_ = new BankStatementStub();
        target_->AddRef();
    }
    void TearDown() override {
        // The reference count has to be read before Release, which may destroy the target. A count
        // of 1 means that only the fixture's reference is left; the live count after it also
        // catches a transaction that was not released.
        EXPECT_EQ(1, target_->RefCount());
        target_->Release();
        EXPECT_EQ(liveBefore_, hoststub::LiveStubObjects());
    }
    const std::vector<std::string>& Calls() const { return target_->State().Log()->Calls(); }

    BankStatementStub* target_ = nullptr;
    LONG liveBefore_ = 0;
};

// What the reader takes from a line of the host's account: the amount, the value date and the
// narrative lines by number (1 to 13), texts that live as long as the test.
std::unique_ptr<CJKBTransactionFile::LinePosting> Posting(double amount, DATE valueDate,
                                                          std::vector<std::pair<LONG, const char*>> lines,
                                                          UINT codePage = CP_ACP) {
    auto posting = std::make_unique<CJKBTransactionFile::LinePosting>();
    posting->amount = amount;
    posting->valueDate = valueDate;
    posting->codePage = codePage;
    for (const auto& [line, text] : lines)
        posting->textLines[line - 1] = text;
    return posting;
}

TEST_F(StatementPostingTest, PreparesTheTargetWithAZeroBalance) {
    PrepareStatement(target_);
    EXPECT_EQ((std::vector<std::string>{"Statement.BeginImport()", "Statement.SetBalance(0)"}), Calls());
}

TEST_F(StatementPostingTest, MakesTheSixCallsInOrder) {
    auto record = Posting(7.5, 40329, {{1, "REF"}, {2, "  B"}, {4, "C"}});
    PostLine(target_, *record, 7);
    EXPECT_EQ((std::vector<std::string>{"Statement.AddTransaction()", "Transaction.SetId(VT_I4 7)",
                                        "Transaction.SetIsCredit(1)", "Transaction.SetAmount(7.5)",
                                        "Transaction.SetDate(40329)", "Transaction.SetReference(\"REF\")",
                                        "Transaction.SetDescription(\" B C\")"}),
              Calls());
    ASSERT_EQ(1u, target_->Posted().size());
    EXPECT_EQ(VT_I4, target_->Posted()[0].idType);
}

TEST_F(StatementPostingTest, CreditIsAnAmountAboveFiveMillionths) {
    struct Case {
        double amount;
        LONG isCredit;
    };
    const Case cases[] = {{0, 0}, {0.000005, 0}, {-3.2, 0}, {-0.00001, 0}, {0.00001, 1}, {7.5, 1}};
    for (const Case& c : cases) {
        target_->State().Log()->Clear();
        auto record = Posting(c.amount, 0, {{1, "R"}});
        PostLine(target_, *record, 1);
        EXPECT_EQ(std::vector<std::string>{"Transaction.SetIsCredit(" + std::to_string(c.isCredit) + ")"},
                  target_->State().Log()->Matching("Transaction.SetIsCredit"))
            << c.amount;
        EXPECT_EQ(std::vector<std::string>{"Transaction.SetAmount(" + FormatDouble(c.amount) + ")"},
                  target_->State().Log()->Matching("Transaction.SetAmount"))
            << c.amount;
    }
}

TEST_F(StatementPostingTest, ChoosesTheDescriptionByTheReference) {
    struct Case {
        std::vector<std::pair<LONG, const char*>> lines;
        const char* reference;
        const char* description;
    };
    const Case cases[] = {
        // Without a reference, all thirteen lines joined: the description begins with a space.
        {{{2, "  B"}, {3, "C"}}, "", "   B C          "},
        {{}, "", "            "},
        {{{1, "REF"}}, "REF", ""},
        {{{1, "REF"}, {13, "  M"}}, "REF", " M"},
    };
    for (const Case& c : cases) {
        target_->State().Log()->Clear();
        auto record = Posting(1, 0, c.lines);
        PostLine(target_, *record, 1);
        EXPECT_EQ(
            (std::vector<std::string>{std::string("Transaction.SetReference(\"") + c.reference + "\")"}),
            target_->State().Log()->Matching("Transaction.SetReference"));
        EXPECT_EQ(
            (std::vector<std::string>{std::string("Transaction.SetDescription(\"") + c.description + "\")"}),
            target_->State().Log()->Matching("Transaction.SetDescription"));
    }
    // Empty texts go as empty strings, never as null ones.
    for (const hostobjects::PostedTransaction& posted : target_->Posted()) {
        EXPECT_TRUE(posted.reference.has_value());
        EXPECT_TRUE(posted.description.has_value());
    }
}

TEST_F(StatementPostingTest, ALineWithoutAValueDateGivesDateZero) {
    auto record = Posting(1, 0, {{1, "R"}});
    PostLine(target_, *record, 1);
    EXPECT_EQ(std::vector<std::string>{"Transaction.SetDate(0)"},
              target_->State().Log()->Matching("Transaction.SetDate"));
}

// The texts are read in the file's code page: the user's, or UTF-8 for a file saved as Unicode.
TEST_F(StatementPostingTest, TextsAreReadInTheFilesCodePage) {
    auto ansi = Posting(1, 0, {{1, "\xA3" "5"}, {2, "\xC2\xA3"}});
    PostLine(target_, *ansi, 1);
    auto utf8 = Posting(1, 0, {{1, "\xC2\xA3" "5"}, {2, "\xE2\x82\xAC"}, {3, "\xFF"}}, CP_UTF8);
    PostLine(target_, *utf8, 2);
    ASSERT_EQ(2u, target_->Posted().size());
    EXPECT_EQ((hostobjects::OleString{0x00A3, u'5'}), target_->Posted()[0].reference.value_or(hostobjects::OleString()));
    EXPECT_EQ((hostobjects::OleString{u' ', 0x00C2, 0x00A3}),
              target_->Posted()[0].description.value_or(hostobjects::OleString()));
    EXPECT_EQ((hostobjects::OleString{0x00A3, u'5'}), target_->Posted()[1].reference.value_or(hostobjects::OleString()));
    EXPECT_EQ((hostobjects::OleString{u' ', 0x20AC, u' ', 0xFFFD}),
              target_->Posted()[1].description.value_or(hostobjects::OleString()));
}

TEST_F(StatementPostingTest, IgnoresTheStatusesOfTheHost) {
    for (const char* operation : {"BeginImport", "SetBalance", "AddTransaction"})
        target_->State().Fail(operation, {E_FAIL, true});
    for (const char* operation :
         {"SetId", "SetIsCredit", "SetAmount", "SetDate", "SetReference", "SetDescription"})
        target_->State().FailMadeObjects(operation, {DISP_E_EXCEPTION, true});
    PrepareStatement(target_);
    EXPECT_EQ(2u, Calls().size());

    // A failed AddTransaction gives no transaction: that is a failed host call.
    auto record = Posting(1, 0, {{1, "R"}});
    try {
        PostLine(target_, *record, 1);
        ADD_FAILURE() << "posting without a transaction went on";
    } catch (const HostCallFailure& failure) {
        EXPECT_EQ(E_POINTER, failure.Status());
    }

    target_->State().ClearFailures();
    target_->State().Log()->Clear();
    PostLine(target_, *record, 2);
    EXPECT_EQ(7u, Calls().size());
    SetErrorInfo(0, nullptr);
}

TEST_F(StatementPostingTest, ATransactionThatIsNotGivenFailsAsAHostCall) {
    target_->SetGivesNoTransaction(true);
    auto record = Posting(1, 0, {{1, "R"}});
    try {
        PostLine(target_, *record, 1);
        ADD_FAILURE() << "posting without a transaction went on";
    } catch (const HostCallFailure& failure) {
        EXPECT_EQ(E_POINTER, failure.Status());
        EXPECT_EQ(nullptr, failure.ErrorInfo());
    }
    EXPECT_EQ(std::vector<std::string>{"Statement.AddTransaction()"}, Calls());
}

TEST_F(StatementPostingTest, AMissingTargetFailsAsAHostCall) {
    auto record = Posting(0, 0, {});
    for (int call = 0; call < 2; ++call) {
        try {
            if (call == 0)
                PrepareStatement(nullptr);
            else
                PostLine(nullptr, *record, 1);
            ADD_FAILURE() << "call " << call << " went on";
        } catch (const HostCallFailure& failure) {
            EXPECT_EQ(E_POINTER, failure.Status()) << call;
        }
    }
}

} // namespace
