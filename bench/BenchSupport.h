// What the benchmark cases share, whichever program times them: Google Benchmark on linux
// (GoogleBenchmarkMain.cpp, with the heap counted), or the harness of HarnessMain.cpp on Windows,
// where the performance counter times them. Both run every case nine times in a shuffled order and
// print the same table of medians at the end (BenchTable.cpp).
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// Every case runs this many times, in an order shuffled among all the cases, and is judged by its
// median: the component and its floor are then measured under the same conditions of the machine.
inline constexpr int kRepetitions = 9;

// A folder of this run's own, removed when the program ends.
const std::filesystem::path& WorkFolder();

// One run of a case as the timing program hands it over: the size it is run at, and the timed loop.
class CaseState {
public:
    // The number of payments or lines of this run.
    virtual long long Size() const = 0;
    // Ends the run with a problem: the case is reported as failed with this text.
    virtual void Skip(const std::string& problem) = 0;
    // The untimed first call of the case (Google Benchmark's program counts the heap during it).
    virtual void FirstRun(const std::function<void()>& call) = 0;
    // True while the program wants another timed call.
    virtual bool KeepRunning() = 0;
    virtual void PauseTiming() = 0;
    virtual void ResumeTiming() = 0;
    // For a case that times its calls itself (registered so): the time of the last call.
    virtual void SetCallSeconds(double seconds) = 0;

protected:
    ~CaseState() = default;
};

// The timing of one case. A first run of its own (untimed); `firstCheck` then looks at what it left
// (empty text when all is well). Then the timed runs, each after `prepare` and followed by
// `problemOf` of what `run` gave, neither of them timed. A problem ends the case with its text.
template <class Prepare, class Run, class ProblemOf, class FirstCheck>
void TimeCase(CaseState& state, Prepare prepare, Run run, ProblemOf problemOf, FirstCheck firstCheck) {
    prepare();
    decltype(run()) result{};
    state.FirstRun([&] { result = run(); });
    std::string problem = problemOf(result);
    if (problem.empty())
        problem = firstCheck();

    while (state.KeepRunning()) {
        if (!problem.empty())
            break;
        state.PauseTiming();
        prepare();
        state.ResumeTiming();

        result = run();

        state.PauseTiming();
        problem = problemOf(result);
        state.ResumeTiming();
    }
    if (!problem.empty())
        state.Skip(problem);
}

template <class Prepare, class Run, class ProblemOf>
void TimeCase(CaseState& state, Prepare prepare, Run run, ProblemOf problemOf) {
    TimeCase(state, prepare, run, problemOf, [] { return std::string(); });
}

// The timing of a case that times its calls itself: as TimeCase, but `run(seconds)` sets the time
// that counts of each call.
template <class Prepare, class Run, class ProblemOf>
void TimeCaseItself(CaseState& state, Prepare prepare, Run run, ProblemOf problemOf) {
    prepare();
    double seconds = 0;
    decltype(run(seconds)) result{};
    state.FirstRun([&] { result = run(seconds); });
    std::string problem = problemOf(result);
    while (state.KeepRunning()) {
        if (!problem.empty())
            break;
        prepare();
        result = run(seconds);
        problem = problemOf(result);
        state.SetCallSeconds(seconds);
    }
    if (!problem.empty())
        state.Skip(problem);
}

// Keeps a value the compiler would otherwise see unused.
extern volatile double g_kept;
inline void Keep(double value) {
    g_kept = value;
}

// The timing program's own part of a case's preparation: on the linux stand-in the debugger
// messages that the platform keeps for the tests to read are dropped, so that they do not grow.
void ForgetPlatformRecords();

using CaseFunction = void (*)(CaseState&);

// Registers `function` under `name`, run at each of `sizes` (the payments or lines); with
// `timesItself`, the case gives the time of each call (TimeCaseItself).
void RegisterCase(const std::string& name, CaseFunction function, const std::vector<long long>& sizes,
                  bool timesItself = false);

// Registers every case of the benchmark files; the teardown releases what they kept.
void RegisterCases();
void TearDownCases();

// A part of the final table: the component's case and its floor's at each size; what the sizes
// count; and, where given, the case of the component's file alone (the table then also sets its
// time beside the floor's).
struct Comparison {
    std::string title;
    std::string component;
    std::string floor;
    std::string sizeName;
    std::string filePart;
};
void AddComparison(Comparison comparison);

// What the timing programs record for the table, by case name and size: the median time of one call
// and (Google Benchmark's program) the largest heap growth of one call.
void RecordMedian(const std::string& name, long long size, double milliseconds);
void RecordPeakHeap(const std::string& name, long long size, double bytes);

// Prints the table of every comparison, each time the median of `runs`; the heap columns only when
// `heapCounted`.
void PrintSummary(int runs, bool heapCounted);

// Removes the work folder.
void RemoveWorkFolder();

} // namespace bench
