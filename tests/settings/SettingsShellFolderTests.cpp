// The settings store's path from the shell, as the linux stand-in's host setup provides the
// machine-wide data folder: no folder, then one, then a change that the kept path does not follow.
#include "settings/SettingsStore.h"

#include <testcontrols/shell_folders.h>

#include <gtest/gtest.h>

#include <string>

#include "common/TempFolder.h"

namespace {

TEST(SettingsShellFolderTest, PathIsAskedForUntilTheShellGivesItThenKept) {
    SetSettingsFolderForTesting(nullptr);
    standin::SetCommonAppDataFolder(nullptr);
    EXPECT_STREQ(GetSettingsFilePath(), "");
    char buffer[16];
    EXPECT_FALSE(ReadSetting("DORVNetVolID", buffer, sizeof buffer));
    EXPECT_FALSE(WriteSetting("DORVNetVolID", "000002"));

    TempFolder data;
    std::filesystem::create_directories(data.File("TARQ") / "Tarq EBanking");
    standin::SetCommonAppDataFolder(data.Api().c_str());
    const std::string expected = data.Api("TARQ\\Tarq EBanking\\BANKSERV.INI");
    EXPECT_EQ(std::string(GetSettingsFilePath()), expected) << "the next use asks the shell again";
    EXPECT_TRUE(WriteSetting("DORVNetVolID", "000002"));
    EXPECT_TRUE(std::filesystem::exists(data.File("TARQ") / "Tarq EBanking" / "BANKSERV.INI"));

    TempFolder other;
    standin::SetCommonAppDataFolder(other.Api().c_str());
    EXPECT_EQ(std::string(GetSettingsFilePath()), expected) << "kept for the life of the process";
    CString value;
    ReadSettingText("DORVNetVolID", value);
    EXPECT_STREQ(value, "000002");

    standin::SetCommonAppDataFolder(nullptr);
    SetSettingsFolderForTesting(nullptr);
}

} // namespace
