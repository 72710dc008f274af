// Two host apartments using the component at the same time, as two user-interface threads of one
// host would: each thread makes its own bank through the module's class object, walks its services
// (the error object of a refused key included), and imports its own statement into its own target,
// 100 rounds each. Every value posted must be the thread's own, the same as when the threads run one
// after the other. Built for every linux preset, and meant for ThreadSanitizer. The export's
// windows stay on one thread here (the stand-in's window state is one per process); under Wine the
// host-day test runs the export on two threads too. The build puts a copy of the module beside this
// program.
#include <TarqDORVNet.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "common/ComTestHelpers.h"
#include "common/ModuleFixture.h"
#include "common/StatementFiles.h"
#include "common/TempFolder.h"
#include "hoststub/HostStubs.h"
#include "support/ComPtr.h"

namespace {

using componenttest::Hex;
using hoststub::Wide;

constexpr int kRounds = 100;
// Enough lines for the two imports to overlap many times over; few enough for memcheck's run too.
constexpr int kStatementLines = 100;
const HRESULT kInvalidArgument = componenttest::Hr(0x800AFFFC);

using GetClassObjectEntry = componenttest::ModuleFixture::GetClassObjectEntry;

// What one round of a side posted.
struct Postings {
    std::vector<double> amounts;
    std::vector<std::string> texts;
    bool operator==(const Postings&) const = default;
};

// One side's rounds, run on a thread of its own apartment. Problems are kept as text: they are
// reported on the test's thread.
struct SideRun {
    int id = 0;
    std::vector<Postings> rounds;
    std::vector<std::string> problems;

