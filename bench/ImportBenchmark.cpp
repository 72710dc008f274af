// How fast a statement file is imported: 100,000 lines of 56 columns, 20 of them located, imported
// through the statement service's interface into stand-in host objects (the configuration service,
// the file dialog, the bank account and the reconciliation target, which log every call), next to
// reading the same file line by line without parsing it.
#include <TarqDORVNet.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "component/BankStatementService.h"
#include "component/ObjectLifecycle.h"
#include "hoststub/BankAccountStub.h"
#include "hoststub/ConfigurationStub.h"
#include "hoststub/StatementFileDialogStub.h"
#include "hoststub/StatementStubs.h"

namespace {

constexpr int kLines = 100000;
// One line in this many belongs to another account and is not posted.
constexpr int kOtherAccountEvery = 10;

const char* const kHeadings[] = {
    "UNIQUE_ID",  "ASOFDATE",   "ASOFTIME",   "INTRAEND",   "CCYCODE",    "CCYCODETYP", "ACCOUNTTYPE",
    "ACCOUNTNO",  "BRANCHID",   "INSTTID",    "USCHIPSID",  "XITROUTNUM", "ACCNAME",    "UKSORTCDE",
    "ENTRYDATE",  "LEDGERBALA", "OPENAVLBAL", "OPENBAL",    "CLEAREDBAL", "ADJUSTBAL",  "DEPOSITBAL",
    "TOTALFLOAT", "SAVAVAIL",   "ONEDAYFLOA", "TWODAYFLOA", ">3DAYFLOAT", "TOTAL_CRED", "NOOFCREDIT",
    "AUTOCRCLEA", "TOTAL_DEBI", "NOOFDEBITS", "AUTODRCLEA", "HOCOLLECTI", "CREDITFAC",  "INTACCR",
    "INTRATE",    "XACTTYPE",   "VAL_DATE",   "XACTTIME",   "STMTDATE",   "FIELDAMOUN", "TEXTLINE1",
    "TEXTLINE2",  "TEXTLINE3",  "TEXTLINE4",  "TEXTLINE5",  "TEXTLINE6",  "TEXTLINE7",  "TEXTLINE8",
    "TEXTLINE9",  "TEXTLINE10", "TEXTLINE11", "TEXTLINE12", "TEXTLINE13", "HOLDAMT",    "TFLAG"};
static_assert(std::size(kHeadings) == 56);

// A line as the bank's service writes them: every column filled, some values quoted.
std::string StatementLine(int n) {
    char line[2048];
    bool other = n % kOtherAccountEvery == 0;
    std::snprintf(line, sizeof line,
                  "%d,31/05/2010,0.5,0,GBP,ISO,CURRENT,%s,401234,INST,CHIPS,ROUTE,\"Smith, J\",401234,"
                  "31/05/2010,1000.00,900.00,800.00,700.00,0,0,0,0,0,0,0,12345.67,%d,0,2345.67,%d,0,0,0,0,0,"
                  "CHQ,2010-05-31,0.25,31/05/2010,%s,REF%06d,\"  Payment, ref %d\",Line three,,Line five,,,,,"
                  ",,,\"Last line\",0.00,Y",
                  n, other ? "99999911111111" : "40123412345678", n % 50, n % 70,
                  n % 3 == 0 ? "\"1,234.56\"" : "-12.50", n, n);
    return line;
}

std::string g_statementPath;

void WriteStatementFile() {
    g_statementPath = (std::filesystem::temp_directory_path() / "dorvnet-bench-statement.csv").string();
    std::ofstream out(g_statementPath, std::ios::binary | std::ios::trunc);
    for (size_t i = 0; i < std::size(kHeadings); ++i)
        out << (i ? "," : "") << kHeadings[i];
    out << "\r\n";
    for (int n = 1; n <= kLines; ++n)
        out << StatementLine(n) << "\r\n";
}

int ExpectedPostings() {
    return kLines - kLines / kOtherAccountEvery;
}

void BM_ImportStatement(benchmark::State& state) {
    auto log = std::make_shared<hoststub::CallLog>();
    hoststub::ConfigurationRegistration configuration(log);
    hoststub::StatementFileDialogRegistration dialog(log);
    if (FAILED(configuration.Status()) || FAILED(dialog.Status())) {
        state.SkipWithError("the stand-in host classes could not be registered");
        return;
    }
    dialog.Script().fileName = hoststub::OleString(g_statementPath.begin(), g_statementPath.end());
    auto* account = new hoststub::BankAccountStub(log, hoststub::OleString(u"40-12-34"),
                                                  hoststub::OleString(u"12345678"));
    account->AddRef();
    IBankStatementService* service = nullptr;
    if (FAILED(ComObject<CBankStatementService>::CreateInstance(nullptr, IID_IBankStatementService,
                                                                reinterpret_cast<void**>(&service)))) {
        state.SkipWithError("the statement service could not be made");
        account->Release();
        return;
    }

    for (auto _ : state) {
        state.PauseTiming();
        log->Clear();
        auto* target = new hoststub::BankStatementStub(log);
        target->AddRef();
        state.ResumeTiming();

        HRESULT status = service->ImportStatement(account, target);

        state.PauseTiming();
        size_t posted = target->Posted().size();
        target->Release();
        state.ResumeTiming();
        if (FAILED(status) || posted != static_cast<size_t>(ExpectedPostings())) {
            state.SkipWithError("the import did not post the account's lines");
            break;
        }
    }
    state.counters["lines_per_second"] =
        benchmark::Counter(static_cast<double>(kLines), benchmark::Counter::kIsIterationInvariantRate);
    service->Release();
    account->Release();
}
BENCHMARK(BM_ImportStatement)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the same file read line by line into the reader's line buffer, nothing parsed.
void BM_ReadLinesOnly(benchmark::State& state) {
    for (auto _ : state) {
        std::ifstream in(g_statementPath, std::ios::in | std::ios::binary);
        char line[2049] = {};
        int lines = 0;
        while (in.getline(line, sizeof line - 1))
            ++lines;
        benchmark::DoNotOptimize(lines);
        if (lines != kLines + 1) {
            state.SkipWithError("the file did not read back whole");
            break;
        }
    }
    state.counters["lines_per_second"] =
        benchmark::Counter(static_cast<double>(kLines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReadLinesOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return 1;
    WriteStatementFile();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove(g_statementPath, ignored);
    CoUninitialize();
    return 0;
}
