// What only the linux stand-in's registry promises: the file the stand-in host keeps it in (read
// once, written whole after every change, refused when it is not a registry file), the return to
// an empty registry in memory, and the failure plan for changes under a key.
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

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

LONG SetText(HKEY key, const char* name, const std::string& text) {
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1));
}

// The text of value `name` of HKEY_CLASSES_ROOT\path, or "(none)".
std::string Text(const char* path, const char* name = nullptr) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "(none)";
    char text[256] = {};
    DWORD size = sizeof text - 1;
    LONG status = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? text : "(none)";
}

HKEY CreateClassesKey(const char* path) {
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CLASSES_ROOT, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr));
    return key;
}

class StandinRegistry : public ::testing::Test {
protected:
    void SetUp() override { standin::UseMemoryRegistry(); }
    void TearDown() override {
        standin::FailRegistryChanges("", ERROR_SUCCESS);
        standin::UseMemoryRegistry();
    }
    TempFolder folder_;
};

TEST_F(StandinRegistry, AFileKeepsTheTreeAcrossLoadsAndHoldsItAsText) {
    std::string file = folder_.File("registry.txt").string();
    ASSERT_TRUE(standin::UseRegistryFile(file)) << "a file that does not exist yet starts empty";

    HKEY key = CreateClassesKey("CLSID\\{C0BCBCFF-EBFB-4A81-9954-93EAFF221500}\\InprocServer32");
    ASSERT_EQ(ERROR_SUCCESS, SetText(key, nullptr, "C:\\Program Files\\Tarq \"DORV\"\\TarqDORVNet.dll"));
    ASSERT_EQ(ERROR_SUCCESS, SetText(key, "ThreadingModel", "Apartment"));
    DWORD number = 0x1234;
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetValueExA(key, "Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4));
    const BYTE bytes[] = {0x00, 0xFF, 0x0A};
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "Raw", 0, REG_BINARY, bytes, sizeof bytes));
    ASSERT_EQ(ERROR_SUCCESS, SetText(key, "Two\nLines", "a\nb"));
    RegCloseKey(key);
    RegCloseKey(CreateClassesKey("Empty Key"));

    EXPECT_EQ("DORVNet stand-in registry\n"
              "[HKEY_CLASSES_ROOT\\CLSID]\n"
              "[HKEY_CLASSES_ROOT\\CLSID\\{C0BCBCFF-EBFB-4A81-9954-93EAFF221500}]\n"
              "[HKEY_CLASSES_ROOT\\CLSID\\{C0BCBCFF-EBFB-4A81-9954-93EAFF221500}\\InprocServer32]\n"
              "@=\"C:\\\\Program Files\\\\Tarq \\\"DORV\\\"\\\\TarqDORVNet.dll\"\n"
              "\"ThreadingModel\"=\"Apartment\"\n"
              "\"Count\"=dword:00001234\n"
              "\"Raw\"=hex(3):00,ff,0a\n"
              "\"Two\\x0aLines\"=\"a\\x0ab\"\n"
              "[HKEY_CLASSES_ROOT\\Empty Key]\n",
              ReadFile(file));

    standin::UseMemoryRegistry();
    EXPECT_EQ("(none)", Text("CLSID\\{C0BCBCFF-EBFB-4A81-9954-93EAFF221500}\\InprocServer32"));
    ASSERT_TRUE(standin::UseRegistryFile(file));
    const char* server = "CLSID\\{C0BCBCFF-EBFB-4A81-9954-93EAFF221500}\\InprocServer32";
    EXPECT_EQ("C:\\Program Files\\Tarq \"DORV\"\\TarqDORVNet.dll", Text(server));
    EXPECT_EQ("Apartment", Text(server, "ThreadingModel"));
    HKEY loaded = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CLASSES_ROOT, server, 0, KEY_READ, &loaded));
    DWORD type = 0;
    BYTE raw[8];
    DWORD size = sizeof raw;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(loaded, "Raw", nullptr, &type, raw, &size));
    EXPECT_EQ(static_cast<DWORD>(REG_BINARY), type);
    EXPECT_EQ(std::string("\x00\xFF\x0A", 3), std::string(reinterpret_cast<char*>(raw), size));
    size = sizeof raw;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(loaded, "Count", nullptr, &type, raw, &size));
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
    RegCloseKey(loaded);
    EXPECT_EQ("a\nb", Text(server, "Two\nLines"));

    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyA(HKEY_CLASSES_ROOT, "Empty Key"));
    EXPECT_EQ(std::string::npos, ReadFile(file).find("Empty Key")) << "a deletion is saved too";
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
        {"DORVNet stand-in registry\n[HKEY_CLASSES_ROOT\\A]\n\"n\"=hex(3):0g\n", "malformed value line"},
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

TEST_F(StandinRegistry, AChangeThatCannotBeSavedStaysInMemoryAndSaysSo) {
    std::filesystem::create_directory(folder_.File("sub"));
    std::string file = folder_.File("sub/registry.txt").string();
    ASSERT_TRUE(standin::UseRegistryFile(file));
    std::filesystem::remove(folder_.File("sub"));
    HKEY key = nullptr;
    EXPECT_EQ(ERROR_CANTWRITE,
              RegCreateKeyExA(HKEY_CLASSES_ROOT, "Unsaved", 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr));
    EXPECT_EQ(nullptr, key);
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CLASSES_ROOT, "Unsaved", 0, KEY_READ, &key));
    RegCloseKey(key);
}

TEST_F(StandinRegistry, ReturningToMemoryEmptiesTheRegistryAndOrphansOpenHandles) {
    HKEY key = CreateClassesKey("Before");
    standin::UseMemoryRegistry();
    EXPECT_EQ(ERROR_KEY_DELETED, SetText(key, "x", "y"));
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(key));
    EXPECT_EQ("(none)", Text("Before"));
}

TEST_F(StandinRegistry, PlannedFailuresRefuseChangesAtAndBelowTheKeyOnly) {
    HKEY existing = CreateClassesKey("Planned\\Existing");
    standin::FailRegistryChanges("HKEY_CLASSES_ROOT\\planned", ERROR_ACCESS_DENIED);

    HKEY key = nullptr;
    EXPECT_EQ(ERROR_ACCESS_DENIED,
              RegCreateKeyExA(HKEY_CLASSES_ROOT, "Planned\\New", 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr));
    EXPECT_EQ(ERROR_ACCESS_DENIED, SetText(existing, "x", "y"));
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyA(HKEY_CLASSES_ROOT, "Planned\\Existing"));
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CLASSES_ROOT, "Planned\\Existing", 0, KEY_READ, &key))
        << "opening is no change";
    RegCloseKey(key);
    RegCloseKey(CreateClassesKey("PlannedNot"));
    RegCloseKey(CreateClassesKey("Elsewhere"));

    standin::FailRegistryChanges("", ERROR_SUCCESS);
    EXPECT_EQ(ERROR_SUCCESS, SetText(existing, "x", "y"));
    RegCloseKey(existing);
}

} // namespace
