// The host the reliability tests run the component in, over the stand-in host objects: one export
// (the configuration service, a batch of three payments, the second carrying an RTI reference, and
// the paying account) and one import (the statement file dialog choosing a statement file of three
// lines of that account, and a reconciliation target), the scripted user's answers, and the checks
// a run ends with: what is left in the payment file and the settings file, files still open,
// references still held.
#pragma once

#include <TarqDORVNet.h>

#include <gtest/gtest.h>

#include <testcontrols/scripted_user.h>
#include <testcontrols/shell_folders.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "calendar/Calendar.h"
#include "common/ComTestHelpers.h"
#include "common/FixedClock.h"
#include "common/PaymentTestSupport.h"
#include "common/StatementFiles.h"
#include "common/TempFolder.h"
#include "component/BankPaymentService.h"
#include "component/BankStatementService.h"
#include "component/ObjectLifecycle.h"
#include "hoststub/HostStubs.h"
#include "settings/SettingsStore.h"

namespace reliabilitytest {

namespace fs = std::filesystem;
using hostobjects::OleString;

using hoststub::Wide;

// A batch that can also answer Item with success and no item.
class TestBatch final : public hoststub::PaymentBatchStub {
public:
    using Stub::Stub;
    bool givesNoItem = false;

    HRESULT STDMETHODCALLTYPE Item(LONG index, IPaymentItem** item) override {
        HRESULT status = Stub::Item(index, item);
        if (SUCCEEDED(status) && givesNoItem && item && *item) {
            (*item)->Release();
            *item = nullptr;
        }
        return status;
    }
};

// One payment of the batch, passing every check.
inline hostobjects::PaymentItemValues GoodPayment(double amount, const char* payee) {
    hostobjects::PaymentItemValues values = paymenttest::GoodPayment(amount, payee);
    // Not a code the export sets: a payment whose SetStatus never arrives keeps it.
    values.status = 99;
    return values;
}

// The paying account, as the settings keys name it.
inline constexpr const char* kAccountKey = "202959_63748472";


// The records of a payment file, split at CR LF; `problems` describes anything that is not a
// complete file of Standard 18 records.
struct PaymentFile {
    bool exists = false;
    std::vector<std::string> records;
    size_t dataRecords = 0;
    bool contra = false;
    std::string creditCount; // UTL1's credit count, as written
    std::vector<std::string> problems;
};

inline PaymentFile ReadPaymentFile(const std::string& path) {
    PaymentFile file;
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
        return file;
    file.exists = true;
    std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = 0;
    while (at < contents.size()) {
        size_t end = contents.find("\r\n", at);
        if (end == std::string::npos) {
            file.problems.push_back("no CR LF after the last record");
            file.records.push_back(contents.substr(at));
            break;
        }
        file.records.push_back(contents.substr(at, end - at));
        at = end + 2;
    }
    // VOL1 HDR1 HDR2 UHL1, the data records, the contra, EOF1 EOF2 UTL1.
    const std::vector<std::string>& r = file.records;
    if (r.size() < 7) {
        file.problems.push_back("only " + std::to_string(r.size()) + " records");
        return file;
    }
    const char* heads[] = {"VOL1", "HDR1", "HDR2", "UHL1"};
    for (size_t i = 0; i < 4; ++i) {
        if (r[i].size() != 80 || r[i].compare(0, 4, heads[i]) != 0)
            file.problems.push_back("record " + std::to_string(i) + " is not " + heads[i] + ": " + r[i]);
    }
    const char* tails[] = {"EOF1", "EOF2", "UTL1"};
    for (size_t i = 0; i < 3; ++i) {
        const std::string& record = r[r.size() - 3 + i];
        if (record.size() != 80 || record.compare(0, 4, tails[i]) != 0)
            file.problems.push_back("trailer " + std::to_string(i) + " is not " + tails[i] + ": " + record);
    }
    for (size_t i = 4; i + 3 < r.size(); ++i) {
        if (r[i].size() != 106) {
            file.problems.push_back("record " + std::to_string(i) + " has " + std::to_string(r[i].size()) +
                                    " characters");
        } else if (r[i].compare(15, 2, "99") == 0 && !file.contra) {
            ++file.dataRecords;
        } else if (r[i].compare(15, 2, "17") == 0 && !file.contra && i + 4 == r.size()) {
            file.contra = true;
            // The contra debits the account the payments come from: the first payment's
            // originating sort code and account number, in both of its places.
            const std::string account = r[i].substr(0, 14);
            if (r[i].compare(17, 14, account) != 0 || (i > 4 && r[4].compare(17, 14, account) != 0) ||
                account.find_first_not_of("0123456789") != std::string::npos)
                file.problems.push_back("the contra does not debit the payments' account: " + r[i]);
        } else {
            file.problems.push_back("record " + std::to_string(i) + " out of place: " + r[i]);
        }
    }
    file.creditCount = r.back().size() >= 44 ? r.back().substr(37, 7) : "";
    return file;
}

// The settings file as the platform's initialization-file functions leave it: CR LF lines, one
// section "MIGRATED", each key once. Gives the values by key; `problems` lists what does not parse.
struct SettingsFile {
    bool exists = false;
    std::map<std::string, std::string> values;
    std::vector<std::string> problems;
};

inline SettingsFile ReadSettingsFile(const std::string& path) {
    SettingsFile file;
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
        return file;
    file.exists = true;
    std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = 0;
    bool inSection = false;
    while (at < contents.size()) {
        size_t end = contents.find("\r\n", at);
        if (end == std::string::npos) {
            file.problems.push_back("a line without its line end: " + contents.substr(at, 80));
            break;
        }
        std::string line = contents.substr(at, end - at);
        at = end + 2;
        if (line == "[MIGRATED]") {
            if (inSection)
                file.problems.push_back("the section twice");
            inSection = true;
            continue;
        }
        size_t equals = line.find('=');
        if (!inSection || equals == std::string::npos || equals == 0) {
            file.problems.push_back("a line that is no key: " + line.substr(0, 80));
            continue;
        }
        std::string key = line.substr(0, equals);
        if (!file.values.emplace(key, line.substr(equals + 1)).second)
            file.problems.push_back("the key " + key.substr(0, 80) + " twice");
    }
    return file;
}

// The files of the process still open under `folder`.
inline std::vector<std::string> OpenFilesUnder(const fs::path& folder) {
    std::vector<std::string> open;
    std::error_code error;
    std::string prefix = fs::weakly_canonical(folder, error).string();
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd", error)) {
        std::error_code unreadable;
        fs::path target = fs::read_symlink(entry.path(), unreadable);
        if (!unreadable && target.string().compare(0, prefix.size(), prefix) == 0)
            open.push_back(target.string());
    }
    return open;
}

