// The registry calls the component's registrar and registration make, as the platform answers them:
// keys made on the way, names without regard to case, default and named values, the sizes handed
// back, deleting only keys without subkeys, enumeration, and handles that carry their access or
// outlive their key. Everything happens under a scratch key of HKEY_CURRENT_USER.
#include <windows.h>
#include <winreg.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Checks the registry functions on real keys below one scratch key of the current user. The
// fixture clears and creates that key before each test and removes it afterwards, so tests start
// from an empty key and share nothing else. Test bodies work through small helpers that create,
// open, list and fill keys relative to the scratch handle. Handles opened in a test are closed by
// that test, while the scratch handle belongs to the fixture.
const char kScratch[] = "Software\\DORVNet Tests\\Registry";

// Removes a key with everything below it, deepest keys first, because RegDeleteKeyA refuses a key
// that still has subkeys. A path that cannot be opened is skipped quietly, so calling this for a
// key that does not exist is fine.
void DeleteTree(HKEY parent, const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(parent, path.c_str(), 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS)
        return;
    for (;;) {
        char name[256];
        DWORD length = sizeof name;
        // Index 0 is asked for each time because removing a child moves the next one into its
        // place; a rising index would skip keys. The length goes in as the buffer's capacity and
        // comes back as the name's length, so it is set anew for each call.
        if (RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        DeleteTree(key, name);
    }
    // Closed before the deletion, since a deleted key lingers until its last handle is closed.
    RegCloseKey(key);
    RegDeleteKeyA(parent, path.c_str());
}

class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears what a run that ended before its TearDown may have left; leftovers would change
        // dispositions and listings.
        DeleteTree(HKEY_CURRENT_USER, kScratch);
        // A fatal failure here makes the framework skip the test body, so no test runs without a
        // scratch key.
        ASSERT_EQ(ERROR_SUCCESS,
                  RegCreateKeyExA(HKEY_CURRENT_USER, kScratch, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &scratch_, nullptr));
    }
    void TearDown() override {
        RegCloseKey(scratch_);
        DeleteTree(HKEY_CURRENT_USER, kScratch);
    }

    // Creates `path` under the scratch key; gives the disposition.
    DWORD Create(const char* path) {
        HKEY key = nullptr;
        DWORD disposition = 0;
        EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExA(scratch_, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                                 KEY_ALL_ACCESS, nullptr, &key, &disposition))
            << path;
        // Only the disposition is wanted. Leaving the handle open would leak it and keep the key
        // alive after a deletion.
        RegCloseKey(key);
        return disposition;
    }
    // On success the caller owns the handle and must close it.
    LONG Open(const char* path, REGSAM access, HKEY* key) {
        return RegOpenKeyExA(scratch_, path, 0, access, key);
    }
    // Lists the direct subkeys in the order the platform gives them. Running out of items is the
    // expected end; another status is recorded as a failure and also ends the loop.
    std::vector<std::string> Subkeys(HKEY key) {
        std::vector<std::string> names;
        for (DWORD index = 0;; ++index) {
            char name[256];
            DWORD length = sizeof name;
            LONG status = RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
            if (status != ERROR_SUCCESS) {
                EXPECT_EQ(ERROR_NO_MORE_ITEMS, status);
                break;
            }
            EXPECT_EQ(std::string(name).size(), length);
            names.push_back(name);
        }
        return names;
    }
    // The stored size includes the terminator, so a 10-character text takes 11 bytes. A null name
    // sets the key's default value.
    static LONG SetText(HKEY key, const char* name, const std::string& text) {
        return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>(text.size() + 1));
    }

    HKEY scratch_ = nullptr;
};

// The first call creates a, b and c in one step. Opening b afterwards with the disposition of an
// existing key proves that the keys in between were really made.
TEST_F(Registry, CreatingMakesTheKeysOnTheWayAndOpensAnExistingKey) {
    EXPECT_EQ(static_cast<DWORD>(REG_CREATED_NEW_KEY), Create("a\\b\\c"));
    EXPECT_EQ(static_cast<DWORD>(REG_OPENED_EXISTING_KEY), Create("a\\b\\c"));
    EXPECT_EQ(static_cast<DWORD>(REG_OPENED_EXISTING_KEY), Create("a\\b"));
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, Open("a\\b\\c", KEY_READ, &key));
    RegCloseKey(key);
    // The variable still holds the old, closed handle at this point, so the null checked next must
    // have been stored by the failed call.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, Open("a\\x", KEY_READ, &key));
    EXPECT_EQ(nullptr, key);

    // A subkey path is relative to its parent and must not begin with a backslash.
    EXPECT_EQ(ERROR_BAD_PATHNAME, RegCreateKeyExA(scratch_, "\\a", 0, nullptr, REG_OPTION_NON_VOLATILE,
                                                  KEY_ALL_ACCESS, nullptr, &key, nullptr));
}

