// What the benchmark programs' cases share: the folder of the run's files, the heap peak of a
// measured call, and the table of results printed at the end.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include "HeapCounter.h"

namespace bench {

// Every case runs this many times, in an order shuffled among all the cases, and is judged by its
// median: the component and its floor are then measured under the same conditions of the machine.
inline constexpr int kRepetitions = 9;

// A folder of this run's own, removed when the program ends.
const std::filesystem::path& WorkFolder();

// The largest heap growth of one case's call: the bytes in use at the peak of the call less the
// bytes in use when it began. The heap is counted in a run of the call of its own, before the timed
// ones (whose times the counting would otherwise lengthen).
class HeapGrowth {
public:
    template <class Call> void Measure(Call&& call) {
        HeapCount count;
        call();
        const size_t grown = count.Stop();
        if (grown > largest_)
            largest_ = grown;
    }
    // Sets the case's counter "peak_heap" (bytes).
    void Report(benchmark::State& state) const {
        state.counters["peak_heap"] = benchmark::Counter(
            static_cast<double>(largest_), benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
    }

private:
    size_t largest_ = 0;
};

// The timing of one case. A first run of its own counts the heap; `firstCheck` then looks at what
// it left (empty text when all is well). Then the timed runs, each after `prepare` and followed by
// `problemOf` of what `run` gave, neither of them timed. A problem ends the case with its text.
template <class Prepare, class Run, class ProblemOf, class FirstCheck>
void TimeCase(benchmark::State& state, Prepare prepare, Run run, ProblemOf problemOf, FirstCheck firstCheck) {
    HeapGrowth heap;
    prepare();
    decltype(run()) result{};
    heap.Measure([&] { result = run(); });
    std::string problem = problemOf(result);
    if (problem.empty())
        problem = firstCheck();

    for (auto _ : state) {
        if (!problem.empty()) {
            state.SkipWithError(problem.c_str());
            break;
        }
        state.PauseTiming();
        prepare();
        state.ResumeTiming();

        result = run();

        state.PauseTiming();
        problem = problemOf(result);
        state.ResumeTiming();
    }
    heap.Report(state);
}

template <class Prepare, class Run, class ProblemOf>
void TimeCase(benchmark::State& state, Prepare prepare, Run run, ProblemOf problemOf) {
    TimeCase(state, prepare, run, problemOf, [] { return std::string(); });
}

// Registers `function` for each size, timed in real milliseconds, repeated and summarised as the
// table of Summary expects. `name` is the case's name in the output.
benchmark::internal::Benchmark* RegisterCase(const std::string& name, void (*function)(benchmark::State&));

// A line of the final table: the component's case and its floor's at each size; what the sizes
// count; the size whose memory is the baseline; the largest size, which the targets are for.
struct Comparison {
    std::string title;
    std::string component;
    std::string floor;
    std::string sizeName;
};
void AddComparison(Comparison comparison);

} // namespace bench
