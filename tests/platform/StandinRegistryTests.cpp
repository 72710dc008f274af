// The linux stand-in's registry controls that dorvnet and the tests rely on: the file the stand-in
// host keeps the registration in between runs (read once, written whole after every change, holding
// keys and texts only, refused when it is not a registry file), the return to an empty registry in
// memory, and the failure plan for changes under a key.
#include <windows.h>
#include <winreg.h>
#include <testcontrols/registry.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/TempFolder.h"

namespace {

// Binary mode gives the bytes as they are on disk, with no change to line endings. A file that
// cannot be opened reads as an empty string.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The size includes the terminator, as REG_SZ data should: "a\nb" is stored as 4 bytes. A null
// name sets the key's default value.
LONG SetText(HKEY key, const char* name, const std::string& text) {
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1));
}

// The text of value `name` of HKEY_CLASSES_ROOT\path, or "(none)".
std::string Text(const char* path, const char* name = nullptr) {
    HKEY key = nullptr;
    // A missing key and a missing value give the same answer, so callers need not tell the two
    // apart.
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "(none)";
    // The buffer starts as zeros and one byte less than its size is offered, so the text is
    // terminated even if the stored data is not.
    char text[256] = {};
    DWORD size = sizeof text - 1;
    LONG status = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
    // The key is closed before the result is looked at, so a failed query leaves no handle open.
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? text : "(none)";
}

// Opens the key if it exists and makes it, with any missing parents, if not. The caller closes the
// handle. The check is an EXPECT because GoogleTest's ASSERTs work only in functions that return
// void; on failure the caller gets null.
HKEY CreateClassesKey(const char* path) {
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CLASSES_ROOT, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr));
    return key;
}

// The registry and its failure plan belong to the process, so each test starts from an empty
// registry in memory and hands the same back. TearDown also runs when an ASSERT ends a test early,
// so no plan outlives its test.
class StandinRegistry : public ::testing::Test {
protected:
    void SetUp() override { standin::UseMemoryRegistry(); }
    void TearDown() override {
        standin::FailRegistryChanges("", ERROR_SUCCESS);
        // This leaves the registry file while the folder that holds it still exists.
        standin::UseMemoryRegistry();
    }
    TempFolder folder_;
};

TEST_F(StandinRegistry, AFileKeepsTheKeysAndTextsAcrossLoads) {
    std::string file = folder_.File("registry.txt").string();
    ASSERT_TRUE(standin::UseRegistryFile(file)) << "a file that does not exist yet starts empty";

    HKEY key = CreateClassesKey("CLSID\\{C0BCBCFF-EBFB-4A81-9954-93EAFF221500}\\InprocServer32");
    ASSERT_EQ(ERROR_SUCCESS, SetText(key, nullptr, "C:\\Program Files\\Tarq \"DORV\"\\TarqDORVNet.dll"));
    ASSERT_EQ(ERROR_SUCCESS, SetText(key, "ThreadingModel", "Apartment"));
    RegCloseKey(key);
    RegCloseKey(CreateClassesKey("Empty Key"));

    EXPECT_EQ("DORVNet stand-in registry\n"
              "[HKEY_CLASSES_ROOT\\CLSID]\n"
              "[HKEY_CLASSES_ROOT\\CLSID\\{C0BCBCFF-EBFB-4A81-9954-93EAFF221500}]\n"
              "[HKEY_CLASSES_ROOT\\CLSID\\{C0BCBCFF-EBFB-4A81-9954-93EAFF221500}\\InprocServer32]\n"
              "@=\"C:\\\\Program Files\\\\Tarq \\\"DORV\\\"\\\\TarqDORVNet.dll\"\n"
              "\"ThreadingModel\"=\"Apartment\"\n"
              "[HKEY_CLASSES_ROOT\\Empty Key]\n",
              ReadFile(file));

    standin::UseMemoryRegistry();
    EXPECT_EQ("(none)", Text("CLSID\\{C0BCBCFF-EBFB-4A81-9954-93EAFF221500}\\InprocServer32"));
    ASSERT_TRUE(standin::UseRegistryFile(file));
    const char* server = "CLSID\\{C0BCBCFF-EBFB-4A81-9954-93EAFF221500}\\InprocServer32";
    EXPECT_EQ("C:\\Program Files\\Tarq \"DORV\"\\TarqDORVNet.dll", Text(server));
    EXPECT_EQ("Apartment", Text(server, "ThreadingModel"));

    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyA(HKEY_CLASSES_ROOT, "Empty Key"));
    EXPECT_EQ(std::string::npos, ReadFile(file).find("Empty Key")) << "a deletion is saved too";
}

