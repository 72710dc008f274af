// The benchmark program on Windows, where Google Benchmark is not at hand: the same cases, timed by
// the performance counter. Every case at every size is one entry; each round runs every entry once,
// in an order shuffled anew, and a run repeats its timed call until it has been timed for at least
// kRunSeconds (one call at the least), giving the mean time of one call (or, for a case that times
// its calls itself, the mean of the times it gave). After nine rounds each
// entry is judged by the median of its nine runs, and the table of BenchTable.cpp is printed.
// --smoke runs every entry once, one call each, to show that the cases still run.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"

namespace bench {

namespace {

constexpr double kRunSeconds = 0.25;

struct Entry {
    std::string name;
    CaseFunction function;
    long long size;
    bool timesItself;
    std::vector<double> milliseconds; // one per run: the mean time of its calls
    std::string problem;
};

std::vector<Entry>& Entries() {
    static std::vector<Entry> entries;
    return entries;
}

long long Now() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

double TicksPerSecond() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(frequency.QuadPart);
}

// One run of an entry: its timed calls, with the time between pauses summed.
class HarnessCaseState final : public CaseState {
public:
    HarnessCaseState(long long size, long long minimumTicks, long long maximumCalls)
        : size_(size), minimumTicks_(minimumTicks), maximumCalls_(maximumCalls) {}

    long long Size() const override { return size_; }
    void Skip(const std::string& problem) override {
        problem_ = problem;
        skipped_ = true;
    }
    void FirstRun(const std::function<void()>& call) override { call(); }
    bool KeepRunning() override {
        if (running_) {
            timed_ += Now() - started_;
            running_ = false;
            ++calls_;
        }
        if (skipped_ || (calls_ > 0 && (timed_ >= minimumTicks_ || calls_ >= maximumCalls_)))
            return false;
        running_ = true;
        started_ = Now();
        return true;
    }
    void PauseTiming() override {
        timed_ += Now() - started_;
        running_ = false;
    }
    void ResumeTiming() override {
        running_ = true;
        started_ = Now();
    }
    void SetCallSeconds(double seconds) override { given_ += seconds; }

    const std::string& Problem() const { return problem_; }
    long long Calls() const { return calls_; }
    long long TimedTicks() const { return timed_; }
    // The time the case gave of its calls.
    double GivenSeconds() const { return given_; }

private:
    long long size_;
    long long minimumTicks_;
    long long maximumCalls_;
    long long started_ = 0;
    long long timed_ = 0;
    long long calls_ = 0;
    bool running_ = false;
    bool skipped_ = false;
    std::string problem_;
    double given_ = 0;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

void ForgetPlatformRecords() {}

void RegisterCase(const std::string& name, CaseFunction function, const std::vector<long long>& sizes,
                  bool timesItself) {
    for (long long size : sizes)
        Entries().push_back({name, function, size, timesItself, {}, {}});
}

} // namespace bench

int main(int argc, char** argv) {
    bool smoke = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0) {
            smoke = true;
        } else {
            std::printf("usage: %s [--smoke]\n", argv[0]);
            return 1;
        }
    }
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return 1;
    bench::RegisterCases();

    const double ticksPerSecond = bench::TicksPerSecond();
    const int rounds = smoke ? 1 : bench::kRepetitions;
    const long long minimumTicks = smoke ? 0 : static_cast<long long>(bench::kRunSeconds * ticksPerSecond);
    std::mt19937 shuffler(std::random_device{}());
    std::vector<bench::Entry*> order;
    for (bench::Entry& entry : bench::Entries())
        order.push_back(&entry);
    bool failed = false;
    for (int round = 0; round < rounds; ++round) {
        std::shuffle(order.begin(), order.end(), shuffler);
        for (bench::Entry* entry : order) {
            if (!entry->problem.empty())
                continue;
            bench::HarnessCaseState run(entry->size, minimumTicks, smoke ? 1 : 1000000);
            entry->function(run);
            if (!run.Problem().empty() || run.Calls() == 0) {
                entry->problem = run.Problem().empty() ? "no call was timed" : run.Problem();
                std::printf("%s/%lld: %s\n", entry->name.c_str(), entry->size, entry->problem.c_str());
                failed = true;
                continue;
            }
            // The calls' own time, or, for a case that times its calls itself (whose runs still last
            // kRunSeconds of timed calls), the time it gave.
            const double seconds =
                entry->timesItself ? run.GivenSeconds() : static_cast<double>(run.TimedTicks()) / ticksPerSecond;
            const double milliseconds = seconds * 1000.0 / static_cast<double>(run.Calls());
            entry->milliseconds.push_back(milliseconds);
            std::printf("%-12s %7lld  round %d  %10.3f ms  (%lld calls)\n", entry->name.c_str(), entry->size,
                        round + 1, milliseconds, run.Calls());
        }
    }
    for (const bench::Entry& entry : bench::Entries()) {
        if (entry.problem.empty())
            bench::RecordMedian(entry.name, entry.size, bench::Median(entry.milliseconds));
    }
    bench::PrintSummary(rounds, false);
    bench::TearDownCases();
    bench::RemoveWorkFolder();
    CoUninitialize();
    if (failed) {
        std::printf("benchmark: a case failed\n");
        return 1;
    }
    std::printf("benchmark: every case ran\n");
    return 0;
}
