// The settings store over the platform's initialization files, on every target. Each test keeps its
// settings file in a temporary folder of its own, named to the store in place of the shell's
// machine-wide data folder.
#include "settings/SettingsStore.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/TempFolder.h"

namespace {

// Works on the real path logic: only the folder above TARQ is replaced, so the store still has to
// add the rest of the path itself.
class SettingsStoreTest : public ::testing::Test {
protected:
    // Creates the folders but no settings file, so each test starts without one. The folders have
    // to exist because the store does not make them: a write without them returns false.
    void SetUp() override {
        std::filesystem::create_directories(data.File("TARQ") / "Tarq EBanking");
        SetSettingsFolderForTesting(data.Api().c_str());
    }
    // Runs before the data member is destroyed, so the store stops using the temporary folder
    // before that folder goes away.
    void TearDown() override { SetSettingsFolderForTesting(nullptr); }

    std::string SettingsFile() const { return data.Read("TARQ/Tarq EBanking/BANKSERV.INI"); }
    bool SettingsFileExists() const {
        return std::filesystem::exists(data.File("TARQ") / "Tarq EBanking" / "BANKSERV.INI");
    }
    // Lets a test start from content the store did not write, such as a second section.
    void WriteSettingsFile(const std::string& content) const {
        data.Write("TARQ/Tarq EBanking/BANKSERV.INI", content);
    }

