// A day in the host's process: the component kept loaded while the host makes the bank, walks its
// services, exports batches with their windows answered and imports statements, round after round,
// releasing everything after each; then the module unloaded and loaded again, and two apartments
// working at once, each exporting and importing its own (taking turns for the export's windows). Under Wine,
// on the registered module (the fixture that runs before this program).
//
// The soak samples the process after a warm-up at ten points and fails when its heaps, its committed
// memory, its kernel handles or its GDI and USER objects grow beyond a bound over the run. The
// platform's own counts (GetProcessHandleCount, GetGuiResources, GetProcessMemoryInfo's PrivateUsage)
// give 0 under Wine, so where they do the program counts for itself: handles and GDI objects by
// probing the handle values, USER objects by probing the user handle values for this process's
// windows and menus, committed memory as PagefileUsage, and the heaps by walking their blocks. What
// the platform's own code keeps per round (under Wine 8 its save dialog keeps a registry key open
// each time) is measured by the same rounds without the component and subtracted, and both are
// printed. A test-only leak switch makes every round leak one handle, one GDI object, 1 KiB of heap
// or one committed page, and the soak must then fail on that measure: the program's own tests run
// the soak with each leak in turn, and --leak=KIND puts it into the main soak.
//
// usage: host_day_tests [--rounds=N] [--leak=handle|gdi|memory|page] [--look=MS]
//                       [--platform-growth=HEAP,COMMIT,HANDLES,GDI,USER] [GoogleTest options]
//        (N soak rounds, 300 by default; MS milliseconds between the user's looks at the windows, 50
//        by default; the platform's growth over the N rounds without the component, in KiB, KiB and
//        counts, from a run of its own, in place of those rounds in this process)
#include <TarqDORVNet.h>

#include <gtest/gtest.h>
#include <commdlg.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/ComTestHelpers.h"
#include "common/PaymentTestSupport.h"
#include "common/StatementFiles.h"
#include "common/TempFolder.h"
#include "HostSetup.h"
#include "hoststub/BankAccountStub.h"
#include "hoststub/ConfigurationStub.h"
#include "hoststub/PaymentBatchStub.h"
#include "hoststub/PaymentItemStub.h"
#include "hoststub/StatementFileDialogStub.h"
#include "hoststub/StatementStubs.h"
#include "support/ComPtr.h"

namespace {

using componenttest::Hex;
using hoststub::Wide;

constexpr const char* kModuleName = "TarqDORVNet.dll";

int g_soakRounds = 300;
// How long the user waits between looks at the export's windows (--look=MS).
unsigned g_lookIntervalMs = 50;

// The bounds of growth over the soak, from the first sample after the warm-up to the last.
constexpr long long kHeapBound = 64 * 1024;
constexpr long long kMemoryBound = 64 * 1024;
constexpr long kHandleBound = 4;
constexpr long kObjectBound = 2;

constexpr int kPayments = 100;
constexpr int kStatementLines = 1000;

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// ---- What the process holds ----------------------------------------------------------------------

struct Sample {
    int round = 0;
    long long heap = 0;   // bytes in use in the process's heaps
    long long memory = 0; // committed private bytes
    long handles = 0;
    long gdiObjects = 0;
    long userObjects = 0;
};

// The platform's own growth over the soak's rounds, measured by a run of its own of the same
// rounds without the component (--platform-growth): a long soak need not run them in its process.
std::optional<Sample> g_platformGrowth;

// The platform hands out the lowest free slot of a handle table, so the slots in use lie together
// at its start: a probe walks the table from its first slot until this many in a row are free.
constexpr ULONG_PTR kFreeSlotsAfterTheLast = 4096;

// Kernel handles: multiples of 4.
long ProbeHandles() {
    long count = 0;
    for (ULONG_PTR value = 4, free = 0; free < kFreeSlotsAfterTheLast; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags))
            ++count, free = 0;
        else
            ++free;
    }
    return count;
}

// GDI handles keep their table slot in the low word, and a handle given without its high word is
// taken for the object in that slot; the whole table is walked (its slots are read in this process).
long ProbeGdiObjects() {
    long count = 0;
    for (ULONG_PTR value = 1; value <= 0xFFFF; ++value) {
        if (GetObjectType(reinterpret_cast<HGDIOBJ>(value)))
            ++count;
    }
    return count;
}

// USER handles likewise, at even slots from 0x20; the table holds every process's windows, of which
// this process's own are counted, and this process's menus.
long ProbeUserObjects() {
    const DWORD self = GetCurrentProcessId();
    long count = 0;
    for (ULONG_PTR value = 0x20, free = 0; value <= 0xFFFF && free < kFreeSlotsAfterTheLast; value += 2) {
        HWND window = reinterpret_cast<HWND>(value);
        DWORD owner = 0;
        if (IsWindow(window)) {
            free = 0;
            if (GetWindowThreadProcessId(window, &owner) && owner == self)
                ++count;
        } else if (IsMenu(reinterpret_cast<HMENU>(value))) {
            free = 0;
            ++count;
        } else {
            ++free;
        }
    }
    return count;
}

// The bytes of the blocks in use in every heap of the process (the module's C library's among them),
// walked block by block: exact, where the committed memory moves only when a heap takes more pages.
long long HeapBytesInUse() {
    HANDLE heaps[256];
    const DWORD count = GetProcessHeaps(256, heaps);
    long long busy = 0;
    for (DWORD i = 0; i < count && i < 256; ++i) {
        if (!HeapLock(heaps[i]))
            continue;
        PROCESS_HEAP_ENTRY entry = {};
        while (HeapWalk(heaps[i], &entry)) {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                busy += entry.cbData;
        }
        HeapUnlock(heaps[i]);
    }
    return busy;
}

// How each measure is taken: the platform's count where it gives one, else the probe.
struct Measures {
    bool platformHandles = false;
    bool platformGdi = false;
    bool platformUser = false;
    bool privateUsage = false;

