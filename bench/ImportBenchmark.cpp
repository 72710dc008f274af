// How fast a statement file is imported, next to the floor that no import can go below.
//
// The statement files have 56 columns, every one filled and some quoted (with commas inside the
// quotes); 20 of them are located; every second line belongs to the host's account. The component's
// case imports a file through the statement service's interface into stand-in host objects (the
// configuration service, the file dialog, the bank account and the reconciliation target). The
// floor reads the same file line by line into the same 2049-byte buffer and makes the posting calls
// for the account's lines: BeginImport and SetBalance, then per line AddTransaction and the six
// setters with the values and texts the import passes (each text handed over in a new BSTR made
// from wide text ready beforehand). The target logs quietly (a count and a digest of the calls) and
// keeps nothing of what it receives; each run checks that the floor's calls and arguments are the
// import's, call for call.
#include <TarqDORVNet.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "component/BankStatementService.h"
#include "component/ObjectLifecycle.h"
#include "hoststub/HostStubs.h"
#include "hoststub/StatementLayout.h"

namespace bench {

namespace {

using hoststub::CallLog;
using hostobjects::OleString;

const std::vector<long long> kLineCounts = {100, 10000, 100000};

// Every second line belongs to another account and is not posted.
bool OfTheAccount(int n) {
    return n % 2 != 0;
}

// A line as the bank's service writes them: every column filled, some values quoted.
std::string StatementLine(int n) {
    char line[2048];
    std::snprintf(line, sizeof line,
                  "%d,31/05/2010,0.5,0,GBP,ISO,CURRENT,%s,401234,INST,CHIPS,ROUTE,\"Smith, J\",401234,"
                  "31/05/2010,1000.00,900.00,800.00,700.00,0,0,0,0,0,0,0,12345.67,%d,0,2345.67,%d,0,0,0,0,0,"
                  "CHQ,2010-05-31,0.25,31/05/2010,%s,REF%06d,\"  Payment, ref %d\",Line three,,Line five,,,,,"
                  ",,,\"Last line\",0.00,Y",
                  n, OfTheAccount(n) ? "40123412345678" : "99999911111111", n % 50, n % 70,
                  n % 3 == 0 ? "\"1,234.56\"" : "-12.50", n, n);
    return line;
}

// The host around the import, shared by every case, and per line count the file with what its
// import posts.
struct ImportHost {
    std::shared_ptr<CallLog> hostLog = std::make_shared<CallLog>(CallLog::Kind::Quiet);
    std::unique_ptr<hoststub::ConfigurationRegistration> configuration;
    std::unique_ptr<hoststub::StatementFileDialogRegistration> dialog;
    hoststub::BankAccountStub* account = nullptr;
    IBankStatementService* service = nullptr;

    struct File {
        std::string path;
        std::vector<hostobjects::PostedTransaction> posted;
        size_t expectedCalls = 0;
        std::uint64_t expectedDigest = 0;
    };
    std::map<int, File> files;
    std::string failure;

    ImportHost() {
        configuration = std::make_unique<hoststub::ConfigurationRegistration>(hostLog);
        dialog = std::make_unique<hoststub::StatementFileDialogRegistration>(hostLog);
        account = new hoststub::BankAccountStub(hostLog, hoststub::Wide("40-12-34"), hoststub::Wide("12345678"));
        account->AddRef();
        if (FAILED(configuration->Status()) || FAILED(dialog->Status()) ||
            FAILED(ComObject<CBankStatementService>::CreateInstance(nullptr, IID_IBankStatementService,
                                                                    reinterpret_cast<void**>(&service))))
            failure = "the statement service or the stand-in host classes could not be made";
    }

    ~ImportHost() {
        if (service)
            service->Release();
        account->Release();
        dialog.reset();
        configuration.reset();
        for (const auto& [lines, file] : files)
            std::remove(file.path.c_str());
    }

    // Imports `file` into `target`; empty when the import posted the account's lines.
    std::string RunImport(const File& file, hoststub::BankStatementStub* target, size_t expectedPostings) {
        dialog->Script().fileName = OleString(file.path.begin(), file.path.end());
        HRESULT result = service->ImportStatement(account, target);
        if (result != S_OK)
            return "the import failed with " + std::to_string(result);
        if (target->TransactionsAdded() != expectedPostings)
            return "the import did not post the account's lines";
        return {};
    }

