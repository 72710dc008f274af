// Two imports at once, as two apartments of one host run them: each thread has its own statement
// service, host objects and file, with its columns in other places and values of its own, and
// imports it many times while the other does the same. Each import must post its own file's values,
// read from its own file's columns. Run under ThreadSanitizer by the linux-tsan preset.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "StatementImportFixture.h"
#include "support/ComPtr.h"

using statementtest::FileText;
using statementtest::JoinFields;
using statementtest::LayoutHeadings;
using statementtest::LineFor;

namespace {

constexpr int kRounds = 150;

// The file of thread `which`: the layout's columns turned round by `which * 17` places, so that the
// columns of one file hold other values in the other.
std::string ThreadFile(int which, std::vector<std::string>& references) {
    std::vector<std::string> headings = LayoutHeadings();
    std::rotate(headings.begin(), headings.begin() + which * 17, headings.end());
    std::vector<std::string> lines = {JoinFields(headings)};
    for (int n = 0; n < 40; ++n) {
        const std::string reference = "T" + std::to_string(which) + "-" + std::to_string(n);
        references.push_back(reference);
        lines.push_back(LineFor(headings, {{"ACCOUNTNO", "40123412345678"},
                                           {"VAL_DATE", which == 0 ? "31/05/2010" : "2011-06-01"},
                                           {"FIELDAMOUN", std::to_string(which * 1000 + n) + ".25"},
                                           {"TEXTLINE1", reference},
                                           {"TEXTLINE2", "thread " + std::to_string(which)}}));
        lines.push_back(LineFor(headings, {{"ACCOUNTNO", "99999911111111"}, {"TEXTLINE1", "OTHER"}}));
    }
    return FileText(lines);
}

// One apartment's imports: its own registrations of the host's services, account, target and
// statement service; failures are counted for the main thread to report.
void ImportInApartment(int which, std::atomic<int>& ready, std::atomic<int>& failures) {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        failures.fetch_add(1);
        return;
    }
    {
        statementtest::TempFiles files;
        auto log = std::make_shared<hoststub::CallLog>();
        hoststub::ConfigurationRegistration configuration(log);
        hoststub::StatementFileDialogRegistration dialog(log);
        ComPtr<hoststub::BankAccountStub> account(
            new hoststub::BankAccountStub(log, statementtest::Wide("40-12-34"), statementtest::Wide("12345678")));
        ComPtr<hoststub::BankStatementStub> target(new hoststub::BankStatementStub(log));
        ComPtr<IBankStatementService> service;
        const bool made = SUCCEEDED(configuration.Status()) && SUCCEEDED(dialog.Status()) &&
                          SUCCEEDED(ComObject<CBankStatementService>::CreateInstance(
                              nullptr, IID_IBankStatementService, service.PutVoid()));
        std::vector<std::string> references;
        dialog.Script().fileName = statementtest::Wide(files.Write(ThreadFile(which, references), "thread" + std::to_string(which)));
        // Both apartments start importing together.
        ready.fetch_add(1);
        while (ready.load() < 2) {
            std::this_thread::yield();
        }
        if (!made) {
            failures.fetch_add(1);
        } else {
            for (int round = 0; round < kRounds; ++round) {
                const size_t before = target->Posted().size();
                LONG status = -1;
                if (FAILED(service->ImportStatement(account.Get(), target.Get())) ||
                    FAILED(service->get_Status(&status)) || status != 0 ||
                    target->Posted().size() - before != references.size()) {
                    failures.fetch_add(1);
                    continue;
                }
                for (size_t i = 0; i < references.size(); ++i) {
                    const hostobjects::PostedTransaction& line = target->Posted()[before + i];
                    const bool own = line.reference &&
                                     hoststub::Narrow(line.reference->c_str()) == references[i] &&
                                     line.amount == which * 1000 + static_cast<double>(i) + 0.25 &&
                                     line.date == (which == 0 ? 40329.0 : 40695.0) &&
                                     line.id == static_cast<LONG>(i + 1);
                    if (!own)
                        failures.fetch_add(1);
                }
            }
        }
    }
    CoUninitialize();
}

TEST(StatementImportThreads, TwoImportsAtOncePostEachTheirOwnFilesValues) {
    std::atomic<int> ready{0};
    std::atomic<int> failures[2] = {0, 0};
    std::vector<std::thread> threads;
    for (int which = 0; which < 2; ++which) {
        threads.emplace_back([&, which] { ImportInApartment(which, ready, failures[which]); });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, failures[0].load());
    EXPECT_EQ(0, failures[1].load());
}

} // namespace