    static Measures Find() {
        Measures found;
        DWORD handles = 0;
        found.platformHandles = GetProcessHandleCount(GetCurrentProcess(), &handles) && handles > 0;
        found.platformGdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS) > 0;
        found.platformUser = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS) > 0;
        PROCESS_MEMORY_COUNTERS_EX memory = {};
        memory.cb = sizeof memory;
        found.privateUsage = GetProcessMemoryInfo(GetCurrentProcess(),
                                                  reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                                                  sizeof memory) &&
                             memory.PrivateUsage > 0;
        return found;
    }

    std::string Describe() const {
        std::string text = "heap: bytes of the blocks in use, walked; committed memory: ";
        text += privateUsage ? "PrivateUsage" : "PagefileUsage (PrivateUsage gives 0)";
        text += "; handles: ";
        text += platformHandles ? "GetProcessHandleCount" : "probed (GetProcessHandleCount gives 0)";
        text += "; GDI objects: ";
        text += platformGdi ? "GetGuiResources" : "probed (GetGuiResources gives 0)";
        text += "; USER objects: ";
        text += platformUser ? "GetGuiResources" : "windows and menus probed (GetGuiResources gives 0)";
        return text;
    }

    Sample Take(int round) const {
        Sample sample;
        sample.round = round;
        sample.heap = HeapBytesInUse();
        PROCESS_MEMORY_COUNTERS_EX memory = {};
        memory.cb = sizeof memory;
        GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                             sizeof memory);
        sample.memory = static_cast<long long>(privateUsage ? memory.PrivateUsage : memory.PagefileUsage);
        DWORD handles = 0;
        if (platformHandles && GetProcessHandleCount(GetCurrentProcess(), &handles))
            sample.handles = static_cast<long>(handles);
        else
            sample.handles = ProbeHandles();
        sample.gdiObjects = platformGdi ? static_cast<long>(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS))
                                        : ProbeGdiObjects();
        sample.userObjects = platformUser
                                 ? static_cast<long>(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS))
                                 : ProbeUserObjects();
        return sample;
    }
};

// ---- The host around the component, on one thread ------------------------------------------------

// One host apartment's side of the day: its configuration service and statement file dialog
// (registered in this apartment), its account, its payment folder and its statement file. Each
// thread of the two-apartment test has its own, with its own account and its own values, so that
// every file written and every value posted can be told for the thread's own.
struct HostSide {
    int id;                 // which host side: 0 or 1
    std::string sortCode;   // 40-12-34
    std::string accountNumber;
    TempFolder folder;
    std::unique_ptr<hoststub::ConfigurationRegistration> configuration;
    std::unique_ptr<hoststub::StatementFileDialogRegistration> dialog;
    std::string statementPath;
    std::vector<double> postedAmounts; // what the import must post, in order
    std::vector<std::string> postedTexts;

    explicit HostSide(int which) : id(which), sortCode("40-12-34"), accountNumber(which == 0 ? "12345678" : "23456789") {}

    // Registers the host's services in the calling thread's apartment and writes the statement.
    ::testing::AssertionResult Open() {
        // The host's services keep no record of the calls: a host's memory must not grow with them.
        auto log = std::make_shared<hoststub::CallLog>(hoststub::CallLog::Kind::Quiet);
        configuration = std::make_unique<hoststub::ConfigurationRegistration>(log);
        if (FAILED(configuration->Status()))
            return ::testing::AssertionFailure() << "configuration service: " << Hex(configuration->Status());
        configuration->Settings().defaultFileName = "PAY";
        configuration->Settings().extension = "TXT";
        configuration->Settings().defaultDirectory = folder.Api();
        dialog = std::make_unique<hoststub::StatementFileDialogRegistration>(log);
        if (FAILED(dialog->Status()))
            return ::testing::AssertionFailure() << "statement file dialog: " << Hex(dialog->Status());

        // Every second line is of this side's account; the others of the other side's, which the
        // import must leave alone.
        std::vector<std::string> lines = {statementtest::LayoutHeader()};
        const std::string own = "401234" + accountNumber;
        const std::string other = "401234" + std::string(id == 0 ? "23456789" : "12345678");
        for (int line = 0; line < kStatementLines; ++line) {
            const bool ours = line % 2 == 0;
            const double amount = (id + 1) * 1000.0 + line * 0.01;
            char amountText[32];
            std::snprintf(amountText, sizeof amountText, "%.2f", amount);
            const std::string text = "SIDE " + std::to_string(id) + " LINE " + std::to_string(line);
            lines.push_back(statementtest::LayoutLine({{"ACCOUNTNO", ours ? own : other},
                                                       {"VAL_DATE", "31/05/2010"},
                                                       {"FIELDAMOUN", amountText},
                                                       {"TEXTLINE1", text}}));
            if (ours) {
                postedAmounts.push_back(std::strtod(amountText, nullptr));
                postedTexts.push_back(text);
            }
        }
        folder.Write("STATEMENT.CSV", statementtest::FileText(lines));
        statementPath = folder.Api("STATEMENT.CSV");
        dialog->Script().fileName = Wide(statementPath);
        return ::testing::AssertionSuccess();
    }

    void Close() {
        dorvnet::ResetHostSetup();
        dialog.reset();
        configuration.reset();
    }
};

// What one round left behind: the payment file and what the import posted.
struct RoundOutput {
    std::string paymentFile;
    std::vector<double> amounts;
    std::vector<std::string> texts;
};

// What went wrong in a round. GoogleTest's checks are not for other threads in this build, so the
// rounds note their problems here and the test reports them on its own thread.
class Problems {
public:
    // Notes `what` unless `ok`; gives `ok`.
    bool Check(bool ok, const std::string& what) {
        if (!ok)
            list_.push_back(what);
        return ok;
    }
    bool Status(HRESULT got, const char* call, HRESULT expected = S_OK) {
        return Check(got == expected, std::string(call) + " gave " + Hex(got) + ", not " + Hex(expected));
    }
    bool Any() const { return !list_.empty(); }
    const std::vector<std::string>& List() const { return list_; }

private:
    std::vector<std::string> list_;
};

void Report(const Problems& problems) {
    for (const std::string& problem : problems.List())
        ADD_FAILURE() << problem;
}

