// The payment export from end to end, as the host runs it: ExportPayments through the payment
// service's interface, with stand-ins for the configuration service, the batch, its items and the
// bank account, and the scripted user answering the dialog and the file chooser.
#include <TarqDORVNet.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <source_location>
#include <string>
#include <sys/resource.h>
#include <vector>

#include <standin/scripted_user.h>
#include <standin/shell_folders.h>

#include "../component/ComTestHelpers.h"
#include "CheckedPaymentFile.h"
#include "PaymentTestSupport.h"
#include "calendar/Calendar.h"
#include "component/BankPaymentService.h"
#include "component/ObjectLifecycle.h"
#include "hoststub/BankAccountStub.h"
#include "hoststub/ConfigurationStub.h"
#include "hoststub/PaymentBatchStub.h"
#include "hoststub/PaymentItemStub.h"
#include "resources/resource.h"
#include "settings/SettingsStore.h"

namespace user = standin::scripted_user;
namespace fs = std::filesystem;
using hoststub::OleString;

namespace {

using paymenttest::GoodPayment;

constexpr int kSerialField = 205;
constexpr int kServiceUserNumberField = 204;
constexpr int kNarrativeField = 212;
constexpr int kDatePicker = 210;

// "Now", as the calendar reads it.
SYSTEMTIME g_now;
void FixedClock(SYSTEMTIME* now) {
    *now = g_now;
}

void SetToday(WORD year, WORD month, WORD day, WORD hour = 10) {
    g_now = {};
    g_now.wYear = year;
    g_now.wMonth = month;
    g_now.wDay = day;
    g_now.wHour = hour;
    SetCalendarClock(FixedClock);
}

class ExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        HRESULT initialised = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        ASSERT_TRUE(initialised == S_OK || initialised == S_FALSE) << componenttest::Hex(initialised);
        componenttest::ClearThreadError();
        user::Reset();
        folder_ =
            fs::temp_directory_path() / ("dorvnet-export-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "data" / "TARQ" / "Tarq EBanking");
        fs::create_directories(folder_ / "out");
        standin::SetCommonAppDataFolder((folder_ / "data").string().c_str());
        SetSettingsFolderForTesting(nullptr);
        SetToday(2021, 4, 1); // Thursday 1 April 2021, 10:00: the dialog proposes Tuesday 6 April

        liveBefore_ = hoststub::LiveStubObjects();
        log_ = std::make_shared<hoststub::CallLog>();
        configuration_ = std::make_unique<hoststub::ConfigurationRegistration>(log_);
        ASSERT_HR(S_OK, configuration_->Status());
        configuration_->Settings().defaultFileName = "PAY";
        configuration_->Settings().extension = "TXT";
        configuration_->Settings().defaultDirectory = (folder_ / "out").string();
        batch_ = new hoststub::PaymentBatchStub(log_);
        batch_->AddRef();
        account_ =
            new hoststub::BankAccountStub(log_, paymenttest::Wide("40-12-34"), paymenttest::Wide("12345678"));
        account_->AddRef();
        ASSERT_HR(S_OK, ComObject<CBankPaymentService>::CreateInstance(nullptr, IID_IBankPaymentService,
                                                                       reinterpret_cast<void**>(&service_)));
    }

