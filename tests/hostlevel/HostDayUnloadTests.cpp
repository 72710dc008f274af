// The module unloaded by the platform once the host has released everything, and loaded again by
// the next bank, which works.
#include "HostDay.h"

namespace hostday {
namespace {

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


} // namespace
} // namespace hostday
