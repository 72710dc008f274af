// A day in the host's process: the component kept loaded while the host makes the bank, walks its
// services, exports batches with their windows answered and imports statements, round after round,
// releasing everything after each; then the module unloaded and loaded again, and two apartments
// working at once, each exporting and importing its own (taking turns for the export's windows). Under Wine,
// on the registered module (the fixture that runs before this program).
//
// The soak samples the process after a warm-up at ten points and fails when its heaps, its committed
// memory, its kernel handles or its GDI and USER objects grow beyond a bound over the run. The
// platform's own counts (GetProcessHandleCount, GetGuiResources, GetProcessMemoryInfo's PrivateUsage)
// give 0 under Wine, so where they do the program counts for itself: handles and GDI objects by
// probing the handle values, USER objects by probing the user handle values for this process's
// windows and menus, committed memory as PagefileUsage, and the heaps by walking their blocks. What
// the platform's own code keeps per round (under Wine 8 its save dialog keeps a registry key open
// each time) is measured by the same rounds without the component and subtracted, and both are
// printed. A test-only leak switch makes every round leak one handle, one GDI object, 1 KiB of heap
// or one committed page, and the soak must then fail on that measure: the program's own tests run
// the soak with each leak in turn, and --leak=KIND puts it into the main soak.
//
// usage: host_day_tests [--rounds=N] [--leak=handle|gdi|memory|page] [--look=MS]
//                       [--platform-growth=HEAP,COMMIT,HANDLES,GDI,USER] [--watch=FROM,TO,EVERY]
//                       [GoogleTest options]
//        (N soak rounds, 300 by default; MS milliseconds between the user's looks at the windows, 50
//        by default; the platform's growth over the N rounds without the component, in KiB, KiB and
//        counts, from a run of its own, in place of those rounds in this process; every EVERY rounds
//        from round FROM to round TO, one more sample printed as it is taken, with the GDI objects by
//        kind, for a long soak whose ten samples show a step without telling its moment)
#include "HostDay.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace hostday;


int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
            g_soakRounds = std::atoi(argv[i] + 9);
            if (g_soakRounds < 20) {
                std::fprintf(stderr, "--rounds: at least 20\n");
                return 2;
            }
        } else if (std::strncmp(argv[i], "--leak=", 7) == 0) {
            const std::string kind = argv[i] + 7;
            for (Leak leak : {Leak::Handle, Leak::GdiObject, Leak::Memory, Leak::Page}) {
                if (kind == LeakName(leak))
                    g_leak = leak;
            }
            if (g_leak == Leak::None) {
                std::fprintf(stderr, "--leak: handle, gdi, memory or page\n");
                return 2;
            }
        } else if (std::strncmp(argv[i], "--look=", 7) == 0) {
            g_lookIntervalMs = static_cast<unsigned>(std::atoi(argv[i] + 7));
            if (g_lookIntervalMs < 10 || g_lookIntervalMs > 1000) {
                std::fprintf(stderr, "--look: 10 to 1000 milliseconds\n");
                return 2;
            }
        } else if (std::strncmp(argv[i], "--platform-growth=", 18) == 0) {
            double heapKib = 0, memoryKib = 0;
            long handles = 0, gdi = 0, user = 0;
            char end = 0;
            if (std::sscanf(argv[i] + 18, "%lf,%lf,%ld,%ld,%ld%c", &heapKib, &memoryKib, &handles, &gdi, &user,
                            &end) != 5) {
                std::fprintf(stderr, "--platform-growth: heap KiB, committed KiB, handles, GDI objects, USER "
                                     "objects, as the soak of the same rounds without the component printed them\n");
                return 2;
            }
            g_platformGrowth = Sample{0, static_cast<long long>(heapKib * 1024), static_cast<long long>(memoryKib * 1024),
                                      handles, gdi, user};
        } else if (std::strncmp(argv[i], "--watch=", 8) == 0) {
            char end = 0;
            if (std::sscanf(argv[i] + 8, "%d,%d,%d%c", &g_watch.from, &g_watch.to, &g_watch.every, &end) !=
                    3 ||
                g_watch.from < 1 || g_watch.to < g_watch.from || g_watch.every < 1) {
                std::fprintf(stderr,
                             "--watch: the first round, the last round and the rounds between samples\n");
                return 2;
            }
        } else {
            std::fprintf(stderr,
                         "usage: %s [--rounds=N] [--leak=handle|gdi|memory|page] [--look=MS] "
                         "[--platform-growth=HEAP,COMMIT,HANDLES,GDI,USER] [--watch=FROM,TO,EVERY] "
                         "[GoogleTest options]\n",
                         argv[0]);
            return 2;
        }
    }
    return RUN_ALL_TESTS();
}