    void Note(bool ok, const std::string& what) {
        if (!ok)
            problems.push_back("side " + std::to_string(id) + ", round " + std::to_string(rounds.size() + 1) +
                               ": " + what);
    }
};

std::string Account(int side) {
    return side == 0 ? "63748472" : "23456789";
}

// The side's statement: every second line of its own account, the others of the other side's.
std::string StatementOf(int side, Postings& expected) {
    std::vector<std::string> lines = {statementtest::LayoutHeader()};
    for (int line = 0; line < kStatementLines; ++line) {
        const bool ours = line % 2 == 0;
        const std::string amount = std::to_string((side + 1) * 1000 + line) + ".25";
        const std::string text = "SIDE " + std::to_string(side) + " LINE " + std::to_string(line);
        lines.push_back(statementtest::LayoutLine({{"ACCOUNTNO", "202959" + Account(ours ? side : 1 - side)},
                                                   {"VAL_DATE", "31/05/2010"},
                                                   {"FIELDAMOUN", amount},
                                                   {"TEXTLINE1", text}}));
        if (ours) {
            expected.amounts.push_back(std::stod(amount));
            expected.texts.push_back(text);
        }
    }
    return statementtest::FileText(lines);
}

void RunSide(GetClassObjectEntry getClassObject, const std::string& statement, SideRun& run,
             std::atomic<int>* ready) {
    const HRESULT initialised = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    run.Note(SUCCEEDED(initialised), "CoInitializeEx gave " + Hex(initialised));
    {
        auto log = std::make_shared<hoststub::CallLog>(hoststub::CallLog::Kind::Quiet);
        hoststub::ConfigurationRegistration configuration(log);
        hoststub::StatementFileDialogRegistration dialog(log);
        dialog.Script().fileName = Wide(statement);
        run.Note(SUCCEEDED(configuration.Status()) && SUCCEEDED(dialog.Status()), "the host's classes");
        if (ready) {
            ready->fetch_add(1);
            while (ready->load() < 2)
                std::this_thread::yield();
        }
        for (int round = 1; round <= kRounds && run.problems.empty(); ++round) {
            ComPtr<IClassFactory> factory;
            ComPtr<ITarqBank> bank;
            ComPtr<ITarqBankServices> services;
            run.Note(getClassObject(CLSID_Bank, IID_IClassFactory, factory.PutVoid()) == S_OK, "DllGetClassObject");
            if (!factory || factory->CreateInstance(nullptr, IID_ITarqBank, bank.PutVoid()) != S_OK ||
                bank->get_Services(services.Put()) != S_OK) {
                run.Note(false, "no bank or no services");
                break;
            }
            BSTR name = nullptr;
            run.Note(bank->get_Name(&name) == S_OK && name && hoststub::Narrow(name) == "DORV Net", "the name");
            SysFreeString(name);

            // A refused key leaves its description in this thread's error object, and only there.
            VARIANT key;
            VariantInit(&key);
            V_VT(&key) = VT_I4;
            V_I4(&key) = 7;
            ComPtr<ITarqBankService> none;
            run.Note(services->get_Item(&key, none.Put()) == kInvalidArgument, "get_Item(7)");
            IErrorInfo* error = nullptr;
            BSTR description = nullptr;
            run.Note(GetErrorInfo(0, &error) == S_OK && error && error->GetDescription(&description) == S_OK &&
                         description && hoststub::Narrow(description) == "Invalid argument",
                     "the error object of get_Item(7)");
            SysFreeString(description);
            if (error)
                error->Release();

            V_I4(&key) = 1;
            ComPtr<ITarqBankService> service;
            ComPtr<ITarqBankStatementService> statements;
            run.Note(services->get_Item(&key, service.Put()) == S_OK &&
                         service->QueryInterface(IID_ITarqBankStatementService, statements.PutVoid()) == S_OK,
                     "the statement service");
            if (!statements)
                break;
            ComPtr<hoststub::BankAccountStub> account(
                new hoststub::BankAccountStub(nullptr, Wide("20-29-59"), Wide(Account(run.id))));
            ComPtr<hoststub::BankStatementStub> target(new hoststub::BankStatementStub());
            const HRESULT imported = statements->ImportStatement(account.Get(), target.Get());
            LONG status = -1;
            run.Note(imported == S_OK && statements->get_Status(&status) == S_OK && status == 0,
                     "ImportStatement gave " + Hex(imported) + ", status " + std::to_string(status));
            dialog.Script().fileChecks.clear();
            dialog.Script().hostSettingsSeen.clear();
            Postings posted;
            for (const hostobjects::PostedTransaction& transaction : target->Posted()) {
                posted.amounts.push_back(transaction.amount.value_or(-1));
                posted.texts.push_back(transaction.reference ? hoststub::Narrow(transaction.reference->c_str())
                                                             : std::string());
            }
            run.rounds.push_back(std::move(posted));
        }
    }
    CoUninitialize();
}

using TwoApartments = componenttest::ModuleFixture;

TEST_F(TwoApartments, ImportAtOnceEachItsOwnStatementAndError) {
    TempFolder folder;
    Postings expected[2];
    std::string statements[2];
    for (int side = 0; side < 2; ++side) {
        const std::string file = "STATEMENT" + std::to_string(side) + ".CSV";
        folder.Write(file, StatementOf(side, expected[side]));
        statements[side] = folder.File(file).string();
    }

    SideRun alone[2], together[2];
    for (int side = 0; side < 2; ++side) {
        alone[side].id = together[side].id = side;
        std::thread(RunSide, getClassObject_, statements[side], std::ref(alone[side]), nullptr).join();
    }
    std::atomic<int> ready{0};
    const auto start = std::chrono::steady_clock::now();
    {
        std::thread first(RunSide, getClassObject_, statements[0], std::ref(together[0]), &ready);
        std::thread second(RunSide, getClassObject_, statements[1], std::ref(together[1]), &ready);
        first.join();
        second.join();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    for (int side = 0; side < 2; ++side) {
        SCOPED_TRACE("side " + std::to_string(side));
        for (const SideRun* run : {&alone[side], &together[side]}) {
            for (const std::string& problem : run->problems)
                ADD_FAILURE() << (run == &alone[side] ? "one after the other: " : "at once: ") << problem;
        }
        ASSERT_EQ(static_cast<size_t>(kRounds), alone[side].rounds.size());
        ASSERT_EQ(static_cast<size_t>(kRounds), together[side].rounds.size());
        int differing = 0;
        for (int round = 0; round < kRounds; ++round) {
            EXPECT_EQ(expected[side], alone[side].rounds[round]) << "round " << round + 1;
            if (!(alone[side].rounds[round] == together[side].rounds[round]))
                ++differing;
        }
        EXPECT_EQ(0, differing) << "rounds whose postings differ from the run one after the other";
    }
    std::printf("two apartments: %d rounds each of the bank, its services, a refused key's error object and an "
                "import (%d lines) through the module's class object, at once in %.1f s; every posting the "
                "thread's own\n",
                kRounds, kStatementLines, seconds);
}

} // namespace
