// The store's replacement of the settings file on linux, where the stand-in's file-failure seam can
// make each file call of a store fail in turn: whatever fails, the settings file stays as it was
// (byte for byte, its permissions and owner too) or, where there was none, stays missing, and the
// store's copy is never left beside it. A store that succeeds keeps what protects the file.
#include "settings/SettingsStore.h"

#include <testcontrols/file_faults.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/FileCallErrors.h"
#include "common/TempFolder.h"

namespace {

constexpr char kBefore[] = "[MIGRATED]\r\nDORVNetVolID202959_63748472=000007\r\n"
                           "DORVNetSUNID202959_63748472=111111\r\n[Other]\r\nkept=1\r\n";
constexpr char kAfter[] = "[MIGRATED]\r\nDORVNetVolID202959_63748472=000008\r\n"
                          "DORVNetSUNID202959_63748472=222222\r\nDORVNetContraRef202959_63748472=NEW\r\n"
                          "[Other]\r\nkept=1\r\n";
constexpr char kNew[] = "[MIGRATED]\r\nDORVNetVolID202959_63748472=000008\r\n"
                        "DORVNetSUNID202959_63748472=222222\r\nDORVNetContraRef202959_63748472=NEW\r\n";

class SettingsReplaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(data.File("TARQ") / "Tarq EBanking");
        SetSettingsFolderForTesting(data.Api().c_str());
    }
    void TearDown() override {
        standin::StopFileFaults();
        SetSettingsFolderForTesting(nullptr);
    }

    std::filesystem::path Settings() const { return data.File("TARQ") / "Tarq EBanking" / "BANKSERV.INI"; }
    std::string SettingsText() const { return data.Read("TARQ/Tarq EBanking/BANKSERV.INI"); }
    // What stands beside the settings file.
    std::vector<std::string> Beside() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(data.File("TARQ") / "Tarq EBanking")) {
            if (entry.path().filename() != "BANKSERV.INI")
                names.push_back(entry.path().filename().string());
        }
        return names;
    }
    // The batch's three values, as the export stores them.
    static DWORD StoreBatch() {
        const CString keys[3] = {"DORVNetVolID202959_63748472", "DORVNetSUNID202959_63748472",
                                 "DORVNetContraRef202959_63748472"};
        const CString values[3] = {"000008", "222222", "NEW"};
        return WriteSettings(keys, values, 3);
    }

    TempFolder data;
};

// Each file call of a store failing alone, with each error it may give: a file that stood there is
// replaced, one that did not is made. A copy's name another file has (the next is taken) and a close
// of a handle that only looked at the old file or read it change nothing; every other failure is the store's answer and
// leaves the settings file as it was.
TEST_F(SettingsReplaceTest, EachFileCallFailingAloneLeavesTheOldFileAndNoCopy) {
    const std::map<std::string, std::vector<DWORD>>& errorsOf = commontest::FileCallErrors();
    for (const bool replacing : {true, false}) {
        SCOPED_TRACE(replacing ? "a settings file replaced" : "a new settings file");
        auto run = [&](std::int64_t failAt, DWORD error) {
            std::filesystem::remove(Settings());
            if (replacing) {
                data.Write("TARQ/Tarq EBanking/BANKSERV.INI", kBefore);
                EXPECT_EQ(0, ::chmod(Settings().c_str(), 0640));
            }
            standin::FailFileCallAt(failAt, error);
            const DWORD stored = StoreBatch();
            standin::StopFileFaults();
            return stored;
        };
        ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), run(0, ERROR_SUCCESS));
        const std::vector<standin::FileCall> calls = standin::FileCallsMade();
        EXPECT_EQ(replacing ? kAfter : kNew, SettingsText());
        EXPECT_EQ(std::vector<std::string>{}, Beside());
        ASSERT_LE(6u, calls.size());

        for (size_t i = 0; i < calls.size(); ++i) {
            const standin::FileCall& call = calls[i];
            auto errors = errorsOf.find(call.function);
            ASSERT_NE(errorsOf.end(), errors) << "a file call the walk does not know: " << call.function;
            for (const DWORD error : errors->second) {
                SCOPED_TRACE("call " + std::to_string(i + 1) + " of " + std::to_string(calls.size()) + ": " +
                             call.function + " " + call.path + " failing with " + std::to_string(error));
                const DWORD stored = run(static_cast<std::int64_t>(i + 1), error);
                EXPECT_TRUE(standin::FileCallRefused());
                // The copy is made by the first call that names it; the name taken, the next is.
                bool firstOnItsPath = true;
                for (size_t j = 0; j < i; ++j)
                    firstOnItsPath = firstOnItsPath && calls[j].path != call.path;
                const bool harmless =
                    (call.function == "CreateFileA" && error == ERROR_FILE_EXISTS && firstOnItsPath) ||
                    (call.function == "CloseHandle" && call.path.ends_with("BANKSERV.INI"));
                EXPECT_EQ(harmless ? static_cast<DWORD>(ERROR_SUCCESS) : error, stored);
                EXPECT_EQ(std::vector<std::string>{}, Beside());
                if (harmless) {
                    EXPECT_EQ(replacing ? kAfter : kNew, SettingsText());
                } else if (replacing) {
                    EXPECT_EQ(kBefore, SettingsText());
                } else {
                    EXPECT_FALSE(std::filesystem::exists(Settings()));
                }
                if (replacing) {
                    struct stat info;
                    ASSERT_EQ(0, ::stat(Settings().c_str(), &info));
                    EXPECT_EQ(0640u, info.st_mode & 07777);
                }
            }
        }
    }
}

