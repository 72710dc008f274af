// How fast a batch of payments is exported, next to the floor that no export can go below.
//
// The component's case runs ExportPayments through the payment service's interface, as the host
// does: the configuration service, the settings file, the batch identification dialog and the file
// chooser (answered as the command-line host answers them: by the linux stand-in's scripted user, or
// on Windows by a user that the host set-up plays against the real windows), and then the payment
// file of N payments. The floor makes exactly the host calls that the export makes on the batch and
// its items, in the same order and with the same arguments (both counts, every Item, every getter,
// the RTI query with UsesRti and RtiReference, SetStatus, the release of every item), takes each
// text the host gives and releases it without converting it, and writes the bytes of the finished
// payment file with one buffered write to a temporary file beside the chosen one, flushed, closed
// and moved into place, as a sound export must. The stand-in batch and items log quietly (a count
// and a digest of the calls): each run checks that the floor's calls and arguments are the
// export's, call for call. The floor also makes the modulus check of every payee's sort code and
// account number and of the paying account, over the built-in tables (read once, as the module
// reads its own): work that no sound export can leave out.
//
// The batch is a realistic one: every payment passes its checks, the modulus check of its bank
// details among them (which the floor makes too, over the same built-in tables); a quarter of them answer
// IPaymentItemRti with an RTI reference; the reference comes from the roll number, the BACS
// reference or the details in turn. The batch has a Service User Number, so up to 32000 payments
// are accepted.
#include <TarqDORVNet.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <io.h>

#include "BenchSupport.h"
#include "HostSetup.h"
#include "calendar/Calendar.h"
#include "component/BankPaymentService.h"
#include "component/ObjectLifecycle.h"
#include "hoststub/HostStubs.h"
#include "modulus/ModulusCheck.h"
#include "modulus/ShippedTables.h"
#include "settings/SettingsStore.h"

namespace bench {

namespace {

using hoststub::CallLog;
using hostobjects::OleString;

const std::vector<long long> kBatchSizes = {100, 2000, 32000};

using hoststub::Wide;

template <class... Values> OleString WideFormat(const char* format, Values... values) {
    char text[64];
    std::snprintf(text, sizeof text, format, values...);
    return Wide(text);
}

const modulus::Tables& ShippedTables() {
    static const modulus::Tables tables = modulus::LoadShippedTables();
    return tables;
}

// The i-th payee's account number at `sortCode`: the first number from the i-th of a series that
// the modulus check does not refuse, as a payee's real account number is.
OleString PayeeAccountNumber(int i, const char* sortCode) {
    char number[16] = {};
    for (int next = 0; next < 1000; ++next) {
        std::snprintf(number, sizeof number, "%08d", (i * 7919 + next) % 100000000);
        const modulus::Result result = modulus::Check(ShippedTables(), *modulus::ParseSortCode(sortCode),
                                                      *modulus::ParseAccountNumber(number));
        if (result.outcome != modulus::Outcome::Invalid)
            break;
    }
    return Wide(number);
}

// The i-th payment of every batch.
hostobjects::PaymentItemValues PaymentValues(int i) {
    hostobjects::PaymentItemValues values;
    values.amount = 1.0 + (i % 997) * 0.37;
    values.payerSortCode = Wide("20-29-59");
    values.payerAccountNumber = Wide("63748472");
    values.payerAccountName = Wide("ACME TRADING LTD");
    char sortCode[16];
    std::snprintf(sortCode, sizeof sortCode, "%02d-%02d-%02d", 10 + i % 80, i % 100, (i / 100) % 100);
    values.payeeSortCode = Wide(sortCode);
    values.payeeAccountNumber = PayeeAccountNumber(i, sortCode);
    values.payeeAccountName = WideFormat("SUPPLIER NO %05d", i);
    switch (i % 3) {
    case 0:
        values.payeeRollNumber = WideFormat("ROLL/%06d", i);
        break;
    case 1:
        values.payeeBacsReference = WideFormat("INV-%06d", i);
        break;
    default:
        values.details = WideFormat("Invoice %d, May", i);
        break;
    }
    if (i % 4 == 0) {
        values.usesRti = 1;
        values.rtiReference = WideFormat("/R%02d", i % 100);
    }
    return values;
}

// Thursday 1 April 2021, 10:00: the same dates in every file.
void FixedClock(SYSTEMTIME* now) {
    *now = {};
    now->wYear = 2021;
    now->wMonth = 4;
    now->wDay = 1;
    now->wDayOfWeek = 4;
    now->wHour = 10;
}

constexpr const char* kSerialKey = "DORVNetVolID202959_63748472";

// The host around the export, shared by every case: its configuration service, the paying account
// and the payment service; and, per batch size, the batch with its file as the export writes it.
struct ExportHost {
    std::shared_ptr<CallLog> hostLog = std::make_shared<CallLog>(CallLog::Kind::Quiet);
    std::unique_ptr<hoststub::ConfigurationRegistration> configuration;
    hoststub::BankAccountStub* account = nullptr;
    IBankPaymentService* service = nullptr;