    void TearDown() override {
        if (service_) {
            EXPECT_EQ(0u, service_->Release());
        }
        for (size_t i = 0; i < batch_->Size(); ++i) {
            EXPECT_EQ(1u, Refs(batch_->At(i))) << "item " << i;
        }
        EXPECT_EQ(1, batch_->RefCount());
        EXPECT_EQ(1, account_->RefCount());
        EXPECT_EQ(1, account_->Details().RefCount());
        batch_->Release();
        account_->Release();
        configuration_.reset();
        EXPECT_EQ(liveBefore_, hoststub::LiveStubObjects());
        EXPECT_EQ(0u, user::PendingActions());
        SetCalendarClock(nullptr);
        SetSettingsFolderForTesting(nullptr);
        standin::SetCommonAppDataFolder(nullptr);
        user::Reset();
        componenttest::ClearThreadError();
        CoUninitialize();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    static ULONG Refs(IUnknown* object) {
        object->AddRef();
        return object->Release();
    }

    // Adds `count` payments, every one passing its checks unless `values` says otherwise.
    std::vector<hoststub::PaymentItemStub*>
    AddPayments(size_t count, hoststub::PaymentItemValues values = GoodPayment(1.50)) {
        std::vector<hoststub::PaymentItemStub*> added;
        for (size_t i = 0; i < count; ++i) {
            auto* item = hoststub::PaymentItemStub::Create(values, log_);
            batch_->Add(item);
            item->Release(); // the batch holds it
            added.push_back(item);
        }
        return added;
    }

    std::string OutPath(const char* name = "PAY.TXT") const { return (folder_ / "out" / name).string(); }

    // Confirms the dialog as proposed (after the typing given) and chooses `path`.
    void ScriptConfirm(const std::string& path) {
        user::PressOK();
        user::ChooseSavePath(path);
    }

    HRESULT Export(IBankAccount* account) { return service_->ExportPayments(batch_, account); }
    HRESULT Export() { return Export(account_); }

    LONG Status() {
        LONG status = -99;
        EXPECT_HR(S_OK, service_->get_Status(&status));
        return status;
    }

    std::string Setting(const char* key) {
        char value[300] = {};
        return ReadSetting(CString(key), value, sizeof value) ? std::string(value) : std::string("<none>");
    }

    // The records of a payment file the export wrote, in which `dorvnet check` finds the problems
    // given (none by default).
    static std::vector<std::string> Records(const std::string& path, const std::vector<std::string>& problems = {},
                                            std::source_location caller = std::source_location::current()) {
        std::ifstream in(path, std::ios::binary);
        std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        paymenttest::ExpectCheckFinds(contents, problems, caller);
        std::vector<std::string> records;
        size_t at = 0;
        while (at < contents.size()) {
            size_t end = contents.find("\r\n", at);
            if (end == std::string::npos) {
                records.push_back(contents.substr(at));
                break;
            }
            records.push_back(contents.substr(at, end - at));
            at = end + 2;
        }
        return records;
    }

    // The text the dialog's serial number field showed when it opened.
    static std::string OfferedSerial() {
        auto dialogs = user::Dialogs();
        if (dialogs.empty())
            return "<no dialog>";
        const user::ShownControl* field = dialogs.front().ControlAtStart(kSerialField);
        return field ? field->text : "<no field>";
    }

    fs::path folder_;
    std::shared_ptr<hoststub::CallLog> log_;
    std::unique_ptr<hoststub::ConfigurationRegistration> configuration_;
    hoststub::PaymentBatchStub* batch_ = nullptr;
    hoststub::BankAccountStub* account_ = nullptr;
    IBankPaymentService* service_ = nullptr;
    LONG liveBefore_ = 0;
};

TEST_F(ExportTest, FirstExportForAnAccountWritesTheFileAndAdvancesTheSerialNumber) {
    AddPayments(2);
    ScriptConfirm(OutPath());
    ASSERT_HR(S_OK, Export());
    EXPECT_EQ(0, Status());
    EXPECT_EQ("000001", OfferedSerial());
    const user::ShownControl* sun = user::Dialogs().front().ControlAtStart(kServiceUserNumberField);
    ASSERT_NE(nullptr, sun);
    EXPECT_EQ("", sun->text);

    EXPECT_EQ("000002", Setting("DORVNetVolID401234_12345678"));
    // Six blanks for a user without a Service User Number, which the platform's initialization
    // files read back as nothing.
    EXPECT_EQ("<none>", Setting("DORVNetSUNID401234_12345678"));
    EXPECT_EQ("<none>", Setting("DORVNetContraRef401234_12345678"));

    auto records = Records(OutPath());
    ASSERT_EQ(4u + 2u + 1u + 3u, records.size());
    EXPECT_EQ("VOL1000001", records[0].substr(0, 10));
    EXPECT_EQ("TARQ  ", records[0].substr(31, 6));
    EXPECT_EQ("HDR1A      S  1      000001", records[1].substr(0, 27));
    // Created Thursday 1 April 2021 (day 91), expiring Wednesday 7 April (day 97), the banking day
    // after the proposed processing date, Tuesday 6 April (day 96).
    EXPECT_EQ(" 21091 21097", records[1].substr(41, 12));
    EXPECT_EQ("UHL1 21096", records[3].substr(0, 10));
    EXPECT_EQ("2000008765432109940123412345678    00000000150", records[4].substr(0, 46));
    EXPECT_EQ(std::string("40123412345678") + "017" + "40123412345678" + "    " + "00000000300",
              records[6].substr(0, 46));
    EXPECT_EQ(std::string("UTL1") + "0000000000300" + "0000000000300" + "0000001" + "0000002",
              records[9].substr(0, 44));
    for (const std::string& record : records)
        EXPECT_TRUE(record.size() == 80 || record.size() == 106) << record;
}

TEST_F(ExportTest, SerialNumberOfferedFromTheStoredText) {
    struct Case {
        const char* stored;
        const char* offered;
        const char* next;
    } cases[] = {
        {"999999", "999999", "000001"}, {"ABC", "000001", "000002"},     {"  +41", "000041", "000042"},
        {"0", "000001", "000002"},      {"1000000", "000001", "000002"}, {"12AB", "000012", "000013"},
    };
    AddPayments(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        user::Reset();
        fs::remove(OutPath());
        ASSERT_TRUE(WriteSetting(CString("DORVNetVolID401234_12345678"), c.stored));
        ScriptConfirm(OutPath());
        ASSERT_HR(S_OK, Export());
        EXPECT_EQ(c.offered, OfferedSerial());
        EXPECT_EQ(c.next, Setting("DORVNetVolID401234_12345678"));
        EXPECT_EQ("VOL1" + std::string(c.offered), Records(OutPath())[0].substr(0, 10));
    }
}

TEST_F(ExportTest, TypedSerialReachesTheLabelsWhileTheStoredNumberAdvancesFromTheOffer) {
    AddPayments(1);
    ASSERT_TRUE(WriteSetting(CString("DORVNetVolID401234_12345678"), "000041"));
    user::Type(kSerialField, "a7");
    ScriptConfirm(OutPath());
    ASSERT_HR(S_OK, Export());
    auto records = Records(OutPath());
    EXPECT_EQ("VOL1A7    ", records[0].substr(0, 10));
    EXPECT_EQ("A7    ", records[1].substr(21, 6));
    EXPECT_EQ("000042", Setting("DORVNetVolID401234_12345678"));
}

TEST_F(ExportTest, BatchSizeLimitDependsOnTheServiceUserNumber) {
    struct Case {
        size_t payments;
        const char* serviceUserNumber;
        LONG status;
        HRESULT result;
    } cases[] = {
        {2000, "", 0, S_OK},
        {2001, "", 40, 40},
        {32000, "123456", 0, S_OK},
        {32001, "123456", 40, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payments);
        user::Reset();
        batch_->Clear();
        AddPayments(c.payments);
        fs::remove(OutPath());
        ASSERT_TRUE(WriteSetting(CString("DORVNetVolID401234_12345678"), "000005"));
        if (*c.serviceUserNumber)
            user::Type(kServiceUserNumberField, c.serviceUserNumber);
        user::PressOK();
        if (c.status == 0)
            user::ChooseSavePath(OutPath());
        EXPECT_HR(c.result, Export());
        EXPECT_EQ(c.status, Status());
        auto boxes = user::MessageBoxes();
        if (c.status == 40) {
            ASSERT_EQ(1u, boxes.size());
            EXPECT_EQ("TarqDORVNet", boxes[0].caption);
            EXPECT_EQ(
                "Too many payment instructions have been submitted in this batch.\r\n"
                "DORVNet supports batches of up to 2000 payments (without Service User Number (OIN))\r\n"
                "and up to 32000 payment instructions with a valid OIN.",
                boxes[0].text);
            EXPECT_EQ(static_cast<UINT>(MB_OK), boxes[0].buttons);
            EXPECT_EQ(static_cast<UINT>(MB_ICONWARNING), boxes[0].icon);
            EXPECT_EQ(user::HostWindowHandle(), boxes[0].owner);
            EXPECT_EQ("000005", Setting("DORVNetVolID401234_12345678")); // nothing stored
            EXPECT_FALSE(fs::exists(OutPath()));
            EXPECT_TRUE(user::SaveDialogs().empty());
        } else {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(c.payments + 8, Records(OutPath()).size()); // four labels, contra, three trailers
        }
    }
}

TEST_F(ExportTest, ExpirationDateIsTheBankingDayAfterTheProcessingDate) {
    struct Case {
        WORD day; // picked in April 2021
        const char* processing;
        const char* expiration;
    } cases[] = {
        {8, "21098", "21099"}, // Thursday 8 April: Friday 9 April
        {9, "21099", "21102"}, // Friday 9 April: Monday 12 April
    };
    AddPayments(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day);
        user::Reset();
        fs::remove(OutPath());
        user::PickDate(kDatePicker, 2021, 4, c.day);
        ScriptConfirm(OutPath());
        ASSERT_HR(S_OK, Export());
        auto records = Records(OutPath());
        EXPECT_EQ(std::string("UHL1 ") + c.processing, records[3].substr(0, 10));
        EXPECT_EQ(std::string(" ") + c.expiration, records[1].substr(47, 6));
        EXPECT_EQ(std::string(" ") + c.expiration, records[6].substr(47, 6)); // EOF1 as HDR1
    }
}

