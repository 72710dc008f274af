// Heap use of the benchmark program, counted by its own malloc family (HeapCounter.cpp).
//
// Every allocation of the process goes through it: operator new, the stand-in platform's BSTRs,
// the C library's own buffers (FILE, streams). A block counts with the size the C library gives it
// (malloc_usable_size), from its allocation to its release. Stack memory is not counted. Counting
// is on only while a HeapCount lives, so that code run outside one pays a single test per
// allocation.
#pragma once

#include <cstddef>

namespace bench {

// Counts the heap from its construction to Stop (or its destruction): the largest growth of the
// bytes in heap blocks over what they were at its start. One at a time.
class HeapCount {
public:
    HeapCount();
    ~HeapCount();
    HeapCount(const HeapCount&) = delete;
    HeapCount& operator=(const HeapCount&) = delete;

    // Stops counting; gives the largest growth, in bytes (0 when the heap never grew).
    size_t Stop();

private:
    long long start_;
    bool counting_ = true;
};

// False when the program's allocations do not reach the counter (nothing is then counted).
bool HeapCounted();

} // namespace bench
