// The benchmark program's entry: the usual Google Benchmark run, with every case repeated in a
// shuffled order, then a table that sets each component case beside its floor, measured in the same
// run: median times, their ratio, and the heap growth of each.
#include <TarqDORVNet.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "BenchSupport.h"

namespace bench {

namespace {

struct Result {
    double medianMilliseconds = 0;
    double peakHeapBytes = 0;
    bool seen = false;
};

// Results by case name and size.
std::map<std::pair<std::string, std::string>, Result>& Results() {
    static std::map<std::pair<std::string, std::string>, Result> results;
    return results;
}

std::vector<Comparison>& Comparisons() {
    static std::vector<Comparison> comparisons;
    return comparisons;
}

// The console's output, and the numbers kept for the table.
class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.error_occurred)
                continue;
            Result& result = Results()[{run.run_name.function_name, run.run_name.args}];
            if (run.aggregate_name == "median") {
                result.medianMilliseconds =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1000.0;
                result.seen = true;
            } else if (run.aggregate_name == "max") {
                auto peak = run.counters.find("peak_heap");
                if (peak != run.counters.end())
                    result.peakHeapBytes = peak->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

std::vector<std::string> SizesOf(const std::string& name) {
    std::vector<std::string> sizes;
    for (const auto& [key, result] : Results()) {
        if (key.first == name && result.seen)
            sizes.push_back(key.second);
    }
    std::sort(sizes.begin(), sizes.end(),
              [](const std::string& a, const std::string& b) { return std::stoll(a) < std::stoll(b); });
    return sizes;
}

std::string Kilobytes(double bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f KiB", bytes / 1024.0);
    return text;
}

void PrintSummary(bool heapCounted) {
    std::printf("\nSummary: medians of %d runs each, component and floor measured in the same run.\n",
                kRepetitions);
    std::printf(
        "Peak heap: the largest growth of the heap during one call (blocks counted by the program's own\n"
        "malloc family: operator new, BSTRs, the C library's buffers), over all runs of the case.\n");
    if (!heapCounted)
        std::printf("(Heap not counted in this build: the allocator is not interposed.)\n");
    for (const Comparison& comparison : Comparisons()) {
        std::printf("\n%s\n", comparison.title.c_str());
        const std::string rate = comparison.sizeName + "/s";
        std::printf("  %10s  %14s  %12s  %7s  %14s  %16s  %16s\n", comparison.sizeName.c_str(),
                    "component (ms)", "floor (ms)", "ratio", rate.c_str(), "component heap", "floor heap");
        std::vector<std::string> sizes = SizesOf(comparison.component);
        for (const std::string& size : sizes) {
            const Result& component = Results()[{comparison.component, size}];
            const Result& floor = Results()[{comparison.floor, size}];
            if (!floor.seen) {
                std::printf("  %10s  %14.3f  %12s\n", size.c_str(), component.medianMilliseconds, "-");
                continue;
            }
            // The component's rate: the size of the case in its median time.
            const double perSecond = std::stod(size) / (component.medianMilliseconds / 1000.0);
            std::printf("  %10s  %14.3f  %12.3f  %6.2fx  %14.0f  %16s  %16s\n", size.c_str(),
                        component.medianMilliseconds, floor.medianMilliseconds,
                        component.medianMilliseconds / floor.medianMilliseconds, perSecond,
                        Kilobytes(component.peakHeapBytes).c_str(), Kilobytes(floor.peakHeapBytes).c_str());
        }
        if (sizes.size() >= 2) {
            const Result& smallest = Results()[{comparison.component, sizes.front()}];
            const Result& largest = Results()[{comparison.component, sizes.back()}];
            std::printf("  component heap at %s %s less at %s: %.0f bytes\n", sizes.back().c_str(),
                        comparison.sizeName.c_str(), sizes.front().c_str(),
                        largest.peakHeapBytes - smallest.peakHeapBytes);
        }
    }
}

} // namespace

const std::filesystem::path& WorkFolder() {
    // On a memory file system where there is one: the payment and statement files, and the
    // settings file that the stand-in syncs at every write, then cost what the component's calls
    // cost, not what the disk and its write-back happen to do during a run.
    static const std::filesystem::path folder = [] {
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path();
        std::filesystem::path made = base / ("dorvnet-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(made);
        return made;
    }();
    return folder;
}

benchmark::internal::Benchmark* RegisterCase(const std::string& name, void (*function)(benchmark::State&)) {
    return benchmark::RegisterBenchmark(name.c_str(), function)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics("max", [](const std::vector<double>& values) {
            return *std::max_element(values.begin(), values.end());
        });
}

void AddComparison(Comparison comparison) {
    Comparisons().push_back(std::move(comparison));
}

// Defined by each benchmark file: registers its cases; the teardown releases what they kept.
void RegisterExportCases();
void RegisterImportCases();
void TearDownExportCases();
void TearDownImportCases();

} // namespace bench

int main(int argc, char** argv) {
    // The cases run in a shuffled order unless the command line says otherwise.
    std::vector<char*> arguments(argv, argv + argc);
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    bool given = false;
    for (int i = 1; i < argc; ++i)
        given = given || std::strncmp(argv[i], "--benchmark_enable_random_interleaving", 38) == 0;
    if (!given)
        arguments.insert(arguments.begin() + 1, interleaving);
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return 1;
    const bool heapCounted = bench::HeapCounted();
    bench::RegisterExportCases();
    bench::RegisterImportCases();
    bench::Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bench::PrintSummary(heapCounted);
    benchmark::Shutdown();
    bench::TearDownExportCases();
    bench::TearDownImportCases();
    std::error_code ignored;
    std::filesystem::remove_all(bench::WorkFolder(), ignored);
    CoUninitialize();
    return 0;
}
