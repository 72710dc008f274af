// Critical sections of the stand-in: a recursive mutex of the C++ run-time, constructed in the
// section's own storage.
#include <windows.h>

#include <mutex>
#include <new>

namespace {

// Finds the mutex that InitializeCriticalSection constructed in the section's bytes. The other
// functions go through it, so a section must be initialised before it is entered, tried, left or
// deleted.
std::recursive_mutex& MutexOf(LPCRITICAL_SECTION section) {
    return *std::launder(reinterpret_cast<std::recursive_mutex*>(section->opaque));
}

static_assert(sizeof(std::recursive_mutex) <= sizeof(CRITICAL_SECTION::opaque));
static_assert(alignof(std::recursive_mutex) <= alignof(CRITICAL_SECTION));

} // namespace

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    new (lpCriticalSection->opaque) std::recursive_mutex();
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) { MutexOf(lpCriticalSection).lock(); }

BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    return MutexOf(lpCriticalSection).try_lock() ? TRUE : FALSE;
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) { MutexOf(lpCriticalSection).unlock(); }

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
    MutexOf(lpCriticalSection).~recursive_mutex();
}

// ---- Named mutexes ------------------------------------------------------------------------------
//
// Within the process one object per name holds the owning thread and its count; across processes
// the object holds a file of the objects folder, locked (flock) while one of its threads owns the
// mutex. The lock is the kernel's, so it goes when the owner's process ends; the owner's process id
// written into the file while it owns the mutex, and removed before the lock is let go, is what
// tells the next owner that the last one ended without releasing it.

#include <sddl.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "file_errors.h"
#include "synch_handles.h"

namespace {

constexpr char kObjectsFolder[] = "/tmp/dorvnet-standin-objects";
// The stand-in's mutex handles lie apart from the file functions' (which are small numbers).
constexpr std::uintptr_t kFirstMutexHandle = 0x4D000000;

struct Mutex {
    std::string name; // empty for a mutex of this process only
    std::string file; // the file that stands for it across processes
    int fd = -1;      // the file locked across processes, or -1
    std::mutex lock;  // guards what follows
    std::condition_variable freed;
    std::thread::id owner;
    unsigned count = 0;
    unsigned handles = 0;
};

std::mutex g_mutexesLock;
std::map<std::string, std::shared_ptr<Mutex>> g_named;
std::map<std::uintptr_t, std::shared_ptr<Mutex>> g_handles;
std::uintptr_t g_nextHandle = kFirstMutexHandle;

std::shared_ptr<Mutex> MutexOfHandle(HANDLE handle) {
    std::lock_guard guard(g_mutexesLock);
    auto found = g_handles.find(reinterpret_cast<std::uintptr_t>(handle));
    return found == g_handles.end() ? nullptr : found->second;
}

// The name without its namespace, or false for a name the platform refuses.
bool ObjectName(const char* given, std::string& name) {
    name = given;
    for (const char* space : {"Global\\", "Local\\"}) {
        if (name.compare(0, std::strlen(space), space) == 0) {
            name.erase(0, std::strlen(space));
            break;
        }
    }
    return name.find('\\') == std::string::npos && name.size() < MAX_PATH;
}

// The file that stands for the named object, in a folder every user may make files in (as /tmp).
std::string ObjectFile(const std::string& name) {
    std::string file = std::string(kObjectsFolder) + "/mutex.";
    for (unsigned char c : name) {
        // Object names are compared without regard to case only by the caller's choosing: kept as
        // given, with anything but letters and digits spelt out.
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' ||
            c == '-') {
            file += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            file += escaped;
        }
    }
    return file;
}

int OpenObjectFile(const std::string& file, DWORD& error) {
    if (::mkdir(kObjectsFolder, 01777) == 0)
        ::chmod(kObjectsFolder, 01777);
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        error = standin_files::ErrorOf(errno);
        return -1;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = ERROR_ACCESS_DENIED;
        return -1;
    }
    // Another user's process may open it too.
    if (info.st_uid == ::geteuid())
        ::fchmod(fd, 0666);
    return fd;
}

// Whether the file open as `fd` is still the one the object's name leads to: the last process to
// close the mutex removes its file (below), and a process that opened it before then must open the
// new one, or two owners could hold two files.
bool StillTheObjectFile(int fd, const std::string& file) {
    struct stat opened, named;
    return ::fstat(fd, &opened) == 0 && ::stat(file.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

// Takes the file's lock by the deadline (none: wait for ever); gives whether the last owner had
// ended without releasing. `fd` is opened again when its file was removed meanwhile.
bool LockObjectFile(int& fd, const std::string& file, const std::chrono::steady_clock::time_point* deadline,
                    bool& abandoned) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (StillTheObjectFile(fd, file))
                break;
            DWORD error = ERROR_SUCCESS;
            const int reopened = OpenObjectFile(file, error);
            if (reopened < 0) {
                ::flock(fd, LOCK_UN);
                return false;
            }
            ::close(fd);
            fd = reopened;
            continue;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (deadline && std::chrono::steady_clock::now() >= *deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    struct stat info;
    abandoned = ::fstat(fd, &info) == 0 && info.st_size > 0;
    char owner[32];
    const int length = std::snprintf(owner, sizeof owner, "%ld\n", static_cast<long>(::getpid()));
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, owner, static_cast<size_t>(length), 0) != length) {
        // Without its mark an ending owner could not be told from one that released.
        ::flock(fd, LOCK_UN);
        return false;
    }
    return true;
}

void UnlockObjectFile(int fd) {
    // The mark goes before the lock: a process that finds the lock free and a mark left sees an
    // abandoned mutex, never one released in between.
    if (::ftruncate(fd, 0) != 0) {
        // The next owner will take the mutex for abandoned, which is the safe mistake.
    }
    ::flock(fd, LOCK_UN);
}

} // namespace

