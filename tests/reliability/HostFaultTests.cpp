// Host faults at every call the component makes into the host. Each row of the matrix makes one
// host operation of the export, the import or the bank's Configure misbehave (fail with a negative
// status, once without and once with the host's error object; give nothing; give an over-long text;
// not be made at all) and checks how the operation ends: its result and the service's status, the
// payment file (complete, or none at all: a rejected batch or a missing payment leaves none), the payments' statuses, the settings file, the
// transactions posted, the thread's error object, the files left open and every reference the
// component took. Each row is a test of its own, named after the fault.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ReliabilityHost.h"
#include "component/Bank.h"
#include "component/ModuleState.h"

namespace {

using componenttest::Hr;
using hostobjects::OleString;
using hostobjects::PaymentItemValues;
using reliabilitytest::Host;
using reliabilitytest::Wide;
namespace user = standin::scripted_user;
namespace fs = std::filesystem;

constexpr HRESULT kFailedHostCall = Hr(0x80020009);
// The service status each run starts from, so that a status the operation never set shows.
constexpr LONG kUntouched = 7;
// The payments' status before the export: no code the export sets.
constexpr LONG kNoStatus = 99;
constexpr int kNoFile = -1;

// The ways a host operation fails in the matrix: a plain failing status, and a status of the
// component's own facility that comes with the host's error object (neither may reach the host as
// if it were the component's).
struct FailureKind {
    const char* name;
    hoststub::Failure failure;
};
const FailureKind kFailures[] = {
    {"Fails", {E_FAIL, false}},
    {"FailsWithErrorObject", {Hr(0x800AFFFD), true}},
};
const char kHostDescription[] = "host failure"; // what the stand-ins publish

// 100,000 characters of letters, digits, punctuation, a character of the ANSI code page, one that
// maps to it by best fit and one outside it.
const OleString& LongText() {
    static const OleString text = [] {
        const OleString piece = OLESTR("Long text \u00E9\u20AC\u6F22 0-9 ");
        OleString built;
        while (built.size() < 100000)
            built += piece;
        built.resize(100000);
        return built;
    }();
    return text;
}

std::string DigitsOf(const OleString& text) {
    std::string digits;
    for (OLECHAR c : text) {
        if (c >= '0' && c <= '9')
            digits.push_back(static_cast<char>(c));
    }
    return digits;
}

// An account number as the settings keys hold it: each character other than an ASCII letter or
// digit as "_".
std::string KeyCharacters(const OleString& text) {
    std::string key;
    for (OLECHAR c : text) {
        const bool kept = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        key.push_back(kept ? static_cast<char>(c) : '_');
    }
    return key;
}

enum class Operation { Export, Import, Configure };

const char* OperationName(Operation operation) {
    switch (operation) {
    case Operation::Export:
        return "Export";
    case Operation::Import:
        return "Import";
    case Operation::Configure:
        return "Configure";
    }
    return "?";
}

struct Expected {
    HRESULT result = S_OK;
    LONG status = 0; // the service's status value afterwards
    // Export: the payment file's data records (kNoFile: no file at all), its contra record and
    // UTL1's credit count; the payments' statuses in batch order.
    int dataRecords = 3;
    bool contra = true;
    int creditCount = 3;
    std::vector<LONG> paymentStatuses = {0, 0, 0};
    // Import: the transactions the target gave out.
    size_t posted = Host::kStatementLines;
};

// A complete payment file of three payments, each passing its checks.
Expected Written() {
    return {};
}
// A batch checked in full and rejected: no payment file is left, and the payments hold `statuses`
// (20 for those that passed their own checks).
Expected Rejected(std::vector<LONG> statuses) {
    Expected expected;
    expected.result = 1;
    expected.status = 1;
    expected.dataRecords = kNoFile;
    expected.contra = false;
    expected.paymentStatuses = std::move(statuses);
    return expected;
}
// An export that ends before it starts: the service's status untouched, no file, no payment touched.
Expected ExportEndsAtOnce(HRESULT result) {
    Expected expected;
    expected.result = result;
    expected.status = kUntouched;
    expected.dataRecords = kNoFile;
    expected.contra = false;
    expected.paymentStatuses = {kNoStatus, kNoStatus, kNoStatus};
    return expected;
}
Expected Posted(size_t posted) {
    Expected expected;
    expected.posted = posted;
    return expected;
}
// An import that fails before the file is read.
Expected ImportFailsBeforeTheFile() {
    Expected expected;
    expected.result = kFailedHostCall;
    expected.posted = 0;
    return expected;
}
Expected NoFileChosen() {
    Expected expected;
    expected.status = 1;
    expected.posted = 0;
    return expected;
}
Expected Configured(HRESULT result) {
    Expected expected;
    expected.result = result;
    return expected;
}

struct HostFault {
    std::string name;
    Operation operation;
    // The row of the host interface tables covered, as "IPaymentItem.Amount".
    std::string covers;
    // The start of the call's log entry, which the run must show; empty when the fault is that the
    // object was never made.
    std::string logged;
    std::function<void(Host&)> arrange;
    Expected expected;
    // Checks of this row's own, after the common ones; may be empty.
    std::function<void(Host&)> check;
    // A run without any fault, to show the harness sees a clean run as clean.
    bool control = false;
};

void PrintTo(const HostFault& fault, std::ostream* out) {
    *out << fault.name;
}

using Arrange = std::function<void(Host&)>;
using ArrangeFailure = std::function<void(Host&, const hoststub::Failure&)>;
using Check = std::function<void(Host&)>;

class Matrix {
public:
    void Control(Operation operation, Expected expected, Check check) {
        rows_.push_back({std::string(OperationName(operation)) + "_NoFault", operation, "", "", [](Host&) {},
                         std::move(expected), std::move(check), true});
    }
    // One fault of its own kind: `kind` names it ("GivesNoText", "GivesOverLongText", ...).
    void Add(Operation operation, const std::string& what, const std::string& kind, std::string covers,
             std::string logged, Arrange arrange, Expected expected, Check check = {}) {
        rows_.push_back({Name(operation, what, kind), operation, std::move(covers), std::move(logged),
                         std::move(arrange), std::move(expected), std::move(check)});
    }
    // A failing host operation: one row for each kind of failure.
    void AddFailing(Operation operation, const std::string& what, const std::string& covers,
                    const std::string& logged, const ArrangeFailure& arrange, const Expected& expected,
                    const Check& check = {}) {
        for (const FailureKind& kind : kFailures) {
            hoststub::Failure failure = kind.failure;
            Add(
                operation, what, kind.name, covers, logged,
                [arrange, failure](Host& host) { arrange(host, failure); }, expected, check);
        }
    }
    std::vector<HostFault> Rows() && { return std::move(rows_); }

private:
    static std::string Name(Operation operation, const std::string& what, const std::string& kind) {
        return std::string(OperationName(operation)) + "_" + what + "_" + kind;
    }
    std::vector<HostFault> rows_;
};

// ---- Checks of single rows -------------------------------------------------------------------

Check NothingShown() {
    return [](Host&) {
        EXPECT_TRUE(user::Dialogs().empty()) << "the batch dialog was shown";
        EXPECT_TRUE(user::SaveDialogs().empty()) << "the file chooser was shown";
    };
}

// The serial number advanced under the key made from `accountKey`, and under no other.
Check SerialStoredUnder(std::string accountKey) {
    return [accountKey](Host&) {
        EXPECT_EQ("000002", Host::Setting(CString(("DORVNetVolID" + accountKey).c_str())));
        if (accountKey != reliabilitytest::kAccountKey) {
            EXPECT_EQ("<none>", Host::Setting(CString("DORVNetVolID202959_63748472")));
        }
    };
}

// The data record of payment `index` holds `text` at `start` (positions counted from 1).
Check DataRecordHolds(size_t index, int start, std::string text) {
    return [index, start, text](Host& host) {
        reliabilitytest::PaymentFile file = reliabilitytest::ReadPaymentFile(host.PaymentFilePath());
        ASSERT_GT(file.records.size(), 4 + index);
        EXPECT_EQ(text, file.records[4 + index].substr(static_cast<size_t>(start - 1), text.size()));
    };
}

// The transactions posted carry every value but the one `missing` names.
Check PostedWithout(std::string missing) {
    return [missing](Host& host) {
        const hostobjects::PostedTransactions& posted = host.target->Posted();
        ASSERT_EQ(Host::kStatementLines, posted.size());
        for (size_t i = 0; i < posted.size(); ++i) {
            const hostobjects::PostedTransaction& t = posted[i];
            EXPECT_EQ(missing != "SetId", t.id.has_value()) << i;
            EXPECT_EQ(missing != "SetDate", t.date.has_value()) << i;
            EXPECT_EQ(missing != "SetReference", t.reference.has_value()) << i;
            EXPECT_EQ(missing != "SetIsCredit", t.isCredit.has_value()) << i;
            EXPECT_EQ(missing != "SetDescription", t.description.has_value()) << i;
            EXPECT_EQ(missing != "SetAmount", t.amount.has_value()) << i;
        }
    };
}

// The lines of the account, in file order and numbered from 1.
Check PostedInOrder(size_t count) {
    return [count](Host& host) {
        const hostobjects::PostedTransactions& posted = host.target->Posted();
        ASSERT_EQ(count, posted.size());
        for (size_t i = 0; i < count; ++i) {
            EXPECT_EQ(static_cast<LONG>(i + 1), posted[i].id.value_or(-1));
            ASSERT_TRUE(posted[i].reference.has_value());
            EXPECT_EQ(Host::StatementReferences()[i], hoststub::Narrow(posted[i].reference->c_str()));
        }
    };
}

Check TargetUntouched() {
    return [](Host& host) { EXPECT_TRUE(host.log->Matching("Statement.").empty()); };
}

// ---- The matrix ------------------------------------------------------------------------------

// The text getters of the payment item: the status a payment ends with when the getter gives no
// text (or fails, which the record writer takes the same way), and when it gives an over-long one.
struct ItemText {
    const char* operation;
    std::optional<OleString> PaymentItemValues::*member;
    LONG statusWithout;
    LONG statusWhenLong;
};
const ItemText kItemTexts[] = {
    {"PayerSortCode", &PaymentItemValues::payerSortCode, 23, 23},
    {"PayerAccountNumber", &PaymentItemValues::payerAccountNumber, 24, 24},
    {"PayerAccountName", &PaymentItemValues::payerAccountName, 0, 0},
    {"PayeeBacsReference", &PaymentItemValues::payeeBacsReference, 0, 0},
    {"PayeeSortCode", &PaymentItemValues::payeeSortCode, 28, 28},
    {"PayeeAccountNumber", &PaymentItemValues::payeeAccountNumber, 29, 29},
    {"PayeeAccountName", &PaymentItemValues::payeeAccountName, 30, 0},
    {"PayeeRollNumber", &PaymentItemValues::payeeRollNumber, 0, 0},
    {"Details", &PaymentItemValues::details, 0, 0},
};

Expected AllPayments(LONG status) {
    return status == 0 ? Written() : Rejected({status, status, status});
}

void ForEachItem(Host& host, const std::function<void(Host::Item&)>& apply) {
    for (Host::Item& item : host.items)
        apply(item);
}

void AddExportRows(Matrix& m) {
    const Operation op = Operation::Export;
    m.Control(op, Written(), [](Host& host) {
        DataRecordHolds(1, 32, "/AB1")(host);
        SerialStoredUnder(reliabilitytest::kAccountKey)(host);
    });

    // The configuration service.
    m.Add(
        op, "ConfigurationService", "CannotBeCreated", "CLSID_BankConfiguration creation", "",
        [](Host& host) { host.configuration->Settings().creationFailure = E_OUTOFMEMORY; },
        ExportEndsAtOnce(kFailedHostCall), NothingShown());
    m.Add(
        op, "ConfigurationService", "NotRegistered", "CLSID_BankConfiguration creation", "",
        [](Host& host) { host.configuration.reset(); }, ExportEndsAtOnce(kFailedHostCall), NothingShown());
    m.AddFailing(
        op, "GetPaymentFileSettings", "ITarqBankConfiguration.GetPaymentFileSettings",
        "Configuration.GetPaymentFileSettings(",
        [](Host& host, const hoststub::Failure& f) { host.configuration->Fail("GetPaymentFileSettings", f); },
        ExportEndsAtOnce(kFailedHostCall), NothingShown());
    m.Add(
        op, "GetPaymentFileSettings", "WritesNothing", "ITarqBankConfiguration.GetPaymentFileSettings",
        "Configuration.GetPaymentFileSettings(",
        [](Host& host) { host.configuration->Settings().writes = hostobjects::HostWrites::Nothing; }, Written());
    m.Add(
        op, "GetPaymentFileSettings", "FillsBuffersWithoutTerminator",
        "ITarqBankConfiguration.GetPaymentFileSettings", "Configuration.GetPaymentFileSettings(",
        [](Host& host) {
            host.configuration->Settings().writes = hostobjects::HostWrites::FullBuffersWithoutTerminator;
        },
        Written(),
        [](Host&) {
            // The directory of 1023 fill characters is too long to be searched: it is not called
            // missing, and the chooser starts from it whole.
            EXPECT_TRUE(user::MessageBoxes().empty()) << user::MessageBoxes()[0].text;
            ASSERT_EQ(1u, user::SaveDialogs().size());
            EXPECT_LT(1023u, user::SaveDialogs()[0].initialFile.size());
        });
    m.Add(
        op, "GetPaymentFileSettings", "GivesOverLongTexts", "ITarqBankConfiguration.GetPaymentFileSettings",
        "Configuration.GetPaymentFileSettings(",
        [](Host& host) {
            host.configuration->Settings().defaultFileName = std::string(100000, 'N');
            host.configuration->Settings().extension = "TXTX";
            host.configuration->Settings().defaultDirectory = std::string(100000, 'D');
        },
        Written(),
        [](Host&) {
            ASSERT_EQ(1u, user::SaveDialogs().size());
            EXPECT_EQ("TXT", user::SaveDialogs()[0].defaultExtension);
        });

    // The batch.
    // A batch that cannot say how many payments it holds: a file of it could lack every one.
    Expected noCount = Written();
    noCount.status = 2;
    noCount.dataRecords = kNoFile;
    noCount.contra = false;
    noCount.paymentStatuses = {kNoStatus, kNoStatus, kNoStatus};
    m.AddFailing(
        op, "BatchCount", "IPaymentBatch.Count", "Batch.Count(",
        [](Host& host, const hoststub::Failure& f) { host.batch->State().Fail("Count", f); }, noCount);
    // A payment that cannot be fetched: the file would lack it, so none is left.
    Expected noItem = Written();
    noItem.status = 2;
    noItem.dataRecords = kNoFile;
    noItem.contra = false;
    noItem.paymentStatuses = {kNoStatus, kNoStatus, kNoStatus};
    m.AddFailing(
        op, "BatchItem", "IPaymentBatch.Item", "Batch.Item(",
        [](Host& host, const hoststub::Failure& f) { host.batch->State().Fail("Item", f); }, noItem);
    m.Add(
        op, "BatchItem", "GivesNoItem", "IPaymentBatch.Item", "Batch.Item(",
        [](Host& host) { host.batch->givesNoItem = true; }, noItem);
    // The payment the contra record is made from: a file without its contra would not balance. The
    // payments, all checked and passed, are fetched once more (calls 5 to 7 of Item) and given 42:
    // nothing was sent. One that cannot be fetched then, or refuses the status, keeps its 0.
    Expected noContra = Written();
    noContra.status = 2;
    noContra.dataRecords = kNoFile;
    noContra.contra = false;
    noContra.paymentStatuses = {42, 42, 42};
    m.AddFailing(
        op, "BatchItemForTheContra", "IPaymentBatch.Item", "Batch.Item(",
        [](Host& host, const hoststub::Failure& f) { host.batch->State().Fail("Item", f, 4, 1); }, noContra);
    // The same when the first payment's paying account, read again for the contra, is gone (a
    // contra that would debit no account), with a failure among those fetches or statuses.
    auto contraDebitsNothing = [](Host& host) {
        host.items[0].state->Fail("PayerSortCode", {E_FAIL, false}, 2, 1);
    };
    Expected noContraSecondUntold = noContra;
    noContraSecondUntold.paymentStatuses = {42, 0, 42};
    m.AddFailing(
        op, "BatchItemOfAFileNotWritten", "IPaymentBatch.Item", "Batch.Item(",
        [contraDebitsNothing](Host& host, const hoststub::Failure& f) {
            contraDebitsNothing(host);
            host.batch->State().Fail("Item", f, 6, 1);
        },
        noContraSecondUntold);
    Expected noContraFirstUntold = noContra;
    noContraFirstUntold.paymentStatuses = {0, 42, 42};
    m.AddFailing(
        op, "ItemSetStatusOfAPassedPaymentOfAFileNotWritten", "IPaymentItem.SetStatus", "PaymentItem.SetStatus(42)",
        [contraDebitsNothing](Host& host, const hoststub::Failure& f) {
            contraDebitsNothing(host);
            host.items[0].state->Fail("SetStatus", f, 2, 1);
        },
        noContraFirstUntold);

    // The paying account and its details.
    m.AddFailing(
        op, "AccountDetails", "IBankAccount.AccountDetails", "Account.AccountDetails(",
        [](Host& host, const hoststub::Failure& f) { host.account->State().Fail("AccountDetails", f); },
        Written(), SerialStoredUnder(""));
    m.Add(
        op, "AccountDetails", "GivesNoDetails", "IBankAccount.AccountDetails", "Account.AccountDetails(",
        [](Host& host) { host.account->SetGivesNoDetails(true); }, Written(), SerialStoredUnder(""));
    m.AddFailing(
        op, "DetailsSortCode", "IBankAccountDetails.SortCode", "Details.SortCode(",
        [](Host& host, const hoststub::Failure& f) { hoststub::State(host.account->Details()).Fail("SortCode", f); },
        Written(), SerialStoredUnder("_63748472"));
    m.Add(
        op, "DetailsSortCode", "GivesNoText", "IBankAccountDetails.SortCode", "Details.SortCode(",
        [](Host& host) { host.account->Details().sortCode.reset(); }, Written(),
        SerialStoredUnder("_63748472"));
    m.Add(
        op, "DetailsSortCode", "GivesOverLongText", "IBankAccountDetails.SortCode", "Details.SortCode(",
        [](Host& host) { host.account->Details().sortCode = LongText(); }, Written(),
        SerialStoredUnder(DigitsOf(LongText()) + "_63748472"));
    m.AddFailing(
        op, "DetailsAccountNumber", "IBankAccountDetails.AccountNumber", "Details.AccountNumber(",
        [](Host& host, const hoststub::Failure& f) {
            hoststub::State(host.account->Details()).Fail("AccountNumber", f);
        },
        Written(), SerialStoredUnder("202959_"));
    m.Add(
        op, "DetailsAccountNumber", "GivesNoText", "IBankAccountDetails.AccountNumber",
        "Details.AccountNumber(", [](Host& host) { host.account->Details().accountNumber.reset(); },
        Written(), SerialStoredUnder("202959_"));
    m.Add(
        op, "DetailsAccountNumber", "GivesOverLongText", "IBankAccountDetails.AccountNumber",
        "Details.AccountNumber(", [](Host& host) { host.account->Details().accountNumber = LongText(); },
        Written(), SerialStoredUnder("202959_" + KeyCharacters(LongText())));

    // The payment items: every item of the batch misbehaves the same way.
    m.AddFailing(
        op, "ItemAmount", "IPaymentItem.Amount", "PaymentItem.Amount(",
        [](Host& host, const hoststub::Failure& f) {
            ForEachItem(host, [&](Host::Item& item) { item.state->Fail("Amount", f); });
        },
        Rejected({21, 21, 21}));
    for (const ItemText& text : kItemTexts) {
        std::string what = std::string("Item") + text.operation;
        std::string covers = std::string("IPaymentItem.") + text.operation;
        std::string logged = std::string("PaymentItem.") + text.operation + "(";
        auto member = text.member;
        std::string operation = text.operation;
        // Details is asked only when the other two references are empty.
        bool needsNoReference = operation == "Details";
        auto prepare = [needsNoReference](Host::Item& item) {
            if (needsNoReference)
                item.values->payeeBacsReference.reset();
        };
        m.AddFailing(
            op, what, covers, logged,
            [operation, prepare](Host& host, const hoststub::Failure& f) {
                ForEachItem(host, [&](Host::Item& item) {
                    prepare(item);
                    item.state->Fail(operation, f);
                });
            },
            AllPayments(text.statusWithout));
        m.Add(
            op, what, "GivesNoText", covers, logged,
            [member, prepare](Host& host) {
                ForEachItem(host, [&](Host::Item& item) {
                    prepare(item);
                    (item.values->*member).reset();
                });
            },
            AllPayments(text.statusWithout));
        m.Add(
            op, what, "GivesOverLongText", covers, logged,
            [member, prepare](Host& host) {
                ForEachItem(host, [&](Host::Item& item) {
                    prepare(item);
                    item.values->*member = LongText();
                });
            },
            AllPayments(text.statusWhenLong));
    }
    m.AddFailing(
        op, "ItemPaymentItemRtiQuery", "IPaymentItem.QueryInterface(IPaymentItemRti)",
        "PaymentItem.QueryInterface(IPaymentItemRti)",
        [](Host& host, const hoststub::Failure& f) {
            ForEachItem(host, [&](Host::Item& item) { item.state->Fail("QueryInterface", f); });
        },
        Written(), DataRecordHolds(1, 32, "    "));
    m.AddFailing(
        op, "ItemUsesRti", "IPaymentItemRti.UsesRti", "PaymentItem.UsesRti(",
        [](Host& host, const hoststub::Failure& f) { host.rtiItem->State().Fail("UsesRti", f); }, Written(),
        DataRecordHolds(1, 32, "    "));
    m.AddFailing(
        op, "ItemRtiReference", "IPaymentItemRti.RtiReference", "PaymentItem.RtiReference(",
        [](Host& host, const hoststub::Failure& f) { host.rtiItem->State().Fail("RtiReference", f); },
        Rejected({20, 36, 20}));
    m.Add(
        op, "ItemRtiReference", "GivesNoText", "IPaymentItemRti.RtiReference", "PaymentItem.RtiReference(",
        [](Host& host) { host.rtiItem->Values().rtiReference.reset(); }, Rejected({20, 36, 20}));
    m.Add(
        op, "ItemRtiReference", "GivesOverLongText", "IPaymentItemRti.RtiReference",
        "PaymentItem.RtiReference(", [](Host& host) { host.rtiItem->Values().rtiReference = LongText(); },
        Rejected({20, 36, 20}));
    Expected unstored = Written();
    unstored.paymentStatuses = {kNoStatus, kNoStatus, kNoStatus};
    m.AddFailing(
        op, "ItemSetStatus", "IPaymentItem.SetStatus", "PaymentItem.SetStatus(",
        [](Host& host, const hoststub::Failure& f) {
            ForEachItem(host, [&](Host::Item& item) { item.state->Fail("SetStatus", f); });
        },
        unstored);
    // A payment that fails its checks while its statuses cannot be stored: the batch is still
    // rejected.
    Expected rejectedUnstored = Rejected({kNoStatus, kNoStatus, kNoStatus});
    m.AddFailing(
        op, "ItemSetStatusOfARejectedPayment", "IPaymentItem.SetStatus", "PaymentItem.SetStatus(",
        [](Host& host, const hoststub::Failure& f) {
            ForEachItem(host, [&](Host::Item& item) {
                item.values->amount = 0;
                item.state->Fail("SetStatus", f);
            });
        },
        rejectedUnstored);

    // A rejected batch: the payments that passed are fetched once more (calls 5 and 6 of Item, after
    // the three records and the contra) and given status 20. A payment that cannot be fetched then,
    // or refuses the status, keeps the 0 it has, and the result stays.
    auto rejectSecond = [](Host& host) { host.rtiItem->Values().rtiReference = Wide("AB12"); };
    m.AddFailing(
        op, "BatchItemOfARejectedBatch", "IPaymentBatch.Item", "Batch.Item(",
        [rejectSecond](Host& host, const hoststub::Failure& f) {
            rejectSecond(host);
            host.batch->State().Fail("Item", f, 5, 2);
        },
        Rejected({0, 36, 0}));
    m.AddFailing(
        op, "ItemSetStatusOfAPassedPaymentInARejectedBatch", "IPaymentItem.SetStatus", "PaymentItem.SetStatus(20)",
        [rejectSecond](Host& host, const hoststub::Failure& f) {
            rejectSecond(host);
            host.items[0].state->Fail("SetStatus", f, 2, 1);
        },
        Rejected({0, 36, 20}));
}

void AddImportRows(Matrix& m) {
    const Operation op = Operation::Import;
    m.Control(op, Posted(Host::kStatementLines), PostedInOrder(Host::kStatementLines));

    // The configuration service and the statement file dialog.
    m.Add(
        op, "ConfigurationService", "CannotBeCreated", "CLSID_BankConfiguration creation", "",
        [](Host& host) { host.configuration->Settings().creationFailure = E_OUTOFMEMORY; },
        ImportFailsBeforeTheFile(), TargetUntouched());
    m.Add(
        op, "ConfigurationService", "NotRegistered", "CLSID_BankConfiguration creation", "",
        [](Host& host) { host.configuration.reset(); }, ImportFailsBeforeTheFile(), TargetUntouched());
    m.AddFailing(
        op, "GetStatementFileSettings", "ITarqBankConfiguration.GetStatementFileSettings",
        "Configuration.GetStatementFileSettings(",
        [](Host& host, const hoststub::Failure& f) {
            host.configuration->Fail("GetStatementFileSettings", f);
        },
        ImportFailsBeforeTheFile(), TargetUntouched());
    m.Add(
        op, "GetStatementFileSettings", "WritesNothing", "ITarqBankConfiguration.GetStatementFileSettings",
        "Configuration.GetStatementFileSettings(",
        [](Host& host) { host.configuration->Settings().writes = hostobjects::HostWrites::Nothing; },
        Posted(Host::kStatementLines));
    m.Add(
        op, "GetStatementFileSettings", "FillsTheWholeRecord",
        "ITarqBankConfiguration.GetStatementFileSettings", "Configuration.GetStatementFileSettings(",
        [](Host& host) {
            host.configuration->Settings().writes = hostobjects::HostWrites::FullBuffersWithoutTerminator;
        },
        Posted(Host::kStatementLines),
        [](Host& host) {
            // The callback the dialog called is the component's, whatever the host put there.
            ASSERT_EQ(1u, host.dialog->Script().fileChecks.size());
            EXPECT_EQ(1, host.dialog->Script().fileChecks[0].result);
        });
    m.Add(
        op, "StatementFileDialog", "NotRegistered", "CLSID_StatementFileDialog creation", "",
        [](Host& host) { host.dialog.reset(); }, ImportFailsBeforeTheFile(), TargetUntouched());
    m.AddFailing(
        op, "DialogShow", "IStatementFileDialog.Show", "Dialog.Show(",
        [](Host& host, const hoststub::Failure& f) { host.dialog->Fail("Show", f); },
        ImportFailsBeforeTheFile(), TargetUntouched());
    // Without a path the file cannot be opened: the import runs and posts nothing.
    m.AddFailing(
        op, "DialogFileName", "IStatementFileDialog.FileName", "Dialog.FileName(",
        [](Host& host, const hoststub::Failure& f) { host.dialog->Fail("FileName", f); }, Posted(0));
    m.Add(
        op, "DialogFileName", "GivesNoText", "IStatementFileDialog.FileName", "Dialog.FileName(",
        [](Host& host) { host.dialog->Script().fileName.reset(); }, Posted(0));
    // A path with no room in the path buffer counts as no file chosen.
    m.Add(
        op, "DialogFileName", "GivesOverLongText", "IStatementFileDialog.FileName", "Dialog.FileName(",
        [](Host& host) {
            host.dialog->Script().callFileCheck = false;
            host.dialog->Script().fileName = LongText();
        },
        NoFileChosen(), TargetUntouched());
    // Cancelled leaves its out value at 0, a file chosen.
    m.AddFailing(
        op, "DialogCancelled", "IStatementFileDialog.Cancelled", "Dialog.Cancelled(",
        [](Host& host, const hoststub::Failure& f) {
            host.dialog->Script().cancelled = 1;
            host.dialog->Fail("Cancelled", f);
        },
        Posted(Host::kStatementLines));

    // The account: without its texts (empty in a new service) no line of the file matches.
    m.AddFailing(
        op, "AccountDetails", "IBankAccount.AccountDetails", "Account.AccountDetails(",
        [](Host& host, const hoststub::Failure& f) { host.account->State().Fail("AccountDetails", f); },
        Posted(0));
    m.Add(
        op, "AccountDetails", "GivesNoDetails", "IBankAccount.AccountDetails", "Account.AccountDetails(",
        [](Host& host) { host.account->SetGivesNoDetails(true); }, Posted(0));
    m.AddFailing(
        op, "DetailsSortCode", "IBankAccountDetails.SortCode", "Details.SortCode(",
        [](Host& host, const hoststub::Failure& f) { hoststub::State(host.account->Details()).Fail("SortCode", f); },
        Posted(0));
    m.Add(
        op, "DetailsSortCode", "GivesNoText", "IBankAccountDetails.SortCode", "Details.SortCode(",
        [](Host& host) { host.account->Details().sortCode.reset(); }, Posted(0));
    m.Add(
        op, "DetailsSortCode", "GivesOverLongText", "IBankAccountDetails.SortCode", "Details.SortCode(",
        [](Host& host) { host.account->Details().sortCode = LongText(); }, Posted(0));
    m.AddFailing(
        op, "DetailsAccountNumber", "IBankAccountDetails.AccountNumber", "Details.AccountNumber(",
        [](Host& host, const hoststub::Failure& f) {
            hoststub::State(host.account->Details()).Fail("AccountNumber", f);
        },
        Posted(0));
    m.Add(
        op, "DetailsAccountNumber", "GivesNoText", "IBankAccountDetails.AccountNumber",
        "Details.AccountNumber(", [](Host& host) { host.account->Details().accountNumber.reset(); },
        Posted(0));
    m.Add(
        op, "DetailsAccountNumber", "GivesOverLongText", "IBankAccountDetails.AccountNumber",
        "Details.AccountNumber(", [](Host& host) { host.account->Details().accountNumber = LongText(); },
        Posted(0));

    // The reconciliation target and its transactions.
    m.AddFailing(
        op, "StatementBeginImport", "IBankStatement.BeginImport", "Statement.BeginImport(",
        [](Host& host, const hoststub::Failure& f) { host.target->State().Fail("BeginImport", f); },
        Posted(Host::kStatementLines), PostedInOrder(Host::kStatementLines));
    m.AddFailing(
        op, "StatementSetBalance", "IBankStatement.SetBalance", "Statement.SetBalance(",
        [](Host& host, const hoststub::Failure& f) { host.target->State().Fail("SetBalance", f); },
        Posted(Host::kStatementLines), PostedInOrder(Host::kStatementLines));
    Expected noTransaction = Posted(0);
    noTransaction.result = kFailedHostCall;
    m.AddFailing(
        op, "StatementAddTransaction", "IBankStatement.AddTransaction", "Statement.AddTransaction(",
        [](Host& host, const hoststub::Failure& f) { host.target->State().Fail("AddTransaction", f); },
        noTransaction);
    Expected oneTransaction = Posted(1);
    oneTransaction.result = kFailedHostCall;
    m.AddFailing(
        op, "StatementAddTransactionForTheSecondLine", "IBankStatement.AddTransaction",
        "Statement.AddTransaction(",
        [](Host& host, const hoststub::Failure& f) { host.target->State().Fail("AddTransaction", f, 2, 1); },
        oneTransaction, PostedInOrder(1));
    m.Add(
        op, "StatementAddTransaction", "GivesNoTransaction", "IBankStatement.AddTransaction",
        "Statement.AddTransaction(", [](Host& host) { host.target->SetGivesNoTransaction(true); },
        noTransaction);
    for (const char* setter :
         {"SetId", "SetDate", "SetReference", "SetIsCredit", "SetDescription", "SetAmount"}) {
        std::string operation = setter;
        m.AddFailing(
            op, std::string("Transaction") + setter, std::string("IStatementTransaction.") + setter,
            std::string("Transaction.") + setter + "(",
            [operation](Host& host, const hoststub::Failure& f) {
                host.target->State().FailMadeObjects(operation, f);
            },
            Posted(Host::kStatementLines), PostedWithout(operation));
    }
}

void AddConfigureRows(Matrix& m) {
    const Operation op = Operation::Configure;
    m.Control(op, Configured(S_OK), {});
    m.Add(
        op, "ConfigurationService", "CannotBeCreated", "CLSID_BankConfiguration creation", "",
        [](Host& host) { host.configuration->Settings().creationFailure = E_OUTOFMEMORY; },
        Configured(kFailedHostCall));
    m.AddFailing(
        op, "ConfigureBank", "ITarqBankConfiguration.ConfigureBank", "Configuration.ConfigureBank(",
        [](Host& host, const hoststub::Failure& f) { host.configuration->Fail("ConfigureBank", f); },
        Configured(kFailedHostCall));
}

const std::vector<HostFault>& AllRows() {
    static const std::vector<HostFault> rows = [] {
        Matrix m;
        AddExportRows(m);
        AddImportRows(m);
        AddConfigureRows(m);
        return std::move(m).Rows();
    }();
    return rows;
}

// Every host operation the component calls, as the host interface tables list them.
const char* const kHostOperations[] = {
    "CLSID_BankConfiguration creation",
    "ITarqBankConfiguration.ConfigureBank",
    "ITarqBankConfiguration.GetStatementFileSettings",
    "ITarqBankConfiguration.GetPaymentFileSettings",
    "IPaymentBatch.Item",
    "IPaymentBatch.Count",
    "IPaymentItem.Amount",
    "IPaymentItem.PayerSortCode",
    "IPaymentItem.PayerAccountNumber",
    "IPaymentItem.PayerAccountName",
    "IPaymentItem.PayeeBacsReference",
    "IPaymentItem.PayeeSortCode",
    "IPaymentItem.PayeeAccountNumber",
    "IPaymentItem.PayeeAccountName",
    "IPaymentItem.PayeeRollNumber",
    "IPaymentItem.Details",
    "IPaymentItem.SetStatus",
    "IPaymentItem.QueryInterface(IPaymentItemRti)",
    "IPaymentItemRti.RtiReference",
    "IPaymentItemRti.UsesRti",
    "IBankAccount.AccountDetails",
    "IBankAccountDetails.SortCode",
    "IBankAccountDetails.AccountNumber",
    "CLSID_StatementFileDialog creation",
    "IStatementFileDialog.Show",
    "IStatementFileDialog.FileName",
    "IStatementFileDialog.Cancelled",
    "IBankStatement.AddTransaction",
    "IBankStatement.BeginImport",
    "IBankStatement.SetBalance",
    "IStatementTransaction.SetId",
    "IStatementTransaction.SetDate",
    "IStatementTransaction.SetReference",
    "IStatementTransaction.SetIsCredit",
    "IStatementTransaction.SetDescription",
    "IStatementTransaction.SetAmount",
};

size_t FaultCount() {
    size_t faults = 0;
    for (const HostFault& row : AllRows())
        faults += row.control ? 0 : 1;
    return faults;
}

TEST(HostFaultMatrix, CoversEveryHostOperationTheComponentCalls) {
    std::set<std::string> covered;
    std::set<std::string> failed; // covered by both kinds of failure
    std::set<std::string> names;
    for (const HostFault& row : AllRows()) {
        EXPECT_TRUE(names.insert(row.name).second) << "two rows named " << row.name;
        if (row.control)
            continue;
        covered.insert(row.covers);
        if (row.name.ends_with("_FailsWithErrorObject"))
            failed.insert(row.covers);
    }
    for (const char* operation : kHostOperations) {
        EXPECT_EQ(1u, covered.count(operation)) << operation << " has no row";
        bool creation = std::string(operation).ends_with(" creation");
        EXPECT_EQ(creation ? 0u : 1u, failed.count(operation)) << operation << " never fails in the matrix";
    }
    EXPECT_EQ(std::size(kHostOperations), covered.size()) << "a row covers an operation outside the list";
    std::printf("host fault matrix: %zu faults over %zu host operations\n", FaultCount(),
                std::size(kHostOperations));
}

class HostFaults : public ::testing::TestWithParam<HostFault> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(componenttest::EnterApartment());
        user::Reset();
        liveBefore_ = hoststub::LiveStubObjects();
        locksBefore_ = ModuleState::Get().LockCount();
    }
    void TearDown() override {
        EXPECT_EQ(liveBefore_, hoststub::LiveStubObjects()) << "a stand-in host object was not released";
        EXPECT_EQ(locksBefore_, ModuleState::Get().LockCount())
            << "an object of the component is still alive";
        componenttest::ClearThreadError();
        CoUninitialize();
    }

    static HRESULT Configure() {
        IBank* bank = nullptr;
        HRESULT made = ComObject<CBank>::CreateInstance(nullptr, IID_IBank, reinterpret_cast<void**>(&bank));
        EXPECT_HR(S_OK, made);
        if (FAILED(made))
            return made;
        HRESULT result = bank->Configure(0);
        EXPECT_EQ(0u, bank->Release());
        return result;
    }

    // The host's folder (tests/common's temporary folder), removed when the test ends.
    const TempFolder temp_;
    const fs::path folder_ = temp_.Path();
    LONG liveBefore_ = 0;
    LONG locksBefore_ = 0;
};