inline ULONG Refs(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

// The stand-in host of one test, in a folder of its own. COM must be initialised on the thread.
class Host {
public:
    static constexpr size_t kPayments = 3;
    static constexpr size_t kStatementLines = 3;

    struct Options {
        // A quiet log keeps no texts, so that the stand-ins allocate as little as they can.
        hoststub::CallLog::Kind log = hoststub::CallLog::Kind::Full;
        bool keepPosted = true;
    };

    explicit Host(const fs::path& folder) : Host(folder, Options{}) {}
    Host(const fs::path& folder, Options options) : folder_(folder) {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        fs::create_directories(folder_ / "data" / "TARQ" / "Tarq EBanking");
        fs::create_directories(folder_ / "out");
        standin::SetCommonAppDataFolder((folder_ / "data").string().c_str());
        SetSettingsFolderForTesting(nullptr);
        // "Now" for the calendar: Thursday 1 April 2021, 10:00.
        commontest::FixClock(commontest::LocalTime(2021, 4, 1, 10));
        WriteStatementFile();

        log = std::make_shared<hoststub::CallLog>(options.log);
        configuration = std::make_unique<hoststub::ConfigurationRegistration>(log);
        configuration->Settings().defaultFileName = "PAY";
        configuration->Settings().extension = "TXT";
        configuration->Settings().defaultDirectory = (folder_ / "out").string();
        dialog = std::make_unique<hoststub::StatementFileDialogRegistration>(log);
        dialog->Script().fileName = Wide(StatementFilePath());

        batch = new TestBatch(log);
        batch->AddRef();
        auto* first = hoststub::PaymentItemStub::Create(GoodPayment(1.00, "A N OTHER"), log);
        hostobjects::PaymentItemValues withRti = GoodPayment(2.00, "B N OTHER");
        withRti.usesRti = 1;
        withRti.rtiReference = Wide("/AB1");
        auto* second = hoststub::PaymentItemRtiStub::Create(withRti, log);
        auto* third = hoststub::PaymentItemStub::Create(GoodPayment(3.00, "C N OTHER"), log);
        plainItems = {first, third};
        rtiItem = second;
        items = {{&first->State(), &first->Values(), first},
                 {&second->State(), &second->Values(), second},
                 {&third->State(), &third->Values(), third}};
        for (const Item& item : items) {
            batch->Add(item.object);
            item.object->Release(); // the batch holds it
        }

        account = new hoststub::BankAccountStub(log, Wide("20-29-59"), Wide("63748472"));
        account->AddRef();
        target = new hoststub::BankStatementStub(log);
        target->AddRef();
        target->SetKeepsPosted(options.keepPosted);

        EXPECT_HR(S_OK, configuration->Status());
        EXPECT_HR(S_OK, dialog->Status());
        EXPECT_HR(S_OK, ComObject<CBankPaymentService>::CreateInstance(nullptr, IID_IBankPaymentService,
                                                                       reinterpret_cast<void**>(&payments)));
        EXPECT_HR(S_OK, ComObject<CBankStatementService>::CreateInstance(
                            nullptr, IID_IBankStatementService, reinterpret_cast<void**>(&statements)));
    }

    ~Host() {
        if (payments)
            payments->Release();
        if (statements)
            statements->Release();
        batch->Release();
        account->Release();
        target->Release();
        dialog.reset();
        configuration.reset();
        standin::scripted_user::Reset();
        SetCalendarClock(nullptr);
        SetSettingsFolderForTesting(nullptr);
        standin::SetCommonAppDataFolder(nullptr);
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // The scripted user confirms the batch dialog as proposed and chooses the payment file.
    void ScriptExport() const {
        standin::scripted_user::PressOK();
        standin::scripted_user::ChooseSavePath(PaymentFilePath());
    }
    HRESULT Export() const { return payments->ExportPayments(batch, account); }
    HRESULT Import() const { return statements->ImportStatement(account, target); }

    LONG ExportStatus() const {
        LONG status = -99;
        EXPECT_HR(S_OK, payments->get_Status(&status));
        return status;
    }
    LONG ImportStatus() const {
        LONG status = -99;
        EXPECT_HR(S_OK, statements->get_Status(&status));
        return status;
    }

    std::string PaymentFilePath() const { return (folder_ / "out" / "PAY.TXT").string(); }
    std::string StatementFilePath() const { return (folder_ / "statement.csv").string(); }
    std::string SettingsFilePath() const {
        return (folder_ / "data" / "TARQ" / "Tarq EBanking" / "BANKSERV.INI").string();
    }
    const fs::path& Folder() const { return folder_; }

    // The value stored under `key`, or "<none>".
    static std::string Setting(const CString& key) {
        char value[300] = {};
        return ReadSetting(key, value, sizeof value) ? std::string(value) : std::string("<none>");
    }

    // Whether the component gave back every reference it took: the batch holds one to each item, the
    // test one to the batch, the account, its details and the target.
    ::testing::AssertionResult ReleasedEverything() const {
        ::testing::AssertionResult result = ::testing::AssertionSuccess();
        bool held = false;
        auto expect = [&](const char* what, ULONG expected, ULONG actual) {
            if (expected != actual) {
                if (!held)
                    result = ::testing::AssertionFailure();
                held = true;
                result << what << " holds " << actual << " references, expected " << expected << "; ";
            }
        };
        for (size_t i = 0; i < items.size(); ++i)
            expect(("payment " + std::to_string(i)).c_str(), 1, Refs(items[i].object));
        expect("the batch", 1, static_cast<ULONG>(batch->RefCount()));
        expect("the account", 1, static_cast<ULONG>(account->RefCount()));
        expect("the account's details", 1, static_cast<ULONG>(account->Details().RefCount()));
        expect("the target", 1, static_cast<ULONG>(target->RefCount()));
        return result;
    }

    // One payment item, whichever kind.
    struct Item {
        hoststub::StubState* state;
        hostobjects::PaymentItemValues* values;
        IPaymentItem* object;
    };

    std::shared_ptr<hoststub::CallLog> log;
    std::unique_ptr<hoststub::ConfigurationRegistration> configuration;
    std::unique_ptr<hoststub::StatementFileDialogRegistration> dialog;
    TestBatch* batch = nullptr;
    std::vector<Item> items; // in batch order
    std::vector<hoststub::PaymentItemStub*> plainItems;
    hoststub::PaymentItemRtiStub* rtiItem = nullptr;
    hoststub::BankAccountStub* account = nullptr;
    hoststub::BankStatementStub* target = nullptr;
    IBankPaymentService* payments = nullptr;
    IBankStatementService* statements = nullptr;

    // The references of the statement file's lines of the account, in file order.
    static std::vector<std::string> StatementReferences() { return {"A1", "A2", "A3"}; }

private:
    void WriteStatementFile() const {
        std::vector<std::string> lines = {statementtest::LayoutHeader()};
        for (const std::string& reference : StatementReferences()) {
            lines.push_back(statementtest::LayoutLine({{"ACCOUNTNO", "20295963748472"},
                                                       {"VAL_DATE", "31/05/2010"},
                                                       {"FIELDAMOUN", "1.00"},
                                                       {"TEXTLINE1", reference},
                                                       {"TEXTLINE2", "more"}}));
        }
        std::ofstream out(StatementFilePath(), std::ios::binary | std::ios::trunc);
        out << statementtest::FileText(lines);
    }

    fs::path folder_;
};

} // namespace reliabilitytest
