#include "settings/SettingsLock.h"

#include <sddl.h>

#include <cstdint>
#include <cstdio>

namespace {

// Every user (the world, WD) may wait for the mutex (SYNCHRONIZE) and release it
// (MUTEX_MODIFY_STATE), and nothing more.
const char kEveryUserMaySynchronise[] = "D:(A;;0x00100001;;;WD)";
constexpr DWORD kAccess = SYNCHRONIZE | MUTEX_MODIFY_STATE;
static_assert(kAccess == 0x00100001);

} // namespace

CString SettingsLockName(const char* path) {
    // FNV-1a over the path in capitals: one file, one name, however its letters are written.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char* c = path; *c; ++c) {
        const unsigned char upper = static_cast<unsigned char>(*c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : *c);
        hash = (hash ^ upper) * 1099511628211ull;
    }
    char name[48];
    std::snprintf(name, sizeof name, "Global\\DORVNetSettings.%016llx",
                  static_cast<unsigned long long>(hash));
    return CString(name);
}

CSettingsLock::CSettingsLock(const char* path) {
    if (path == nullptr || path[0] == '\0')
        return;
    // The name first: making it may throw, and nothing must be held then.
    const CString name = SettingsLockName(path);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(kEveryUserMaySynchronise, SDDL_REVISION_1,
                                                              &descriptor, nullptr))
        return;
    SECURITY_ATTRIBUTES security = {sizeof security, descriptor, FALSE};
    m_mutex = CreateMutexExA(&security, name, 0, kAccess);
    LocalFree(descriptor);
    if (m_mutex == nullptr)
        return;
    const DWORD waited = WaitForSingleObject(m_mutex, kWaitMilliseconds);
    m_held = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

CSettingsLock::~CSettingsLock() {
    Release();
    if (m_mutex != nullptr)
        CloseHandle(m_mutex);
}

void CSettingsLock::Release() {
    if (m_held)
        ReleaseMutex(m_mutex);
    m_held = false;
}
