// Critical sections behave as on Windows: the holding thread may enter again, other threads wait
// until every entry has been left.
#include <windows.h>

#include <gtest/gtest.h>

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

} // namespace
