// The allocation-failure seam of testcontrols/allocation_faults.h.
#include <testcontrols/allocation_faults.h>

namespace {

// Plain values only, so that reaching them never allocates (operator new asks on every call).
struct Seam {
    bool armed = false;
    bool persistent = false;
    std::int64_t failAt = 0;
    std::int64_t counted = 0;
    std::int64_t refused = 0;
};

thread_local Seam seam;

} // namespace

namespace standin {

void FailAllocationAt(std::int64_t n, bool persistent) {
    seam.armed = true;
    seam.persistent = persistent;
    seam.failAt = n;
    seam.counted = 0;
    seam.refused = 0;
}

void StopAllocationFaults() {
    seam.armed = false;
}

std::int64_t AllocationsCounted() {
    return seam.counted;
}

std::int64_t AllocationsRefused() {
    return seam.refused;
}

bool AllocationFaultsArmed() noexcept {
    return seam.armed;
}

bool AllocationRefused() noexcept {
    if (!seam.armed)
        return false;
    std::int64_t number = ++seam.counted;
    bool refuse = seam.failAt > 0 && (number == seam.failAt || (seam.persistent && number > seam.failAt));
    if (refuse)
        ++seam.refused;
    return refuse;
}

} // namespace standin
