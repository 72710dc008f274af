// The payment export from end to end, as the host runs it: ExportPayments through the payment
// service's interface, with stand-ins for the configuration service, the batch, its items and the
// bank account, and the scripted user answering the dialog and the file chooser.
#include <TarqDORVNet.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#include <testcontrols/file_faults.h>
#include <testcontrols/scripted_user.h>
#include <testcontrols/shell_folders.h>

#include "calendar/Calendar.h"
#include "common/CheckedPaymentFile.h"
#include "common/ComTestHelpers.h"
#include "common/FileCallErrors.h"
#include "common/TempFolder.h"
#include "common/FixedClock.h"
#include "common/PaymentTestSupport.h"
#include "component/BankPaymentService.h"
#include "component/ObjectLifecycle.h"
#include "hoststub/HostStubs.h"
#include "modulus/ShippedTables.h"
#include "resources/resource.h"
#include "settings/SettingsLock.h"
#include "settings/SettingsStore.h"

namespace user = standin::scripted_user;
namespace fs = std::filesystem;
using hostobjects::OleString;

namespace {

using paymenttest::GoodPayment;

// "Now", as the calendar reads it.
void SetToday(WORD year, WORD month, WORD day, WORD hour = 10) {
    commontest::FixClock(commontest::LocalTime(year, month, day, hour));
}

// The names in `folder`, sorted: a temporary file left behind shows here.
std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    // With the error code, a folder that does not exist gives an empty list instead of an
    // exception. The case "a missing folder" compares two such lists.
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ignored))
        names.push_back(entry.path().filename().string());
    // The directory iterator promises no order, so without sorting two lists of the same folder
    // could compare unequal.
    std::sort(names.begin(), names.end());
    return names;
}

// A path of `length` characters in `out`: folders of 100 characters down to a file name of at least
// 8, the folders made when `made`.
std::string PathOfLength(const fs::path& out, size_t length, bool made) {
    fs::path folder = out;
    while (length - folder.string().size() > 100 + 1 + 8)
        folder /= std::string(100, 'f');
    if (made)
        fs::create_directories(folder);
    const size_t name = length - folder.string().size() - 1;
    const std::string path = (folder / (std::string(name - 4, 'P') + ".TXT")).string();
    EXPECT_EQ(length, path.size());
    return path;
}

// A folder whose path, with the separator after it, has exactly `length` characters.
fs::path FolderOfLength(const fs::path& out, size_t length) {
    fs::path folder = out;
    while (length - folder.string().size() > 100 + 2 + 1)
        folder /= std::string(100, 'f');
    folder /= std::string(length - folder.string().size() - 2, 'g');
    fs::create_directories(folder);
    EXPECT_EQ(length, folder.string().size() + 1);
    return folder;
}

// What stands at a path, link and all: its kind, permissions and owner, device number, link target
// and bytes.
struct Node {
    bool exists = false;
    mode_t kind = 0;
    mode_t permissions = 0;
    uid_t owner = 0;
    gid_t group = 0;
    dev_t device = 0;
    std::string linkTarget;
    std::string bytes;
    // Compares field by field, so a single EXPECT_EQ on two nodes covers kind, device, link target
    // and contents.
    bool operator==(const Node&) const = default;
};
Node NodeAt(const fs::path& path) {
    Node node;
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0)
        return node;
    node.exists = true;
    node.kind = info.st_mode & S_IFMT;
    node.permissions = S_ISLNK(info.st_mode) ? 0 : info.st_mode & 07777;
    node.owner = info.st_uid;
    node.group = info.st_gid;
    node.device = S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? info.st_rdev : 0;
    if (S_ISLNK(info.st_mode)) {
        node.linkTarget = fs::read_symlink(path).string();
    } else if (S_ISREG(info.st_mode)) {
        std::ifstream in(path, std::ios::binary);
        node.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return node;
}

// A small file system of its own mounted at `folder` (tests run as root), unmounted when the holder
// goes. Mounted() is false, with the reason in Failure(), where the machine does not allow it.
class SmallMount {
public:
    // The folder must exist before the mount, as a mount point has to be a directory already.
    // `options` goes to tmpfs as it stands, for example "size=8k" for a limit of 8192 bytes.
    SmallMount(const fs::path& folder, const char* options) : folder_(folder) {
        fs::create_directories(folder_);
        mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, options) == 0;
        if (!mounted_)
            failure_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    }
    // MNT_DETACH takes the mount out of the tree at once even if something in it is still open, so
    // the folder can be removed afterwards.
    ~SmallMount() {
        if (mounted_)
            ::umount2(folder_.c_str(), MNT_DETACH);
    }
    // A copy would unmount the same folder a second time, so the holder is passed around in a
    // unique_ptr instead.
    SmallMount(const SmallMount&) = delete;
    SmallMount& operator=(const SmallMount&) = delete;
    bool Mounted() const { return mounted_; }
    const std::string& Failure() const { return failure_; }
    // Makes the mounted file system read-only from now on.
    bool MakeReadOnly() {
        // A remount keeps the files already there, so a test can write its old file first and then
        // lock the folder.
        return mounted_ && ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    fs::path folder_;
    bool mounted_ = false;
    std::string failure_;
};

// A payment whose payee's account number is mistyped: 10-79-99 takes 88837491, and 88837493 fails
// the modulus check (MOD11), as the rules' own example says.
hostobjects::PaymentItemValues MistypedPayee(double amount, const char* payee) {
    hostobjects::PaymentItemValues values = GoodPayment(amount, payee);
    values.payeeSortCode = paymenttest::Wide("10-79-99");
    values.payeeAccountNumber = paymenttest::Wide("88837493");
    return values;
}

// The paying account 40-12-34 12345678, which fails the modulus check (MOD11).
hostobjects::PaymentItemValues FromAnAccountThatCannotExist(hostobjects::PaymentItemValues values) {
    values.payerSortCode = paymenttest::Wide("40-12-34");
    values.payerAccountNumber = paymenttest::Wide("12345678");
    return values;
}

std::vector<LONG> StatusesOf(const std::vector<hoststub::PaymentItemStub*>& items) {
    std::vector<LONG> statuses;
    for (hoststub::PaymentItemStub* item : items)
        statuses.push_back(item->Values().status);
    return statuses;
}

constexpr char kOldFile[] = "an older payment file, which must survive\r\n";

// A batch of a size, exported with or without a Service User Number typed, and what comes of it.
struct BatchSizeCase {
    size_t payments;
    const char* serviceUserNumber;
    LONG status;
    HRESULT result;
};

class ExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(componenttest::EnterApartment());
        user::Reset();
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
            new hoststub::BankAccountStub(log_, paymenttest::Wide("20-29-59"), paymenttest::Wide("63748472"));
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
    }

    // COM offers no way to read a count, so this adds a reference and returns what Release reports
    // after taking it back: 1 becomes 2, then 1 is returned.
    static ULONG Refs(IUnknown* object) {
        object->AddRef();
        return object->Release();
    }

    // Adds `count` payments, every one passing its checks unless `values` says otherwise.
    std::vector<hoststub::PaymentItemStub*>
    AddPayments(size_t count, hostobjects::PaymentItemValues values = GoodPayment(1.50)) {
        std::vector<hoststub::PaymentItemStub*> added;
        for (size_t i = 0; i < count; ++i) {
            auto* item = hoststub::PaymentItemStub::Create(values, log_);
            batch_->Add(item);
            item->Release(); // the batch holds it
            added.push_back(item);
        }
        return added;
    }

    // The default name matches the file name "PAY" and the extension "TXT" configured in SetUp.
    std::string OutPath(const char* name = "PAY.TXT") const { return (folder_ / "out" / name).string(); }

    // Confirms the dialog as proposed (after the typing given) and chooses `path`.
    void ScriptConfirm(const std::string& path) {
        // Actions are queued in the order the export asks for them, so typing and date picking
        // must be scripted before this call. If a regular file already stands at `path`, an Answer
        // must be queued after it for the chooser's question.
        user::PressOK();
        user::ChooseSavePath(path);
    }

    // Runs the export; every payment file that stands in the test's folder afterwards passes
    // `dorvnet check --strict` (a temporary file that a failing removal left is none: it is never
    // given the chosen name).
    HRESULT Export(IBankAccount* account) {
        const HRESULT hr = service_->ExportPayments(batch_, account);
        std::error_code error;
        for (auto entry = fs::recursive_directory_iterator(folder_, fs::directory_options::skip_permission_denied, error);
             !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
            if (entry->is_symlink() || !entry->is_regular_file() || entry->path().extension() == ".TMP")
                continue;
            std::ifstream in(entry->path(), std::ios::binary);
            std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (contents.starts_with("VOL1"))
                paymenttest::ExpectPassesStrictCheck(contents, entry->path().string());
        }
        return hr;
    }
    HRESULT Export() { return Export(account_); }

    LONG Status() {
        // A value the export does not use, so a getter that succeeds without writing anything
        // shows up in the comparison.
        LONG status = -99;
        EXPECT_HR(S_OK, service_->get_Status(&status));
        return status;
    }

    void ExpectBatchSizeLimit(const std::vector<BatchSizeCase>& cases);

    // Starts a case of a table that runs in one test: no user actions queued, no calls logged, an
    // empty batch without planned failures. Gives the number of Item calls the batch counted before
    // the case: it counts from the test's first case on, and a case's planned failure counts from it.
    int StartCase() {
        user::Reset();
        itemCallsBefore_ += static_cast<int>(log_->Matching("Batch.Item(").size());
        log_->Clear();
        batch_->Clear();
        batch_->State().ClearFailures();
        return itemCallsBefore_;
    }

    std::string Setting(const char* key) {
        char value[300] = {};
        return ReadSetting(CString(key), value, sizeof value) ? std::string(value) : std::string("<none>");
    }

    // The records of a payment file the export wrote, in which `dorvnet check` finds the problems
    // given (none by default).
    static std::vector<std::string> Records(const std::string& path, const std::vector<std::string>& problems = {},
                                            commontest::Caller caller = {}) {
        // Binary mode keeps the carriage returns, which the splitting below and the format check
        // both need to see.
        std::ifstream in(path, std::ios::binary);
        std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        paymenttest::ExpectCheckFinds(contents, problems, caller);
        std::vector<std::string> records;
        size_t at = 0;
        // Splits at CR LF. A terminator at the end adds no empty record, while text after the last
        // terminator becomes a record of its own: "AB\r\n" gives one record and "AB\r\nCD" gives
        // two.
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
        // Looks at the first dialog since the last Reset, and at its opening state, so text typed
        // by the script does not count. The markers let a missing dialog or field fail a
        // comparison instead of crashing the test.
        auto dialogs = user::Dialogs();
        if (dialogs.empty())
            return "<no dialog>";
        const user::ShownControl* field = dialogs.front().ControlAtStart(IDC_SERIAL_NO);
        return field ? field->text : "<no field>";
    }

    // The test's folder, removed with everything in it when the test ends.
    const TempFolder temp_;
    const fs::path folder_ = temp_.Path();
    std::shared_ptr<hoststub::CallLog> log_;
    std::unique_ptr<hoststub::ConfigurationRegistration> configuration_;
    hoststub::PaymentBatchStub* batch_ = nullptr;
    hoststub::BankAccountStub* account_ = nullptr;
    IBankPaymentService* service_ = nullptr;
    LONG liveBefore_ = 0;
    int itemCallsBefore_ = 0;
};