HANDLE WINAPI CreateMutexExA(LPSECURITY_ATTRIBUTES, LPCSTR lpName, DWORD dwFlags, DWORD) {
    if (dwFlags != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string name;
    if (lpName && !ObjectName(lpName, name)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    std::lock_guard guard(g_mutexesLock);
    std::shared_ptr<Mutex> mutex;
    DWORD status = ERROR_SUCCESS;
    if (lpName) {
        auto found = g_named.find(name);
        if (found != g_named.end()) {
            mutex = found->second;
            status = ERROR_ALREADY_EXISTS;
        }
    }
    if (!mutex) {
        mutex = std::make_shared<Mutex>();
        if (lpName) {
            DWORD error = ERROR_SUCCESS;
            mutex->file = ObjectFile(name);
            mutex->fd = OpenObjectFile(mutex->file, error);
            if (mutex->fd < 0) {
                SetLastError(error);
                return nullptr;
            }
            mutex->name = name;
            g_named[name] = mutex;
        }
    }
    {
        std::lock_guard state(mutex->lock);
        ++mutex->handles;
    }
    const std::uintptr_t handle = g_nextHandle;
    g_nextHandle += 4;
    g_handles[handle] = mutex;
    SetLastError(status);
    return reinterpret_cast<HANDLE>(handle);
}

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    std::shared_ptr<Mutex> mutex = MutexOfHandle(hHandle);
    if (!mutex) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(dwMilliseconds);
    const bool forEver = dwMilliseconds == INFINITE;
    std::unique_lock state(mutex->lock);
    const std::thread::id self = std::this_thread::get_id();
    if (mutex->count > 0 && mutex->owner == self) {
        ++mutex->count;
        return WAIT_OBJECT_0;
    }
    // First the threads of this process, then the other processes.
    while (mutex->count > 0) {
        if (forEver)
            mutex->freed.wait(state);
        else if (mutex->freed.wait_until(state, deadline) == std::cv_status::timeout && mutex->count > 0)
            return WAIT_TIMEOUT;
    }
    mutex->owner = self;
    mutex->count = 1;
    if (mutex->fd < 0)
        return WAIT_OBJECT_0;
    state.unlock();
    bool abandoned = false;
    const bool locked = LockObjectFile(mutex->fd, mutex->file, forEver ? nullptr : &deadline, abandoned);
    state.lock();
    if (!locked) {
        mutex->owner = std::thread::id();
        mutex->count = 0;
        mutex->freed.notify_all();
        return WAIT_TIMEOUT;
    }
    return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
}

BOOL WINAPI ReleaseMutex(HANDLE hMutex) {
    std::shared_ptr<Mutex> mutex = MutexOfHandle(hMutex);
    if (!mutex) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard state(mutex->lock);
    if (mutex->count == 0 || mutex->owner != std::this_thread::get_id()) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    if (--mutex->count == 0) {
        if (mutex->fd >= 0)
            UnlockObjectFile(mutex->fd);
        mutex->owner = std::thread::id();
        mutex->freed.notify_all();
    }
    return TRUE;
}

bool standin_synch::CloseIfSynchHandle(HANDLE handle) {
    std::lock_guard guard(g_mutexesLock);
    auto found = g_handles.find(reinterpret_cast<std::uintptr_t>(handle));
    if (found == g_handles.end())
        return false;
    std::shared_ptr<Mutex> mutex = found->second;
    g_handles.erase(found);
    std::lock_guard state(mutex->lock);
    // An owned mutex stays owned, as on Windows, until it is released or its process ends.
    if (--mutex->handles == 0 && mutex->count == 0) {
        if (!mutex->name.empty())
            g_named.erase(mutex->name);
        // The file goes with this process's last handle, so that the objects folder keeps no file
        // per name ever used: only while no process owns the mutex, and not when it was left
        // abandoned (the next to open it must learn so). A process that still has it open finds the
        // file gone when it next owns it, and opens the name again, as one that opens it anew does.
        if (mutex->fd >= 0 && ::flock(mutex->fd, LOCK_EX | LOCK_NB) == 0) {
            struct stat info;
            if (::fstat(mutex->fd, &info) == 0 && info.st_size == 0 &&
                StillTheObjectFile(mutex->fd, mutex->file))
                ::unlink(mutex->file.c_str());
            ::flock(mutex->fd, LOCK_UN);
        }
        if (mutex->fd >= 0)
            ::close(mutex->fd);
        mutex->fd = -1;
    }
    return true;
}

BOOL WINAPI ConvertStringSecurityDescriptorToSecurityDescriptorA(LPCSTR StringSecurityDescriptor,
                                                                 DWORD StringSDRevision,
                                                                 PSECURITY_DESCRIPTOR* SecurityDescriptor,
                                                                 PULONG SecurityDescriptorSize) {
    if (!StringSecurityDescriptor || !SecurityDescriptor || StringSDRevision != SDDL_REVISION_1 ||
        std::strlen(StringSecurityDescriptor) < 2 || StringSecurityDescriptor[1] != ':' ||
        !std::strchr("OGDS", StringSecurityDescriptor[0])) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const size_t size = std::strlen(StringSecurityDescriptor) + 1;
    void* block = std::malloc(size);
    if (!block) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    std::memcpy(block, StringSecurityDescriptor, size);
    *SecurityDescriptor = block;
    if (SecurityDescriptorSize)
        *SecurityDescriptorSize = static_cast<ULONG>(size);
    return TRUE;
}

HLOCAL WINAPI LocalFree(HLOCAL hMem) {
    std::free(hMem);
    return nullptr;
}
