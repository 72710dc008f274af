// The program's malloc family, replaced by symbol interposition as the GNU C library allows: each
// function hands the work to the library's own allocator (its __libc_ entry points) and counts the
// usable size of the blocks given and taken back. The library's internal allocations (fopen's FILE,
// for example) come here too, since the library calls malloc through the interposable symbol.
#include "HeapCounter.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <malloc.h>

extern "C" {
void* __libc_malloc(size_t size) noexcept;
void* __libc_calloc(size_t count, size_t size) noexcept;
void* __libc_realloc(void* block, size_t size) noexcept;
void* __libc_memalign(size_t alignment, size_t size) noexcept;
void __libc_free(void* block) noexcept;
}

namespace {

// Counting is on only while a call is measured, so that the timed runs pay one test per
// allocation and no more. The bytes in use are then a balance from an arbitrary start (blocks
// allocated while counting was off may be freed while it is on), which is why they are signed and
// only their changes mean anything.
std::atomic<bool> g_counting{false};
std::atomic<long long> g_inUse{0};
std::atomic<long long> g_peak{0};

void Add(long long bytes) {
    long long now = g_inUse.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    long long peak = g_peak.load(std::memory_order_relaxed);
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

void Counted(void* block) {
    if (block && g_counting.load(std::memory_order_relaxed))
        Add(static_cast<long long>(malloc_usable_size(block)));
}

void Uncounted(void* block) {
    if (block && g_counting.load(std::memory_order_relaxed))
        g_inUse.fetch_sub(static_cast<long long>(malloc_usable_size(block)), std::memory_order_relaxed);
}

} // namespace

extern "C" {

void* malloc(size_t size) noexcept {
    void* block = __libc_malloc(size);
    Counted(block);
    return block;
}

void* calloc(size_t count, size_t size) noexcept {
    void* block = __libc_calloc(count, size);
    Counted(block);
    return block;
}

void* realloc(void* block, size_t size) noexcept {
    if (!block)
        return malloc(size);
    if (!g_counting.load(std::memory_order_relaxed))
        return __libc_realloc(block, size);
    long long before = static_cast<long long>(malloc_usable_size(block));
    void* moved = __libc_realloc(block, size);
    if (moved) {
        g_inUse.fetch_sub(before, std::memory_order_relaxed);
        Counted(moved);
    } else if (size == 0) {
        g_inUse.fetch_sub(before, std::memory_order_relaxed); // freed
    }
    return moved;
}

void free(void* block) noexcept {
    Uncounted(block);
    __libc_free(block);
}

void* memalign(size_t alignment, size_t size) noexcept {
    void* block = __libc_memalign(alignment, size);
    Counted(block);
    return block;
}

void* aligned_alloc(size_t alignment, size_t size) noexcept {
    return memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) noexcept {
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* block = memalign(alignment, size);
    if (!block)
        return ENOMEM;
    *out = block;
    return 0;
}

void* valloc(size_t size) noexcept {
    return memalign(4096, size);
}

void* pvalloc(size_t size) noexcept {
    return memalign(4096, (size + 4095) & ~size_t(4095));
}

} // extern "C"

namespace bench {

HeapCount::HeapCount() : start_(g_inUse.load(std::memory_order_relaxed)) {
    g_peak.store(start_, std::memory_order_relaxed);
    g_counting.store(true, std::memory_order_relaxed);
}

HeapCount::~HeapCount() {
    Stop();
}

size_t HeapCount::Stop() {
    if (counting_) {
        g_counting.store(false, std::memory_order_relaxed);
        counting_ = false;
    }
    long long growth = g_peak.load(std::memory_order_relaxed) - start_;
    return growth > 0 ? static_cast<size_t>(growth) : 0;
}

bool HeapCounted() {
    HeapCount count;
    // volatile: the allocation must really happen.
    void* volatile probe = std::malloc(1000);
    std::free(probe);
    return count.Stop() >= 1000;
}

} // namespace bench