TEST_F(ExportTest, FirstExportForAnAccountWritesTheFileAndAdvancesTheSerialNumber) {
    AddPayments(2);
    ScriptConfirm(OutPath());
    ASSERT_HR(S_OK, Export());
    EXPECT_EQ(0, Status());
    EXPECT_EQ("000001", OfferedSerial());
    const user::ShownControl* sun = user::Dialogs().front().ControlAtStart(IDC_SERVICE_USER_NUMBER);
    ASSERT_NE(nullptr, sun);
    EXPECT_EQ("", sun->text);

    EXPECT_EQ("000002", Setting("DORVNetVolID202959_63748472"));
    // Six blanks for a user without a Service User Number, which the platform's initialization
    // files read back as nothing.
    EXPECT_EQ("<none>", Setting("DORVNetSUNID202959_63748472"));
    EXPECT_EQ("<none>", Setting("DORVNetContraRef202959_63748472"));

    auto records = Records(OutPath());
    ASSERT_EQ(4u + 2u + 1u + 3u, records.size());
    EXPECT_EQ("VOL1000001", records[0].substr(0, 10));
    EXPECT_EQ("TARQ  ", records[0].substr(31, 6));
    EXPECT_EQ("HDR1A      S  1      000001", records[1].substr(0, 27));
    // Created Thursday 1 April 2021 (day 91), expiring Wednesday 7 April (day 97), the banking day
    // after the proposed processing date, Tuesday 6 April (day 96).
    EXPECT_EQ(" 21091 21097", records[1].substr(41, 12));
    EXPECT_EQ("UHL1 21096", records[3].substr(0, 10));
    EXPECT_EQ("0899996637495809920295963748472    00000000150", records[4].substr(0, 46));
    EXPECT_EQ(std::string("20295963748472") + "017" + "20295963748472" + "    " + "00000000300",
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
        {"999998", "999998", "999999"},
    };
    AddPayments(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        user::Reset();
        fs::remove(OutPath());
        ASSERT_TRUE(WriteSetting(CString("DORVNetVolID202959_63748472"), c.stored));
        ScriptConfirm(OutPath());
        ASSERT_HR(S_OK, Export());
        EXPECT_EQ(c.offered, OfferedSerial());
        EXPECT_EQ(c.next, Setting("DORVNetVolID202959_63748472"));
        EXPECT_EQ("VOL1" + std::string(c.offered), Records(OutPath())[0].substr(0, 10));
    }
}

TEST_F(ExportTest, TypedSerialReachesTheLabelsWhileTheStoredNumberAdvancesFromTheOffer) {
    AddPayments(1);
    ASSERT_TRUE(WriteSetting(CString("DORVNetVolID202959_63748472"), "000041"));
    user::Type(IDC_SERIAL_NO, "a7");
    ScriptConfirm(OutPath());
    ASSERT_HR(S_OK, Export());
    auto records = Records(OutPath());
    EXPECT_EQ("VOL1A7    ", records[0].substr(0, 10));
    EXPECT_EQ("A7    ", records[1].substr(21, 6));
    EXPECT_EQ("000042", Setting("DORVNetVolID202959_63748472"));
}

// The batch size limit depends on the Service User Number: each case exports a batch of its size,
// exactly at the limit or one over it.
void ExportTest::ExpectBatchSizeLimit(const std::vector<BatchSizeCase>& cases) {
    for (const BatchSizeCase& c : cases) {
        SCOPED_TRACE(c.payments);
        user::Reset();
        batch_->Clear();
        AddPayments(c.payments);
        fs::remove(OutPath());
        ASSERT_TRUE(WriteSetting(CString("DORVNetVolID202959_63748472"), "000005"));
        if (*c.serviceUserNumber)
            user::Type(IDC_SERVICE_USER_NUMBER, c.serviceUserNumber);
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
            EXPECT_EQ("000005", Setting("DORVNetVolID202959_63748472")); // nothing stored
            EXPECT_FALSE(fs::exists(OutPath()));
            EXPECT_TRUE(user::SaveDialogs().empty());
        } else {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(c.payments + 8, Records(OutPath()).size()); // four labels, contra, three trailers
        }
    }
}

TEST_F(ExportTest, BatchSizeLimitWithoutAServiceUserNumberIs2000Payments) {
    ExpectBatchSizeLimit({{2000, "", 0, S_OK}, {2001, "", 40, 40}});
}

TEST_F(ExportTest, BatchSizeLimitWithAServiceUserNumberIs32000Payments) {
    ExpectBatchSizeLimit({{32000, "123456", 0, S_OK}, {32001, "123456", 40, 40}});
}

TEST_F(ExportTest, ExpirationDateIsTheBankingDayAfterTheProcessingDate) {
    // Dates are year and day of the year: 8 April is 90 + 8 = 98. From Friday the 9th (99) the
    // next banking day lies past the weekend, Monday the 12th (102).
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
        user::PickDate(IDC_PROCESSING_DATE, 2021, 4, c.day);
        ScriptConfirm(OutPath());
        ASSERT_HR(S_OK, Export());
        auto records = Records(OutPath());
        // Record 3 is UHL1, which holds the processing date, while the expiration date stands in
        // HDR1.
        EXPECT_EQ(std::string("UHL1 ") + c.processing, records[3].substr(0, 10));
        EXPECT_EQ(std::string(" ") + c.expiration, records[1].substr(47, 6));
        // With one payment the trailers begin at index 6: four labels, the payment, the contra,
        // then EOF1.
        EXPECT_EQ(std::string(" ") + c.expiration, records[6].substr(47, 6)); // EOF1 as HDR1
    }
}

TEST_F(ExportTest, ChooserGetsTheFilterExtensionAndInitialName) {
    // The filter is a list of pairs of shown text and pattern. An empty extension drops the first
    // pair and leaves the choice of all files.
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
        // Changed on the live configuration stub: an export reads its settings anew, so the next
        // call sees the change.
        configuration_->Settings().extension = c.extension;
        user::PressOK();
        // Cancelling is enough here, because the chooser's arguments are recorded when it opens
        // and no file is needed.
        user::CancelSave();
        ASSERT_HR(S_OK, Export());
        auto shown = user::SaveDialogs();
        ASSERT_EQ(1u, shown.size());
        EXPECT_EQ(c.filter, shown[0].filter);
        EXPECT_EQ(std::string(c.extension), shown[0].defaultExtension);
        // The folder and the name are joined with a backslash, and the extension is left out
        // because the chooser receives it separately.
        EXPECT_EQ((folder_ / "out").string() + "\\PAY", shown[0].initialFile);
        EXPECT_EQ(user::HostWindowHandle(), shown[0].owner);
        // Masked to the three flags that matter, so further flags do not fail the test.
        EXPECT_EQ(static_cast<DWORD>(OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR),
                  shown[0].flags & (OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR));
    }
}

TEST_F(ExportTest, WithoutABankAccountTheKeysHaveNoSuffix) {
    AddPayments(1);
    user::Type(IDC_NARRATIVE, "MAY SALARIES");
    ScriptConfirm(OutPath());
    // A null account is a valid argument: the export goes through, and the keys are the bare names
    // shared by exports of this kind.
    ASSERT_HR(S_OK, Export(nullptr));
    EXPECT_EQ("000002", Setting("DORVNetVolID"));
    EXPECT_EQ("<none>", Setting("DORVNetSUNID"));
    EXPECT_EQ("MAY SALARIES", Setting("DORVNetContraRef"));
    // Shows that no call was made on an account at all, although the fixture's stub exists.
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
    EXPECT_EQ("<none>", Setting("DORVNetVolID202959_63748472"));

    user::Reset();
    user::Type(IDC_SERVICE_USER_NUMBER, "123456");
    user::Type(IDC_NARRATIVE, "JUNE");
    user::PressOK();
    user::CancelSave();
    ASSERT_HR(S_OK, Export());
    EXPECT_EQ(3, Status());
    EXPECT_EQ("000002", Setting("DORVNetVolID202959_63748472"));
    EXPECT_EQ("123456", Setting("DORVNetSUNID202959_63748472"));
    EXPECT_EQ("JUNE", Setting("DORVNetContraRef202959_63748472"));
    EXPECT_FALSE(fs::exists(OutPath()));
}

TEST_F(ExportTest, OneFailingPaymentOfThreeRejectsTheBatchAndLeavesNoFile) {
    auto first = AddPayments(1, GoodPayment(1.00));
    // The empty second argument blanks one field of an otherwise good payment, which makes it fail
    // its check with code 30.
    auto bad = AddPayments(1, GoodPayment(2.00, ""));
    auto third = AddPayments(1, GoodPayment(3.00));
    ScriptConfirm(OutPath());
    // The returned 1 equals S_FALSE, a success code, so a rejected batch does not look like a COM
    // error to the host.
    EXPECT_HR(1, Export());
    EXPECT_EQ(1, Status());
    // The failing payment keeps its own code; those that passed say that the batch was rejected.
    EXPECT_EQ(30, bad[0]->Values().status);
    EXPECT_EQ(20, first[0]->Values().status);
    EXPECT_EQ(20, third[0]->Values().status);
    // The whole folder is listed, not just PAY.TXT, so a forgotten temporary file would fail this
    // too.
    EXPECT_EQ(std::vector<std::string>{}, Entries(folder_ / "out"));
    EXPECT_TRUE(user::MessageBoxes().empty());
    // All three records were checked and written into the temporary file, then the passed ones
    // fetched once more and given 20; the other host calls keep their order.
    std::vector<std::string> statuses;
    for (const std::string& call : log_->Matching("PaymentItem.SetStatus("))
        statuses.push_back(call);
    // A payment is set to 0 before its checks, which is why the second one shows 0 and then 30.
    // The two 20s come at the end, once it is known that the batch fails.
    EXPECT_EQ((std::vector<std::string>{"PaymentItem.SetStatus(0)", "PaymentItem.SetStatus(0)",
                                        "PaymentItem.SetStatus(30)", "PaymentItem.SetStatus(0)",
                                        "PaymentItem.SetStatus(20)", "PaymentItem.SetStatus(20)"}),
              statuses);
    // Fetches 0, 1 and 2 write the records and the next 0 serves the contra. The last 0 and 2 mark
    // the payments that passed; payment 1 is skipped so that its own code stays.
    EXPECT_EQ((std::vector<std::string>{"Batch.Item(0)", "Batch.Item(1)", "Batch.Item(2)", "Batch.Item(0)",
                                        "Batch.Item(0)", "Batch.Item(2)"}),
              log_->Matching("Batch.Item("));
}

