// The soak: round after round in one process, the process's heaps, committed memory, handles and GDI
// and USER objects sampled after a warm-up must not grow beyond their bounds, the platform's own
// growth (the same rounds without the component) subtracted; and a leak of one of each per round
// must fail the soak on its own measure.
#include "HostDay.h"

namespace hostday {
namespace {

TEST_F(HostDay, RoundAfterRoundTheProcessKeepsItsMemoryHandlesAndObjects) {
    const int rounds = g_soakRounds;
    std::printf("measures: %s\n", measures_.Describe().c_str());
    if (g_platformGrowth)
        std::printf("the platform's own growth in the same rounds without the component, from a run of its own: "
                    "%s\n", Figures(*g_platformGrowth).c_str());
    SoakResult result = ComponentSoak(rounds, g_leak, g_platformGrowth);
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(10u, result.samples.size());
    char title[160];
    std::snprintf(title, sizeof title, "soak, %s module: %d rounds (warm-up %d), %.1f s, %.3f s per round", Width(),
                  rounds, WarmUp(rounds), result.seconds, result.seconds / rounds);
    PrintSamples(title, result);
    EXPECT_FALSE(result.HeapExceeded()) << "the heaps grew by " << result.growth.heap << " bytes";
    EXPECT_FALSE(result.MemoryExceeded()) << "committed memory grew by " << result.growth.memory << " bytes";
    EXPECT_FALSE(result.HandlesExceeded()) << "handles grew by " << result.growth.handles;
    EXPECT_FALSE(result.GdiExceeded()) << "GDI objects grew by " << result.growth.gdiObjects;
    EXPECT_FALSE(result.UserExceeded()) << "USER objects grew by " << result.growth.userObjects;
    std::printf("host soak: %d rounds on the %s module in %.0f s: %s (bounds 64 KiB, 64 KiB, 4, 2, 2; the platform's "
                "own growth in the same rounds without the component subtracted: %s)\n",
                rounds, Width(), result.seconds, Figures(result.growth).c_str(),
                Figures(result.platformGrowth).c_str());
}

// The soak's rounds without the component alone, for a long soak whose process is to run the
// component's rounds only: its growth, in the form --platform-growth takes. Disabled: the test
// command's soak runs both in one process; run it with
//   host_day_tests --rounds=N --gtest_also_run_disabled_tests --gtest_filter=HostDay.*WithoutTheComponent
TEST_F(HostDay, DISABLED_TheSoaksRoundsWithoutTheComponent) {
    const SoakResult& result = PlatformSoak(g_soakRounds);
    ASSERT_EQ(10u, result.samples.size());
    const Sample& g = result.rawGrowth;
    std::printf("--platform-growth=%.1f,%.1f,%ld,%ld,%ld\n", g.heap / 1024.0, g.memory / 1024.0, g.handles,
                g.gdiObjects, g.userObjects);
}

// Each measure can fail the soak: rounds that leak one handle, one GDI object, 1 KiB of heap or one
// page of committed memory make the soak fail on that measure and on no other. Each run is as long
// as its leak needs to pass its bound with room to spare.
TEST_F(HostDay, ALeakOfOneHandleOneGdiObjectOrOneKibPerRoundFailsTheSoak) {
    const struct {
        Leak leak;
        int rounds;
    } cases[] = {{Leak::Handle, 20}, {Leak::GdiObject, 20}, {Leak::Memory, 90}, {Leak::Page, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(LeakName(c.leak));
        SoakResult result = ComponentSoak(c.rounds, c.leak);
        ASSERT_FALSE(HasFailure());
        ASSERT_EQ(10u, result.samples.size());
        char title[120];
        std::snprintf(title, sizeof title, "soak with --leak=%s: %d rounds (warm-up %d)", LeakName(c.leak), c.rounds,
                      WarmUp(c.rounds));
        PrintSamples(title, result);
        EXPECT_EQ(c.leak == Leak::Handle, result.HandlesExceeded());
        EXPECT_EQ(c.leak == Leak::GdiObject, result.GdiExceeded());
        EXPECT_EQ(c.leak == Leak::Memory, result.HeapExceeded());
        // A page committed outside the heaps moves the committed memory alone; a heap's blocks move it
        // only when the heap takes more pages, which it need not for 1 KiB at a time.
        if (c.leak != Leak::Memory) {
            EXPECT_EQ(c.leak == Leak::Page, result.MemoryExceeded());
        }
        EXPECT_FALSE(result.UserExceeded());
        std::printf("host soak leak proof: --leak=%s fails the soak in %d rounds: %s\n", LeakName(c.leak), c.rounds,
                    Figures(result.growth).c_str());
    }
}


} // namespace
} // namespace hostday