ComPtr<ITarqBank> CreateBank(Problems& problems) {
    CLSID clsid = {};
    ComPtr<ITarqBank> bank;
    if (problems.Status(CLSIDFromProgID(OLESTR("TarqDORVNet.Bank"), &clsid), "CLSIDFromProgID"))
        problems.Status(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ITarqBank, bank.PutVoid()),
                        "CoCreateInstance");
    return bank;
}

// The bank's services, walked as the host walks them: by enumeration, naming each, and then each
// service by its name. Gives false when either service is not found.
bool WalkServices(ITarqBankServices* services, ComPtr<ITarqBankPaymentService>& payments,
                  ComPtr<ITarqBankStatementService>& statements, Problems& problems) {
    LONG count = 0;
    problems.Status(services->get_Count(&count), "get_Count");
    problems.Check(count == 2, "get_Count gave " + std::to_string(count));
    ComPtr<IUnknown> enumeratorUnknown;
    ComPtr<IEnumVARIANT> enumerator;
    if (!problems.Status(services->get__NewEnum(enumeratorUnknown.Put()), "get__NewEnum") ||
        !problems.Status(enumeratorUnknown->QueryInterface(IID_IEnumVARIANT, enumerator.PutVoid()),
                         "QueryInterface(IEnumVARIANT)"))
        return false;
    std::vector<std::string> names;
    for (;;) {
        VARIANT item;
        VariantInit(&item);
        ULONG fetched = 0;
        if (enumerator->Next(1, &item, &fetched) != S_OK || fetched != 1)
            break;
        ComPtr<ITarqBankService> service;
        BSTR name = nullptr;
        if (problems.Check(V_VT(&item) == VT_DISPATCH && V_DISPATCH(&item), "enumerated item is no object") &&
            problems.Status(V_DISPATCH(&item)->QueryInterface(IID_ITarqBankService, service.PutVoid()),
                            "QueryInterface(ITarqBankService)") &&
            problems.Status(service->get_Name(&name), "get_Name") && name)
            names.push_back(hoststub::Narrow(name));
        SysFreeString(name);
        VariantClear(&item);
    }
    problems.Check(names.size() == 2, "enumerated " + std::to_string(names.size()) + " services");
    for (const std::string& name : names) {
        VARIANT key;
        VariantInit(&key);
        V_VT(&key) = VT_BSTR;
        V_BSTR(&key) = SysAllocString(Wide(name).c_str());
        ComPtr<ITarqBankService> service;
        const bool found = problems.Status(services->get_Item(&key, service.Put()), "get_Item");
        VariantClear(&key);
        if (!found)
            continue;
        if (name == "Bank Payment Service")
            problems.Status(service->QueryInterface(IID_ITarqBankPaymentService, payments.PutVoid()),
                            "QueryInterface(ITarqBankPaymentService)");
        else if (name == "Bank Reconciliation Service")
            problems.Status(service->QueryInterface(IID_ITarqBankStatementService, statements.PutVoid()),
                            "QueryInterface(ITarqBankStatementService)");
    }
    return problems.Check(payments && statements, "a service is missing");
}

// A bank made by program identifier, with its services walked.
struct MadeBank {
    ComPtr<ITarqBank> bank;
    ComPtr<ITarqBankServices> services;
    ComPtr<ITarqBankPaymentService> payments;
    ComPtr<ITarqBankStatementService> statements;

    bool Make(Problems& problems) {
        bank = CreateBank(problems);
        if (!bank)
            return false;
        BSTR name = nullptr;
        problems.Status(bank->get_Name(&name), "get_Name");
        problems.Check(name && hoststub::Narrow(name) == "DORV Net", "the bank's name");
        SysFreeString(name);
        return problems.Status(bank->get_Services(services.Put()), "get_Services") &&
               WalkServices(services.Get(), payments, statements, problems);
    }
};

ComPtr<hoststub::BankAccountStub> AccountOf(const HostSide& side) {
    return ComPtr<hoststub::BankAccountStub>(
        new hoststub::BankAccountStub(nullptr, Wide(side.sortCode), Wide(side.accountNumber)));
}

// The side's batch of 100 payments exported with the windows answered (serial number `serial`);
// the payment file is read into `file` and removed. With `windows`, the export holds it while its
// windows may be up: from the call until it counts the batch again after the save dialog, before
// it fetches the first payment; the rest of the export runs beside whatever the other side does.
void Export(HostSide& side, ITarqBankPaymentService* payments, int serial, std::string& file,
            Problems& problems, std::mutex* windows = nullptr) {
    const std::string where = "export of side " + std::to_string(side.id) + ", serial " + std::to_string(serial);
    ComPtr<hoststub::BankAccountStub> account = AccountOf(side);
    ComPtr<hoststub::PaymentBatchStub> batch(new hoststub::PaymentBatchStub());
    std::vector<hoststub::PaymentItemStub*> items;
    for (int i = 0; i < kPayments; ++i) {
        const std::string payee = "PAYEE " + std::to_string(side.id) + " " + std::to_string(i);
        hoststub::PaymentItemValues values =
            paymenttest::GoodPayment((side.id + 1) * 100.0 + i + serial * 0.01, payee.c_str());
        values.payerAccountNumber = Wide(side.accountNumber);
        values.status = -1;
        hoststub::PaymentItemStub* item = hoststub::PaymentItemStub::Create(values);
        batch->Add(item);
        items.push_back(item);
    }
    dorvnet::ExportAnswers answers;
    answers.serial = std::to_string(serial);
    answers.serviceUserNumber = side.id == 0 ? "123456" : "654321";
    answers.narrative = "SIDE " + std::to_string(side.id);
    answers.savePath = side.folder.Api("PAY.TXT");
    answers.lookIntervalMs = g_lookIntervalMs;
    std::unique_lock<std::mutex> turn;
    if (windows) {
        turn = std::unique_lock<std::mutex>(*windows);
        // The export counts the batch before its windows and again once they are closed.
        batch->SetCountObserver([&turn, counts = 0]() mutable {
            if (++counts == 2 && turn.owns_lock())
                turn.unlock();
        });
    }
    dorvnet::PrepareExportAnswers(answers);
    problems.Status(payments->ExportPayments(batch.Get(), account.Get()), "ExportPayments");
    batch->SetCountObserver(nullptr);
    if (turn.owns_lock())
        turn.unlock();
    LONG status = -1;
    problems.Status(payments->get_Status(&status), "get_Status");
    problems.Check(status == 0, where + ": status " + std::to_string(status));
    for (const dorvnet::ShownMessage& shown : dorvnet::MessagesShown())
        problems.Check(false, where + ": message \"" + shown.caption + "\": " + shown.text);
    dorvnet::ResetHostSetup();
    int unpaid = 0;
    for (hoststub::PaymentItemStub* item : items) {
        if (item->Values().status != 0)
            ++unpaid;
        item->Release();
    }
    problems.Check(unpaid == 0, where + ": " + std::to_string(unpaid) + " payments not written");
    file = side.folder.Read("PAY.TXT");
    std::error_code ignored;
    std::filesystem::remove(side.folder.File("PAY.TXT"), ignored);
    // Seven label records, one record per payment and the contra, each ended by CR LF.
    size_t records = 0;
    for (size_t at = file.find("\r\n"); at != std::string::npos; at = file.find("\r\n", at + 2))
        ++records;
    problems.Check(records == static_cast<size_t>(kPayments + 8),
                   where + ": " + std::to_string(records) + " records written");
}