    struct Batch {
        std::shared_ptr<CallLog> log = std::make_shared<CallLog>(CallLog::Kind::Quiet);
        hoststub::PaymentBatchStub* batch = nullptr;
        std::string path;
        std::string folder; // the folder of the path
        std::string expectedFile;
        size_t expectedCalls = 0;
        std::uint64_t expectedDigest = 0;
    };
    std::map<int, Batch> batches;
    std::string failure;
    std::filesystem::path settingsFolder;

    ExportHost() {
        SetCalendarClock(FixedClock);
        // The settings file lives in TARQ\Tarq EBanking under the folder given.
        settingsFolder = WorkFolder() / "settings";
        std::filesystem::create_directories(settingsFolder / "TARQ" / "Tarq EBanking");
        std::filesystem::create_directories(WorkFolder() / "out");
        SetSettingsFolderForTesting(settingsFolder.string().c_str());
        WriteSetting(CString("DORVNetSUNID202959_63748472"), "123456");
        WriteSetting(CString("DORVNetContraRef202959_63748472"), "MAY SUPPLIERS");
        configuration = std::make_unique<hoststub::ConfigurationRegistration>(hostLog);
        configuration->Settings().defaultFileName = "PAY";
        configuration->Settings().extension = "TXT";
        configuration->Settings().defaultDirectory = (WorkFolder() / "out").string();
        account = new hoststub::BankAccountStub(hostLog, Wide("20-29-59"), Wide("63748472"));
        account->AddRef();
        if (FAILED(configuration->Status()) ||
            FAILED(ComObject<CBankPaymentService>::CreateInstance(nullptr, IID_IBankPaymentService,
                                                                  reinterpret_cast<void**>(&service))))
            failure = "the payment service or the configuration stand-in could not be made";
    }

