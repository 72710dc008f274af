// What only the linux stand-in promises: the debugger output channel kept for the process's own
// readers, the ANSI code page fixed at Windows-1252, and a fault where the real platform faults.
#include "PlatformTestHelpers.h"

#include <standin/debug_output.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(StandinDebugOutput, KeepsEachMessageInOrderUntilCleared) {
    standin::ClearDebugOutput();
    OutputDebugStringA("first message");
    OutputDebugStringA("");
    OutputDebugStringA(nullptr);
    OutputDebugStringA("C:\\statements\\march.csv");
    EXPECT_EQ(standin::DebugOutput(),
              (std::vector<std::string>{"first message", "", "C:\\statements\\march.csv"}));
    standin::ClearDebugOutput();
    EXPECT_TRUE(standin::DebugOutput().empty());
}

TEST(StandinDebugOutput, LosesNothingWrittenFromSeveralThreads) {
    standin::ClearDebugOutput();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 250; ++i) {
                OutputDebugStringA("line");
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(standin::DebugOutput().size(), 1000u);
    standin::ClearDebugOutput();
}

TEST(StandinCodePage, TheAnsiCodePageIsWindows1252) {
    EXPECT_EQ(GetACP(), 1252u);
    char bytes[255];
    for (int i = 1; i < 256; ++i) {
        bytes[i - 1] = static_cast<char>(i);
    }
    OLECHAR viaAnsi[255], via1252[255];
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, bytes, 255, viaAnsi, 255), 255);
    ASSERT_EQ(MultiByteToWideChar(1252, 0, bytes, 255, via1252, 255), 255);
    EXPECT_EQ(std::memcmp(viaAnsi, via1252, sizeof viaAnsi), 0);
    const OLECHAR text[] = {0x0141, 0x20AC, 0x4E2D, 0};
    char narrow[8];
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr), 4);
    EXPECT_STREQ(narrow, "L\x80?");
}

TEST(StandinStrings, EveryModuleHasTheComponentsStringTable) {
    char buffer[64];
    EXPECT_EQ(LoadStringA(reinterpret_cast<HINSTANCE>(0x1234), 100, buffer, sizeof buffer), 11);
    EXPECT_STREQ(buffer, "TarqDORVNet");
}

TEST(StandinOleRunDeathTest, ANullObjectEndsTheProcessAsOnWindows) {
    EXPECT_DEATH(OleRun(nullptr), "OleRun: null object pointer");
}

} // namespace