// One contra debits the first payment's account for the whole batch, so every payment must pay
// from it: compared as the records write the account (20-29-59 is 202959), and only where both
// payments' own sort code and account number passed their checks. A payment from another account
// fails with 39 (set after the account checks, so that a later failing check's code stays), and the
// batch is rejected as for any failed check.
TEST_F(ExportTest, ABatchPaysFromTheAccountOfItsFirstPayment) {
    struct Payer {
        const char* sortCode;
        const char* accountNumber;
    };
    const Payer first{"20-29-59", "63748472"};
    struct Case {
        const char* name;
        Payer payers[3];
        double secondAmount;
        std::vector<LONG> statuses;
        const char* setStatus; // the codes of every SetStatus call, in order
    };
    const Case cases[] = {
        {"one account, written in two ways",
         {first, {"202959", "63748472"}, {" 20 29 59", "63748472"}},
         1.5,
         {0, 0, 0},
         "0 0 0"},
        {"another sort code", {first, {"20-29-58", "63748472"}, first}, 1.5, {20, 39, 20}, "0 0 39 0 20 20"},
        {"another account number",
         {first, first, {"20-29-59", "63748473"}},
         1.5,
         {20, 20, 39},
         "0 0 0 39 20 20"},
        {"another account, and an amount that fails after it",
         {first, {"20-29-58", "63748472"}, first},
         0,
         {20, 21, 20},
         "0 0 39 21 0 20 20"},
        {"a first payment whose sort code fails: nothing to compare with",
         {{"20-29-5", "63748472"}, {"20-29-58", "63748472"}, first},
         1.5,
         {23, 20, 20},
         "0 23 0 0 20 20"},
        {"a first payment whose account number fails: nothing to compare with",
         {{"20-29-59", "6374847"}, {"20-29-58", "63748472"}, first},
         1.5,
         {24, 20, 20},
         "0 24 0 0 20 20"},
        {"a payment whose own sort code fails is not compared",
         {first, {"20-29-5", "63748472"}, first},
         1.5,
         {20, 23, 20},
         "0 0 23 0 20 20"},
        {"a payment whose own account number fails is not compared",
         {first, {"20-29-59", "637484729"}, first},
         1.5,
         {20, 24, 20},
         "0 0 24 0 20 20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        user::Reset();
        batch_->Clear();
        std::error_code ignored;
        fs::remove(OutPath(), ignored);
        std::vector<hoststub::PaymentItemStub*> payments;
        for (int i = 0; i < 3; ++i) {
            hostobjects::PaymentItemValues values = GoodPayment(i == 1 ? c.secondAmount : 1.50);
            values.payerSortCode = paymenttest::Wide(c.payers[i].sortCode);
            values.payerAccountNumber = paymenttest::Wide(c.payers[i].accountNumber);
            payments.push_back(AddPayments(1, values)[0]);
        }
        ScriptConfirm(OutPath());
        const bool accepted = c.statuses == std::vector<LONG>{0, 0, 0};
        log_->Clear();
        EXPECT_HR(accepted ? S_OK : 1, Export());
        EXPECT_EQ(accepted ? 0 : 1, Status());
        std::vector<LONG> statuses;
        for (hoststub::PaymentItemStub* payment : payments)
            statuses.push_back(payment->Values().status);
        EXPECT_EQ(c.statuses, statuses);
        std::string setStatus;
        for (const std::string& call : log_->Matching("PaymentItem.SetStatus(")) {
            const size_t open = call.find('(');
            setStatus += (setStatus.empty() ? "" : " ") + call.substr(open + 1, call.size() - open - 2);
        }
        EXPECT_EQ(c.setStatus, setStatus);
        if (accepted) {
            auto records = Records(OutPath());
            ASSERT_EQ(3u + 8u, records.size());
            for (int record = 4; record < 8; ++record)
                EXPECT_EQ("20295963748472", records[record].substr(17, 14)) << record;
        } else {
            EXPECT_EQ(std::vector<std::string>{}, Entries(folder_ / "out"));
        }
    }
}

TEST_F(ExportTest, TheFileHoldsAsManyPaymentsAsTheSecondCountGives) {
    AddPayments(3);
    // The batch answers successive reads of its count from this list. The first read is held
    // against the limit, the second sets how many records are written.
    batch_->SetCounts({2001, 2}); // over the limit at first, then two
    user::PressOK();
    EXPECT_HR(40, Export());
    // The limit saw 2001 payments without a Service User Number, so the batch was refused.
    EXPECT_EQ(40, Status());

    user::Reset();
    fs::remove(OutPath());
    // The first count passes the limit and the second gives two, so the third payment in the batch
    // is left out of the file and of its totals.
    batch_->SetCounts({1, 2});
    ScriptConfirm(OutPath());
    ASSERT_HR(S_OK, Export());
    EXPECT_EQ(0, Status());
    auto records = Records(OutPath());
    ASSERT_EQ(4u + 2u + 1u + 3u, records.size());
    EXPECT_EQ("0000002", records[9].substr(37, 7));
}

TEST_F(ExportTest, APaymentThatCannotBeFetchedEndsTheRecordsAndLeavesNoFile) {
    AddPayments(3);
    batch_->State().Fail("Item", {E_FAIL}, 2, 1); // the second payment cannot be fetched
    ScriptConfirm(OutPath());
    ASSERT_HR(S_OK, Export());
    EXPECT_EQ(2, Status());
    EXPECT_EQ(std::vector<std::string>{}, Entries(folder_ / "out"));
    // The rest of the flow runs as before: the contra's payment is fetched once more, and then the
    // payment that was checked, to say that nothing was sent.
    EXPECT_EQ((std::vector<std::string>{"Batch.Item(0)", "Batch.Item(1)", "Batch.Item(0)", "Batch.Item(0)"}),
              log_->Matching("Batch.Item("));
    EXPECT_TRUE(user::MessageBoxes().empty());
    EXPECT_FALSE(componenttest::TakeThreadError().present);
}

// An export that ends with status 2 once payments were given a status leaves none of them saying
// "processed": each that passed its checks says that nothing was sent (42), those never reached
// keep what they had, and a rejected batch keeps its own answer (20). The payments are fetched again
// for it, and one that cannot be fetched then keeps its status.
TEST_F(ExportTest, NoPaymentSaysProcessedWhenNoFileWasWritten) {
    constexpr LONG kBefore = 99; // a status the export never sets
    struct Case {
        const char* name;
        // Given the batch, the number of its Item calls before this case (the batch counts its calls
        // from the first case on) and the payments.
        std::function<void(hoststub::PaymentBatchStub&, int, std::vector<hoststub::PaymentItemStub*>&)> prepare;
        rlim_t fileSizeLimit; // 0: none
        HRESULT result;
        std::vector<LONG> statuses;
        bool message; // the file-not-written message
    };
    const Case cases[] = {
        {"the second payment cannot be fetched",
         [](hoststub::PaymentBatchStub& batch, int calls, auto&) { batch.State().Fail("Item", {E_FAIL}, calls + 2, 1); }, 0, S_OK,
         {42, kBefore, kBefore}, false},
        {"the contra's payment cannot be fetched",
         [](hoststub::PaymentBatchStub& batch, int calls, auto&) { batch.State().Fail("Item", {E_FAIL}, calls + 4, 1); }, 0, S_OK, {42, 42, 42},
         false},
        {"the contra's payment, and the second payment after it, cannot be fetched",
         [](hoststub::PaymentBatchStub& batch, int calls, auto&) { batch.State().Fail("Item", {E_FAIL}, calls + 4, 3); }, 0, S_OK,
         {0, 0, 42}, false},
        {"the contra's paying account is gone when read again",
         [](hoststub::PaymentBatchStub&, int, auto& payments) { payments[0]->State().Fail("PayerSortCode", {E_FAIL}, 2, 1); }, 0, S_OK,
         {42, 42, 42}, false},
        {"the contra's paying account another when read again",
         [](hoststub::PaymentBatchStub& batch, int, auto& payments) {
             hoststub::PaymentItemStub* first = payments[0];
             auto fetches = std::make_shared<int>(0);
             batch.SetItemObserver([first, fetches](LONG index) {
                 if (index == 0 && ++*fetches == 2) // the fetch for the contra
                     first->Values().payerAccountNumber = paymenttest::Wide("87654321");
             });
         },
         0, S_OK, {42, 42, 42}, false},
        {"a full disk", [](hoststub::PaymentBatchStub&, int, auto&) {}, 700, S_OK, {42, 42, 42}, true},
        {"a rejected batch whose third payment cannot be fetched",
         [](hoststub::PaymentBatchStub& batch, int calls, auto& payments) {
             payments[0]->Values().amount = 0;
             batch.State().Fail("Item", {E_FAIL}, calls + 3, 1);
         },
         0, 1, {21, 20, kBefore}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int itemCalls = StartCase();
        std::vector<hoststub::PaymentItemStub*> payments = AddPayments(3);
        for (hoststub::PaymentItemStub* payment : payments)
            payment->Values().status = kBefore;
        c.prepare(*batch_, itemCalls, payments);
        ScriptConfirm(OutPath());
        struct rlimit old;
        ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
        auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (c.fileSizeLimit != 0) {
            struct rlimit small = old;
            small.rlim_cur = c.fileSizeLimit;
            ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
        }
        const HRESULT hr = Export();
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previousHandler);
        batch_->SetItemObserver(nullptr);
        EXPECT_HR(c.result, hr);
        EXPECT_EQ(2, Status());
        std::vector<LONG> statuses;
        for (hoststub::PaymentItemStub* payment : payments)
            statuses.push_back(payment->Values().status);
        EXPECT_EQ(c.statuses, statuses);
        EXPECT_EQ(std::vector<std::string>{}, Entries(folder_ / "out"));
        EXPECT_EQ(c.message ? 1u : 0u, user::MessageBoxes().size());
        EXPECT_FALSE(componenttest::TakeThreadError().present);
    }
}

TEST_F(ExportTest, ConfigurationFailureIsAFailedHostCall) {
    AddPayments(1);
    configuration_->Fail("GetPaymentFileSettings", {E_FAIL, true});
    // The stub fails with E_FAIL and the flag set, and the host sees DISP_E_EXCEPTION rather than
    // that code. The failure comes before the dialog, so no user action is scripted.
    EXPECT_HR(DISP_E_EXCEPTION, Export());
    EXPECT_TRUE(user::Dialogs().empty());
    EXPECT_FALSE(componenttest::TakeThreadError().present);
}

TEST_F(ExportTest, NoBatchIsAnInvalidArgument) {
    // HRESULT is signed and the constant does not fit in it as a positive number, hence the cast.
    EXPECT_HR(static_cast<HRESULT>(0x800AFFFC), service_->ExportPayments(nullptr, account_));
    EXPECT_EQ("Invalid argument", componenttest::TakeThreadError().description);
}

// Whatever stands at the chosen path stays byte for byte unless a complete, accepted payment file
// replaces it; nothing but the export's own temporary file is ever removed; a failed write is told
// to the user with the path and the system's reason.
TEST_F(ExportTest, WhatStandsAtTheChosenPathStaysUnlessACompleteFileReplacesIt) {
    // LargeMistyped: Large with a payee that fails the modulus check, which is asked about only once
    // the file is whole: a file that cannot be written asks nothing.
    enum class Batch { Accepted, Rejected, Unfetchable, Large, LargeMistyped };
    enum class Outcome { Replaced, Unchanged };
    struct Case {
        const char* name;
        // Makes what stands at the path in `out` and gives the path to choose; an empty path skips
        // the case (the reason printed).
        std::function<std::string(const fs::path& out, std::vector<std::unique_ptr<SmallMount>>& mounts)> prepare;
        Batch batch;
        Outcome outcome;
        LONG status;
        const char* reason; // the system's reason in the message; null: no message
    };
    auto oldFile = [](const fs::path& out, auto&) {
        std::ofstream(out / "PAY.TXT", std::ios::binary) << kOldFile;
        return (out / "PAY.TXT").string();
    };
    auto device = [](dev_t number) {
        return [number](const fs::path& out, auto&) {
            EXPECT_EQ(0, ::mknod((out / "PAY.TXT").c_str(), S_IFCHR | 0666, number)) << std::strerror(errno);
            return (out / "PAY.TXT").string();
        };
    };
    auto onMount = [](const char* options, bool readOnly) {
        return [options, readOnly](const fs::path& out, std::vector<std::unique_ptr<SmallMount>>& mounts) {
            const fs::path folder = out / "mounted";
            mounts.push_back(std::make_unique<SmallMount>(folder, options));
            if (!mounts.back()->Mounted()) {
                std::printf("skipped: %s\n", mounts.back()->Failure().c_str());
                return std::string();
            }
            std::ofstream(folder / "PAY.TXT", std::ios::binary) << kOldFile;
            if (readOnly && !mounts.back()->MakeReadOnly()) {
                std::printf("skipped: cannot make the tmpfs read-only: %s\n", std::strerror(errno));
                return std::string();
            }
            return (folder / "PAY.TXT").string();
        };
    };
    const char* const denied = "Access is denied.";
    const Case cases[] = {
        {"nothing there", [](const fs::path& out, auto&) { return (out / "PAY.TXT").string(); },
         Batch::Accepted, Outcome::Replaced, 0, nullptr},
        {"an old file, replaced by an accepted batch", oldFile, Batch::Accepted, Outcome::Replaced, 0,
         nullptr},
        {"an old file of another owner, readable by its owner only, replaced keeping both",
         [](const fs::path& out, auto&) {
             std::ofstream(out / "PAY.TXT", std::ios::binary) << kOldFile;
             EXPECT_EQ(0, ::chmod((out / "PAY.TXT").c_str(), 0600)) << std::strerror(errno);
             if (::chown((out / "PAY.TXT").c_str(), 65534, 65534) != 0) {
                 std::printf("skipped: cannot give the file another owner: %s\n", std::strerror(errno));
                 return std::string();
             }
             return (out / "PAY.TXT").string();
         },
         Batch::Accepted, Outcome::Replaced, 0, nullptr},
        {"an old file and a rejected batch", oldFile, Batch::Rejected, Outcome::Unchanged, 1, nullptr},
        {"an old file and a payment that cannot be fetched", oldFile, Batch::Unfetchable, Outcome::Unchanged,
         2, nullptr},
        {"an old file nobody may write",
         [](const fs::path& out, auto&) {
             std::ofstream(out / "PAY.TXT", std::ios::binary) << kOldFile;
             fs::permissions(out / "PAY.TXT", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
             return (out / "PAY.TXT").string();
         },
         Batch::Accepted, Outcome::Unchanged, 2, denied},
        {"the system's full device", device(makedev(1, 7)), Batch::Accepted, Outcome::Unchanged, 2, denied},
        {"the system's null device", device(makedev(1, 3)), Batch::Accepted, Outcome::Unchanged, 2, denied},
        {"a pipe",
         [](const fs::path& out, auto&) {
             EXPECT_EQ(0, ::mkfifo((out / "PAY.TXT").c_str(), 0666)) << std::strerror(errno);
             return (out / "PAY.TXT").string();
         },
         Batch::Accepted, Outcome::Unchanged, 2, denied},
        {"a folder",
         [](const fs::path& out, auto&) {
             fs::create_directory(out / "PAY.TXT");
             std::ofstream(out / "PAY.TXT" / "inside.txt") << "kept";
             return (out / "PAY.TXT").string();
         },
         Batch::Accepted, Outcome::Unchanged, 2, denied},
        {"a link to an old file, whose target is replaced",
         [](const fs::path& out, auto&) {
             fs::create_directory(out / "real");
             std::ofstream(out / "real" / "MAY.TXT", std::ios::binary) << kOldFile;
             fs::create_symlink("real/MAY.TXT", out / "PAY.TXT");
             return (out / "PAY.TXT").string();
         },
         Batch::Accepted, Outcome::Replaced, 0, nullptr},
        {"a link to a folder",
         [](const fs::path& out, auto&) {
             fs::create_directory(out / "real");
             std::ofstream(out / "real" / "inside.txt") << "kept";
             fs::create_symlink("real", out / "PAY.TXT");
             return (out / "PAY.TXT").string();
         },
         Batch::Accepted, Outcome::Unchanged, 2, denied},
        {"a link to nothing",
         [](const fs::path& out, auto&) {
             fs::create_symlink("nowhere/MAY.TXT", out / "PAY.TXT");
             return (out / "PAY.TXT").string();
         },
         Batch::Accepted, Outcome::Unchanged, 2, "The system cannot find the file specified."},
        {"a missing folder",
         [](const fs::path& out, auto&) { return (out / "missing" / "PAY.TXT").string(); }, Batch::Accepted,
         Outcome::Unchanged, 2, "The system cannot find the path specified."},
        // The platform's paths end at 259 characters: a longer one is refused whole, with the reason,
        // whether or not its folder exists. Just within it, a file is written.
        {"a path of 260 characters", [](const fs::path& out, auto&) { return PathOfLength(out, 260, true); },
         Batch::Accepted, Outcome::Unchanged, 2, "the path is longer than 259 characters"},
        {"a path of 300 characters in a folder that does not exist",
         [](const fs::path& out, auto&) { return PathOfLength(out, 300, false); }, Batch::Accepted,
         Outcome::Unchanged, 2, "the path is longer than 259 characters"},
        {"a path of 259 characters", [](const fs::path& out, auto&) { return PathOfLength(out, 259, true); },
         Batch::Accepted, Outcome::Replaced, 0, nullptr},
        // The file is written beside its name first, under a name of 11 characters (PAY0001.TMP):
        // a folder that leaves less room than that is refused before anything is written.
        {"a short name in a folder of 248 characters",
         [](const fs::path& out, auto&) { return (FolderOfLength(out, 248) / "PAY.TXT").string(); }, Batch::Accepted,
         Outcome::Replaced, 0, nullptr},
        {"a short name in a folder of 249 characters",
         [](const fs::path& out, auto&) { return (FolderOfLength(out, 249) / "PAY.TXT").string(); }, Batch::Accepted,
         Outcome::Unchanged, 2, "The filename or extension is too long."},
        {"an old file on a full disk", onMount("size=8k", false), Batch::Large, Outcome::Unchanged, 2,
         "There is not enough space on the disk."},
        {"an old file on a full disk, a payee mistyped", onMount("size=8k", false), Batch::LargeMistyped,
         Outcome::Unchanged, 2, "There is not enough space on the disk."},
        {"an old file in a read-only folder", onMount("size=64k", true), Batch::Accepted, Outcome::Unchanged,
         2, denied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int itemCallsBefore = StartCase();
        std::vector<std::unique_ptr<SmallMount>> mounts;
        const fs::path out = folder_ / "cases";
        std::error_code ignored;
        fs::remove_all(out, ignored);
        fs::create_directories(out);
        const std::string path = c.prepare(out, mounts);
        if (path.empty())
            continue;
        const fs::path folder = fs::path(path).parent_path();
        const std::vector<std::string> entriesBefore = Entries(folder);
        const Node before = NodeAt(path);
        std::error_code noTarget;
        const Node beforeTarget = NodeAt(fs::canonical(path, noTarget));

        const bool large = c.batch == Batch::Large || c.batch == Batch::LargeMistyped;
        std::vector<hoststub::PaymentItemStub*> payments = AddPayments(large ? 200 : 3);
        if (c.batch == Batch::LargeMistyped)
            payments[1]->Values() = MistypedPayee(1.50, "K PATEL");
        if (c.batch == Batch::Rejected)
            payments[1]->Values().amount = 0.004;
        if (c.batch == Batch::Unfetchable)
            batch_->State().Fail("Item", {E_FAIL}, itemCallsBefore + 2, 1); // the second payment
        ScriptConfirm(path);
        struct stat target;
        if (::stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode))
            user::Answer(IDYES); // the chooser asks before replacing an existing file
        EXPECT_HR(c.batch == Batch::Rejected ? 1 : S_OK, Export());
        EXPECT_EQ(c.status, Status());

        // Nothing of the export's own is left beside the file.
        std::vector<std::string> entriesAfter = Entries(folder);
        if (c.outcome == Outcome::Replaced && !before.exists)
            entriesAfter.erase(std::remove(entriesAfter.begin(), entriesAfter.end(), fs::path(path).filename().string()),
                               entriesAfter.end());
        EXPECT_EQ(entriesBefore, entriesAfter);
        const Node after = NodeAt(path);
        if (c.outcome == Outcome::Unchanged) {
            EXPECT_EQ(before, after);
            if (before.kind == S_IFDIR) {
                EXPECT_EQ(std::vector<std::string>{"inside.txt"}, Entries(path));
            }
        } else {
            // A link stays a link to the same file; the file holds the whole new batch, and a file
            // replaced keeps its permissions and owner.
            EXPECT_EQ(before.kind == S_IFLNK ? S_IFLNK : S_IFREG, after.kind);
            EXPECT_EQ(before.linkTarget, after.linkTarget);
            if (before.exists) {
                const Node oldTarget = before.kind == S_IFLNK ? beforeTarget : before;
                const Node newTarget = NodeAt(fs::canonical(path));
                EXPECT_EQ(oldTarget.permissions, newTarget.permissions);
                EXPECT_EQ(oldTarget.owner, newTarget.owner);
                EXPECT_EQ(oldTarget.group, newTarget.group);
            }
            EXPECT_EQ(3u + 8u, Records(fs::canonical(path).string()).size());
        }

        std::vector<user::ShownMessageBox> boxes;
        for (const user::ShownMessageBox& box : user::MessageBoxes()) {
            if (box.caption != "Confirm Save As")
                boxes.push_back(box);
        }
        if (c.reason == nullptr) {
            EXPECT_TRUE(boxes.empty()) << boxes.front().text;
        } else {
            ASSERT_EQ(1u, boxes.size());
            EXPECT_EQ("TarqDORVNet", boxes[0].caption);
            EXPECT_EQ("The payment file " + path + " could not be written: " + c.reason, boxes[0].text);
            EXPECT_EQ(static_cast<UINT>(MB_OK), boxes[0].buttons);
            EXPECT_EQ(static_cast<UINT>(MB_ICONWARNING), boxes[0].icon);
            EXPECT_EQ(user::HostWindowHandle(), boxes[0].owner);
        }
    }
}

// A write the file system refuses part of the way (the C library's write fails once the file
// passes a size limit, as on a full disk): the user's earlier file survives and is told why.
TEST_F(ExportTest, AWriteRefusedPartOfTheWayLeavesTheOldFileAndTellsWhy) {
    // 40 records of at least 80 characters are 3200 bytes or more, so the limit of 1000 is passed
    // while the file is being written.
    AddPayments(40);
    std::ofstream(OutPath(), std::ios::binary) << kOldFile;
    user::PressOK();
    user::ChooseSavePath(OutPath());
    user::Answer(IDYES); // replace the existing file
    struct rlimit old;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
    struct rlimit small = old;
    // Only the soft limit is lowered; the hard limit stays, so the process may raise it again
    // afterwards.
    small.rlim_cur = 1000;
    // By default this signal ends the process. Ignoring it lets the write fail with an error code
    // the export can handle.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    // The result is kept and the limit and handler restored before any check, because the limit
    // holds for the whole process, the test's own output files included.
    HRESULT hr = Export();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_HR(S_OK, hr);
    EXPECT_EQ(2, Status());
    EXPECT_EQ(kOldFile, NodeAt(OutPath()).bytes);
    EXPECT_EQ(std::vector<std::string>{"PAY.TXT"}, Entries(folder_ / "out"));
    auto boxes = user::MessageBoxes();
    ASSERT_EQ(2u, boxes.size()); // the chooser's question, then the component's message
    EXPECT_EQ("The payment file " + OutPath() + " could not be written: There is not enough space on the disk.",
              boxes[1].text);
}

// The settings keys end with the account number: characters that would break the settings file's
// lines become "_", and ordinary account numbers keep the keys they always had.
TEST_F(ExportTest, AccountNumbersMakeKeysThatKeepTheSettingsFileWhole) {
    const struct {
        OleString accountNumber;
        const char* key;
    } cases[] = {
        {paymenttest::Wide("63748472"), "202959_63748472"},
        {paymenttest::Wide("AbC12345"), "202959_AbC12345"},
        {paymenttest::Wide("1234=678"), "202959_1234_678"},
        {paymenttest::Wide("[12];34 5"), "202959__12__34_5"},
        {paymenttest::Wide("12\r\n[X]\r\nA=1"), "202959_12___X___A_1"},
        {OleString{OLECHAR('1'), OLECHAR('2'), 0, OLECHAR('4')}, "202959_12_4"},
        {OleString{OLECHAR('1'), OLECHAR(0x00E9), OLECHAR(0x20AC)}, "202959_1__"},
    };
    AddPayments(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        fs::remove(folder_ / "data" / "TARQ" / "Tarq EBanking" / "BANKSERV.INI");
        account_->Details().accountNumber = c.accountNumber;
        for (const char* next : {"000002", "000003"}) {
            user::Reset();
            fs::remove(OutPath());
            ScriptConfirm(OutPath());
            ASSERT_HR(S_OK, Export());
            EXPECT_EQ(next, Setting((std::string("DORVNetVolID") + c.key).c_str()));
        }
        // One section of three keys, whatever the account number held.
        std::ifstream in(folder_ / "data" / "TARQ" / "Tarq EBanking" / "BANKSERV.INI", std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        ASSERT_EQ(4u, lines.size());
        EXPECT_EQ("[MIGRATED]\r", lines[0]);
        EXPECT_EQ(std::string("DORVNetVolID") + c.key + "=000003\r", lines[1]);
    }
}

// Whether `name` is one of the export's own temporary files: PAY, four hexadecimal digits, ".TMP".
bool IsTemporaryName(const std::string& name) {
    static const std::regex pattern("PAY[0-9A-F]{4}\\.TMP");
    return std::regex_match(name, pattern);
}

// The handles the process holds open.
size_t OpenDescriptors() {
    size_t count = 0;
    for ([[maybe_unused]] const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// Every file call of an export made to fail on its own, with an error of its kind (and, where the
// platform gives more than one that matters, with each): over an old file that is replaced, to a
// name where nothing stands, and for a rejected batch whose file is given up. At each step: what
// stood at the chosen path is unchanged byte for byte (permissions too) unless the complete new file
// replaced it, nothing of the export's own is left, no handle stays open, and the status and the
// message say what happened. Before the walk, the calls of an export that succeeds are checked for
// their order: the temporary file is made new, written, flushed to the disk and closed before it
// takes the chosen name.
TEST_F(ExportTest, EachFileCallFailingAloneLeavesTheOldFileAndTellsWhy) {
    // More payments than the file's buffer holds, so that the file is written in more than one write.
    std::vector<hoststub::PaymentItemStub*> payments = AddPayments(700);
    const fs::path out = folder_ / "out";
    const std::string path = OutPath();
    const std::string oldBytes = std::string(kOldFile) + std::string(100000, 'o');
    const std::map<std::string, std::vector<DWORD>>& errorsOf = commontest::FileCallErrors();
    enum class Scenario { Replaced, Moved, Rejected };
    struct Run {
        HRESULT result = E_FAIL;
        LONG status = -1;
        std::vector<standin::FileCall> calls;
        std::vector<std::string> told;
    };
    auto run = [&](Scenario scenario, std::int64_t failAt, DWORD error) {
        user::Reset();
        std::error_code ignored;
        fs::remove_all(out, ignored);
        fs::create_directories(out);
        const bool oldFile = scenario != Scenario::Moved;
        if (oldFile) {
            std::ofstream(path, std::ios::binary) << oldBytes;
            EXPECT_EQ(0, ::chmod(path.c_str(), 0640));
        }
        payments[1]->Values().amount = scenario == Scenario::Rejected ? 0.004 : 1.50;
        // The same settings file before every run, so that every run makes the same calls.
        std::ofstream(folder_ / "data" / "TARQ" / "Tarq EBanking" / "BANKSERV.INI", std::ios::binary)
            << "[MIGRATED]\r\nDORVNetVolID202959_63748472=000007\r\n";
        ScriptConfirm(path);
        if (oldFile)
            user::Answer(IDYES);
        Run made;
        standin::FailFileCallAt(failAt, error);
        made.result = Export();
        standin::StopFileFaults();
        made.status = Status();
        made.calls = standin::FileCallsMade();
        for (const user::ShownMessageBox& box : user::MessageBoxes()) {
            if (box.caption != "Confirm Save As")
                made.told.push_back(box.text);
        }
        return made;
    };
    auto isTemporary = [&](const standin::FileCall& call) {
        return IsTemporaryName(call.path.substr(call.path.find_last_of("\\/") + 1));
    };
    // The store of the batch's values for the next export, before the chooser: its own walk is the
    // settings store's test; here a failure of it is told and the file is written all the same.
    auto isSettings = [&](const standin::FileCall& call) {
        // Under the path asked for or the file's final path (a link's target, in the system's form).
        return call.path.find("Tarq EBanking") != std::string::npos;
    };

    for (const Scenario scenario : {Scenario::Replaced, Scenario::Moved, Scenario::Rejected}) {
        SCOPED_TRACE(scenario == Scenario::Replaced ? "an old file, replaced"
                     : scenario == Scenario::Moved  ? "a new name, moved to"
                                                    : "a rejected batch over an old file");
        const bool oldFile = scenario != Scenario::Moved;
        const bool rejected = scenario == Scenario::Rejected;
        const Run clean = run(scenario, 0, ERROR_SUCCESS);
        ASSERT_HR(rejected ? 1 : S_OK, clean.result);
        ASSERT_EQ(rejected ? 1 : 0, clean.status);
        ASSERT_TRUE(clean.told.empty()) << clean.told.front();
        const std::vector<standin::FileCall>& calls = clean.calls;

        // The calls on the first temporary file, one line for each run of the same function, and
        // the call that puts it in place: what the walk cannot see by itself.
        std::vector<std::string> onTemporary;
        std::string temporary;
        for (const standin::FileCall& call : calls) {
            if (isSettings(call))
                continue;
            if (call.function == "ReplaceFileA" || call.function == "MoveFileExA") {
                onTemporary.push_back(call.function);
                continue;
            }
            if (!isTemporary(call) || (!temporary.empty() && call.path != temporary))
                continue;
            temporary = call.path;
            if (onTemporary.empty() || onTemporary.back() != call.function)
                onTemporary.push_back(call.function);
        }
        std::vector<std::string> order = {"CreateFileA", "_open_osfhandle", "_fdopen", "WriteFile"};
        if (rejected) {
            order.insert(order.end(), {"CloseHandle", "DeleteFileA"});
        } else {
            order.insert(order.end(), {"FlushFileBuffers", "CloseHandle", oldFile ? "ReplaceFileA" : "MoveFileExA"});
        }
        EXPECT_EQ(order, onTemporary);
        EXPECT_LE(2, std::count_if(calls.begin(), calls.end(),
                                   [](const standin::FileCall& call) { return call.function == "WriteFile"; }));

        size_t lastWrite = 0;
        size_t opened = 0;
        for (size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].function == "WriteFile")
                lastWrite = i;
            if (calls[i].function == "_fdopen")
                opened = i;
        }
        for (size_t i = 0; i < calls.size(); ++i) {
            const standin::FileCall& call = calls[i];
            auto errors = errorsOf.find(call.function);
            ASSERT_NE(errorsOf.end(), errors) << "a file call the walk does not know: " << call.function;
            for (const DWORD error : errors->second) {
                SCOPED_TRACE("call " + std::to_string(i + 1) + " of " + std::to_string(calls.size()) + ": " +
                             call.function + " " + call.path + " failing with " + std::to_string(error));
                const size_t descriptorsBefore = OpenDescriptors();
                const Run failed = run(scenario, static_cast<std::int64_t>(i + 1), error);
                EXPECT_TRUE(standin::FileCallRefused());
                EXPECT_EQ(descriptorsBefore, OpenDescriptors());
                if (isSettings(call)) {
                    EXPECT_HR(rejected ? 1 : S_OK, failed.result);
                    EXPECT_EQ(rejected ? 1 : 0, failed.status);
                    if (!rejected) {
                        EXPECT_EQ(4u + 700u + 1u + 3u, Records(path).size());
                    }
                    ASSERT_GE(1u, failed.told.size());
                    if (!failed.told.empty()) {
                        EXPECT_EQ(0u, failed.told[0].find("The next serial number could not be stored in "))
                            << failed.told[0];
                    }
                    continue;
                }

                // What the failure leaves: a close of a handle that only looked at the old file, or a
                // name taken by another file (the export takes the next), changes nothing; a
                // temporary file that cannot be removed stays (once the new file is in place, the
                // backup, which holds the old file). A rejected batch stays rejected whatever its
                // file meets once it is open. Newer modulus tables that cannot be read are passed
                // over for the module's own.
                const bool harmless =
                    (call.function == "CloseHandle" && !isTemporary(call)) ||
                    (call.function == "CreateFileA" && isTemporary(call) && error == ERROR_FILE_EXISTS) ||
                    call.path.find("\\Modulus\\") != std::string::npos;
                const bool kept = call.function == "DeleteFileA" && isTemporary(call);
                const bool stillRejected = rejected && (i > opened || harmless);
                const bool written = !rejected && (harmless || kept);
                EXPECT_HR(stillRejected ? 1 : S_OK, failed.result);
                EXPECT_EQ(stillRejected ? 1 : written ? 0 : 2, failed.status);

                std::vector<std::string> left;
                for (const std::string& name : Entries(out)) {
                    if (name != "PAY.TXT")
                        left.push_back(name);
                }
                if (kept) {
                    ASSERT_EQ(1u, left.size());
                    EXPECT_TRUE(IsTemporaryName(left[0])) << left[0];
                    if (!rejected) {
                        EXPECT_EQ(oldBytes, NodeAt(out / left[0]).bytes);
                    }
                } else {
                    EXPECT_TRUE(left.empty()) << left.front();
                }
                const Node now = NodeAt(path);
                EXPECT_EQ(oldFile || written, now.exists);
                if (oldFile) {
                    EXPECT_EQ(0640u, now.permissions);
                }
                if (written) {
                    EXPECT_EQ(4u + 700u + 1u + 3u, Records(path).size());
                } else if (oldFile) {
                    EXPECT_EQ(oldBytes, now.bytes);
                }
                if (written || stillRejected) {
                    EXPECT_TRUE(failed.told.empty()) << failed.told.front();
                    continue;
                }
                // A write that fails before the last finds the file's later writes accepted: the
                // stream only knows that one of them failed.
                const DWORD told = call.function == "WriteFile" && i != lastWrite ? ERROR_WRITE_FAULT : error;
                char reason[512] = {};
                DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                              told, 0, reason, sizeof reason, nullptr);
                ASSERT_GT(length, 2u);
                reason[length - 2] = '\0';
                ASSERT_EQ(1u, failed.told.size());
                EXPECT_EQ("The payment file " + path + " could not be written: " + reason, failed.told[0]);
            }
        }
    }
}

// The question is asked once the file is whole: eleven payees that cannot exist, the first ten by
// name as the file writes it and how many more. No leaves what stood at the path, byte for byte,
// and rejects the batch; Yes writes the file as an accepted batch's.
TEST_F(ExportTest, BankDetailsThatCannotExistAreAskedAboutAndNoLeavesNoFile) {
    const std::string question = "11 payments of this batch go to bank details that cannot exist: their sort "
                                 "codes and account numbers "
                                 "fail the bank's modulus check.\r\n"
                                 "payment 2: SUPPLIER 2, sort code 10-79-99, account 88837493 (MOD11)\r\n"
                                 "payment 3: SUPPLIER 3, sort code 10-79-99, account 88837493 (MOD11)\r\n"
                                 "payment 4: SUPPLIER 4, sort code 10-79-99, account 88837493 (MOD11)\r\n"
                                 "payment 5: SUPPLIER 5, sort code 10-79-99, account 88837493 (MOD11)\r\n"
                                 "payment 6: SUPPLIER 6, sort code 10-79-99, account 88837493 (MOD11)\r\n"
                                 "payment 7: SUPPLIER 7, sort code 10-79-99, account 88837493 (MOD11)\r\n"
                                 "payment 8: SUPPLIER 8, sort code 10-79-99, account 88837493 (MOD11)\r\n"
                                 "payment 9: SUPPLIER 9, sort code 10-79-99, account 88837493 (MOD11)\r\n"
                                 "payment 10: SUPPLIER 10, sort code 10-79-99, account 88837493 (MOD11)\r\n"
                                 "payment 11: SUPPLIER 11, sort code 10-79-99, account 88837493 (MOD11)\r\n"
                                 "and 1 more\r\n"
                                 "\r\n"
                                 "Do you want to write the payment file anyway?";
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
        user::Reset();
        batch_->Clear();
        std::vector<hoststub::PaymentItemStub*> items = AddPayments(1, GoodPayment(1.00, "Zo\xeb O'Brien"));
        for (int k = 2; k <= 13; ++k) {
            const std::string name = "supplier " + std::to_string(k);
            auto added =
                AddPayments(1, k == 13 ? GoodPayment(2.00, name.c_str()) : MistypedPayee(2.00, name.c_str()));
            items.push_back(added[0]);
        }
        std::ofstream(OutPath(), std::ios::binary) << kOldFile;
        ScriptConfirm(OutPath());
        user::Answer(IDYES); // the chooser's question: replace the file?
        user::Answer(answer);
        const HRESULT result = Export();
        ASSERT_EQ(2u, user::MessageBoxes().size());
        const user::ShownMessageBox& box = user::MessageBoxes()[1];
        EXPECT_EQ("TarqDORVNet", box.caption);
        EXPECT_EQ(question, box.text);
        EXPECT_EQ(UINT(MB_YESNO), box.buttons);
        EXPECT_EQ(UINT(MB_ICONWARNING), box.icon);
        EXPECT_EQ(UINT(MB_DEFBUTTON2), box.defaultButton);
        EXPECT_EQ(user::HostWindowHandle(), box.owner);
        EXPECT_EQ(std::vector<std::string>{"PAY.TXT"}, Entries(folder_ / "out"));
        if (answer == IDNO) {
            EXPECT_HR(1, result);
            EXPECT_EQ(1, Status());
            EXPECT_EQ((std::vector<LONG>{20, 37, 37, 37, 37, 37, 37, 37, 37, 37, 37, 37, 20}),
                      StatusesOf(items));
            EXPECT_EQ(kOldFile, NodeAt(OutPath()).bytes);
        } else {
            EXPECT_HR(S_OK, result);
            EXPECT_EQ(0, Status());
            EXPECT_EQ(std::vector<LONG>(13, 0), StatusesOf(items));
            auto records = Records(OutPath());
            ASSERT_EQ(4u + 13u + 1u + 3u, records.size());
            EXPECT_EQ("ZOE O BRIEN       ", records[4].substr(82, 18));
        }
    }
}

// ---- The serial number: stored or told, and one per payment file ----------------------------------

constexpr char kSerialKey[] = "DORVNetVolID202959_63748472";
constexpr char kServiceUserNumberKey[] = "DORVNetSUNID202959_63748472";
constexpr char kNarrativeKey[] = "DORVNetContraRef202959_63748472";
constexpr char kStoredBefore[] =
    "[MIGRATED]\r\nDORVNetVolID202959_63748472=000007\r\n"
    "DORVNetSUNID202959_63748472=111111\r\nDORVNetContraRef202959_63748472=OLD\r\n";

std::string SerialNotStored(const std::string& reason) {
    return "The next serial number could not be stored in " + std::string(GetSettingsFilePath()) + ": " +
           reason + " The next payment file will be offered the same serial number.";
}

// A value of the batch that cannot be stored (a write refused with the platform's reason, a
// settings file nobody may write, a folder in its place) is told in one warning box owned by the
// host's window; the export goes on and writes its file; what was stored stays where its write
// failed, and the other values are stored.
TEST_F(ExportTest, ASettingThatCannotBeStoredIsToldAndTheExportGoesOn) {
    enum Setup { FailWrite, ReadOnlyFile, FolderInItsPlace };
    const struct {
        const char* name;
        Setup setup;
        int failingWrite; // FailWrite: which of the three, in the order serial, SUN, narrative
        DWORD error;
        const char* serial; // what the keys then hold
        const char* sun;
        const char* narrative;
        const char* reason;
    } cases[] = {
        {"serial write", FailWrite, 1, ERROR_DISK_FULL, "000007", "222222", "NEW",
         "There is not enough space on the disk"},
        {"SUN write", FailWrite, 2, ERROR_ACCESS_DENIED, "000008", "111111", "NEW", "Access is denied"},
        {"narrative write", FailWrite, 3, ERROR_WRITE_FAULT, "000008", "222222", "OLD",
         "The system cannot write to the specified device"},
        {"read-only file", ReadOnlyFile, 0, 0, "000007", "111111", "OLD", "Access is denied"},
        {"folder in its place", FolderInItsPlace, 0, 0, "<none>", "<none>", "<none>", "Access is denied"},
    };
    AddPayments(1);
    const fs::path settings = folder_ / "data" / "TARQ" / "Tarq EBanking" / "BANKSERV.INI";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        user::Reset();
        fs::remove_all(settings);
        fs::remove(OutPath());
        if (c.setup == FolderInItsPlace) {
            fs::create_directory(settings);
        } else {
            std::ofstream(settings, std::ios::binary) << kStoredBefore;
        }
        if (c.setup == ReadOnlyFile)
            fs::permissions(settings, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        FailSettingsWriteForTesting(c.failingWrite, c.error);
        user::Type(IDC_SERVICE_USER_NUMBER, "222222");
        user::Type(IDC_NARRATIVE, "NEW");
        ScriptConfirm(OutPath());
        const HRESULT hr = Export();
        FailSettingsWriteForTesting(0, 0);
        ASSERT_HR(S_OK, hr);
        EXPECT_EQ(0, Status());
        const std::string offered = c.setup == FolderInItsPlace ? "000001" : "000007";
        EXPECT_EQ("VOL1" + offered, Records(OutPath())[0].substr(0, 10))
            << "the file is written all the same";
        const auto& boxes = user::MessageBoxes();
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ("TarqDORVNet", boxes[0].caption);
        EXPECT_EQ(SerialNotStored(std::string(c.reason) + "."), boxes[0].text);
        EXPECT_EQ(static_cast<UINT>(MB_ICONWARNING), boxes[0].icon);
        EXPECT_EQ(static_cast<UINT>(MB_OK), boxes[0].buttons);
        EXPECT_EQ(user::HostWindowHandle(), boxes[0].owner);
        EXPECT_LT(boxes[0].sequence, user::SaveDialogs().at(0).sequence) << "told before the file is chosen";
        fs::permissions(settings, fs::perms::owner_all, fs::perm_options::add);
        if (c.setup != FolderInItsPlace) {
            EXPECT_EQ(c.serial, Setting(kSerialKey));
            EXPECT_EQ(c.sun, Setting(kServiceUserNumberKey));
            EXPECT_EQ(c.narrative, Setting(kNarrativeKey));
        }
    }
    fs::remove_all(settings);
}

// Another export of the account takes the offered serial number while the dialog is open: the OK
// is told so under "Serial No Error" (string 405), with no lock held while the box waits, and the
// dialog comes again with the next free number in its field and the values the user confirmed.
// Confirmed again, that number is the file's and the stored one advances from it.
TEST_F(ExportTest, ASerialNumberTakenWhileTheDialogWasOpenIsRefusedAndTheNextFreeOneOffered) {
    AddPayments(1);
    ASSERT_TRUE(WriteSetting(CString(kSerialKey), "000007"));
    bool lockFreeWhileTold = false;
    user::Type(IDC_SERVICE_USER_NUMBER, "123456");
    user::Type(IDC_NARRATIVE, "MAY");
    user::PickDate(IDC_PROCESSING_DATE, 2021, 4, 8);
    // Another export of the account confirms 000007 and stores 000008 meanwhile.
    user::Meanwhile([] { WriteSetting(CString(kSerialKey), "000008"); });
    user::PressOK();
    user::Meanwhile([&] {
        // While the user looks at the dialog again, another export (another thread: the owner may
        // always wait again) may take the lock.
        std::thread other([&] {
            const std::string name(SettingsLockName(GetSettingsFilePath()));
            HANDLE mutex = CreateMutexExA(nullptr, name.c_str(), 0, SYNCHRONIZE | MUTEX_MODIFY_STATE);
            lockFreeWhileTold = mutex && WaitForSingleObject(mutex, 0) == WAIT_OBJECT_0;
            if (lockFreeWhileTold)
                ReleaseMutex(mutex);
            if (mutex)
                CloseHandle(mutex);
        });
        other.join();
    });
    user::PressOKInAnotherDialog();
    user::ChooseSavePath(OutPath());
    ASSERT_HR(S_OK, Export());
    EXPECT_EQ(0, Status());

    const auto& boxes = user::MessageBoxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Serial No Error", boxes[0].caption);
    EXPECT_EQ(
        "Serial number 000007 has just been used by another payment file of this account. The next free "
        "one, 000008, is offered.",
        boxes[0].text);
    EXPECT_EQ(static_cast<UINT>(MB_ICONWARNING), boxes[0].icon);
    EXPECT_EQ(user::HostWindowHandle(), boxes[0].owner);
    EXPECT_TRUE(lockFreeWhileTold) << "the lock was held while a window waited for the user";

    const auto& dialogs = user::Dialogs();
    ASSERT_EQ(2u, dialogs.size());
    EXPECT_EQ(IDOK, dialogs[0].result);
    EXPECT_LT(dialogs[0].sequence, boxes[0].sequence);
    EXPECT_LT(boxes[0].sequence, dialogs[1].sequence);
    const std::vector<std::pair<int, std::string>> shownAgain = {{IDC_SERIAL_NO, "000008"},
                                                                 {IDC_SERVICE_USER_NUMBER, "123456"},
                                                                 {IDC_NARRATIVE, "MAY"},
                                                                 {IDC_PROCESSING_DATE, "08/04/2021"}};
    for (const auto& [id, text] : shownAgain) {
        const user::ShownControl* field = dialogs[1].ControlAtStart(id);
        ASSERT_NE(nullptr, field) << id;
        EXPECT_EQ(text, field->text) << id;
    }
    auto records = Records(OutPath());
    EXPECT_EQ("VOL1000008", records[0].substr(0, 10));
    EXPECT_EQ("UHL1 21098", records[3].substr(0, 10)) << "the date confirmed in the first dialog";
    EXPECT_EQ("000009", Setting(kSerialKey));
    EXPECT_EQ("123456", Setting(kServiceUserNumberKey));
    EXPECT_EQ("MAY", Setting(kNarrativeKey));
}

// Only the offered serial number is checked: one the user typed is theirs (a deliberate re-use),
// stored and used as before; and an unmoved stored number lets the offered one through.
TEST_F(ExportTest, ATypedSerialNumberOrAnUnmovedStoreGoesOnAsBefore) {
    const struct {
        const char* typed;           // null: the offered one
        const char* storedMeanwhile; // null: nothing stored while the dialog is open
        const char* fileSerial;
        const char* next;
    } cases[] = {
        {"000007", "000008", "000007", "000008"}, // typed over the offer as the same text: checked
        {"A7", "000008", "A7    ", "000008"},
        {"9", "000008", "000009", "000008"},
        {nullptr, nullptr, "000007", "000008"},
        {nullptr, "7", "000007", "000008"}, // the same number, written otherwise
    };
    AddPayments(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed ? c.typed : "offered") + " / " +
                     (c.storedMeanwhile ? c.storedMeanwhile : "-"));
        user::Reset();
        fs::remove(OutPath());
        ASSERT_TRUE(WriteSetting(CString(kSerialKey), "000007"));
        if (c.typed)
            user::Type(IDC_SERIAL_NO, c.typed);
        if (const char* stored = c.storedMeanwhile)
            user::Meanwhile([stored] { WriteSetting(CString(kSerialKey), stored); });
        user::PressOK();
        const bool checked = c.typed && std::string(c.typed) == "000007";
        if (checked)
            user::PressOKInAnotherDialog();
        user::ChooseSavePath(OutPath());
        ASSERT_HR(S_OK, Export());
        EXPECT_EQ(checked ? 1u : 0u, user::MessageBoxes().size());
        EXPECT_EQ(checked ? 2u : 1u, user::Dialogs().size());
        EXPECT_EQ("VOL1" + std::string(checked ? "000008" : c.fileSerial),
                  Records(OutPath())[0].substr(0, 10));
        EXPECT_EQ(checked ? "000009" : c.next, Setting(kSerialKey));
    }
}