    TempFolder data;
};

TEST_F(SettingsStoreTest, PathIsTheSettingsFileBelowTheDataFolder) {
    EXPECT_EQ(std::string(GetSettingsFilePath()), data.Api("TARQ\\Tarq EBanking\\BANKSERV.INI"));
    // Kept: the same text for every later use.
    EXPECT_EQ(GetSettingsFilePath(), GetSettingsFilePath());
}

TEST_F(SettingsStoreTest, FolderWithATrailingBackslashGivesOneBackslash) {
    std::string folder = data.Api() + "\\";
    SetSettingsFolderForTesting(folder.c_str());
    EXPECT_EQ(std::string(GetSettingsFilePath()), data.Api("TARQ\\Tarq EBanking\\BANKSERV.INI"));
}

// A failed read treats the two callers differently: ReadSetting empties the buffer, so "junk"
// becomes "", while ReadSettingText leaves the caller's value as the default. Neither read creates
// the file; the first write does, section header included.
TEST_F(SettingsStoreTest, NoSettingsFileYet) {
    char buffer[16] = "junk";
    EXPECT_FALSE(ReadSetting("DORVNetVolID", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "");
    CString value = "000001";
    ReadSettingText("DORVNetVolID", value);
    EXPECT_STREQ(value, "000001");
    EXPECT_FALSE(SettingsFileExists());

    EXPECT_TRUE(WriteSetting("DORVNetVolID401234_12345678", "000002"));
    EXPECT_EQ(Visible(SettingsFile()), Visible("[MIGRATED]\r\nDORVNetVolID401234_12345678=000002\r\n"));
}

TEST_F(SettingsStoreTest, ValuesReadBackAsStored) {
    // The found field is what ReadSetting returns; read is what ReadSettingText leaves in a
    // variable that held "default" before the call.
    const struct {
        const char* name;
        const char* written;
        bool found;
        std::string read;
    } cases[] = {
        {"serial", "000042", true, "000042"},
        {"empty reads like a missing key", "", false, "default"},
        {"six blanks (no Service User Number) read as nothing", "      ", false, "default"},
        {"blanks around a value are not kept", "  A7  ", true, "A7"},
        {"a matching pair of quotes is not kept", "'Rent'", true, "Rent"},
        {"inner blanks stay", "MARCH  RENT", true, "MARCH  RENT"},
    };
    // The cases share one key, so each write replaces the value of the case before. The empty
    // value follows "000042" and reads as "default", which shows that the old serial did not
    // survive.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteSetting("DORVNetContraRef", c.written));
        char buffer[260];
        // Filled with a visible character so that the terminator found below can only be one the
        // store wrote.
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(ReadSetting("DORVNetContraRef", buffer, sizeof buffer), c.found);
        // For a value not found the buffer is empty, not "default": only ReadSettingText keeps a
        // default.
        EXPECT_EQ(std::string(buffer), c.found ? c.read : "");
        CString value = "default";
        ReadSettingText("DORVNetContraRef", value);
        EXPECT_STREQ(value, c.read.c_str());
    }
}

TEST_F(SettingsStoreTest, KeysAreComparedWithoutRegardToCase) {
    ASSERT_TRUE(WriteSetting("DORVNetSUNID401234_12345678", "123456"));
    for (const char* key : {"dorvnetsunid401234_12345678", "DORVNETSUNID401234_12345678"}) {
        SCOPED_TRACE(key);
        CString value;
        ReadSettingText(key, value);
        EXPECT_STREQ(value, "123456");
    }
    // A write under another spelling replaces the value; the file keeps one line for the key.
    ASSERT_TRUE(WriteSetting("dorvnetsunid401234_12345678", "654321"));
    // The line keeps the spelling of the first write and takes only the value of the second.
    EXPECT_EQ(Visible(SettingsFile()), Visible("[MIGRATED]\r\nDORVNetSUNID401234_12345678=654321\r\n"));
}

// The same key stands in [Other] with 999, so a write that matched the key without regard to its
// section would show here.
TEST_F(SettingsStoreTest, WriteReplacesTheValueInPlaceAndKeepsEverythingElse) {
    WriteSettingsFile(
        "[MIGRATED]\r\nDORVNetVolID=000007\r\nDORVNetSUNID=123456\r\n[Other]\r\nDORVNetVolID=999\r\n");
    ASSERT_TRUE(WriteSetting("DORVNetVolID", "000008"));
    EXPECT_EQ(
        Visible(SettingsFile()),
        Visible(
            "[MIGRATED]\r\nDORVNetVolID=000008\r\nDORVNetSUNID=123456\r\n[Other]\r\nDORVNetVolID=999\r\n"));
}

// The batch's values are stored in one replacement of the file through a copy beside it: every
// value and every other line are there afterwards, and nothing is left beside the file.
TEST_F(SettingsStoreTest, ValuesStoredTogetherLeaveNothingBesideTheFile) {
    WriteSettingsFile("[MIGRATED]\r\nDORVNetVolID=000007\r\n[Other]\r\nx=1\r\n");
    const CString keys[3] = {"DORVNetVolID", "DORVNetSUNID", "DORVNetContraRef"};
    const CString values[3] = {"000008", "123456", "MAY RENT"};
    EXPECT_EQ(WriteSettings(keys, values, 3), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(
        Visible(SettingsFile()),
        Visible("[MIGRATED]\r\nDORVNetVolID=000008\r\nDORVNetSUNID=123456\r\nDORVNetContraRef=MAY RENT\r\n"
                "[Other]\r\nx=1\r\n"));
    std::vector<std::string> beside;
    for (const auto& entry : std::filesystem::directory_iterator(data.File("TARQ") / "Tarq EBanking")) {
        if (entry.path().filename() != "BANKSERV.INI")
            beside.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(beside, std::vector<std::string>{});
}

TEST_F(SettingsStoreTest, OnlyTheMigratedSectionIsRead) {
    WriteSettingsFile("[Other]\r\nDORVNetVolID=000099\r\n");
    CString value = "000001";
    ReadSettingText("DORVNetVolID", value);
    EXPECT_STREQ(value, "000001");
}

// The letters run through the alphabet, so a piece taken from the wrong place would differ even at
// the right length. The last character kept, at index 257, is X (257 % 26 = 23).
TEST_F(SettingsStoreTest, LongValueReadsBackAsItsFirst258Characters) {
    std::string written;
    for (int i = 0; i < 300; ++i)
        written += static_cast<char>('A' + i % 26);
    ASSERT_TRUE(WriteSetting("DORVNetContraRef", written.c_str()));
    CString value;
    ReadSettingText("DORVNetContraRef", value);
    EXPECT_EQ(value.GetLength(), 258);
    EXPECT_STREQ(value, written.substr(0, 258).c_str());
}

TEST_F(SettingsStoreTest, ReadSettingCutsToTheBufferSize) {
    ASSERT_TRUE(WriteSetting("DORVNetVolID", "000042"));
    // The size counts the terminator: 7 holds all six digits, 4 holds "000", and 1 has room for
    // the terminator alone, which counts as not found.
    const struct {
        DWORD size;
        bool found;
        const char* read;
    } cases[] = {{7, true, "000042"}, {4, true, "000"}, {2, true, "0"}, {1, false, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(ReadSetting("DORVNetVolID", buffer, c.size), c.found);
        EXPECT_STREQ(buffer, c.read);
        // The first byte past the size given still lies inside the array, as the largest size is 7
        // of 16.
        EXPECT_EQ(buffer[c.size], '#') << "wrote past the buffer";
    }
    // With size 0 there is no room even for a terminator, so the byte must stay as it was.
    char untouched = '#';
    EXPECT_FALSE(ReadSetting("DORVNetVolID", &untouched, 0));
    EXPECT_EQ(untouched, '#');
}

// Null is refused and the old value stays, unlike an empty string, which is stored with success
// and hides the old value.
TEST_F(SettingsStoreTest, NullValueWritesNothing) {
    ASSERT_TRUE(WriteSetting("DORVNetVolID", "000042"));
    EXPECT_FALSE(WriteSetting("DORVNetVolID", nullptr));
    CString value;
    ReadSettingText("DORVNetVolID", value);
    EXPECT_STREQ(value, "000042");
}

TEST_F(SettingsStoreTest, MissingSettingsFolderGivesFalseEverywhereAndCreatesNothing) {
    // Undoes the folders made by SetUp while the store still points at the temporary folder.
    std::filesystem::remove_all(data.File("TARQ"));
    char buffer[16];
    EXPECT_FALSE(ReadSetting("DORVNetVolID", buffer, sizeof buffer));
    EXPECT_FALSE(WriteSetting("DORVNetVolID", "000002"));
    EXPECT_FALSE(WriteSetting("DORVNetSUNID", ""));
    CString value = "000001";
    ReadSettingText("DORVNetVolID", value);
    EXPECT_STREQ(value, "000001");
    EXPECT_TRUE(std::filesystem::is_empty(data.Path())) << "the store created something";
}

TEST_F(SettingsStoreTest, PathTooLongForThePlatformIsNotUsed) {
    // 230 characters of folder and 32 of the file's part pass the 259 characters a path may hold.
    std::string folder = data.Api() + "\\" + std::string(230 - data.Api().size() - 1, 'x');
    // Guards the length worked out above: a temporary path of 40 characters takes a backslash and
    // 189 x's to reach 230, and the full path would then be 262.
    ASSERT_EQ(folder.size(), 230u);
    SetSettingsFolderForTesting(folder.c_str());
    // The empty path is the telling check, since the folder of x's does not exist and the read and
    // write below would fail for that reason too.
    EXPECT_STREQ(GetSettingsFilePath(), "");
    char buffer[16];
    EXPECT_FALSE(ReadSetting("DORVNetVolID", buffer, sizeof buffer));
    EXPECT_FALSE(WriteSetting("DORVNetVolID", "000002"));
}

// Holds whether or not the machine has such a folder: with one, the store must give the same path
// as the shell call here; without one, an empty path.
TEST_F(SettingsStoreTest, WithoutATestFolderThePathComesFromTheShell) {
    SetSettingsFolderForTesting(nullptr);
    char expected[MAX_PATH] = "";
    if (SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, expected) == S_OK) {
        ASSERT_TRUE(PathAppendA(expected, "TARQ\\Tarq EBanking\\BANKSERV.INI"));
    } else {
        // Clears whatever the failed call may have left in the buffer.
        expected[0] = '\0';
    }
    EXPECT_STREQ(GetSettingsFilePath(), expected);
}

} // namespace