// The side's statement imported; what was posted goes to `output`.
void Import(HostSide& side, ITarqBankStatementService* statements, RoundOutput& output, Problems& problems) {
    ComPtr<hoststub::BankAccountStub> account = AccountOf(side);
    ComPtr<hoststub::BankStatementStub> target(new hoststub::BankStatementStub());
    problems.Status(statements->ImportStatement(account.Get(), target.Get()), "ImportStatement");
    // The dialog's record of the file checks it made, which this host does not keep.
    side.dialog->Script().fileChecks.clear();
    side.dialog->Script().hostSettingsSeen.clear();
    LONG status = -1;
    problems.Status(statements->get_Status(&status), "get_Status");
    problems.Check(status == 0, "import status " + std::to_string(status));
    output.amounts.clear();
    output.texts.clear();
    for (const hoststub::PostedTransaction& posted : target->Posted()) {
        output.amounts.push_back(posted.amount.value_or(-1));
        output.texts.push_back(posted.reference ? hoststub::Narrow(posted.reference->c_str()) : "");
    }
    problems.Check(output.amounts == side.postedAmounts && output.texts == side.postedTexts,
                   "side " + std::to_string(side.id) + ": the import posted " + std::to_string(output.amounts.size()) +
                       " transactions, not the statement's " + std::to_string(side.postedAmounts.size()));
}

// One round of the host's day on `side`: make the bank by program identifier, walk its services,
// export a batch of 100 payments with the windows answered (serial number `serial`), import the
// statement, and release everything. With `windows`, the export holds it while its windows are up.
void RunRound(HostSide& side, int serial, RoundOutput& output, Problems& problems,
              std::mutex* windows = nullptr) {
    MadeBank made;
    if (!made.Make(problems))
        return;
    Export(side, made.payments.Get(), serial, output.paymentFile, problems, windows);
    Import(side, made.statements.Get(), output, problems);
}