TEST_F(ExportTest, ChooserGetsTheFilterExtensionAndInitialName) {
    struct Case {
        const char* extension;
        std::vector<std::pair<std::string, std::string>> filter;
    } cases[] = {
        {"TXT", {{"Payment Files (*.TXT)", "*.TXT"}, {"All Files (*.*)", "*.*"}}},
        {"", {{"All Files (*.*)", "*.*"}}},
    };
    AddPayments(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        user::Reset();
        configuration_->Settings().extension = c.extension;
        user::PressOK();
        user::CancelSave();
        ASSERT_HR(S_OK, Export());
        auto shown = user::SaveDialogs();
        ASSERT_EQ(1u, shown.size());
        EXPECT_EQ(c.filter, shown[0].filter);
        EXPECT_EQ(std::string(c.extension), shown[0].defaultExtension);
        EXPECT_EQ((folder_ / "out").string() + "\\PAY", shown[0].initialFile);
        EXPECT_EQ(user::HostWindowHandle(), shown[0].owner);
        EXPECT_EQ(static_cast<DWORD>(OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR),
                  shown[0].flags & (OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR));
    }
}

TEST_F(ExportTest, WithoutABankAccountTheKeysHaveNoSuffix) {
    AddPayments(1);
    user::Type(kNarrativeField, "MAY SALARIES");
    ScriptConfirm(OutPath());
    ASSERT_HR(S_OK, Export(nullptr));
    EXPECT_EQ("000002", Setting("DORVNetVolID"));
    EXPECT_EQ("<none>", Setting("DORVNetSUNID"));
    EXPECT_EQ("MAY SALARIES", Setting("DORVNetContraRef"));
    EXPECT_TRUE(log_->Matching("Account.").empty());
}

