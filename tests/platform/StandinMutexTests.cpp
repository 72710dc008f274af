// What the stand-in's named mutexes promise across processes, as Windows's do: every process that
// opens a name gets the one mutex; a process waiting for it gets it when the owner releases it, or
// times out; a process that ends owning it leaves it abandoned, and the next wait gets it with
// WAIT_ABANDONED at once instead of waiting for ever.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <cstdio>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "common/TempFolder.h"

namespace {

std::string UniqueMutexName() {
    std::random_device random;
    return "Global\\DORVNetTest." + std::to_string(random()) + "." + std::to_string(random());
}

HANDLE OpenMutex(const std::string& name) {
    return CreateMutexExA(nullptr, name.c_str(), 0, SYNCHRONIZE | MUTEX_MODIFY_STATE);
}

// A child process that owns the mutex until it reads a byte from its pipe (then releases it and
// ends) or is killed. Gives its id once it owns the mutex, and the pipe's writing end.
pid_t ChildOwning(const std::string& name, int& release) {
    int owned[2], told[2];
    if (::pipe(owned) != 0 || ::pipe(told) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        HANDLE mutex = OpenMutex(name);
        if (!mutex || WaitForSingleObject(mutex, 5000) != WAIT_OBJECT_0)
            std::_Exit(2);
        char byte = 'o';
        if (::write(owned[1], &byte, 1) != 1 || ::read(told[0], &byte, 1) != 1)
            std::_Exit(3);
        std::_Exit(ReleaseMutex(mutex) ? 0 : 4);
    }
    ::close(owned[1]);
    ::close(told[0]);
    char byte = 0;
    const bool ok = child > 0 && ::read(owned[0], &byte, 1) == 1;
    ::close(owned[0]);
    release = told[1];
    return ok ? child : -1;
}

int Ended(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(StandinNamedMutex, AnotherProcessWaitsForTheOwnerOrTimesOut) {
    const std::string name = UniqueMutexName();
    int release = -1;
    const pid_t child = ChildOwning(name, release);
    ASSERT_GT(child, 0);
    HANDLE mutex = OpenMutex(name);
    ASSERT_NE(mutex, nullptr);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(mutex, 300), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_GE(SecondsSince(start), 0.29);
    char byte = 'r';
    ASSERT_EQ(::write(release, &byte, 1), 1);
    ::close(release);
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(mutex, 5000), static_cast<DWORD>(WAIT_OBJECT_0))
        << "released, not abandoned";
    EXPECT_LT(SecondsSince(start), 2.0);
    EXPECT_EQ(Ended(child), 0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(CloseHandle(mutex));
}

TEST(StandinNamedMutex, AProcessKilledOwningItLeavesItAbandonedNotBlocked) {
    const std::string name = UniqueMutexName();
    int release = -1;
    const pid_t child = ChildOwning(name, release);
    ASSERT_GT(child, 0);
    ::kill(child, SIGKILL);
    EXPECT_EQ(Ended(child), 100 + SIGKILL);
    ::close(release);
    HANDLE mutex = OpenMutex(name);
    ASSERT_NE(mutex, nullptr);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(mutex, 5000), static_cast<DWORD>(WAIT_ABANDONED));
    EXPECT_LT(SecondsSince(start), 1.0);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), static_cast<DWORD>(WAIT_OBJECT_0)) << "released since";
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(CloseHandle(mutex));
}

// Two processes adding one to a number in a file, each 300 times, each time under the mutex: every
// addition counts. Without the mutex between them additions are lost. One process opens the mutex
// anew for every addition (its file removed each time it closes it), the other keeps it open.
TEST(StandinNamedMutex, TwoProcessesNeverOwnItAtOnce) {
    const std::string name = UniqueMutexName();
    TempFolder folder;
    const std::string counter = folder.File("counter").string();
    folder.Write("counter", "0");
    auto add = [&](int times, bool openEachTime) {
        HANDLE mutex = OpenMutex(name);
        for (int i = 0; i < times; ++i) {
            if (openEachTime && i > 0) {
                CloseHandle(mutex);
                mutex = OpenMutex(name);
            }
            if (!mutex || WaitForSingleObject(mutex, 10000) != WAIT_OBJECT_0)
                return false;
            long value = 0;
            if (FILE* in = std::fopen(counter.c_str(), "r")) {
                if (std::fscanf(in, "%ld", &value) != 1)
                    value = -1000000;
                std::fclose(in);
            }
            if (FILE* out = std::fopen(counter.c_str(), "w")) {
                std::fprintf(out, "%ld", value + 1);
                std::fclose(out);
            }
            if (!ReleaseMutex(mutex))
                return false;
        }
        return CloseHandle(mutex) != FALSE;
    };
    const pid_t child = ::fork();
    if (child == 0)
        std::_Exit(add(300, true) ? 0 : 1);
    ASSERT_GT(child, 0);
    EXPECT_TRUE(add(300, false));
    EXPECT_EQ(Ended(child), 0);
    EXPECT_EQ(folder.Read("counter"), "600");
}

// A mutex nobody has open any more leaves no file behind; one left abandoned keeps its file, so that
// the next process to open it learns so.
TEST(StandinNamedMutex, ClosedLeavesNoFileAbandonedKeepsItsOwn) {
    const std::string name = UniqueMutexName();
    // The files of this name (other tests make mutexes of their own at the same time).
    const std::string own = name.substr(name.find("DORVNetTest"));
    auto files = [&own] {
        size_t count = 0;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator("/tmp/dorvnet-standin-objects", ignored))
            count += entry.path().filename().string().find(own) != std::string::npos;
        return count;
    };
    const size_t before = 0;
    EXPECT_EQ(files(), before);
    HANDLE mutex = OpenMutex(name);
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(files(), before + 1);
    ASSERT_EQ(WaitForSingleObject(mutex, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(CloseHandle(mutex));
    EXPECT_EQ(files(), before);

    int release = -1;
    const pid_t child = ChildOwning(name, release);
    ASSERT_GT(child, 0);
    ::kill(child, SIGKILL);
    Ended(child);
    ::close(release);
    mutex = OpenMutex(name);
    ASSERT_NE(mutex, nullptr);
    EXPECT_TRUE(CloseHandle(mutex)) << "closed unowned, abandoned";
    mutex = OpenMutex(name);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), static_cast<DWORD>(WAIT_ABANDONED));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(CloseHandle(mutex));
    EXPECT_EQ(files(), before);
}

} // namespace
