// Two host apartments on two threads at once, each exporting and importing its own, compared with
// the same rounds one after the other; and, disabled, the platform's own windows on two threads at
// once without the component, which Wine 8 does not survive.
#include "HostDay.h"

namespace hostday {
namespace {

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
} // namespace hostday
