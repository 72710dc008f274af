// The table that sets each component case beside its floor, measured in the same run: median
// times, their ratio, the component's rate and, where counted, the heap growth of each. Both timing
// programs print it.
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <system_error>
#include <utility>

#include "BenchSupport.h"

namespace bench {

namespace {

struct Result {
    double medianMilliseconds = 0;
    double peakHeapBytes = 0;
    bool seen = false;
};

// Results by case name and size (ordered by size within a name).
std::map<std::pair<std::string, long long>, Result>& Results() {
    static std::map<std::pair<std::string, long long>, Result> results;
    return results;
}

std::vector<Comparison>& Comparisons() {
    static std::vector<Comparison> comparisons;
    return comparisons;
}

std::vector<long long> SizesOf(const std::string& name) {
    std::vector<long long> sizes;
    for (const auto& [key, result] : Results()) {
        if (key.first == name && result.seen)
            sizes.push_back(key.second);
    }
    return sizes;
}

std::string Kilobytes(double bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f KiB", bytes / 1024.0);
    return text;
}

} // namespace

volatile double g_kept = 0;

const std::filesystem::path& WorkFolder() {
    // On a memory file system where there is one: the payment and statement files, and the
    // settings file that the stand-in syncs at every write, then cost what the component's calls
    // cost, not what the disk and its write-back happen to do during a run.
    static const std::filesystem::path folder = [] {
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::filesystem::path made = base / ("dorvnet-bench-" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(made);
        return made;
    }();
    return folder;
}

void RemoveWorkFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(WorkFolder(), ignored);
}

// Defined by each benchmark file.
void RegisterExportCases();
void RegisterImportCases();
void RegisterCheckCases();
void RegisterModulusCases();
void TearDownExportCases();
void TearDownImportCases();
void TearDownCheckCases();

void RegisterCases() {
    RegisterExportCases();
    RegisterImportCases();
    RegisterCheckCases();
    RegisterModulusCases();
}

void TearDownCases() {
    TearDownExportCases();
    TearDownImportCases();
    TearDownCheckCases();
}

void AddComparison(Comparison comparison) {
    Comparisons().push_back(std::move(comparison));
}

void RecordMedian(const std::string& name, long long size, double milliseconds) {
    Result& result = Results()[{name, size}];
    result.medianMilliseconds = milliseconds;
    result.seen = true;
}

void RecordPeakHeap(const std::string& name, long long size, double bytes) {
    Results()[{name, size}].peakHeapBytes = bytes;
}

void PrintSummary(int runs, bool heapCounted) {
    std::printf("\nSummary: medians of %d runs each, component and floor measured in the same run.\n", runs);
    if (heapCounted)
        std::printf(
            "Peak heap: the largest growth of the heap during one call (blocks counted by the program's "
            "own\nmalloc family: operator new, BSTRs, the C library's buffers), over all runs of the "
            "case.\n");
    else
        std::printf("(Heap not counted in this build.)\n");
    for (const Comparison& comparison : Comparisons()) {
        std::printf("\n%s\n", comparison.title.c_str());
        const std::string rate = comparison.sizeName + "/s";
        std::printf("  %10s  %14s  %12s  %7s  %14s", comparison.sizeName.c_str(), "component (ms)",
                    "floor (ms)", "ratio", rate.c_str());
        if (heapCounted)
            std::printf("  %16s  %16s", "component heap", "floor heap");
        const bool split = !comparison.filePart.empty() && !SizesOf(comparison.filePart).empty();
        if (split)
            std::printf("  %14s  %7s", "its file (ms)", "ratio");
        std::printf("\n");
        const std::vector<long long> sizes = SizesOf(comparison.component);
        for (long long size : sizes) {
            const Result& component = Results()[{comparison.component, size}];
            const Result& floor = Results()[{comparison.floor, size}];
            if (!floor.seen) {
                std::printf("  %10lld  %14.3f  %12s\n", size, component.medianMilliseconds, "-");
                continue;
            }
            // The component's rate: the size of the case in its median time.
            const double perSecond = static_cast<double>(size) / (component.medianMilliseconds / 1000.0);
            std::printf("  %10lld  %14.3f  %12.3f  %6.2fx  %14.0f", size, component.medianMilliseconds,
                        floor.medianMilliseconds, component.medianMilliseconds / floor.medianMilliseconds,
                        perSecond);
            if (heapCounted)
                std::printf("  %16s  %16s", Kilobytes(component.peakHeapBytes).c_str(),
                            Kilobytes(floor.peakHeapBytes).c_str());
            if (split) {
                const Result& file = Results()[{comparison.filePart, size}];
                std::printf("  %14.3f  %6.2fx", file.medianMilliseconds,
                            file.medianMilliseconds / floor.medianMilliseconds);
            }
            std::printf("\n");
        }
        if (heapCounted && sizes.size() >= 2) {
            const Result& smallest = Results()[{comparison.component, sizes.front()}];
            const Result& largest = Results()[{comparison.component, sizes.back()}];
            std::printf("  component heap at %lld %s less at %lld: %.0f bytes\n", sizes.back(),
                        comparison.sizeName.c_str(), sizes.front(),
                        largest.peakHeapBytes - smallest.peakHeapBytes);
        }
    }
    std::fflush(stdout);
}

} // namespace bench
