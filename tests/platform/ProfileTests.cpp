// The initialization-file functions, as the settings store relies on them. These run on every
// target: under Wine against the platform's own functions, natively against the stand-in.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/TempFolder.h"

namespace {

// Writes small initialization files into a temporary folder and checks how the profile functions
// read, list, change and delete their entries. Reads of single values go through ReadValue, which
// also checks the buffer's edge, terminator and count, while writes are judged by the text of the
// whole file afterwards. The folder object is given the bare file name, and the API is given the
// full path kept in the fixture. This 300-character value has two different halves, so a cut at
// 258 characters must show 150 of one letter and 108 of the other.
const std::string kLongValue = std::string(150, 'a') + std::string(150, 'b');

// Each tricky line says how it must read.
const std::string kFixture = "[Accounts]\r\n"
                             "Serial=000042\r\n"
                             "  Padded  =   spaced value  \r\n" // blanks around key and value dropped
                             "Tabbed=\tx\t\r\n"                 // tabs are blanks too
                             "Quoted=\"  kept inside  \"\r\n"   // a matching pair of quotes is dropped
                             "Single='abc'\r\n"                 // single quotes as well
                             "Half=\"abc\r\n"                   // an unmatched quote stays
                             "Empty=\r\n"                       // found, and empty
                             "Blank=   \r\n"                    // found, and empty once trimmed
                             "Long=" +
                             kLongValue +
                             "\r\n"
                             "[Other]\r\n"
                             "Serial=999999\r\n"; // same key, other section

// One read and its outcome. The size is what the API is told, terminator included, and the length
// of the expected text is also the count the call must return. The fallback may be null.
struct ReadCase {
    const char* name;
    const char* section;
    const char* key;
    const char* fallback;
    DWORD size;
    std::string expected;
};

class ProfileTest : public ::testing::Test {
protected:
    TempFolder folder;
    // Built from the folder, so it must be declared after it: members are initialized in the order
    // of their declaration.
    std::string file = folder.Api("settings.ini");