// The settings lock owned by another process of the machine. One that hangs owning it holds the
// export up for the lock's two seconds, no longer, and the export then goes on as before, unchecked;
// one that was killed owning it leaves it abandoned, which the export takes at once and checks.
TEST_F(ExportTest, ALockOwnedElsewhereHoldsTheExportTwoSecondsAtMostAndAnAbandonedOneNotAtAll) {
    AddPayments(1);
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed owner" : "hung owner");
        user::Reset();
        fs::remove(OutPath());
        ASSERT_TRUE(WriteSetting(CString(kSerialKey), "000007"));
        int owned[2];
        ASSERT_EQ(0, ::pipe(owned));
        const std::string lockName(SettingsLockName(GetSettingsFilePath()));
        const pid_t owner = ::fork();
        if (owner == 0) {
            HANDLE mutex = CreateMutexExA(nullptr, lockName.c_str(), 0, SYNCHRONIZE | MUTEX_MODIFY_STATE);
            // The hung owner of the round before was killed owning it: abandoned.
            const DWORD waited = mutex ? WaitForSingleObject(mutex, 5000) : WAIT_FAILED;
            if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED)
                std::_Exit(2);
            char byte = 'o';
            if (::write(owned[1], &byte, 1) != 1)
                std::_Exit(3);
            ::pause();
            std::_Exit(0);
        }
        ASSERT_GT(owner, 0);
        ::close(owned[1]);
        char byte = 0;
        const bool ownerOwns = ::read(owned[0], &byte, 1) == 1;
        ::close(owned[0]);
        if (!ownerOwns) {
            int status = 0;
            ::waitpid(owner, &status, 0);
            FAIL() << "the other process could not own the lock: " << status;
        }
        if (killed) {
            ::kill(owner, SIGKILL);
            ::waitpid(owner, nullptr, 0);
        }
        user::Meanwhile([] { WriteSetting(CString(kSerialKey), "000008"); });
        user::PressOK();
        user::PressOKInAnotherDialog();
        user::ChooseSavePath(OutPath());
        const auto start = std::chrono::steady_clock::now();
        const HRESULT hr = Export();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!killed) {
            ::kill(owner, SIGKILL);
            ::waitpid(owner, nullptr, 0);
        }
        ASSERT_HR(S_OK, hr);
        EXPECT_EQ(0, Status());
        if (killed) {
            EXPECT_LT(seconds, 1.5);
            EXPECT_EQ(1u, user::MessageBoxes().size()) << "checked";
            EXPECT_EQ("VOL1000008", Records(OutPath())[0].substr(0, 10));
            EXPECT_EQ("000009", Setting(kSerialKey));
        } else {
            EXPECT_GE(seconds, 1.9);
            EXPECT_LT(seconds, 6.0);
            EXPECT_EQ(0u, user::MessageBoxes().size()) << "without the lock, unchecked as before";
            EXPECT_EQ("VOL1000007", Records(OutPath())[0].substr(0, 10));
            EXPECT_EQ("000008", Setting(kSerialKey));
        }
    }
}

