// What the three files of the host-day program share (HostDay.cpp gives the program's options):
// the measures of what the process holds, the host's side of a round (its services, account,
// payment folder and statement), the rounds themselves, the soak and the fixture.
#pragma once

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
#include "hoststub/HostStubs.h"
#include "support/ComPtr.h"

namespace hostday {


using componenttest::Hex;
using hoststub::Wide;

constexpr const char* kModuleName = "TarqDORVNet.dll";

inline int g_soakRounds = 300;
// How long the user waits between looks at the export's windows (--look=MS).
inline unsigned g_lookIntervalMs = 50;

// The bounds of growth over the soak, from the first sample after the warm-up to the last.
constexpr long long kHeapBound = 64 * 1024;
constexpr long long kMemoryBound = 64 * 1024;
constexpr long kHandleBound = 4;
constexpr long kObjectBound = 2;

constexpr int kPayments = 100;
constexpr int kStatementLines = 1000;

inline double Seconds(std::chrono::steady_clock::time_point since) {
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
inline std::optional<Sample> g_platformGrowth;

// The extra samples of --watch: from round `from` to round `to`, every `every` rounds.
struct Watch {
    int from = 0;
    int to = -1;
    int every = 1;
    bool At(int round) const { return round >= from && round <= to && (round - from) % every == 0; }
};
inline Watch g_watch;

// The platform hands out the lowest free slot of a handle table, so the slots in use lie together
// at its start: a probe walks the table from its first slot until this many in a row are free.
constexpr ULONG_PTR kFreeSlotsAfterTheLast = 4096;

// Kernel handles: multiples of 4.
inline long ProbeHandles() {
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
inline long ProbeGdiObjects() {
    long count = 0;
    for (ULONG_PTR value = 1; value <= 0xFFFF; ++value) {
        if (GetObjectType(reinterpret_cast<HGDIOBJ>(value)))
            ++count;
    }
    return count;
}

// The GDI objects by kind (the values GetObjectType gives, 1 to 14), walked as ProbeGdiObjects does.
inline std::vector<long> ProbeGdiObjectKinds() {
    std::vector<long> kinds(15, 0);
    for (ULONG_PTR value = 1; value <= 0xFFFF; ++value) {
        const DWORD kind = GetObjectType(reinterpret_cast<HGDIOBJ>(value));
        if (kind)
            ++kinds[kind < kinds.size() ? kind : 0];
    }
    return kinds;
}

// USER handles likewise, at even slots from 0x20; the table holds every process's windows, of which
// this process's own are counted, and this process's menus.
inline long ProbeUserObjects() {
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
inline long long HeapBytesInUse() {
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
    std::string sortCode;   // 20-29-59
    std::string accountNumber;
    TempFolder folder;
    std::unique_ptr<hoststub::ConfigurationRegistration> configuration;
    std::unique_ptr<hoststub::StatementFileDialogRegistration> dialog;
    std::string statementPath;
    std::vector<double> postedAmounts; // what the import must post, in order
    std::vector<std::string> postedTexts;

    explicit HostSide(int which)
        : id(which), sortCode("20-29-59"), accountNumber(which == 0 ? "63748472" : "63748456") {}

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
        const std::string own = "202959" + accountNumber;
        const std::string other = "202959" + std::string(id == 0 ? "63748456" : "63748472");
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

inline void Report(const Problems& problems) {
    for (const std::string& problem : problems.List())
        ADD_FAILURE() << problem;
}

inline ComPtr<ITarqBank> CreateBank(Problems& problems) {
    CLSID clsid = {};
    ComPtr<ITarqBank> bank;
    if (problems.Status(CLSIDFromProgID(OLESTR("TarqDORVNet.Bank"), &clsid), "CLSIDFromProgID"))
        problems.Status(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ITarqBank, bank.PutVoid()),
                        "CoCreateInstance");
    return bank;
}

// The bank's services, walked as the host walks them: by enumeration, naming each, and then each
// service by its name. Gives false when either service is not found.
inline bool WalkServices(ITarqBankServices* services, ComPtr<ITarqBankPaymentService>& payments,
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

inline ComPtr<hoststub::BankAccountStub> AccountOf(const HostSide& side) {
    return ComPtr<hoststub::BankAccountStub>(
        new hoststub::BankAccountStub(nullptr, Wide(side.sortCode), Wide(side.accountNumber)));
}

// The side's batch of 100 payments exported with the windows answered (serial number `serial`);
// the payment file is read into `file` and removed. With `windows`, the export holds it while its
// windows may be up: from the call until it counts the batch again after the save dialog, before
// it fetches the first payment; the rest of the export runs beside whatever the other side does.
inline void Export(HostSide& side, ITarqBankPaymentService* payments, int serial, std::string& file,
            Problems& problems, std::mutex* windows = nullptr) {
    const std::string where = "export of side " + std::to_string(side.id) + ", serial " + std::to_string(serial);
    ComPtr<hoststub::BankAccountStub> account = AccountOf(side);
    ComPtr<hoststub::PaymentBatchStub> batch(new hoststub::PaymentBatchStub());
    std::vector<hoststub::PaymentItemStub*> items;
    for (int i = 0; i < kPayments; ++i) {
        const std::string payee = "PAYEE " + std::to_string(side.id) + " " + std::to_string(i);
        hostobjects::PaymentItemValues values =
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
inline void Import(HostSide& side, ITarqBankStatementService* statements, RoundOutput& output, Problems& problems) {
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
    for (const hostobjects::PostedTransaction& posted : target->Posted()) {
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
inline void RunRound(HostSide& side, int serial, RoundOutput& output, Problems& problems,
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
inline UINT_PTR CALLBACK NoHook(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

// Gives 0 when the user's answer came back; else the save dialog's extended error, or 1 for none.
inline DWORD RunPlatformRound(HostSide& side) {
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

inline Leak g_leak = Leak::None;

inline const char* LeakName(Leak leak) {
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

inline Sample Minus(const Sample& a, const Sample& b) {
    return {a.round, a.heap - b.heap, a.memory - b.memory, a.handles - b.handles, a.gdiObjects - b.gdiObjects,
            a.userObjects - b.userObjects};
}

inline int WarmUp(int rounds) {
    return std::max(10, rounds / 10);
}

// The round after which each of the ten samples is taken: the first at the end of the warm-up, the
// last at the end of the run.
inline std::vector<int> SamplePoints(int rounds) {
    const int warm = WarmUp(rounds);
    std::vector<int> points;
    for (int k = 0; k < 10; ++k)
        points.push_back(warm + (rounds - warm) * k / 9);
    return points;
}

inline void PrintRow(const char* label, const Sample& s) {
    std::printf("  %-9s  %+10.1f  %+12.1f  %+8ld  %+6ld  %+6ld\n", label, s.heap / 1024.0, s.memory / 1024.0,
                s.handles, s.gdiObjects, s.userObjects);
}

inline void PrintSamples(const char* title, const SoakResult& result) {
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

// One sample of --watch, printed at once (a long run may be stopped before its end), with the GDI
// objects by kind: 1 pen, 2 brush, 3 DC, 5 palette, 6 font, 7 bitmap, 8 region, 10 memory DC, and
// the rarer kinds by their number.
inline void PrintWatch(const Sample& s, double seconds) {
    const std::vector<long> kinds = ProbeGdiObjectKinds();
    std::printf(
        "watch: round %d at %.0f s: heap %.1f KiB, commit %.1f KiB, handles %ld, GDI %ld, USER %ld; GDI by "
        "kind:",
        s.round, seconds, s.heap / 1024.0, s.memory / 1024.0, s.handles, s.gdiObjects, s.userObjects);
    for (size_t kind = 1; kind < kinds.size(); ++kind) {
        if (kinds[kind])
            std::printf(" %zu:%ld", kind, kinds[kind]);
    }
    std::printf("\n");
    std::fflush(stdout);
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
        if (g_watch.At(r))
            PrintWatch(measures.Take(r), Seconds(start));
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

inline const char* Width() {
    return sizeof(void*) == 8 ? "64-bit" : "32-bit";
}

// The figures of a soak in one line, for the test command's summary.
inline std::string Figures(const Sample& growth) {
    char text[200];
    std::snprintf(text, sizeof text, "heap %+.1f KiB, committed memory %+.1f KiB, handles %+ld, GDI objects %+ld, "
                  "USER objects %+ld", growth.heap / 1024.0, growth.memory / 1024.0, growth.handles,
                  growth.gdiObjects, growth.userObjects);
    return text;
}


} // namespace hostday