// The same round without the component: the host's objects made and released, and the one window
// of the export's whose platform code is found to keep something per use, the platform's save-file
// dialog, shown with the export's options and answered by the same user. Under Wine 8 it keeps one
// registry key open per dialog; the soak subtracts what this round leaves behind.
UINT_PTR CALLBACK NoHook(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

// Gives 0 when the user's answer came back; else the save dialog's extended error, or 1 for none.
DWORD RunPlatformRound(HostSide& side) {
    ComPtr<hoststub::BankAccountStub> account(
        new hoststub::BankAccountStub(nullptr, Wide(side.sortCode), Wide(side.accountNumber)));
    ComPtr<hoststub::PaymentBatchStub> batch(new hoststub::PaymentBatchStub());
    for (int i = 0; i < kPayments; ++i) {
        hoststub::PaymentItemStub* item = hoststub::PaymentItemStub::Create(paymenttest::GoodPayment(1.0 + i));
        batch->Add(item);
        item->Release();
    }
    dorvnet::ExportAnswers answers;
    answers.savePath = side.folder.Api("PAY.TXT");
    answers.lookIntervalMs = g_lookIntervalMs;
    dorvnet::PrepareExportAnswers(answers);
    char path[MAX_PATH] = "PAY.TXT";
    char title[MAX_PATH] = {};
    const std::string folder = side.folder.Api();
    OPENFILENAMEA chooser = {};
    chooser.lStructSize = sizeof chooser;
    chooser.lpstrFilter = "Text Files (*.TXT)\0*.TXT\0All Files (*.*)\0*.*\0";
    chooser.lpstrFile = path;
    chooser.nMaxFile = sizeof path;
    chooser.lpstrFileTitle = title;
    chooser.nMaxFileTitle = sizeof title;
    chooser.lpstrInitialDir = folder.c_str();
    chooser.lpstrDefExt = "TXT";
    chooser.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_EXPLORER | OFN_ENABLESIZING |
                    OFN_ENABLEHOOK;
    chooser.lpfnHook = NoHook;
    const DWORD error = GetSaveFileNameA(&chooser) ? 0 : std::max<DWORD>(CommDlgExtendedError(), 1);
    dorvnet::ResetHostSetup();
    return error;
}

// ---- The soak --------------------------------------------------------------------------------------

enum class Leak { None, Handle, GdiObject, Memory, Page };

Leak g_leak = Leak::None;

const char* LeakName(Leak leak) {
    switch (leak) {
    case Leak::Handle:
        return "handle";
    case Leak::GdiObject:
        return "gdi";
    case Leak::Memory:
        return "memory";
    case Leak::Page:
        return "page";
    case Leak::None:
        break;
    }
    return "none";
}

// What the test-only leak switch leaks in one round: a kernel handle, a GDI object, 1 KiB from the
// heap, or a page of memory committed outside any heap.
class Leaker {
public:
    explicit Leaker(Leak leak) : leak_(leak) {}
    void LeakOnce() {
        switch (leak_) {
        case Leak::Handle:
            CreateEventA(nullptr, TRUE, FALSE, nullptr);
            break;
        case Leak::GdiObject:
            CreateSolidBrush(RGB(1, 2, 3));
            break;
        case Leak::Memory: {
            // Written, so that the pages are committed, and kept where no optimiser can see it unused.
            char* block = static_cast<char*>(std::malloc(1024));
            if (block)
                std::memset(block, 0x5A, 1024);
            kept_.store(block);
            break;
        }
        case Leak::Page: {
            char* page = static_cast<char*>(VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
            if (page)
                std::memset(page, 0x5A, 4096);
            kept_.store(page);
            break;
        }
        case Leak::None:
            break;
        }
    }

private:
    Leak leak_;
    std::atomic<char*> kept_{nullptr};
};

struct SoakResult {
    std::vector<Sample> samples;
    Sample rawGrowth; // last sample minus the first
    // The growth of the same rounds without the component, and what is left when it is subtracted.
    bool subtracted = false;
    Sample platformGrowth;
    Sample growth;
    double seconds = 0;

    bool HeapExceeded() const { return growth.heap > kHeapBound; }
    bool MemoryExceeded() const { return growth.memory > kMemoryBound; }
    bool HandlesExceeded() const { return growth.handles > kHandleBound; }
    bool GdiExceeded() const { return growth.gdiObjects > kObjectBound; }
    bool UserExceeded() const { return growth.userObjects > kObjectBound; }
};

Sample Minus(const Sample& a, const Sample& b) {
    return {a.round, a.heap - b.heap, a.memory - b.memory, a.handles - b.handles, a.gdiObjects - b.gdiObjects,
            a.userObjects - b.userObjects};
}

int WarmUp(int rounds) {
    return std::max(10, rounds / 10);
}

// The round after which each of the ten samples is taken: the first at the end of the warm-up, the
// last at the end of the run.
std::vector<int> SamplePoints(int rounds) {
    const int warm = WarmUp(rounds);
    std::vector<int> points;
    for (int k = 0; k < 10; ++k)
        points.push_back(warm + (rounds - warm) * k / 9);
    return points;
}

void PrintRow(const char* label, const Sample& s) {
    std::printf("  %-9s  %+10.1f  %+12.1f  %+8ld  %+6ld  %+6ld\n", label, s.heap / 1024.0, s.memory / 1024.0,
                s.handles, s.gdiObjects, s.userObjects);
}

void PrintSamples(const char* title, const SoakResult& result) {
    std::printf("%s\n", title);
    std::printf("  %-9s  %10s  %12s  %8s  %6s  %6s\n", "round", "heap KiB", "commit KiB", "handles", "GDI", "USER");
    for (const Sample& s : result.samples)
        std::printf("  %-9d  %10.1f  %12.1f  %8ld  %6ld  %6ld\n", s.round, s.heap / 1024.0, s.memory / 1024.0,
                    s.handles, s.gdiObjects, s.userObjects);
    PrintRow("growth", result.rawGrowth);
    if (result.subtracted) {
        PrintRow("platform", result.platformGrowth);
        PrintRow("net", result.growth);
    }
    std::printf("  %-9s  %10.1f  %12.1f  %8ld  %6ld  %6ld\n", "bound", kHeapBound / 1024.0, kMemoryBound / 1024.0,
                kHandleBound, kObjectBound, kObjectBound);
}

// Runs `rounds` rounds of `round` (given the round's number), sampling the process at the ten points.
template <class Round> SoakResult Soak(const Measures& measures, int rounds, Leak leak, Round&& round) {
    SoakResult result;
    Leaker leaker(leak);
    const std::vector<int> points = SamplePoints(rounds);
    size_t next = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int r = 1; r <= rounds && !::testing::Test::HasFailure(); ++r) {
        round(r);
        leaker.LeakOnce();
        while (next < points.size() && points[next] == r)
            result.samples.push_back(measures.Take(r)), ++next;
    }
    result.seconds = Seconds(start);
    if (result.samples.size() == points.size()) {
        const Sample& first = result.samples.front();
        const Sample& last = result.samples.back();
        result.rawGrowth = result.growth = Minus(last, first);
    }
    return result;
}

class HostDay : public ::testing::Test {
protected:
    void SetUp() override {
        HRESULT initialised = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        ASSERT_TRUE(SUCCEEDED(initialised)) << Hex(initialised);
        ASSERT_TRUE(side_.Open());
        measures_ = Measures::Find();
    }
    void TearDown() override {
        side_.Close();
        CoFreeUnusedLibraries();
        CoUninitialize();
    }

    // The soak of the component's rounds, its growth less that of the same number of rounds
    // without the component: run once per length, before the first soak of that length, or, when
    // `platformGrowth` is given, measured by a run of its own.
    SoakResult ComponentSoak(int rounds, Leak leak, const std::optional<Sample>& platformGrowth = std::nullopt) {
        const Sample platform = platformGrowth ? *platformGrowth : PlatformSoak(rounds).rawGrowth;
        SoakResult result = Soak(measures_, rounds, leak, [this](int r) {
            RoundOutput output;
            Problems problems;
            RunRound(side_, r % 900000 + 1, output, problems);
            Report(problems);
        });
        result.subtracted = true;
        result.platformGrowth = platform;
        result.growth = Minus(result.rawGrowth, platform);
        return result;
    }

    SoakResult& PlatformSoak(int rounds) {
        static std::map<int, SoakResult> platform;
        auto found = platform.find(rounds);
        if (found == platform.end()) {
            found = platform.emplace(rounds, Soak(measures_, rounds, Leak::None, [this](int) {
                                         const DWORD error = RunPlatformRound(side_);
                                         EXPECT_EQ(0u, error) << "save dialog: error " << error;
                                     })).first;
            char title[160];
            std::snprintf(title, sizeof title,
                          "the same %d rounds without the component (the platform's save dialog alone), %.1f s:",
                          rounds, found->second.seconds);
            PrintSamples(title, found->second);
        }
        return found->second;
    }

    HostSide side_{0};
    Measures measures_;
};

const char* Width() {
    return sizeof(void*) == 8 ? "64-bit" : "32-bit";
}

// The figures of a soak in one line, for the test command's summary.
std::string Figures(const Sample& growth) {
    char text[200];
    std::snprintf(text, sizeof text, "heap %+.1f KiB, committed memory %+.1f KiB, handles %+ld, GDI objects %+ld, "
                  "USER objects %+ld", growth.heap / 1024.0, growth.memory / 1024.0, growth.handles,
                  growth.gdiObjects, growth.userObjects);
    return text;
}

TEST_F(HostDay, RoundAfterRoundTheProcessKeepsItsMemoryHandlesAndObjects) {
    const int rounds = g_soakRounds;
    std::printf("measures: %s\n", measures_.Describe().c_str());
    if (g_platformGrowth)
        std::printf("the platform's own growth in the same rounds without the component, from a run of its own: "
                    "%s\n", Figures(*g_platformGrowth).c_str());
    SoakResult result = ComponentSoak(rounds, g_leak, g_platformGrowth);
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(10u, result.samples.size());
    char title[160];
    std::snprintf(title, sizeof title, "soak, %s module: %d rounds (warm-up %d), %.1f s, %.3f s per round", Width(),
                  rounds, WarmUp(rounds), result.seconds, result.seconds / rounds);
    PrintSamples(title, result);
    EXPECT_FALSE(result.HeapExceeded()) << "the heaps grew by " << result.growth.heap << " bytes";
    EXPECT_FALSE(result.MemoryExceeded()) << "committed memory grew by " << result.growth.memory << " bytes";
    EXPECT_FALSE(result.HandlesExceeded()) << "handles grew by " << result.growth.handles;
    EXPECT_FALSE(result.GdiExceeded()) << "GDI objects grew by " << result.growth.gdiObjects;
    EXPECT_FALSE(result.UserExceeded()) << "USER objects grew by " << result.growth.userObjects;
    std::printf("host soak: %d rounds on the %s module in %.0f s: %s (bounds 64 KiB, 64 KiB, 4, 2, 2; the platform's "
                "own growth in the same rounds without the component subtracted: %s)\n",
                rounds, Width(), result.seconds, Figures(result.growth).c_str(),
                Figures(result.platformGrowth).c_str());
}

// The soak's rounds without the component alone, for a long soak whose process is to run the
// component's rounds only: its growth, in the form --platform-growth takes. Disabled: the test
// command's soak runs both in one process; run it with
//   host_day_tests --rounds=N --gtest_also_run_disabled_tests --gtest_filter=HostDay.*WithoutTheComponent
TEST_F(HostDay, DISABLED_TheSoaksRoundsWithoutTheComponent) {
    const SoakResult& result = PlatformSoak(g_soakRounds);
    ASSERT_EQ(10u, result.samples.size());
    const Sample& g = result.rawGrowth;
    std::printf("--platform-growth=%.1f,%.1f,%ld,%ld,%ld\n", g.heap / 1024.0, g.memory / 1024.0, g.handles,
                g.gdiObjects, g.userObjects);
}

// Each measure can fail the soak: rounds that leak one handle, one GDI object, 1 KiB of heap or one
// page of committed memory make the soak fail on that measure and on no other. Each run is as long
// as its leak needs to pass its bound with room to spare.
TEST_F(HostDay, ALeakOfOneHandleOneGdiObjectOrOneKibPerRoundFailsTheSoak) {
    const struct {
        Leak leak;
        int rounds;
    } cases[] = {{Leak::Handle, 20}, {Leak::GdiObject, 20}, {Leak::Memory, 90}, {Leak::Page, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(LeakName(c.leak));
        SoakResult result = ComponentSoak(c.rounds, c.leak);
        ASSERT_FALSE(HasFailure());
        ASSERT_EQ(10u, result.samples.size());
        char title[120];
        std::snprintf(title, sizeof title, "soak with --leak=%s: %d rounds (warm-up %d)", LeakName(c.leak), c.rounds,
                      WarmUp(c.rounds));
        PrintSamples(title, result);
        EXPECT_EQ(c.leak == Leak::Handle, result.HandlesExceeded());
        EXPECT_EQ(c.leak == Leak::GdiObject, result.GdiExceeded());
        EXPECT_EQ(c.leak == Leak::Memory, result.HeapExceeded());
        // A page committed outside the heaps moves the committed memory alone; a heap's blocks move it
        // only when the heap takes more pages, which it need not for 1 KiB at a time.
        if (c.leak != Leak::Memory) {
            EXPECT_EQ(c.leak == Leak::Page, result.MemoryExceeded());
        }
        EXPECT_FALSE(result.UserExceeded());
        std::printf("host soak leak proof: --leak=%s fails the soak in %d rounds: %s\n", LeakName(c.leak), c.rounds,
                    Figures(result.growth).c_str());
    }
}

// ---- The module unloaded and loaded again ---------------------------------------------------------

HRESULT ModuleCanUnloadNow(HMODULE module) {
    using CanUnload = HRESULT(STDAPICALLTYPE*)();
    auto entry = reinterpret_cast<CanUnload>(reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
    return entry ? entry() : E_NOINTERFACE;
}

// After the host releases everything the module may go: DllCanUnloadNow says so, and the platform's
// CoFreeUnusedLibraries unloads it. The next bank made loads it again, and it works: its services,
// an import, and every tenth cycle an export. While the host holds a bank, the module stays.
TEST_F(HostDay, ReleasedTheModuleUnloadsAndMadeAgainItLoadsAndWorks) {
    constexpr int kCycles = 100;
    CoFreeUnusedLibraries();
    ASSERT_EQ(nullptr, GetModuleHandleA(kModuleName)) << "the module is loaded before the first bank";
    const auto start = std::chrono::steady_clock::now();
    int exports = 0;
    for (int cycle = 1; cycle <= kCycles && !HasFailure(); ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        Problems problems;
        {
            MadeBank made;
            if (made.Make(problems)) {
                HMODULE module = GetModuleHandleA(kModuleName);
                ASSERT_NE(nullptr, module) << "the bank was made without loading the module";
                EXPECT_HR(S_FALSE, ModuleCanUnloadNow(module));
                CoFreeUnusedLibraries();
                EXPECT_EQ(module, GetModuleHandleA(kModuleName)) << "unloaded while the host holds a bank";
                BSTR text = nullptr;
                problems.Status(made.payments->GetStatusText(0, &text), "GetStatusText");
                problems.Check(text && hoststub::Narrow(text) == "Payment processed successfully.",
                               "the text of status 0");
                SysFreeString(text);
                RoundOutput output;
                if (cycle % 10 == 0) {
                    Export(side_, made.payments.Get(), cycle, output.paymentFile, problems);
                    ++exports;
                }
                Import(side_, made.statements.Get(), output, problems);
            }
        }
        Report(problems);
        HMODULE module = GetModuleHandleA(kModuleName);
        ASSERT_NE(nullptr, module);
        EXPECT_HR(S_OK, ModuleCanUnloadNow(module)) << "the module is still locked after every release";
        CoFreeUnusedLibraries();
        EXPECT_EQ(nullptr, GetModuleHandleA(kModuleName)) << "CoFreeUnusedLibraries left the module loaded";
    }
    std::printf("unload cycle: %d cycles on the %s module (unloaded by CoFreeUnusedLibraries and loaded again, "
                "%d of them with an export) in %.1f s\n",
                kCycles, Width(), exports, Seconds(start));
}

// ---- Two apartments at once -----------------------------------------------------------------------

constexpr int kThreadRounds = 100;

// Under Wine 8 the platform's own windows cannot be up on two threads at once: its edit controls
// share Uniscribe's script cache, which two threads painting at once corrupt, and the process ends
// with a page fault in the heap or hangs in the cache's lock. The component is not needed for it:
// the disabled test PlatformWindows.DISABLED_OnTwoThreadsAtOnceWithoutTheComponent shows it with the
// platform's save dialog and a dialog with one edit. So the sides take turns for the export's
// windows alone, from the call until the export counts the batch again after its save dialog; the
// rest of each export (fetching the payments, writing the file, marking them paid) and everything
// else of the rounds (making the bank, walking its services, the imports) runs at the same time as
// the other side's.
std::mutex g_exportWindows;

// Each side's rounds, on a thread of its own apartment: its payment files and what its imports posted.
struct SideRun {
    std::vector<RoundOutput> outputs;
    std::vector<std::string> failures;
};

void RunSide(int which, SideRun& run, std::atomic<int>* ready) {
    std::mutex* windows = ready ? &g_exportWindows : nullptr;
    HRESULT initialised = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(initialised)) {
        run.failures.push_back("CoInitializeEx: " + Hex(initialised));
        return;
    }
    {
        HostSide side(which);
        ::testing::AssertionResult opened = side.Open();
        if (!opened) {
            run.failures.push_back(opened.message());
        } else {
            if (ready) {
                // Both sides start their rounds together.
                ready->fetch_add(1);
                while (ready->load() < 2)
                    Sleep(1);
            }
            for (int round = 1; round <= kThreadRounds; ++round) {
                RoundOutput output;
                Problems problems;
                RunRound(side, round, output, problems, windows);
                for (const std::string& problem : problems.List())
                    run.failures.push_back("side " + std::to_string(which) + ", round " + std::to_string(round) +
                                           ": " + problem);
                run.outputs.push_back(std::move(output));
                if (run.failures.size() > 10)
                    break;
            }
        }
        side.Close();
    }
    CoUninitialize();
}

// Two host apartments, each with its own bank and account, export their own batches (taking turns)
// and import their own statements at the same time. Every payment file and every value posted is
// that side's own: the same as when the sides run one after the other on one thread.
TEST_F(HostDay, TwoApartmentsExportAndImportAtOnceEachItsOwn) {
    SideRun alone[2];
    auto start = std::chrono::steady_clock::now();
    for (int which = 0; which < 2; ++which) {
        std::thread thread(RunSide, which, std::ref(alone[which]), nullptr);
        thread.join();
    }
    const double aloneSeconds = Seconds(start);
    SideRun together[2];
    std::atomic<int> ready{0};
    start = std::chrono::steady_clock::now();
    {
        std::thread first(RunSide, 0, std::ref(together[0]), &ready);
        std::thread second(RunSide, 1, std::ref(together[1]), &ready);
        first.join();
        second.join();
    }
    const double togetherSeconds = Seconds(start);
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE("side " + std::to_string(which));
        for (const std::string& failure : alone[which].failures)
            ADD_FAILURE() << "one after the other: " << failure;
        for (const std::string& failure : together[which].failures)
            ADD_FAILURE() << "at once: " << failure;
        ASSERT_EQ(static_cast<size_t>(kThreadRounds), alone[which].outputs.size());
        ASSERT_EQ(static_cast<size_t>(kThreadRounds), together[which].outputs.size());
        int differing = 0;
        for (int round = 0; round < kThreadRounds; ++round) {
            const RoundOutput& a = alone[which].outputs[round];
            const RoundOutput& t = together[which].outputs[round];
            if (a.paymentFile != t.paymentFile || a.amounts != t.amounts || a.texts != t.texts)
                ++differing;
        }
        EXPECT_EQ(0, differing) << "rounds whose payment file or postings differ from the single-threaded run";
        // The side's own values, and not the other's: its narrative and account in the file.
        const std::string& file = together[which].outputs.back().paymentFile;
        EXPECT_NE(std::string::npos, file.find("SIDE " + std::to_string(which)));
        EXPECT_EQ(std::string::npos, file.find("SIDE " + std::to_string(1 - which)));
    }
    std::printf("two apartments: %d rounds each of export (%d payments, the two sides taking turns for its windows) and "
                "import (%d lines) on the %s module, at once in %.1f s (one after the other %.1f s); every file and "
                "posting the side's own\n",
                kThreadRounds, kPayments, kStatementLines, Width(), togetherSeconds, aloneSeconds);
}

// ---- The platform's windows on two threads at once, without the component ---------------------

// A dialog with one edit in the batch dialog's font, which types three texts into its edit at 20 ms
// intervals and closes itself.
INT_PTR CALLBACK TypingDialogProc(HWND dialog, UINT message, WPARAM, LPARAM) {
    constexpr int kEdit = 100;
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, DWLP_USER, 0);
        SetTimer(dialog, 1, 20, nullptr);
        return TRUE;
    case WM_TIMER: {
        const LONG_PTR typed = GetWindowLongPtrA(dialog, DWLP_USER) + 1;
        SetWindowLongPtrA(dialog, DWLP_USER, typed);
        SetDlgItemTextA(dialog, kEdit, ("TEXT " + std::to_string(typed)).c_str());
        if (typed == 3) {
            KillTimer(dialog, 1);
            EndDialog(dialog, IDOK);
        }
        return TRUE;
    }
    default:
        return FALSE;
    }
}