TEST_P(HostFaults, EndAsTheHostInterfaceSays) {
    const HostFault& fault = GetParam();
    const Expected& expected = fault.expected;
    Host host(folder_);
    ASSERT_HR(S_OK, host.payments->put_Status(kUntouched));
    ASSERT_HR(S_OK, host.statements->put_Status(kUntouched));
    fault.arrange(host);

    HRESULT result = E_FAIL;
    switch (fault.operation) {
    case Operation::Export:
        host.ScriptExport();
        result = host.Export();
        break;
    case Operation::Import:
        result = host.Import();
        break;
    case Operation::Configure:
        result = Configure();
        break;
    }
    EXPECT_HR(expected.result, result);

    if (!fault.logged.empty()) {
        EXPECT_FALSE(host.log->Matching(fault.logged).empty())
            << "the component never called " << fault.logged;
    }

    // A failed host call leaves no error object on the thread: neither the host's nor one of the
    // component's. Otherwise only the host's own may be there, from a call whose status the
    // component does not examine.
    componenttest::ThreadError error = componenttest::TakeThreadError();
    if (result == kFailedHostCall) {
        EXPECT_FALSE(error.present) << "an error object was left: \"" << error.description << "\"";
    } else if (error.present) {
        EXPECT_EQ(kHostDescription, error.description) << "the component published an error object";
    }

    switch (fault.operation) {
    case Operation::Export: {
        EXPECT_EQ(expected.status, host.ExportStatus());
        reliabilitytest::PaymentFile file = reliabilitytest::ReadPaymentFile(host.PaymentFilePath());
        if (expected.dataRecords == kNoFile) {
            EXPECT_FALSE(file.exists) << "a payment file was left behind";
        } else {
            EXPECT_TRUE(file.exists) << "no payment file";
            for (const std::string& problem : file.problems)
                ADD_FAILURE() << "payment file: " << problem;
            EXPECT_EQ(static_cast<size_t>(expected.dataRecords), file.dataRecords);
            EXPECT_EQ(expected.contra, file.contra);
            char credits[16];
            std::snprintf(credits, sizeof credits, "%07d", expected.creditCount);
            EXPECT_EQ(credits, file.creditCount);
        }
        for (size_t i = 0; i < host.items.size(); ++i)
            EXPECT_EQ(expected.paymentStatuses[i], host.items[i].values->status) << "payment " << i;
        reliabilitytest::SettingsFile settings = reliabilitytest::ReadSettingsFile(host.SettingsFilePath());
        for (const std::string& problem : settings.problems)
            ADD_FAILURE() << "settings file: " << problem;
        break;
    }
    case Operation::Import:
        EXPECT_EQ(expected.status, host.ImportStatus());
        EXPECT_EQ(expected.posted, host.target->TransactionsAdded());
        break;
    case Operation::Configure:
        break;
    }

    for (const std::string& open : reliabilitytest::OpenFilesUnder(host.Folder()))
        ADD_FAILURE() << "still open: " << open;
    EXPECT_TRUE(host.ReleasedEverything());
    if (fault.check)
        fault.check(host);
}

INSTANTIATE_TEST_SUITE_P(Matrix, HostFaults, ::testing::ValuesIn(AllRows()),
                         [](const ::testing::TestParamInfo<HostFault>& info) { return info.param.name; });

} // namespace
