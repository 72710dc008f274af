// The allocation walk's own global operator new and delete: every form, for the whole test program
// (the platform library and the C++ library call these too). Each allocation asks the stand-in's
// allocation-failure seam (testcontrols/allocation_faults.h), so that operator new and the platform's
// BSTRs share one count; a refused one fails as the language requires, with std::bad_alloc or, for
// the nothrow forms, null. Memory comes from the C library's malloc, so a leak checker that watches
// malloc still sees every block.
//
// Which allocations take part: the component's own, and every allocation that fails by giving null
// (the nothrow forms here, the platform's BSTRs), wherever it is made, since every caller of those
// must cope with a null just as it must with the real platform. A throwing allocation asked for by
// the stand-in platform or a stand-in host object is left alone: those stand-ins model the real
// platform and host, which report exhausted memory through their results and never throw into
// their caller, so a std::bad_alloc thrown out of them would test nothing the component can meet.
// (The component's own code that they call back, its dialog procedure among them, takes part.) The
// code that asked is the first frame past operator new that is not the C or C++ library: told by
// the object it lies in (the platform library) or by the exported symbol it lies in (namespaces
// hostobjects and hoststub; the program is linked with its symbols exported).
#include <testcontrols/allocation_faults.h>

#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// What a return address lies in, found once per address and kept in a fixed table, so that asking
// never allocates.
enum class Code : std::uint8_t {
    Unknown,   // not asked yet
    Allocator, // operator new itself
    Library,   // the C and C++ libraries, the standard templates, and functions without a symbol
    StandIn,   // the stand-in platform library or a stand-in host object
    Own,       // the component (or the test)
};

bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

Code Classify(void* frame) noexcept {
    Dl_info info;
    void* entry = nullptr;
    if (dladdr1(frame, &info, &entry, RTLD_DL_SYMENT) == 0 || !info.dli_fname)
        return Code::Library;
    const char* file = std::strrchr(info.dli_fname, '/');
    file = file ? file + 1 : info.dli_fname;
    if (StartsWith(file, "libwinplatform.so"))
        return Code::StandIn;
    if (StartsWith(file, "libstdc++.so") || StartsWith(file, "libc.so") || StartsWith(file, "libgcc_s.so"))
        return Code::Library;
    // In the program: only a frame inside an exported symbol is told by its name. A frame of a
    // function with no symbol of its own (one of a file's local helpers) says nothing; its caller
    // decides.
    const auto* symbol = static_cast<const ElfW(Sym)*>(entry);
    auto address = reinterpret_cast<std::uintptr_t>(frame);
    auto start = reinterpret_cast<std::uintptr_t>(info.dli_saddr);
    if (!symbol || !info.dli_sname || address < start || address >= start + symbol->st_size)
        return Code::Library;
    const char* name = info.dli_sname;
    if (StartsWith(name, "_Znw") || StartsWith(name, "_Zna"))
        return Code::Allocator;
    if (StartsWith(name, "_ZN8hoststub") || StartsWith(name, "_ZNK8hoststub") || StartsWith(name, "_ZN11hostobjects") ||
        StartsWith(name, "_ZNK11hostobjects"))
        return Code::StandIn;
    if (StartsWith(name, "_ZNSt") || StartsWith(name, "_ZNKSt") || StartsWith(name, "_ZSt") ||
        StartsWith(name, "_ZN9__gnu_cxx") || StartsWith(name, "_ZNK9__gnu_cxx"))
        return Code::Library;
    return Code::Own;
}

struct KnownAddress {
    std::uintptr_t address;
    Code code;
};
constexpr std::size_t kKnownAddresses = 1u << 16;
KnownAddress g_known[kKnownAddresses];

Code CodeAt(void* frame) noexcept {
    auto address = reinterpret_cast<std::uintptr_t>(frame);
    std::size_t slot = (address >> 2) & (kKnownAddresses - 1);
    for (std::size_t probe = 0; probe < kKnownAddresses; ++probe) {
        KnownAddress& known = g_known[(slot + probe) & (kKnownAddresses - 1)];
        if (known.address == address)
            return known.code;
        if (known.address == 0) {
            known = {address, Classify(frame)};
            return known.code;
        }
    }
    return Classify(frame);
}

// Whether a throwing allocation, made now, takes part in the walk: the code that asked for it,
// the first frame past operator new and the libraries, is the component's own.
bool TakesPart() noexcept {
    void* frames[128];
    int count = backtrace(frames, 128);
    int first = 0;
    while (first < count && CodeAt(frames[first]) != Code::Allocator)
        ++first;
    while (first < count && CodeAt(frames[first]) == Code::Allocator)
        ++first;
    for (int i = first; i < count; ++i) {
        Code code = CodeAt(frames[i]);
        if (code == Code::StandIn)
            return false;
        if (code == Code::Own)
            return true;
    }
    return true;
}

// The first backtrace loads the unwinder, which allocates: done here, before anything is counted.
[[maybe_unused]] const int g_unwinderLoaded = [] {
    void* frame[1];
    return backtrace(frame, 1);
}();

void* Allocate(std::size_t size, std::size_t alignment, bool throwing) noexcept {
    if (standin::AllocationFaultsArmed() && (!throwing || TakesPart()) && standin::AllocationRefused())
        return nullptr;
    if (size == 0)
        size = 1;
    void* block = nullptr;
    if (alignment <= alignof(std::max_align_t)) {
        block = std::malloc(size);
    } else if (::posix_memalign(&block, alignment, size) != 0) {
        block = nullptr;
    }
    return block;
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
    void* block = Allocate(size, alignment, true);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void Free(void* block) noexcept {
    std::free(block);
}

constexpr std::size_t kDefault = alignof(std::max_align_t);

std::size_t Alignment(std::align_val_t alignment) {
    return static_cast<std::size_t>(alignment);
}

} // namespace

void* operator new(std::size_t size) {
    return AllocateOrThrow(size, kDefault);
}
void* operator new[](std::size_t size) {
    return AllocateOrThrow(size, kDefault);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size, kDefault, false);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size, kDefault, false);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return AllocateOrThrow(size, Alignment(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return AllocateOrThrow(size, Alignment(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return Allocate(size, Alignment(alignment), false);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return Allocate(size, Alignment(alignment), false);
}

void operator delete(void* block) noexcept {
    Free(block);
}
void operator delete[](void* block) noexcept {
    Free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    Free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    Free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    Free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    Free(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
    Free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    Free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    Free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    Free(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    Free(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    Free(block);
}
