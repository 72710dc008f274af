// Reading a file through its handle, as the export reads newer modulus tables: on both targets, so
// that the stand-in's ReadFile answers as the platform's does.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/TempFolder.h"

namespace {


HANDLE OpenForReading(const std::string& path) {
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// A file is read in pieces of the size asked for, the last one shorter, then nothing at its end.
TEST(ReadFile, GivesThePiecesAskedForThenNothingAtTheEnd) {
    TempFolder folder;
    folder.Write("TABLE.TXT", std::string("0123456789\r\n\0x", 14));
    HANDLE file = OpenForReading(folder.Api("TABLE.TXT"));
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    const struct {
        DWORD asked;
        std::string given;
    } reads[] = {{4, "0123"}, {0, ""}, {4, "4567"}, {5, std::string("89\r\n\0", 5)}, {4, "x"}, {4, ""}, {4, ""}};
    for (const auto& read : reads) {
        char buffer[8] = {};
        DWORD got = 99;
        ASSERT_TRUE(ReadFile(file, buffer, read.asked, &got, nullptr)) << GetLastError();
        EXPECT_EQ(read.given, std::string(buffer, got));
    }
    EXPECT_TRUE(CloseHandle(file));
}

// A handle that is no file's, or was closed, gives ERROR_INVALID_HANDLE and no bytes.
TEST(ReadFile, AHandleThatIsNoOpenFileIsRefused) {
    TempFolder folder;
    folder.Write("TABLE.TXT", "abc");
    HANDLE closed = OpenForReading(folder.Api("TABLE.TXT"));
    ASSERT_NE(INVALID_HANDLE_VALUE, closed);
    ASSERT_TRUE(CloseHandle(closed));
    for (HANDLE handle : {INVALID_HANDLE_VALUE, closed}) {
        char buffer[4] = {};
        DWORD got = 99;
        SetLastError(0);
        EXPECT_FALSE(ReadFile(handle, buffer, sizeof buffer, &got, nullptr));
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
        EXPECT_EQ(0u, got);
    }
}

} // namespace