TEST_F(Registry, NamesMatchWithoutRegardToCaseAndKeepTheirCase) {
    Create("MixedCase");
    EXPECT_EQ(static_cast<DWORD>(REG_OPENED_EXISTING_KEY), Create("MIXEDCASE"));
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, Open("mixedcase", KEY_ALL_ACCESS, &key));
    ASSERT_EQ(ERROR_SUCCESS, SetText(key, "ThreadingModel", "Apartment"));
    char text[32] = {};
    DWORD size = sizeof text;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "threadingmodel", nullptr, nullptr,
                                              reinterpret_cast<BYTE*>(text), &size));
    EXPECT_STREQ("Apartment", text);
    RegCloseKey(key);
    // Opening the key as MIXEDCASE neither adds a second key nor changes the spelling it was
    // created with.
    EXPECT_EQ(std::vector<std::string>{"MixedCase"}, Subkeys(scratch_));
}

// The platform promises no order of subkeys; the registrar's removal of a tree takes subkey 0 until
// there is none, and the registry command sorts what it lists.
TEST_F(Registry, EverySubkeyIsEnumeratedOnceByTheNameItWasGiven) {
    for (const char* name : {"b", "A", "c", "Z"})
        Create(name);
    std::vector<std::string> names = Subkeys(scratch_);
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"A", "Z", "b", "c"}), names);

    char small[1];
    DWORD length = sizeof small;
    EXPECT_EQ(ERROR_MORE_DATA,
              RegEnumKeyExA(scratch_, 0, small, &length, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(Registry, DefaultAndNamedValuesGiveTheirTypeAndSize) {
    DWORD type = 0;
    DWORD size = 0;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(scratch_, nullptr, nullptr, &type, nullptr, &size))
        << "a default value that was never set";

    ASSERT_EQ(ERROR_SUCCESS, SetText(scratch_, nullptr, "Bank Class"));
    ASSERT_EQ(ERROR_SUCCESS, SetText(scratch_, "ThreadingModel", "Apartment"));
    size = 0;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(scratch_, "", nullptr, &type, nullptr, &size));
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
    EXPECT_EQ(11u, size);

    char small[4];
    size = sizeof small;
    EXPECT_EQ(ERROR_MORE_DATA,
              RegQueryValueExA(scratch_, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size));
    EXPECT_EQ(11u, size);

    char text[32] = {};
    size = sizeof text;
    EXPECT_EQ(ERROR_SUCCESS,
              RegQueryValueExA(scratch_, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size));
    EXPECT_STREQ("Bank Class", text);
    EXPECT_EQ(11u, size);

    ASSERT_EQ(ERROR_SUCCESS, SetText(scratch_, nullptr, "Replaced"));
    size = sizeof text;
    EXPECT_EQ(ERROR_SUCCESS,
              RegQueryValueExA(scratch_, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size));
    EXPECT_STREQ("Replaced", text);
}

TEST_F(Registry, ValuesAreEnumeratedWithNameAndData) {
    ASSERT_EQ(ERROR_SUCCESS, SetText(scratch_, "first", "1"));
    DWORD number = 7;
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(scratch_, "second", 0, REG_DWORD,
                                            reinterpret_cast<const BYTE*>(&number), sizeof number));
    std::vector<std::string> names;
    for (DWORD index = 0;; ++index) {
        char name[64];
        // Both lengths are capacities on the way in and actual sizes on the way out, so each round
        // needs fresh values.
        DWORD length = sizeof name;
        DWORD type = 0;
        BYTE data[16];
        DWORD size = sizeof data;
        LONG status = RegEnumValueA(scratch_, index, name, &length, nullptr, &type, data, &size);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(ERROR_SUCCESS, status);
        // Packs name, type and data size into one text: first:1:2 is a REG_SZ of one character
        // plus terminator, and second:4:4 is a REG_DWORD of four bytes.
        names.push_back(name + std::string(":") + std::to_string(type) + ":" + std::to_string(size));
    }
    // Sorted because the order in which values are enumerated is not guaranteed.
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"first:1:2", "second:4:4"}), names);
}

// The parent can go only once its child is gone, and deleting it a second time reports that it is
// missing.
TEST_F(Registry, OnlyAKeyWithoutSubkeysCanBeDeleted) {
    Create("parent\\child");
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyA(scratch_, "parent"));
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(scratch_, "parent\\child"));
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(scratch_, "parent"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteKeyA(scratch_, "parent"));
    EXPECT_TRUE(Subkeys(scratch_).empty());
}

TEST_F(Registry, AHandleOpenedForReadingCannotSetValues) {
    Create("readonly");
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, Open("readonly", KEY_READ, &key));
    // The rights are fixed when the handle is opened, and KEY_READ does not include setting
    // values, even though the user may write to the key.
    EXPECT_EQ(ERROR_ACCESS_DENIED, SetText(key, "x", "y"));
    RegCloseKey(key);
}

TEST_F(Registry, AHandleToADeletedKeyFails) {
    Create("doomed");
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, Open("doomed", KEY_ALL_ACCESS, &key));
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyA(scratch_, "doomed"));
    // The handle outlives the key: using it reports the deletion, yet it still has to be closed,
    // and closing succeeds.
    EXPECT_EQ(ERROR_KEY_DELETED, SetText(key, "x", "y"));
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(key));
}

} // namespace
