// The benchmark program on linux: the usual Google Benchmark run, with every case repeated in a
// shuffled order and the heap growth of each counted, then the table of BenchTable.cpp.
// --smoke runs every case once, one call each, to show that the cases still run.
#include <TarqDORVNet.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <testcontrols/debug_output.h>

#include "BenchSupport.h"
#include "HeapCounter.h"

namespace bench {

namespace {

bool g_smoke = false;

// A case's run over Google Benchmark's state; the heap is counted in the first, untimed call.
class GoogleCaseState final : public CaseState {
public:
    explicit GoogleCaseState(benchmark::State& state) : state_(state) {}

    long long Size() const override { return state_.range(0); }
    void Skip(const std::string& problem) override { state_.SkipWithError(problem.c_str()); }
    void FirstRun(const std::function<void()>& call) override {
        HeapCount count;
        call();
        peakHeap_ = count.Stop();
    }
    bool KeepRunning() override { return state_.KeepRunning(); }
    void PauseTiming() override { state_.PauseTiming(); }
    void ResumeTiming() override { state_.ResumeTiming(); }
    void SetCallSeconds(double seconds) override { state_.SetIterationTime(seconds); }

    // Sets the case's counter "peak_heap" (bytes).
    void ReportHeap() {
        state_.counters["peak_heap"] = benchmark::Counter(
            static_cast<double>(peakHeap_), benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
    }

private:
    benchmark::State& state_;
    size_t peakHeap_ = 0;
};

// The console's output, and the numbers kept for the table: the median time and the largest heap
// growth over the repetitions.
class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred)
                failed_ = true;
            const bool single = g_smoke && run.run_type == Run::RT_Iteration;
            if ((run.run_type != Run::RT_Aggregate && !single) || run.error_occurred)
                continue;
            const std::string& name = run.run_name.function_name;
            const long long size = std::stoll(run.run_name.args);
            if (single || run.aggregate_name == "median")
                RecordMedian(name, size,
                             run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1000.0);
            if (single || run.aggregate_name == "max") {
                auto peak = run.counters.find("peak_heap");
                if (peak != run.counters.end())
                    RecordPeakHeap(name, size, peak->second.value);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    bool Failed() const { return failed_; }

private:
    bool failed_ = false;
};

} // namespace

void ForgetPlatformRecords() {
    standin::ClearDebugOutput();
}

void RegisterCase(const std::string& name, CaseFunction function, const std::vector<long long>& sizes,
                  bool timesItself) {
    benchmark::internal::Benchmark* registered =
        benchmark::RegisterBenchmark(name.c_str(), [function](benchmark::State& state) {
            GoogleCaseState run(state);
            function(run);
            run.ReportHeap();
        });
    registered->Unit(benchmark::kMillisecond);
    if (timesItself)
        registered->UseManualTime();
    else
        registered->UseRealTime();
    if (g_smoke) {
        registered->Iterations(1)->Repetitions(1);
    } else {
        registered->Repetitions(kRepetitions)
            ->ReportAggregatesOnly(true)
            ->ComputeStatistics("max", [](const std::vector<double>& values) {
                return *std::max_element(values.begin(), values.end());
            });
    }
    for (long long size : sizes)
        registered->Arg(size);
}

} // namespace bench

int main(int argc, char** argv) {
    // The cases run in a shuffled order unless the command line says otherwise.
    std::vector<char*> arguments{argv[0]};
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    bool given = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0) {
            bench::g_smoke = true;
            continue;
        }
        given = given || std::strncmp(argv[i], "--benchmark_enable_random_interleaving", 38) == 0;
        arguments.push_back(argv[i]);
    }
    if (!given)
        arguments.insert(arguments.begin() + 1, interleaving);
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return 1;
    const bool heapCounted = bench::HeapCounted();
    bench::RegisterCases();
    bench::Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bench::PrintSummary(bench::g_smoke ? 1 : bench::kRepetitions, heapCounted);
    benchmark::Shutdown();
    bench::TearDownCases();
    bench::RemoveWorkFolder();
    CoUninitialize();
    if (reporter.Failed()) {
        std::printf("benchmark: a case failed\n");
        return 1;
    }
    std::printf("benchmark: every case ran\n");
    return 0;
}
