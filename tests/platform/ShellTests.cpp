// Path joining and the shell's special folders, on every target.
#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/Status.h"

namespace {

using commontest::Hex;

// Checks how PathAppendA joins two path parts in place, where its length limit lies, and what
// SHGetFolderPathA does with an unknown folder number. The joining cases cover missing and doubled
// backslashes, empty parts, a second part with its own drive, and dot segments, which are resolved
// in the result. Forward slashes stay as they are.
TEST(PathAppendTest, JoinsWithOneBackslash) {
    const struct {
        const char* path;
        const char* more;
        const char* joined;
    } cases[] = {
        {"C:\\Data", "TARQ\\Tarq EBanking\\BANKSERV.INI", "C:\\Data\\TARQ\\Tarq EBanking\\BANKSERV.INI"},
        {"C:\\Data\\", "BANKSERV.INI", "C:\\Data\\BANKSERV.INI"},
        {"C:\\Data", "\\BANKSERV.INI", "C:\\Data\\BANKSERV.INI"},
        {"C:\\Data\\", "\\BANKSERV.INI", "C:\\Data\\BANKSERV.INI"},
        {"C:\\", "BANKSERV.INI", "C:\\BANKSERV.INI"},
        {"C:", "BANKSERV.INI", "C:\\BANKSERV.INI"},
        {"", "BANKSERV.INI", "BANKSERV.INI"},
        {"C:\\Data", "", "C:\\Data"},
        {"C:\\Data\\", "", "C:\\Data\\"},
        {"C:\\Data", "Sub\\", "C:\\Data\\Sub\\"},
        {"C:\\Data", "D:\\Other", "D:\\Other"},
        {"C:\\Data", "..\\Other", "C:\\Other"},
        {"C:\\Data\\.\\Sub", "x", "C:\\Data\\Sub\\x"},
        {"/tmp/data", "TARQ\\BANKSERV.INI", "/tmp/data\\TARQ\\BANKSERV.INI"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " + " + c.more);
        char path[MAX_PATH];
        // The function writes its result over the first argument and expects room for MAX_PATH
        // characters, so each case works on a copy.
        std::strcpy(path, c.path);
        EXPECT_TRUE(PathAppendA(path, c.more));
        EXPECT_STREQ(path, c.joined);
    }
}

TEST(PathAppendTest, RefusesAResultThatDoesNotFit) {
    const char* more = "TARQ\\Tarq EBanking\\BANKSERV.INI"; // 31 characters, 32 with the backslash
    // The longest result is 259 characters plus the terminator: 227 + 32 = 259 fits, 228 + 32 =
    // 260 does not.
    const struct {
        size_t folderLength;
        BOOL fits;
    } cases[] = {{227, TRUE}, {228, FALSE}, {250, FALSE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folderLength);
        // The drive prefix takes 3 characters, so the filler is that much shorter and the folder
        // gets exactly the stated length.
        std::string folder = "C:\\" + std::string(c.folderLength - 3, 'x');
        char path[MAX_PATH];
        std::strcpy(path, folder.c_str());
        EXPECT_EQ(PathAppendA(path, more), c.fits);
        if (c.fits) {
            EXPECT_EQ(std::string(path), folder + "\\" + more);
            EXPECT_EQ(std::strlen(path), static_cast<size_t>(MAX_PATH - 1));
        }
    }
}

TEST(ShellFolderTest, RefusesAFolderNumberItDoesNotKnow) {
    // Starts with text so that the test can tell an emptied buffer from an untouched one after the
    // failure.
    char path[MAX_PATH] = "unchanged";
    HRESULT status = SHGetFolderPathA(nullptr, 0x7777, nullptr, SHGFP_TYPE_CURRENT, path);
    EXPECT_EQ(status, E_INVALIDARG) << Hex(status);
    EXPECT_STREQ(path, "");
}

} // namespace