    // Returns the text read and hands back the API's own count through `copied`, so callers can
    // compare the two. A size of 0 gives an empty string, since no terminator can be expected
    // then. The checks are the non-fatal kind because the fatal ones cannot be used in a function
    // that returns a value.
    std::string ReadValue(const char* section, const char* key, const char* fallback, DWORD size,
                          DWORD& copied) {
        // Eight spare bytes follow the size told to the API; the first of them, buffer[size], must
        // still hold its mark after the call.
        std::vector<char> buffer(size + 8, '#');
        copied = GetPrivateProfileStringA(section, key, fallback, buffer.data(), size, file.c_str());
        EXPECT_EQ(buffer[size], '#') << "wrote past the buffer's size";
        if (size == 0)
            return {};
        // The count leaves out the terminator, so even a cut value gives at most size - 1.
        EXPECT_LT(copied, size);
        EXPECT_EQ(buffer[copied], '\0') << "not terminated after the characters counted";
        return std::string(buffer.data(), std::strlen(buffer.data()));
    }
};

TEST_F(ProfileTest, ReadsValuesByTheRulesOfInitializationFiles) {
    folder.Write("settings.ini", kFixture);
    // In the cut cases one byte of the size goes to the terminator: size 4 turns 000042 into 000,
    // size 3 turns the default into de, and size 259 keeps 258 characters of the long value.
    const ReadCase cases[] = {
        {"exact", "Accounts", "Serial", "", 100, "000042"},
        {"section and key without regard to case", "ACCOUNTS", "serial", "", 100, "000042"},
        {"blanks around key and value", "Accounts", "Padded", "", 100, "spaced value"},
        {"tabs", "Accounts", "Tabbed", "", 100, "x"},
        {"double quotes", "Accounts", "Quoted", "", 100, "  kept inside  "},
        {"single quotes", "Accounts", "Single", "", 100, "abc"},
        {"unmatched quote", "Accounts", "Half", "", 100, "\"abc"},
        {"empty value wins over the default", "Accounts", "Empty", "default", 100, ""},
        {"blank value", "Accounts", "Blank", "default", 100, ""},
        {"missing key gives the default", "Accounts", "Missing", "default", 100, "default"},
        {"default without its trailing blanks", "Accounts", "Missing", "default  ", 100, "default"},
        {"null default", "Accounts", "Missing", nullptr, 100, ""},
        {"missing section", "Nowhere", "Serial", "d", 100, "d"},
        {"key of another section", "Other", "Serial", "", 100, "999999"},
        {"value cut to size - 1", "Accounts", "Serial", "", 4, "000"},
        {"default cut to size - 1", "Accounts", "Missing", "default", 3, "de"},
        {"size 1 holds the terminator only", "Accounts", "Serial", "", 1, ""},
        {"long value in 259 characters", "Accounts", "Long", "", 259, kLongValue.substr(0, 258)},
        {"long value in full", "Accounts", "Long", "", 400, kLongValue},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        DWORD copied = 0;
        EXPECT_EQ(ReadValue(c.section, c.key, c.fallback, c.size, copied), c.expected);
        EXPECT_EQ(copied, c.expected.size());
    }
}

TEST_F(ProfileTest, ZeroSizeWritesNothing) {
    folder.Write("settings.ini", kFixture);
    // Starts at 1 so that the 0 checked below must have come from the call.
    DWORD copied = 1;
    ReadValue("Accounts", "Serial", "", 0, copied);
    EXPECT_EQ(copied, 0u);
}

TEST_F(ProfileTest, MissingFileGivesTheDefault) {
    SetLastError(0);
    DWORD copied = 0;
    EXPECT_EQ(ReadValue("Accounts", "Serial", "000001", 100, copied), "000001");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // Reading a file that does not exist must not create it.
    EXPECT_FALSE(std::filesystem::exists(folder.File("settings.ini")));
}

// One write, with the complete file before and after it. A null value stands for deleting the key,
// and a null key for deleting the section.
struct WriteCase {
    const char* name;
    std::optional<std::string> before; // no file when empty
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

TEST_F(ProfileTest, WritesReplaceInPlaceAndAddWhereTheyBelong) {
    const std::string twoSections = "[A]\r\nfirst=1\r\nsecond=2\r\n[B]\r\nfirst=9\r\n";
    const WriteCase cases[] = {
        {"creates the file and the section", std::nullopt, "MIGRATED", "DORVNetVolID", "000002",
         "[MIGRATED]\r\nDORVNetVolID=000002\r\n"},
        {"replaces the key where it stands, keeping its spelling", twoSections, "a", "FIRST", "3",
         "[A]\r\nfirst=3\r\nsecond=2\r\n[B]\r\nfirst=9\r\n"},
        {"adds a key at the end of its section", twoSections, "A", "third", "3",
         "[A]\r\nfirst=1\r\nsecond=2\r\nthird=3\r\n[B]\r\nfirst=9\r\n"},
        {"adds a section at the end of the file", twoSections, "C", "k", "v",
         "[A]\r\nfirst=1\r\nsecond=2\r\n[B]\r\nfirst=9\r\n[C]\r\nk=v\r\n"},
        {"writes an empty value", twoSections, "B", "first", "",
         "[A]\r\nfirst=1\r\nsecond=2\r\n[B]\r\nfirst=\r\n"},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(folder.File("settings.ini"));
        if (c.before)
            folder.Write("settings.ini", *c.before);
        EXPECT_TRUE(WritePrivateProfileStringA(c.section, c.key, c.value, file.c_str()));
        EXPECT_EQ(Visible(folder.Read("settings.ini")), Visible(c.after));
    }
}

TEST_F(ProfileTest, WrittenValuesReadBackAsTheReadingRulesSay) {
    // Blanks around a value and a matching pair of quotes do not survive the round trip, but an
    // equals sign inside the value does, because the line is split at its first one.
    const struct {
        const char* written;
        std::string read;
    } cases[] = {
        {"000002", "000002"},   {"  padded  ", "padded"}, {"      ", ""}, {"", ""},
        {"'quoted'", "quoted"}, {"a=b", "a=b"},
    };
    // The file stays between the cases, so every write after the first replaces the value of the
    // one before. The key is written as Key and read as key, which relies on names matching
    // without regard to case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        ASSERT_TRUE(WritePrivateProfileStringA("MIGRATED", "Key", c.written, file.c_str()));
        DWORD copied = 0;
        EXPECT_EQ(ReadValue("MIGRATED", "key", "", 260, copied), c.read);
    }
}

TEST_F(ProfileTest, ASectionAddedAfterALastLineEndingInACarriageReturnReadsBack) {
    // The last line ends in a lone carriage return without a line feed. The new section header
    // must still begin a line of its own, or the read below would give the fallback.
    folder.Write("settings.ini", "[A]\r\nfirst=1\r");
    ASSERT_TRUE(WritePrivateProfileStringA("C", "k", "v", file.c_str()));
    DWORD copied = 0;
    EXPECT_EQ(ReadValue("C", "k", "missing", 260, copied), "v");
}

TEST_F(ProfileTest, WriteIntoAMissingFolderFailsAndCreatesNothing) {
    std::string missing = folder.Api("missing\\settings.ini");
    EXPECT_FALSE(WritePrivateProfileStringA("MIGRATED", "Key", "value", missing.c_str()));
    EXPECT_FALSE(std::filesystem::exists(folder.File("missing")));
    // Starts as a non-empty text, so the empty result has to be written by the call.
    char buffer[16] = "#";
    EXPECT_EQ(GetPrivateProfileStringA("MIGRATED", "Key", "", buffer, sizeof buffer, missing.c_str()), 0u);
    EXPECT_STREQ(buffer, "");
    // Checked again after the read, since neither the write nor the read may create the folder.
    EXPECT_FALSE(std::filesystem::exists(folder.File("missing")));
}

} // namespace