TEST_F(ExportTest, CancellingStopsTheExportButTheChooserComesAfterTheSettingsAdvanced) {
    AddPayments(1);
    // Cancel in the dialog: nothing stored, nothing written. The dialog asks first, because no
    // Service User Number was given at the start.
    user::PressCancel();
    user::Answer(IDYES);
    ASSERT_HR(S_OK, Export());
    EXPECT_EQ(3, Status());
    EXPECT_EQ("<none>", Setting("DORVNetVolID401234_12345678"));

    user::Reset();
    user::Type(kServiceUserNumberField, "123456");
    user::Type(kNarrativeField, "JUNE");
    user::PressOK();
    user::CancelSave();
    ASSERT_HR(S_OK, Export());
    EXPECT_EQ(3, Status());
    EXPECT_EQ("000002", Setting("DORVNetVolID401234_12345678"));
    EXPECT_EQ("123456", Setting("DORVNetSUNID401234_12345678"));
    EXPECT_EQ("JUNE", Setting("DORVNetContraRef401234_12345678"));
    EXPECT_FALSE(fs::exists(OutPath()));
}

TEST_F(ExportTest, OneFailingPaymentOfThreeRejectsTheBatchButEveryRecordIsWritten) {
    AddPayments(1, GoodPayment(1.00));
    auto bad = AddPayments(1, GoodPayment(2.00, ""));
    AddPayments(1, GoodPayment(3.00));
    ScriptConfirm(OutPath());
    EXPECT_HR(1, Export());
    EXPECT_EQ(1, Status());
    EXPECT_EQ(30, bad[0]->Values().status);
    EXPECT_EQ(0, static_cast<hoststub::PaymentItemStub*>(batch_->At(0))->Values().status);
    auto records = Records(OutPath());
    ASSERT_EQ(4u + 3u + 1u + 3u, records.size());
    EXPECT_EQ("00000000600", records[7].substr(35, 11)); // contra: all three amounts
    EXPECT_EQ(std::string("UTL1") + "0000000000600" + "0000000000600" + "0000001" + "0000003",
              records[10].substr(0, 44));
}