// What the file cannot hold is refused before anything changes, in memory or in the file.
TEST_F(StandinRegistry, AChangeTheFileCannotHoldIsRefused) {
    std::string file = folder_.File("registry.txt").string();
    ASSERT_TRUE(standin::UseRegistryFile(file));
    HKEY key = CreateClassesKey("Kept");
    const std::string saved = ReadFile(file);
    DWORD number = 7;
    EXPECT_EQ(ERROR_CANTWRITE,
              RegSetValueExA(key, "Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number));
    EXPECT_EQ(ERROR_CANTWRITE, SetText(key, "Two\nLines", "x"));
    EXPECT_EQ(ERROR_CANTWRITE, SetText(key, "Text", "a\nb"));
    const BYTE unterminated[] = {'a', 'b'};
    EXPECT_EQ(ERROR_CANTWRITE, RegSetValueExA(key, "Text", 0, REG_SZ, unterminated, sizeof unterminated));
    HKEY made = nullptr;
    EXPECT_EQ(ERROR_CANTWRITE, RegCreateKeyExA(key, "Line\rBreak", 0, nullptr, REG_OPTION_NON_VOLATILE,
                                               KEY_ALL_ACCESS, nullptr, &made, nullptr));
    EXPECT_EQ(nullptr, made);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(key, "Count", nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(key, "Text", nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyExA(key, "Line\rBreak", 0, KEY_READ, &made));
    EXPECT_EQ(saved, ReadFile(file));
    RegCloseKey(key);
}

TEST_F(StandinRegistry, AFileThatIsNotARegistryIsRefusedAndChangesNothing) {
    RegCloseKey(CreateClassesKey("Kept"));
    struct Case {
        const char* content;
        const char* reason;
    };
    const Case cases[] = {
        {"[HKEY_CLASSES_ROOT\\A]\n", "not a stand-in registry file"},
        {"", "not a stand-in registry file"},
        {"DORVNet stand-in registry\n[HKEY_NOWHERE\\A]\n", "key outside the predefined roots"},
        {"DORVNet stand-in registry\n@=\"x\"\n", "value before the first key"},
        {"DORVNet stand-in registry\n[HKEY_CLASSES_ROOT\\A]\n\"unclosed=\"x\"\n", "malformed value line"},
        {"DORVNet stand-in registry\n[HKEY_CLASSES_ROOT\\A]\n\"n\"=dword:00000001\n", "malformed value line"},
        {"DORVNet stand-in registry\n[HKEY_CLASSES_ROOT\\A\n", "key line without its closing bracket"},
    };
    for (const Case& c : cases) {
        folder_.Write("bad.txt", c.content);
        std::string error;
        EXPECT_FALSE(standin::UseRegistryFile(folder_.File("bad.txt").string(), &error)) << c.content;
        EXPECT_NE(std::string::npos, error.find(c.reason)) << error;
        EXPECT_EQ("(none)", Text("A"));
        HKEY key = nullptr;
        EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CLASSES_ROOT, "Kept", 0, KEY_READ, &key)) << c.content;
        RegCloseKey(key);
    }
}

// The handle is kept open across the reset. Using it then fails as for a deleted key instead of
// reaching the new registry, but it can still be closed in the normal way.
TEST_F(StandinRegistry, ReturningToMemoryEmptiesTheRegistryAndOrphansOpenHandles) {
    HKEY key = CreateClassesKey("Before");
    standin::UseMemoryRegistry();
    EXPECT_EQ(ERROR_KEY_DELETED, SetText(key, "x", "y"));
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(key));
    EXPECT_EQ("(none)", Text("Before"));
}

TEST_F(StandinRegistry, PlannedFailuresRefuseChangesAtAndBelowTheKeyOnly) {
    // Made before the plan is set, since the plan would refuse its creation.
    HKEY existing = CreateClassesKey("Planned\\Existing");
    // The plan names the key in lower case while the calls below write Planned, so names are
    // matched without regard to case.
    standin::FailRegistryChanges("HKEY_CLASSES_ROOT\\planned", ERROR_ACCESS_DENIED);

    HKEY key = nullptr;
    EXPECT_EQ(ERROR_ACCESS_DENIED,
              RegCreateKeyExA(HKEY_CLASSES_ROOT, "Planned\\New", 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr));
    // The handle was opened before the plan was set. It is refused all the same, so the plan is
    // checked at each change and not when a key is opened.
    EXPECT_EQ(ERROR_ACCESS_DENIED, SetText(existing, "x", "y"));
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyA(HKEY_CLASSES_ROOT, "Planned\\Existing"));
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CLASSES_ROOT, "Planned\\Existing", 0, KEY_READ, &key))
        << "opening is no change";
    RegCloseKey(key);
    // PlannedNot begins with the same letters but is a different key, so the match must end at a
    // whole key name and not at a prefix.
    RegCloseKey(CreateClassesKey("PlannedNot"));
    RegCloseKey(CreateClassesKey("Elsewhere"));

    standin::FailRegistryChanges("", ERROR_SUCCESS);
    // The same handle works again once the plan is withdrawn, so the refused deletion did leave
    // the key in place.
    EXPECT_EQ(ERROR_SUCCESS, SetText(existing, "x", "y"));
    RegCloseKey(existing);
}

} // namespace