    ~ExportHost() {
        for (auto& [size, made] : batches) {
            made.batch->Clear();
            made.batch->Release();
        }
        if (service)
            service->Release();
        account->Release();
        configuration.reset();
        dorvnet::ResetHostSetup();
        SetSettingsFolderForTesting(nullptr);
        SetCalendarClock(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(settingsFolder, ignored);
    }

    // The user confirms the dialog as proposed and chooses the batch's path, which does not exist
    // yet; the serial number starts again from the same value, so every file is the same.
    void PrepareExport(const Batch& made) {
        std::remove(made.path.c_str());
        WriteSetting(CString(kSerialKey), "000042");
        dorvnet::ExportAnswers answers;
        answers.savePath = made.path;
        dorvnet::PrepareExportAnswers(answers);
        made.log->Clear();
    }

    // Empty when the export wrote the file with every payment accepted.
    std::string RunExport(const Batch& made) {
        HRESULT result = service->ExportPayments(made.batch, account);
        LONG status = -1;
        service->get_Status(&status);
        if (result != S_OK || status != 0)
            return "the export did not accept the batch (result " + std::to_string(result) + ", status " +
                   std::to_string(status) + ")";
        return {};
    }

    const Batch* BatchOf(int size) {
        auto found = batches.find(size);
        if (found != batches.end())
            return &found->second;
        Batch& made = batches[size];
        made.batch = new hoststub::PaymentBatchStub(made.log);
        made.batch->AddRef();
        for (int i = 0; i < size; ++i) {
            hostobjects::PaymentItemValues values = PaymentValues(i);
            IPaymentItem* item = nullptr;
            if (values.usesRti)
                item = hoststub::PaymentItemRtiStub::Create(std::move(values), made.log);
            else
                item = hoststub::PaymentItemStub::Create(std::move(values), made.log);
            made.batch->Add(item);
            item->Release();
        }
        made.folder = (WorkFolder() / "out").string();
        made.path = (WorkFolder() / "out" / ("PAY" + std::to_string(size) + ".TXT")).string();
        // One export first: its file is what the floor writes and what every later export must
        // write again; its calls are what the floor must make.
        PrepareExport(made);
        if (std::string problem = RunExport(made); !problem.empty()) {
            failure = problem;
            return nullptr;
        }
        std::ifstream written(made.path, std::ios::binary);
        made.expectedFile.assign(std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>());
        made.expectedCalls = made.log->CallCount();
        made.expectedDigest = made.log->Digest();
        return &made;
    }
};

std::unique_ptr<ExportHost> g_host;

ExportHost& Host() {
    if (!g_host)
        g_host = std::make_unique<ExportHost>();
    return *g_host;
}

bool SameFile(const std::string& path, const std::string& expected) {
    std::ifstream written(path, std::ios::binary);
    std::string contents((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    return contents == expected;
}

// The batch of the case's size; null, with the case skipped and the reason given, when the host
// could not be set up.
const ExportHost::Batch* CaseBatch(CaseState& state) {
    ExportHost& host = Host();
    const ExportHost::Batch* made =
        host.failure.empty() ? host.BatchOf(static_cast<int>(state.Size())) : nullptr;
    if (!made)
        state.Skip(host.failure);
    return made;
}

// A run's problem, or, when there was none, whether the export's calls on the batch differ from
// its first export's.
std::string CallsChanged(const ExportHost::Batch& made, std::string problem) {
    if (problem.empty() &&
        (made.log->CallCount() != made.expectedCalls || made.log->Digest() != made.expectedDigest))
        problem = "the export's calls on the batch changed between runs";
    return problem;
}

void ExportPayments(CaseState& state) {
    ExportHost& host = Host();
    const ExportHost::Batch* made = CaseBatch(state);
    if (!made)
        return;
    auto checked = [&](std::string problem) { return CallsChanged(*made, std::move(problem)); };

    // The first run also checks the file.
    TimeCase(
        state, [&] { host.PrepareExport(*made); }, [&] { return host.RunExport(*made); }, checked,
        [&] {
            return std::string(
                SameFile(made->path, made->expectedFile) ? "" : "the export wrote a different file");
        });
}

// The same export, timed from the batch's last count, which the export takes once its windows have
// closed and the settings are stored: the payment file alone. Under Wine, where the real windows
// and the user answering them take most of an export's time, this is the part that compares with
// the floor.
void ExportFile(CaseState& state) {
    ExportHost& host = Host();
    const ExportHost::Batch* made = CaseBatch(state);
    if (!made)
        return;
    std::chrono::steady_clock::time_point lastCount;
    made->batch->SetCountObserver([&] { lastCount = std::chrono::steady_clock::now(); });
    TimeCaseItself(
        state, [&] { host.PrepareExport(*made); },
        [&](double& seconds) {
            std::string problem = host.RunExport(*made);
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - lastCount).count();
            return problem;
        },
        [&](std::string problem) { return CallsChanged(*made, std::move(problem)); });
    made->batch->SetCountObserver(nullptr);
}

// A text getter's answer, taken and released unread.
template <class Getter> bool TakeText(Getter getter) {
    BSTR text = nullptr;
    getter(&text);
    bool empty = text == nullptr || text[0] == 0;
    SysFreeString(text);
    return empty;
}

// A text getter's answer as its decimal digits, at most Size - 1 of them; then released.
template <size_t Size, class Getter> void TakeDigits(Getter getter, char (&digits)[Size]) {
    BSTR text = nullptr;
    getter(&text);
    size_t kept = 0;
    for (const OLECHAR* unit = text; unit && *unit && kept + 1 < Size; ++unit) {
        if (*unit >= '0' && *unit <= '9')
            digits[kept++] = static_cast<char>(*unit);
    }
    digits[kept] = '\0';
    SysFreeString(text);
}

// The modulus check every sound export makes of a sort code and an account number.
void CheckBankDetails(const modulus::Tables& tables, const char* sortCode, const char* accountNumber) {
    const std::optional<modulus::SortCode> code = modulus::ParseSortCode(sortCode);
    const std::optional<modulus::AccountNumber> account = modulus::ParseAccountNumber(accountNumber);
    if (code && account)
        Keep(static_cast<double>(modulus::Check(tables, *code, *account).outcome));
}

// The calls of one payment's data record, in the record's order, and the modulus check of its
// payee's bank details (and of the paying account for the first payment).
void PaymentCalls(IPaymentItem* item, const modulus::Tables& tables, bool first) {
    item->SetStatus(0);
    char sortCode[7], accountNumber[9];
    TakeDigits([&](BSTR* out) { return item->PayeeSortCode(out); }, sortCode);
    TakeDigits([&](BSTR* out) { return item->PayeeAccountNumber(out); }, accountNumber);
    CheckBankDetails(tables, sortCode, accountNumber);
    TakeDigits([&](BSTR* out) { return item->PayerSortCode(out); }, sortCode);
    TakeDigits([&](BSTR* out) { return item->PayerAccountNumber(out); }, accountNumber);
    if (first)
        CheckBankDetails(tables, sortCode, accountNumber);
    IPaymentItemRti* rti = nullptr;
    if (SUCCEEDED(item->QueryInterface(__uuidof(IPaymentItemRti), reinterpret_cast<void**>(&rti))) && rti) {
        LONG usesRti = 0;
        rti->UsesRti(&usesRti);
        if (usesRti != 0)
            TakeText([&](BSTR* out) { return rti->RtiReference(out); });
        rti->Release();
    }
    double pounds = 0;
    item->Amount(&pounds);
    Keep(pounds);
    TakeText([&](BSTR* out) { return item->PayerAccountName(out); });
    if (TakeText([&](BSTR* out) { return item->PayeeRollNumber(out); }) &&
        TakeText([&](BSTR* out) { return item->PayeeBacsReference(out); }))
        TakeText([&](BSTR* out) { return item->Details(out); });
    TakeText([&](BSTR* out) { return item->PayeeAccountName(out); });
}

void ExportFloor(CaseState& state) {
    const ExportHost::Batch* made = CaseBatch(state);
    if (!made)
        return;
    IPaymentBatch* batch = made->batch;
    const modulus::Tables& tables = ShippedTables();
    auto floor = [&] {
        LONG firstCount = 0;
        batch->Count(&firstCount);
        LONG count = 0;
        batch->Count(&count);
        for (LONG index = 0; index < count; ++index) {
            IPaymentItem* item = nullptr;
            if (FAILED(batch->Item(index, &item)) || !item)
                break;
            PaymentCalls(item, tables, index == 0);
            item->Release();
        }
        IPaymentItem* first = nullptr;
        if (SUCCEEDED(batch->Item(0, &first)) && first) {
            TakeText([&](BSTR* out) { return first->PayerSortCode(out); });
            TakeText([&](BSTR* out) { return first->PayerAccountNumber(out); });
            TakeText([&](BSTR* out) { return first->PayerAccountName(out); });
            first->Release();
        }
        // The file handling every sound export needs: a new temporary file of its own beside the
        // chosen one, written through the C run-time's stream over its handle, flushed to the disk
        // and closed, then moved over the chosen path in one step, the move written through to the
        // disk.
        const std::string temporary = made->folder + "\\PAY0000.TMP";
        const HANDLE handle = CreateFileA(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return false;
        bool written = false;
        const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
        if (FILE* file = descriptor != -1 ? _fdopen(descriptor, "wb") : nullptr) {
            written = std::fwrite(made->expectedFile.data(), 1, made->expectedFile.size(), file) ==
                      made->expectedFile.size();
            written = std::fflush(file) == 0 && written;
            written = FlushFileBuffers(handle) && written;
            written = std::fclose(file) == 0 && written;
        } else if (descriptor != -1) {
            _close(descriptor);
        } else {
            CloseHandle(handle);
        }
        written = written && MoveFileExA(temporary.c_str(), made->path.c_str(),
                                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
        if (!written)
            DeleteFileA(temporary.c_str());
        return written;
    };
    auto prepare = [&] {
        made->log->Clear();
        std::remove(made->path.c_str());
    };
    auto problemOf = [&](bool written) -> std::string {
        if (!written)
            return "the floor could not write the file";
        if (made->log->CallCount() != made->expectedCalls || made->log->Digest() != made->expectedDigest)
            return "the floor's calls on the batch are not the export's";
        return {};
    };

    TimeCase(state, prepare, floor, problemOf);
}

} // namespace

void RegisterExportCases() {
    RegisterCase("Export", ExportPayments, kBatchSizes);
    RegisterCase("ExportFloor", ExportFloor, kBatchSizes);
    RegisterCase("ExportFile", ExportFile, kBatchSizes, true);
    AddComparison({"Export of N payments (ExportPayments through the payment service) against its floor",
                   "Export", "ExportFloor", "payments", "ExportFile"});
}

void TearDownExportCases() {
    g_host.reset();
}

} // namespace bench
