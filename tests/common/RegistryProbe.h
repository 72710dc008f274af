// Reading and clearing registry keys in the component's tests, through the registry API itself.
#pragma once

#include <windows.h>
#include <winreg.h>

#include <optional>
#include <string>
#include <vector>

namespace componenttest {

inline bool KeyExists(HKEY root, const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// The text of value `name` (the default value when null) of the key, or nothing when the key or
// the value is missing or is not text.
inline std::optional<std::string> KeyText(HKEY root, const std::string& path, const char* name = nullptr) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    char text[1024] = {};
    DWORD size = sizeof text - 1;
    DWORD type = REG_NONE;
    LONG status = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ)
        return std::nullopt;
    return std::string(text);
}

// The names an enumeration of the registry (RegEnumKeyExA, RegEnumValueA) gives for the key, in
// its order; empty for a missing key.
template <class Enumeration>
std::vector<std::string> EnumeratedNames(HKEY root, const std::string& path, Enumeration enumerate) {
    std::vector<std::string> names;
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    for (DWORD index = 0;; ++index) {
        char name[256];
        DWORD length = sizeof name;
        if (enumerate(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.push_back(name);
    }
    RegCloseKey(key);
    return names;
}

// The names of the key's subkeys, in the registry's order; empty for a missing key.
inline std::vector<std::string> Subkeys(HKEY root, const std::string& path) {
    return EnumeratedNames(root, path, RegEnumKeyExA);
}

// The names of the key's values ("" for the default value).
inline std::vector<std::string> ValueNames(HKEY root, const std::string& path) {
    return EnumeratedNames(root, path, RegEnumValueA);
}

inline void DeleteTree(HKEY root, const std::string& path) {
    for (const std::string& subkey : Subkeys(root, path))
        DeleteTree(root, path + "\\" + subkey);
    RegDeleteKeyA(root, path.c_str());
}

// Creates the key (and those above it) and sets the text value `name`; false when either fails.
inline bool SetKeyText(HKEY root, const std::string& path, const char* name, const std::string& text) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return false;
    LONG status = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

} // namespace componenttest
