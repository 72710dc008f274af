// Interlocked counts, the last error, string resources, the program's module and the clock.
#include "PlatformTestHelpers.h"

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Exercises the kernel-level Win32 calls one by one and pins down their exact results, cut-off
// rules and error codes. The tests keep their data in locals and do not depend on each other's
// order. What they share is the calling thread's last error, so a test sets it to 0 just before a
// call whose error code it checks; otherwise a stale code could satisfy the check. The string
// tests also need a string table linked into the test program, and the path test needs an
// executable whose name starts with platform_api_tests.
TEST(Interlocked, GivesTheNewOrThePreviousValue) {
    LONG volatile count = 5;
    // Increment and decrement give the new value, exchange the old one: 5 becomes 6, then 5 again,
    // and the exchange returns that 5 while leaving -9 behind.
    EXPECT_EQ(InterlockedIncrement(&count), 6);
    EXPECT_EQ(InterlockedDecrement(&count), 5);
    EXPECT_EQ(InterlockedExchange(&count, -9), 5);
    EXPECT_EQ(count, -9);
    LONG volatile zero = 1;
    // The result is signed and exact around zero: 1 goes to 0 and then to -1, without stopping at
    // 0.
    EXPECT_EQ(InterlockedDecrement(&zero), 0);
    EXPECT_EQ(InterlockedDecrement(&zero), -1);
    // An unsigned count has to be accepted as well, so this also checks that the calls compile for
    // ULONG.
    ULONG volatile references = 0;
    EXPECT_EQ(InterlockedIncrement(&references), 1u);
    EXPECT_EQ(InterlockedDecrement(&references), 0u);
}

TEST(Interlocked, NoCountIsLostBetweenThreads) {
    LONG volatile count = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50000; ++i) {
                // Each pass adds one net count (two up, one down), so 4 threads of 50000 passes
                // must end at 200000. Mixing both directions lets a lost update of either kind
                // shift the total.
                InterlockedIncrement(&count);
                InterlockedIncrement(&count);
                InterlockedDecrement(&count);
            }
        });
    }
    // The threads hold a reference to the local count and must end before it is read or goes out
    // of scope; destroying a thread that is still joinable would also terminate the program.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(count, 200000);
}

TEST(LastError, BelongsToTheThread) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    // 99 is not the expected code, so the check of afterSet can succeed only if the thread really
    // stored its own reading.
    DWORD atStart = 99, afterSet = 99;
    std::thread other([&] {
        atStart = GetLastError();
        SetLastError(ERROR_ACCESS_DENIED);
        afterSet = GetLastError();
    });
    other.join();
    // Only inequality is required, so the test does not fix which value a new thread starts with.
    EXPECT_NE(atStart, static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER)) << "another thread's error is not seen";
    EXPECT_EQ(afterSet, static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

// String 100 of the module's table is "TarqDORVNet" (11 characters).
TEST(LoadStringA, CopiesWhatFitsTerminatesAndCountsIt) {
    HINSTANCE program = GetModuleHandleA(nullptr);
    // The size counts the terminator while the result does not: 12 bytes just hold the 11
    // characters, 11 bytes cut the text to 10, and 1 byte leaves room for the terminator alone.
    struct Case {
        int size;
        int expected;
        const char* text;
    } cases[] = {
        {64, 11, "TarqDORVNet"}, {12, 11, "TarqDORVNet"}, {11, 10, "TarqDORVNe"}, {5, 4, "Tarq"}, {1, 0, ""}};
    for (const Case& c : cases) {
        char buffer[64];
        // With no zero in the buffer beforehand, the terminator that the text comparison finds
        // must come from the call.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(LoadStringA(program, 100, buffer, c.size), c.expected) << "size " << c.size;
        EXPECT_STREQ(buffer, c.text) << "size " << c.size;
    }
    char buffer[64];
    // String tables are stored in blocks of 16 strings, so 300 lies in another block than 100 and
    // the lookup has to choose the right one.
    EXPECT_EQ(LoadStringA(program, 300, buffer, sizeof buffer), 31);
    EXPECT_STREQ(buffer, "Payment processed successfully.");
    EXPECT_EQ(LoadStringA(nullptr, 100, buffer, sizeof buffer), 11) << "no module means the program";
}

TEST(LoadStringA, AMissingStringGivesZeroAndAnEmptyBuffer) {
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    SetLastError(0);
    EXPECT_EQ(LoadStringA(GetModuleHandleA(nullptr), 12345, buffer, sizeof buffer), 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));

    // The failed lookup above wrote a zero into the first byte; refilling makes it visible whether
    // the zero-size call touches the buffer.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(LoadStringA(GetModuleHandleA(nullptr), 100, buffer, 0), -1) << "a zero size copies nothing";
    EXPECT_EQ(buffer[0], 'x');
}

