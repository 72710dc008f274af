// On Windows: the settings lock's mutex lets every user wait for it and release it, and nothing
// more, so that the exports of clerks logged on as different users meet at it. Its security is
// read back from the mutex the lock made.
#include <windows.h>
#include <aclapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "settings/SettingsLock.h"

namespace {

TEST(SettingsLockSecurity, EveryUserMayWaitForTheMutexAndReleaseIt) {
    const std::string path = "C:\\SettingsLockSecurityTest\\" +
                             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) +
                             "\\BANKSERV.INI";
    CSettingsLock lock(path.c_str());
    ASSERT_TRUE(lock.Held());
    const std::string name(SettingsLockName(path.c_str()));
    // The maker's user may read the security of what it made.
    HANDLE mutex = OpenMutexA(READ_CONTROL, FALSE, name.c_str());
    ASSERT_NE(mutex, nullptr) << GetLastError();
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetSecurityInfo(mutex, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_NE(dacl, nullptr);
    ASSERT_EQ(dacl->AceCount, 1);
    void* entry = nullptr;
    ASSERT_TRUE(GetAce(dacl, 0, &entry));
    const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
    EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_EQ(ace->Mask, static_cast<ACCESS_MASK>(SYNCHRONIZE | MUTEX_MODIFY_STATE));
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    ASSERT_TRUE(AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone));
    EXPECT_TRUE(EqualSid(const_cast<DWORD*>(&ace->SidStart), everyone)) << "granted to every user";
    FreeSid(everyone);
    LocalFree(descriptor);
    CloseHandle(mutex);
}

} // namespace