TEST_F(ExportTest, TheFileHoldsAsManyPaymentsAsTheSecondCountGives) {
    AddPayments(3);
    batch_->SetCounts({2001, 2}); // over the limit at first, then two
    user::PressOK();
    EXPECT_HR(40, Export());
    // The limit saw 2001 payments without a Service User Number, so the batch was refused.
    EXPECT_EQ(40, Status());

    user::Reset();
    fs::remove(OutPath());
    batch_->SetCounts({1, 2});
    ScriptConfirm(OutPath());
    ASSERT_HR(S_OK, Export());
    EXPECT_EQ(0, Status());
    auto records = Records(OutPath());
    ASSERT_EQ(4u + 2u + 1u + 3u, records.size());
    EXPECT_EQ("0000002", records[9].substr(37, 7));
}

TEST_F(ExportTest, APaymentThatCannotBeFetchedEndsTheRecordsButTheFileIsCompleted) {
    AddPayments(3);
    batch_->State().Fail("Item", {E_FAIL}, 2, 1); // the second payment cannot be fetched
    ScriptConfirm(OutPath());
    ASSERT_HR(S_OK, Export());
    EXPECT_EQ(2, Status());
    // Status 2 says the file is not to be used; the check finds why.
    auto records = Records(OutPath(), {"9:38: error: the credit item count \"0000003\" is not the records' 1"});
    ASSERT_EQ(4u + 1u + 1u + 3u, records.size());
    EXPECT_EQ("UTL1", records[8].substr(0, 4));
    EXPECT_EQ("0000003", records[8].substr(37, 7)); // still the second count
    EXPECT_FALSE(componenttest::TakeThreadError().present);
}

TEST_F(ExportTest, ConfigurationFailureIsAFailedHostCall) {
    AddPayments(1);
    configuration_->Fail("GetPaymentFileSettings", {E_FAIL, true});
    EXPECT_HR(DISP_E_EXCEPTION, Export());
    EXPECT_TRUE(user::Dialogs().empty());
    EXPECT_FALSE(componenttest::TakeThreadError().present);
}

TEST_F(ExportTest, NoBatchIsAnInvalidArgument) {
    EXPECT_HR(static_cast<HRESULT>(0x800AFFFC), service_->ExportPayments(nullptr, account_));
    EXPECT_EQ("Invalid argument", componenttest::TakeThreadError().description);
}

TEST_F(ExportTest, AFileThatCannotBeWrittenCompletelyIsRemovedAndReported) {
    AddPayments(40);
    ScriptConfirm(OutPath());
    // Let the file system refuse everything past 1000 bytes of any file, as a full disk would.
    struct rlimit old;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
    struct rlimit small = old;
    small.rlim_cur = 1000;
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    HRESULT hr = Export();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_HR(S_OK, hr);
    EXPECT_EQ(2, Status());
    EXPECT_FALSE(fs::exists(OutPath()));
}

TEST_F(ExportTest, AFileThatCannotBeCreatedGivesStatusTwo) {
    AddPayments(1);
    ScriptConfirm((folder_ / "no such folder" / "PAY.TXT").string());
    ASSERT_HR(S_OK, Export());
    EXPECT_EQ(2, Status());
}

} // namespace
