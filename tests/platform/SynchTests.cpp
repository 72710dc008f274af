// Critical sections behave as on Windows: the holding thread may enter again, other threads wait
// until every entry has been left. Named mutexes likewise: one mutex per name, owned by one thread
// at a time (again and again by the owner), released only by it.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

namespace {

BOOL TryFromAnotherThread(CRITICAL_SECTION& section) {
    BOOL entered = FALSE;
    std::thread other([&] {
        entered = TryEnterCriticalSection(&section);
        if (entered)
            LeaveCriticalSection(&section);
    });
    other.join();
    return entered;
}

TEST(CriticalSection, HolderMayEnterAgainAndOthersWaitForTheLastLeave) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);

    EXPECT_TRUE(TryFromAnotherThread(section));
    EnterCriticalSection(&section);
    EXPECT_TRUE(TryEnterCriticalSection(&section)) << "the holder is let in again";
    LeaveCriticalSection(&section);
    EXPECT_FALSE(TryFromAnotherThread(section)) << "still held once";
    LeaveCriticalSection(&section);
    EXPECT_TRUE(TryFromAnotherThread(section));

    DeleteCriticalSection(&section);
}

TEST(CriticalSection, WaitingThreadGetsInAfterTheHolderLeaves) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    int shared = 0;
    EnterCriticalSection(&section);
    std::thread other([&] {
        EnterCriticalSection(&section);
        shared += 1;
        LeaveCriticalSection(&section);
    });
    shared = 10; // the other thread cannot have added yet: it is waiting to enter
    LeaveCriticalSection(&section);
    other.join();
    EXPECT_EQ(11, shared);
    DeleteCriticalSection(&section);
}

// A name of this run only, in the global namespace, as the component's settings lock is.
std::string UniqueMutexName() {
    std::random_device random;
    return "Global\\DORVNetTest." + std::to_string(random()) + "." + std::to_string(random());
}

HANDLE OpenMutex(const std::string& name) {
    return CreateMutexExA(nullptr, name.c_str(), 0, SYNCHRONIZE | MUTEX_MODIFY_STATE);
}

DWORD WaitFromAnotherThread(HANDLE mutex, DWORD milliseconds, bool release = true) {
    DWORD waited = WAIT_FAILED;
    std::thread other([&] {
        waited = WaitForSingleObject(mutex, milliseconds);
        if (release && (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED))
            ReleaseMutex(mutex);
    });
    other.join();
    return waited;
}

TEST(NamedMutex, OneMutexPerNameOwnedByOneThreadAtATime) {
    const std::string name = UniqueMutexName();
    SetLastError(ERROR_INVALID_FUNCTION);
    HANDLE first = OpenMutex(name);
    ASSERT_NE(first, nullptr) << GetLastError();
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    HANDLE second = OpenMutex(name);
    ASSERT_NE(second, nullptr) << GetLastError();
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));

    EXPECT_EQ(WaitFromAnotherThread(second, 0), static_cast<DWORD>(WAIT_OBJECT_0)) << "unowned at first";
    ASSERT_EQ(WaitForSingleObject(first, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(second, 0), static_cast<DWORD>(WAIT_OBJECT_0))
        << "the owner may wait again";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitFromAnotherThread(second, 100), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(90)) << "waited its time";
    EXPECT_TRUE(ReleaseMutex(first));
    EXPECT_EQ(WaitFromAnotherThread(second, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "still owned once";
    EXPECT_TRUE(ReleaseMutex(second));
    EXPECT_EQ(WaitFromAnotherThread(second, 0), static_cast<DWORD>(WAIT_OBJECT_0))
        << "released as often as owned";

    SetLastError(0);
    EXPECT_FALSE(ReleaseMutex(first)) << "not owned";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
    ASSERT_EQ(WaitForSingleObject(first, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD released = 0;
    std::thread other([&] {
        SetLastError(0);
        released = ReleaseMutex(first) ? ERROR_SUCCESS : GetLastError();
    });
    other.join();
    EXPECT_EQ(released, static_cast<DWORD>(ERROR_NOT_OWNER)) << "only its owner releases it";
    EXPECT_TRUE(ReleaseMutex(first));
    EXPECT_TRUE(CloseHandle(first));
    EXPECT_TRUE(CloseHandle(second));
}

TEST(NamedMutex, AWaitingThreadGetsItWhenTheOwnerReleases) {
    const std::string name = UniqueMutexName();
    HANDLE mutex = OpenMutex(name);
    ASSERT_NE(mutex, nullptr);
    ASSERT_EQ(WaitForSingleObject(mutex, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD waited = WAIT_FAILED;
    std::thread other([&] {
        HANDLE own = OpenMutex(name);
        waited = WaitForSingleObject(own, 5000);
        ReleaseMutex(own);
        CloseHandle(own);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(ReleaseMutex(mutex));
    other.join();
    EXPECT_EQ(waited, static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_TRUE(CloseHandle(mutex));
}

} // namespace
