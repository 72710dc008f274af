// The file search, on every target, in a folder of the temporary folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/TempFolder.h"

namespace {

// The parts of a found entry that the tests compare. Folders are given size 0, and a file's size
// is the low 32 bits, which is enough for the few bytes written here.
struct Entry {
    std::string name;
    bool directory;
    DWORD size;
    // Compares all three members and also makes whole vectors of entries comparable.
    bool operator==(const Entry&) const = default;
};

// GoogleTest uses this to print entries when a comparison fails: a folder shows as "sub/ (0)", a
// file as "b.txt (5)".
std::ostream& operator<<(std::ostream& out, const Entry& entry) {
    return out << entry.name << (entry.directory ? "/" : "") << " (" << entry.size << ")";
}

// Every entry the search finds, in order; empty with `error` set when FindFirstFileA fails.
std::vector<Entry> Search(const std::string& pattern, DWORD* error = nullptr) {
    std::vector<Entry> entries;
    WIN32_FIND_DATAA data;
    // Cleared so that the codes read below come from the search itself.
    SetLastError(0);
    HANDLE search = FindFirstFileA(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) {
        if (error)
            *error = GetLastError();
        return entries;
    }
    // FindFirstFileA has already filled in the first entry, so it is stored before the next one is
    // asked for.
    do {
        bool directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entries.push_back({data.cFileName, directory, directory ? 0 : data.nFileSizeLow});
    } while (FindNextFileA(search, &data));
    // The loop ends on any failure, and this code shows that it ended because the entries ran out.
    // It is read before FindClose, which could change it.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(search));
    return entries;
}

// Sorted by name for the comparisons that do not depend on the file system's order; "." and ".."
// are checked to come first separately.
std::vector<Entry> Sorted(std::vector<Entry> entries) {
    // The order is by character code, so capitals come before small letters: ".", "..", "A.TXT",
    // "b.txt".
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

class FindFileTest : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture for each test, so each starts with its own three files, of 5,
    // 0 and 3 bytes, and two empty folders.
    void SetUp() override {
        folder.Write("b.txt", "hello");
        folder.Write("A.TXT", "");
        folder.Write("noext", "123");
        std::filesystem::create_directory(folder.File("sub"));
        std::filesystem::create_directory(folder.File("empty"));
    }
    TempFolder folder;
};

TEST_F(FindFileTest, StarDotStarFindsEveryEntryWithDotAndDotDotFirst) {
    std::vector<Entry> found = Search(folder.Api("*.*"));
    // Stops the test here if there are fewer than two entries, since the next lines index them.
    ASSERT_GE(found.size(), 2u);
    EXPECT_EQ(found[0], (Entry{".", true, 0}));
    EXPECT_EQ(found[1], (Entry{"..", true, 0}));
    std::vector<Entry> expected = {{".", true, 0},      {"..", true, 0},    {"A.TXT", false, 0},
                                   {"b.txt", false, 5}, {"empty", true, 0}, {"noext", false, 3},
                                   {"sub", true, 0}};
    EXPECT_EQ(Sorted(found), Sorted(expected));
}

TEST_F(FindFileTest, PatternsMatchWithoutRegardToCase) {
    // The expected names have the case used on disk, not that of the pattern: NOEXT finds "noext".
    // The question mark stands for one character, and an empty folder still yields its two dot
    // entries.
    const struct {
        const char* pattern;
        std::vector<std::string> names;
    } cases[] = {
        {"*.txt", {"A.TXT", "b.txt"}}, {"?.TxT", {"A.TXT", "b.txt"}}, {"NOEXT", {"noext"}}, {"sub", {"sub"}},
        {"empty\\*.*", {".", ".."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        std::vector<std::string> names;
        for (const Entry& entry : Search(folder.Api(c.pattern)))
            names.push_back(entry.name);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.names);
    }
}

TEST_F(FindFileTest, FailuresTellAMissingFolderFromNoMatch) {
    // The last pattern names an existing folder but no entry in it, so it counts as a file not
    // found and not as a missing path.
    const struct {
        const char* pattern;
        DWORD error;
    } cases[] = {
        {"*.none", ERROR_FILE_NOT_FOUND},
        {"missing\\*.*", ERROR_PATH_NOT_FOUND},
        {"sub\\", ERROR_FILE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        // If the search succeeded, this would stay 0 and fail the comparison below.
        DWORD error = 0;
        EXPECT_TRUE(Search(folder.Api(c.pattern), &error).empty());
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(FindFileTest, ClosingAHandleNoSearchGaveFails) {
    SetLastError(0);
    // This is the value a failed FindFirstFileA returns, so closing it must report an error and
    // not pass for a real search.
    EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

} // namespace