TEST(GetModuleFileNameA, GivesTheProgramsPathAndCutsItToTheBuffer) {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(length, std::strlen(path));
    std::string name(path);
    // Both separators are accepted. Without any separator, find_last_of gives npos, and adding 1
    // wraps to 0, which keeps the whole name.
    name = name.substr(name.find_last_of("/\\") + 1);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that leaves the extension open.
    EXPECT_EQ(name.rfind("platform_api_tests", 0), 0u) << path;
    EXPECT_EQ(GetModuleFileNameA(GetModuleHandleA(nullptr), path, MAX_PATH), length);

    SetLastError(0);
    // A cut path returns the buffer's size, here 5, instead of the full length. An uncut path
    // always gives less than the size, so the two can be told apart.
    EXPECT_EQ(GetModuleFileNameA(nullptr, path, 5), 5u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameA(nullptr, path, 0), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(GetModuleHandleA, KnowsOnlyLoadedModules) {
    EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
    SetLastError(0);
    EXPECT_EQ(GetModuleHandleA("no-such-module-anywhere.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

// Whatever the clock says, its fields are a real date and time, and the weekday is that date's.
TEST(Clock, LocalAndSystemTimeAreCoherentDates) {
    SYSTEMTIME times[2];
    GetLocalTime(&times[0]);
    GetSystemTime(&times[1]);
    for (const SYSTEMTIME& now : times) {
        // Only month and day need a lower bound of 1; the other fields are unsigned and may be 0.
        EXPECT_GE(now.wMonth, 1);
        EXPECT_LE(now.wMonth, 12);
        EXPECT_GE(now.wDay, 1);
        EXPECT_LE(now.wDay, 31);
        EXPECT_LE(now.wHour, 23);
        EXPECT_LE(now.wMinute, 59);
        EXPECT_LE(now.wSecond, 59);
        EXPECT_LE(now.wMilliseconds, 999);
        // The conversion takes a pointer to a non-const SYSTEMTIME, which the const loop variable
        // cannot supply.
        SYSTEMTIME copy = now;
        double date = 0;
        ASSERT_EQ(SystemTimeToVariantTime(&copy, &date), TRUE);
        SYSTEMTIME back = {};
        // The whole part of a variant date counts days and the fraction is the time of day.
        // Dropping the fraction converts back midnight of the same day, so rounding close to
        // midnight cannot move the date.
        ASSERT_EQ(VariantTimeToSystemTime(static_cast<double>(static_cast<long long>(date)), &back), TRUE);
        EXPECT_EQ(back.wDayOfWeek, now.wDayOfWeek);
        EXPECT_EQ(back.wDay, now.wDay);
    }
}

} // namespace

namespace {

// What the component relies on, on both targets (Windows' and Wine's texts differ): the system's
// message for an error code is a line of text ending with a carriage return and a line feed, counted
// without its terminator; a buffer too small for it and a code without a message give 0.
TEST(FormatMessageA, GivesTheSystemsTextOfAnErrorCode) {
    for (DWORD code : {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_DISK_FULL}) {
        SCOPED_TRACE(code);
        char text[512];
        std::memset(text, 'x', sizeof text);
        DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                      0, text, sizeof text, nullptr);
        // More than two characters means there is text before the line ending, and it keeps the
        // length - 2 below from running in front of the buffer.
        ASSERT_GT(length, 2u);
        ASSERT_LT(length, sizeof text);
        EXPECT_EQ(std::strlen(text), length);
        EXPECT_EQ(std::string(text + length - 2), "\r\n");
        // The first line-ending character stands at length - 2, so the message has no break inside
        // it and is a single line.
        EXPECT_EQ(std::string(text).find_first_of("\r\n"), length - 2) << text;

        char small[4];
        SetLastError(0);
        EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                 small, sizeof small, nullptr),
                  0u);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    }
    char text[512];
    SetLastError(0);
    // A code with the customer bit set is the application's own: the system has no message for it.
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, 0x20001234u, 0,
                             text, sizeof text, nullptr),
              0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
}

} // namespace
