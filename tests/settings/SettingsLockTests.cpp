// The machine-wide lock of the settings file, on both targets: one name per settings file (its
// letters in either case), held by one export at a time, and a second one given up after the
// lock's two seconds.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "settings/SettingsLock.h"

namespace {

TEST(SettingsLock, OneGlobalNamePerSettingsFileWhateverTheCaseOfItsLetters) {
    const std::string name(SettingsLockName("C:\\ProgramData\\TARQ\\Tarq EBanking\\BANKSERV.INI"));
    EXPECT_EQ(name.rfind("Global\\DORVNetSettings.", 0), 0u) << name;
    EXPECT_EQ(name.size(), std::string("Global\\DORVNetSettings.").size() + 16);
    EXPECT_EQ(name, std::string(SettingsLockName("c:\\programdata\\tarq\\tarq ebanking\\bankserv.ini")));
    EXPECT_NE(name, std::string(SettingsLockName("C:\\ProgramData\\TARQ\\Tarq EBanking\\BANKSERV.IN")));
    EXPECT_NE(name, std::string(SettingsLockName("D:\\ProgramData\\TARQ\\Tarq EBanking\\BANKSERV.INI")));
}

TEST(SettingsLock, HeldByOneAtATimeAndGivenUpAfterTwoSeconds) {
    const std::string path = "C:\\SettingsLockTest\\" + std::to_string(std::chrono::steady_clock::now()
                                                                           .time_since_epoch()
                                                                           .count()) + "\\BANKSERV.INI";
    CSettingsLock held(path.c_str());
    ASSERT_TRUE(held.Held());
    bool otherHeld = true;
    double waited = 0;
    std::thread other([&] {
        const auto start = std::chrono::steady_clock::now();
        CSettingsLock second(path.c_str());
        waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        otherHeld = second.Held();
    });
    other.join();
    EXPECT_FALSE(otherHeld);
    EXPECT_GE(waited, 1.9);
    EXPECT_LT(waited, 5.0);
    held.Release();
    std::thread after([&] {
        CSettingsLock third(path.c_str());
        otherHeld = third.Held();
    });
    after.join();
    EXPECT_TRUE(otherHeld) << "released";
    CSettingsLock none("");
    EXPECT_FALSE(none.Held()) << "no settings file, no lock";
}

} // namespace