// A replacement that fails half way, leaving the old file under its backup name, and a putting back
// that fails too: the backup is not removed, so the old file keeps its bytes under that name, and
// the user is told why the file was not written.
TEST_F(ExportTest, AReplacementThatCannotBeUndoneLeavesTheOldFileUnderItsBackupName) {
    AddPayments(3);
    const fs::path out = folder_ / "out";
    auto exportOverTheOldFile = [&](std::int64_t replaceAt) {
        user::Reset();
        // No settings file before either run, so that both make the same calls.
        fs::remove(folder_ / "data" / "TARQ" / "Tarq EBanking" / "BANKSERV.INI");
        std::ofstream(OutPath(), std::ios::binary) << kOldFile;
        ScriptConfirm(OutPath());
        user::Answer(IDYES);
        standin::FailFileCallAt(replaceAt, ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
        // The call after the replacement puts the backup back.
        if (replaceAt > 0)
            standin::AlsoFailFileCallAt(replaceAt + 1, ERROR_ACCESS_DENIED);
        EXPECT_HR(S_OK, Export());
        standin::StopFileFaults();
        return standin::FileCallsMade();
    };
    const std::vector<standin::FileCall> calls = exportOverTheOldFile(0);
    // The payment file's replacement, not the settings file's before it.
    auto replace = std::find_if(calls.begin(), calls.end(), [](const standin::FileCall& call) {
        return call.function == "ReplaceFileA" && call.path.find("\\Tarq EBanking\\") == std::string::npos;
    });
    ASSERT_NE(calls.end(), replace);
    fs::remove(OutPath());

    const std::vector<standin::FileCall> failed = exportOverTheOldFile(replace - calls.begin() + 1);
    const size_t at = static_cast<size_t>(replace - calls.begin());
    ASSERT_LT(at + 1, failed.size());
    EXPECT_EQ("MoveFileExA", failed[at + 1].function);
    EXPECT_EQ(2, Status());
    const std::vector<std::string> left = Entries(out);
    ASSERT_EQ(1u, left.size());
    EXPECT_TRUE(IsTemporaryName(left[0])) << left[0];
    EXPECT_EQ(kOldFile, NodeAt(out / left[0]).bytes);
    auto boxes = user::MessageBoxes();
    ASSERT_EQ(2u, boxes.size());
    EXPECT_EQ("The payment file " + OutPath() +
                  " could not be written: Unable to move the replacement file to the file to be replaced. The "
                  "file to be replaced has been renamed using the backup name.",
              boxes[1].text);
}

// A paying account that cannot exist is named on a line of its own, or alone; No then gives every
// payment 38, over 37 and 20.
TEST_F(ExportTest, APayingAccountThatCannotExistGivesEveryPayment38) {
    const struct {
        bool payeeMistyped;
        const char* question;
    } cases[] = {
        {true,
         "1 payment of this batch goes to bank details that cannot exist: its sort code and account number "
         "fail the bank's modulus check.\r\n"
         "payment 1: J SMITH, sort code 10-79-99, account 88837493 (MOD11)\r\n"
         "paying account: sort code 40-12-34, account 12345678 (MOD11)\r\n"
         "\r\n"
         "Do you want to write the payment file anyway?"},
        {false,
         "The account this batch pays from cannot exist: its sort code and account number fail the bank's "
         "modulus check.\r\n"
         "paying account: sort code 40-12-34, account 12345678 (MOD11)\r\n"
         "\r\n"
         "Do you want to write the payment file anyway?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payeeMistyped ? "with a mistyped payee" : "the paying account alone");
        user::Reset();
        batch_->Clear();
        auto first =
            AddPayments(1, FromAnAccountThatCannotExist(c.payeeMistyped ? MistypedPayee(1.00, "J Smith")
                                                                        : GoodPayment(1.00, "J SMITH")));
        auto second = AddPayments(1, FromAnAccountThatCannotExist(GoodPayment(2.00)));
        ScriptConfirm(OutPath());
        user::Answer(IDNO);
        EXPECT_HR(1, Export());
        EXPECT_EQ(1, Status());
        ASSERT_EQ(1u, user::MessageBoxes().size());
        EXPECT_EQ(c.question, user::MessageBoxes()[0].text);
        EXPECT_EQ(38, first[0]->Values().status);
        EXPECT_EQ(38, second[0]->Values().status);
        EXPECT_FALSE(fs::exists(OutPath()));
        EXPECT_EQ(std::vector<std::string>{}, Entries(folder_ / "out"));
    }
}

// A batch rejected for another reason asks nothing: a payment whose only fault is the modulus check
// gets 37, or 38 when the paying account cannot exist, in place of 20, so that every fault is seen
// at once. A payment that failed its own checks keeps its code.
TEST_F(ExportTest, InABatchRejectedOtherwiseTheModulusFailuresHaveTheirOwnStatus) {
    for (const bool payerFails : {false, true}) {
        SCOPED_TRACE(payerFails ? "paying account fails" : "paying account passes");
        user::Reset();
        batch_->Clear();
        auto payer = [&](hostobjects::PaymentItemValues values) {
            return payerFails ? FromAnAccountThatCannotExist(values) : values;
        };
        // The first payment has no payee name (30): the later ones are checked all the same, and
        // its paying account is the one checked.
        std::vector<hoststub::PaymentItemStub*> items = AddPayments(1, payer(GoodPayment(3.00, "")));
        items.push_back(AddPayments(1, payer(MistypedPayee(2.00, "K PATEL")))[0]);
        items.push_back(AddPayments(1, payer(GoodPayment(1.00)))[0]);
        ScriptConfirm(OutPath());
        EXPECT_HR(1, Export());
        EXPECT_EQ(1, Status());
        EXPECT_TRUE(user::MessageBoxes().empty());
        EXPECT_EQ(payerFails ? (std::vector<LONG>{30, 38, 38}) : (std::vector<LONG>{30, 37, 20}),
                  StatusesOf(items));
        EXPECT_FALSE(fs::exists(OutPath()));
    }
}

// Exports one payment to a mistyped payee, answering No to the question when `checked`: checked, it
// asks and writes nothing (37); unchecked, the file is written (0) without a question.
class ModulusExportTest : public ExportTest {
protected:
    void ExportOneMistypedPayee(bool checked, commontest::Caller caller = {}) {
        SCOPED_TRACE(testing::Message() << "exported at " << caller.file_name() << ":" << caller.line());
        auto items = AddPayments(1, MistypedPayee(1.00, "K PATEL"));
        ScriptConfirm(OutPath());
        if (checked)
            user::Answer(IDNO);
        EXPECT_HR(checked ? 1 : S_OK, Export());
        EXPECT_EQ(checked ? 1u : 0u, user::MessageBoxes().size());
        EXPECT_EQ(checked ? 37 : 0, items[0]->Values().status);
        EXPECT_EQ(!checked, fs::exists(OutPath()));
    }
};

// DORVNetModulusCheck 0 turns the check off; any other value, or none, leaves it on.
TEST_F(ModulusExportTest, TheModulusCheckIsOffOnlyForTheSettingZero) {
    const struct {
        const char* value; // null: no setting
        bool checked;
    } cases[] = {{nullptr, true}, {"0", false},  {" 0 ", false}, {"1", true},
                 {"00", true},    {"off", true}, {"", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? std::string("[") + c.value + "]" : std::string("no setting"));
        user::Reset();
        fs::remove(OutPath());
        batch_->Clear();
        std::ofstream(folder_ / "data" / "TARQ" / "Tarq EBanking" / "BANKSERV.INI", std::ios::binary)
            << "[MIGRATED]\r\n"
            << (c.value ? std::string("DORVNetModulusCheck=") + c.value + "\r\n" : std::string());
        ExportOneMistypedPayee(c.checked);
    }
}

// Newer tables in the folder Modulus beside the settings file are used when they read whole; a
// folder whose tables do not read is passed over for the module's own.
TEST_F(ModulusExportTest, NewerTablesBesideTheSettingsFileAreUsedWhenTheyReadWhole) {
    const fs::path tables = folder_ / "data" / "TARQ" / "Tarq EBanking" / "Modulus";
    // The module's own tables, as files.
    auto writeShipped = [&](const char* name, const fs::path& to) {
        std::ofstream(to, std::ios::binary) << modulus::ShippedTableFile(name);
    };
    auto copyShipped = [&] {
        fs::create_directories(tables);
        for (const char* name : {"manifest.txt", "valacdos-v8-50.txt", "scsubtab.txt"})
            writeShipped(name, tables / name);
    };
    const struct {
        const char* name;
        std::function<void()> prepare;
        bool checked; // the mistyped payee still fails
    } cases[] = {
        {"no folder", [] {}, true},
        {"the shipped tables", copyShipped, true},
        {"newer tables without the range of 107999",
         [&] {
             fs::create_directories(tables);
             std::istringstream in(modulus::ShippedTableFile("valacdos-v8-50.txt"));
             std::ofstream out(tables / "weights.txt", std::ios::binary);
             for (std::string line; std::getline(in, line);)
                 if (line.rfind("102400 107999 ", 0) != 0)
                     out << line << "\n";
             writeShipped("scsubtab.txt", tables / "scsubtab.txt");
             std::ofstream(tables / "manifest.txt", std::ios::binary)
                 << "version=9.00\nweights=weights.txt\nsubstitutions=scsubtab.txt\n";
         },
         false},
        {"a manifest naming a missing table",
         [&] {
             fs::create_directories(tables);
             std::ofstream(tables / "manifest.txt", std::ios::binary)
                 << "version=9.00\nweights=missing.txt\nsubstitutions=scsubtab.txt\n";
         },
         true},
        {"a table that does not read",
         [&] {
             copyShipped();
             std::ofstream(tables / "valacdos-v8-50.txt", std::ios::binary | std::ios::app)
                 << "102400 107999 MOD12\n";
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        user::Reset();
        fs::remove(OutPath());
        fs::remove_all(tables);
        batch_->Clear();
        c.prepare();
        ExportOneMistypedPayee(c.checked);
    }
}

} // namespace