// The replaced file keeps what protects it on linux, its permissions and (where the test may give
// it another) its owner; the copy the values were written into is gone.
TEST_F(SettingsReplaceTest, TheReplacedFileKeepsItsPermissionsAndOwner) {
    data.Write("TARQ/Tarq EBanking/BANKSERV.INI", kBefore);
    ASSERT_EQ(0, ::chmod(Settings().c_str(), 0604));
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(0, ::chown(Settings().c_str(), 65534, 65534));
    }
    struct stat before;
    ASSERT_EQ(0, ::stat(Settings().c_str(), &before));
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), StoreBatch());
    struct stat after;
    ASSERT_EQ(0, ::stat(Settings().c_str(), &after));
    EXPECT_NE(before.st_ino, after.st_ino) << "the file was written in place, not replaced";
    EXPECT_EQ(0604u, after.st_mode & 07777);
    EXPECT_EQ(before.st_uid, after.st_uid);
    EXPECT_EQ(before.st_gid, after.st_gid);
    EXPECT_EQ(kAfter, SettingsText());
    EXPECT_EQ(std::vector<std::string>{}, Beside());
}

// A value whose write into the copy fails keeps its old value and the others are stored (written
// again into a fresh copy, since the failed write may have torn the first); the first failure is
// the answer.
TEST_F(SettingsReplaceTest, AValueThatCannotBeWrittenKeepsItsOldValueAndTheOthersAreStored) {
    const struct {
        int failingWrite;
        const char* expected;
    } cases[] = {
        {1, "[MIGRATED]\r\nDORVNetVolID202959_63748472=000007\r\nDORVNetSUNID202959_63748472=222222\r\n"
            "DORVNetContraRef202959_63748472=NEW\r\n[Other]\r\nkept=1\r\n"},
        {3, "[MIGRATED]\r\nDORVNetVolID202959_63748472=000008\r\nDORVNetSUNID202959_63748472=222222\r\n"
            "[Other]\r\nkept=1\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failingWrite);
        data.Write("TARQ/Tarq EBanking/BANKSERV.INI", kBefore);
        FailSettingsWriteForTesting(c.failingWrite, ERROR_DISK_FULL);
        EXPECT_EQ(static_cast<DWORD>(ERROR_DISK_FULL), StoreBatch());
        FailSettingsWriteForTesting(0, 0);
        EXPECT_EQ(c.expected, SettingsText());
        EXPECT_EQ(std::vector<std::string>{}, Beside());
    }
}

// A link in the settings file's place is followed: the file it names is replaced, in its own folder,
// and the link stays a link to it. A link to nothing is left alone and told.
TEST_F(SettingsReplaceTest, ALinkInItsPlaceIsFollowedAndKept) {
    std::filesystem::create_directories(data.File("real"));
    data.Write("real/SHARED.INI", kBefore);
    std::filesystem::create_symlink(data.File("real") / "SHARED.INI", Settings());
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), StoreBatch());
    EXPECT_TRUE(std::filesystem::is_symlink(Settings()));
    EXPECT_EQ(kAfter, data.Read("real/SHARED.INI"));
    EXPECT_EQ(std::vector<std::string>{}, Beside());
    std::vector<std::string> besideTheTarget;
    for (const auto& entry : std::filesystem::directory_iterator(data.File("real")))
        besideTheTarget.push_back(entry.path().filename().string());
    EXPECT_EQ(std::vector<std::string>{"SHARED.INI"}, besideTheTarget);

    std::filesystem::remove(data.File("real") / "SHARED.INI");
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), StoreBatch());
    EXPECT_TRUE(std::filesystem::is_symlink(Settings()));
    EXPECT_FALSE(std::filesystem::exists(data.File("real") / "SHARED.INI"));
}

} // namespace