    const File* FileOf(int lines) {
        auto found = files.find(lines);
        if (found != files.end())
            return &found->second;
        File& made = files[lines];
        made.path = (WorkFolder() / ("statement-" + std::to_string(lines) + ".csv")).string();
        {
            std::ofstream out(made.path, std::ios::binary | std::ios::trunc);
            for (size_t i = 0; i < std::size(hoststub::kStatementHeadings); ++i)
                out << (i ? "," : "") << hoststub::kStatementHeadings[i];
            out << "\r\n";
            for (int n = 1; n <= lines; ++n)
                out << StatementLine(n) << "\r\n";
        }
        // One import first, into a target that keeps what it receives: the floor posts the same.
        auto log = std::make_shared<CallLog>(CallLog::Kind::Quiet);
        auto* target = new hoststub::BankStatementStub(log);
        target->AddRef();
        std::string problem = RunImport(made, target, static_cast<size_t>((lines + 1) / 2));
        made.posted = target->Posted();
        made.expectedCalls = log->CallCount();
        made.expectedDigest = log->Digest();
        target->Release();
        if (!problem.empty()) {
            failure = problem;
            return nullptr;
        }
        return &made;
    }
};

std::unique_ptr<ImportHost> g_host;

ImportHost& Host() {
    if (!g_host)
        g_host = std::make_unique<ImportHost>();
    return *g_host;
}

// A quiet target that keeps nothing, so that neither its log nor its memory grows with the lines.
hoststub::BankStatementStub* QuietTarget(const std::shared_ptr<CallLog>& log) {
    auto* target = new hoststub::BankStatementStub(log);
    target->SetKeepsPosted(false);
    target->AddRef();
    return target;
}

// The statement file of the case's line count; null, with the case skipped and the reason given,
// when the host could not be set up.
const ImportHost::File* CaseFile(CaseState& state) {
    ImportHost& host = Host();
    const ImportHost::File* file =
        host.failure.empty() ? host.FileOf(static_cast<int>(state.Size())) : nullptr;
    if (!file)
        state.Skip(host.failure);
    return file;
}

void ImportStatement(CaseState& state) {
    ImportHost& host = Host();
    const ImportHost::File* file = CaseFile(state);
    if (!file)
        return;
    auto log = std::make_shared<CallLog>(CallLog::Kind::Quiet);
    hoststub::BankStatementStub* target = nullptr;
    auto prepare = [&] {
        log->Clear();
        host.dialog->Script().fileChecks.clear();
        host.dialog->Script().hostSettingsSeen.clear();
        ForgetPlatformRecords();
        target = QuietTarget(log);
    };
    auto checked = [&](std::string problem) {
        target->Release();
        if (problem.empty() &&
            (log->CallCount() != file->expectedCalls || log->Digest() != file->expectedDigest))
            problem = "the import's calls on the target changed between runs";
        return problem;
    };

    TimeCase(
        state, prepare, [&] { return host.RunImport(*file, target, file->posted.size()); }, checked);
}

// A posting call's text: a new BSTR, released after the call.
template <class Setter> void GiveText(const std::optional<OleString>& text, Setter setter) {
    BSTR handed = SysAllocStringLen(text->data(), static_cast<UINT>(text->size()));
    setter(handed);
    SysFreeString(handed);
}

void ImportFloor(CaseState& state) {
    const int lines = static_cast<int>(state.Size());
    const ImportHost::File* file = CaseFile(state);
    if (!file)
        return;
    auto log = std::make_shared<CallLog>(CallLog::Kind::Quiet);
    hoststub::BankStatementStub* target = nullptr;
    // Gives the number of lines read, the header included.
    auto floor = [&] {
        target->BeginImport();
        target->SetBalance(0.0);
        std::ifstream in(file->path, std::ios::in | std::ios::binary);
        char line[2049] = {};
        int read = 0;
        size_t next = 0;
        LONG sequence = 1;
        while (in.getline(line, sizeof line - 1)) {
            // The header is line 0.
            if (read++ == 0 || !OfTheAccount(read - 1))
                continue;
            const hostobjects::PostedTransaction& posting = file->posted[next++];
            IStatementTransaction* transaction = nullptr;
            target->AddTransaction(&transaction);
            VARIANT id;
            VariantInit(&id);
            id.vt = VT_I4;
            id.lVal = sequence++;
            transaction->SetId(&id);
            transaction->SetIsCredit(*posting.isCredit);
            transaction->SetAmount(*posting.amount);
            transaction->SetDate(*posting.date);
            GiveText(posting.reference, [&](BSTR text) { transaction->SetReference(text); });
            GiveText(posting.description, [&](BSTR text) { transaction->SetDescription(text); });
            transaction->Release();
        }
        return read;
    };
    auto prepare = [&] {
        log->Clear();
        target = QuietTarget(log);
    };
    auto problemOf = [&](int read) -> std::string {
        target->Release();
        if (read != lines + 1)
            return "the file did not read back whole";
        if (log->CallCount() != file->expectedCalls || log->Digest() != file->expectedDigest)
            return "the floor's calls on the target are not the import's";
        return {};
    };

    TimeCase(state, prepare, floor, problemOf);
}

} // namespace

void RegisterImportCases() {
    RegisterCase("Import", ImportStatement, kLineCounts);
    RegisterCase("ImportFloor", ImportFloor, kLineCounts);
    AddComparison(
        {"Import of a statement file of N lines (ImportStatement through the statement service) against "
         "its floor",
         "Import", "ImportFloor", "lines", ""});
}

void TearDownImportCases() {
    g_host.reset();
}

} // namespace bench
