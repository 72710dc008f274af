// A test control of the stand-in (linux only): an allocation-failure seam, for tests that make each allocation of an operation
// fail in turn and check that the operation still ends cleanly.
//
// One counter serves every allocator of the process: the stand-in's BSTR allocations
// (SysAllocString, SysAllocStringLen, SysAllocStringByteLen and SysReAllocString, SysReAllocStringLen
// through them) ask it, and so does a test program's own replacement of the global operator new. A
// number thus names one allocation of an operation, whichever allocator makes it, and the same
// operation run again on the same inputs makes the same allocations in the same order.
//
// The seam belongs to the thread that arms it: allocations of other threads are neither counted nor
// refused. A refused BSTR allocation gives null, as the platform does when memory is exhausted.
//
// Needed by the allocation walk (tests/reliability/AllocationWalkTests.cpp and
// FailingAllocator.cpp).
#ifndef DORVNET_TESTCONTROLS_ALLOCATION_FAULTS_H
#define DORVNET_TESTCONTROLS_ALLOCATION_FAULTS_H

#include <cstdint>

namespace standin {

// Starts counting this thread's allocations from zero. The n-th allocation from now (1 = the next)
// is refused, and with `persistent` every one after it too; n = 0 counts without refusing any.
void FailAllocationAt(std::int64_t n, bool persistent = false);
// Stops counting and refusing on this thread; the counts stay readable.
void StopAllocationFaults();

// The allocations counted since the last FailAllocationAt on this thread, and how many of them
// were refused.
std::int64_t AllocationsCounted();
std::int64_t AllocationsRefused();

// Whether this thread's seam is armed (between FailAllocationAt and StopAllocationFaults).
bool AllocationFaultsArmed() noexcept;

// For allocators: counts one allocation of this thread while the seam is armed and gives true when
// it is to be refused. Never allocates and never fails.
bool AllocationRefused() noexcept;

} // namespace standin

#endif