INT_PTR ShowTypingDialog() {
    // DLGTEMPLATE and one DLGITEMTEMPLATE, in 16-bit words; each template starts on a 32-bit boundary.
    std::vector<WORD> words;
    auto dword = [&](DWORD value) {
        words.push_back(LOWORD(value));
        words.push_back(HIWORD(value));
    };
    auto text = [&](const wchar_t* value) {
        for (; *value; ++value)
            words.push_back(static_cast<WORD>(*value));
        words.push_back(0);
    };
    dword(DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_VISIBLE);
    dword(0);
    words.insert(words.end(), {1, 0, 0, 200, 60, 0, 0}); // one control, x, y, cx, cy, no menu, default class
    text(L"Typing");
    words.push_back(8);
    text(L"MS Sans Serif");
    if (words.size() % 2)
        words.push_back(0);
    dword(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL);
    dword(0);
    words.insert(words.end(), {10, 10, 120, 14, 100, 0xFFFF, 0x0081}); // x, y, cx, cy, id, the Edit class
    text(L"");
    words.push_back(0); // no creation data
    return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(words.data()),
                                   nullptr, TypingDialogProc, 0);
}

// Two threads, each showing the typing dialog and then the platform's save dialog (answered as in
// the soak), round after round, with no component in the process. Under Wine 8 this ends the
// process with a page fault in Uniscribe's script cache, or hangs in its lock, within a few rounds;
// a thread that makes no progress for a minute ends the program. Disabled, as it brings the
// platform down; run it with
//   host_day_tests --gtest_also_run_disabled_tests --gtest_filter=PlatformWindows.*
TEST(PlatformWindows, DISABLED_OnTwoThreadsAtOnceWithoutTheComponent) {
    constexpr int kRounds = 100;
    std::atomic<int> ready{0};
    std::atomic<int> rounds[2] = {{0}, {0}};
    std::atomic<int> failures{0};
    std::atomic<bool> finished{false};
    auto run = [&](int which) {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        {
            HostSide side(which);
            ready.fetch_add(1);
            while (ready.load() < 2)
                Sleep(1);
            for (int round = 0; round < kRounds; ++round) {
                if (ShowTypingDialog() != IDOK || RunPlatformRound(side) != 0)
                    failures.fetch_add(1);
                rounds[which].fetch_add(1);
            }
        }
        CoUninitialize();
    };
    std::thread watchdog([&] {
        int seen = -1;
        for (int idle = 0; !finished.load(); Sleep(1000)) {
            const int now = rounds[0].load() + rounds[1].load();
            idle = now == seen ? idle + 1 : 0;
            seen = now;
            if (idle == 60) {
                std::printf("platform windows at once: no round ended for 60 s (%d and %d rounds done): the "
                            "platform's windows hang\n",
                            rounds[0].load(), rounds[1].load());
                std::fflush(stdout);
                ExitProcess(3);
            }
        }
    });
    const auto start = std::chrono::steady_clock::now();
    std::thread first(run, 0);
    std::thread second(run, 1);
    first.join();
    second.join();
    finished = true;
    watchdog.join();
    EXPECT_EQ(0, failures.load());
    std::printf("platform windows at once: %d rounds on each of two threads without the component in %.1f s\n",
                kRounds, Seconds(start));
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
            g_soakRounds = std::atoi(argv[i] + 9);
            if (g_soakRounds < 20) {
                std::fprintf(stderr, "--rounds: at least 20\n");
                return 2;
            }
        } else if (std::strncmp(argv[i], "--leak=", 7) == 0) {
            const std::string kind = argv[i] + 7;
            for (Leak leak : {Leak::Handle, Leak::GdiObject, Leak::Memory, Leak::Page}) {
                if (kind == LeakName(leak))
                    g_leak = leak;
            }
            if (g_leak == Leak::None) {
                std::fprintf(stderr, "--leak: handle, gdi, memory or page\n");
                return 2;
            }
        } else if (std::strncmp(argv[i], "--look=", 7) == 0) {
            g_lookIntervalMs = static_cast<unsigned>(std::atoi(argv[i] + 7));
            if (g_lookIntervalMs < 10 || g_lookIntervalMs > 1000) {
                std::fprintf(stderr, "--look: 10 to 1000 milliseconds\n");
                return 2;
            }
        } else if (std::strncmp(argv[i], "--platform-growth=", 18) == 0) {
            double heapKib = 0, memoryKib = 0;
            long handles = 0, gdi = 0, user = 0;
            char end = 0;
            if (std::sscanf(argv[i] + 18, "%lf,%lf,%ld,%ld,%ld%c", &heapKib, &memoryKib, &handles, &gdi, &user,
                            &end) != 5) {
                std::fprintf(stderr, "--platform-growth: heap KiB, committed KiB, handles, GDI objects, USER "
                                     "objects, as the soak of the same rounds without the component printed them\n");
                return 2;
            }
            g_platformGrowth = Sample{0, static_cast<long long>(heapKib * 1024), static_cast<long long>(memoryKib * 1024),
                                      handles, gdi, user};
        } else {
            std::fprintf(stderr,
                         "usage: %s [--rounds=N] [--leak=handle|gdi|memory|page] [--look=MS] "
                         "[--platform-growth=HEAP,COMMIT,HANDLES,GDI,USER] [GoogleTest options]\n",
                         argv[0]);
            return 2;
        }
    }
    return RUN_ALL_TESTS();
}
