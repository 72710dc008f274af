// The stand-in's registry: one tree of keys in memory, optionally kept in a file of keys and texts (testcontrols/registry.h).
#include <windows.h>
#include <winreg.h>
#include <testcontrols/registry.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "text_case.h"

namespace {

using standin::SameNoCase;
using standin::Upper;

// Orders names as the registry enumerates them: alphabetically without regard to case.
struct NoCaseLess {
    using is_transparent = void;
    bool operator()(std::string_view left, std::string_view right) const {
        size_t common = left.size() < right.size() ? left.size() : right.size();
        for (size_t i = 0; i < common; ++i) {
            unsigned char a = static_cast<unsigned char>(Upper(left[i]));
            unsigned char b = static_cast<unsigned char>(Upper(right[i]));
            if (a != b)
                return a < b;
        }
        return left.size() < right.size();
    }
};

struct Value {
    std::string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

struct Key {
    std::string name;
    // The key holding this one; null for a root and for a key that has been deleted.
    Key* parent = nullptr;
    bool deleted = false;
    std::map<std::string, std::shared_ptr<Key>, NoCaseLess> subkeys;
    std::vector<Value> values;

    Value* FindValue(std::string_view valueName) {
        for (Value& value : values) {
            if (SameNoCase(value.name, valueName))
                return &value;
        }
        return nullptr;
    }

    // A new subkey of this key, held by it.
    std::shared_ptr<Key> AddSubkey(std::string_view subkeyName) {
        auto made = std::make_shared<Key>();
        made->name = std::string(subkeyName);
        made->parent = this;
        subkeys.emplace(made->name, made);
        return made;
    }
};

// An open handle: the key and the access it was opened with.
struct OpenKey {
    std::shared_ptr<Key> key;
    REGSAM access;
};

constexpr const char* kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                      "HKEY_USERS"};
constexpr size_t kRootCount = sizeof(kRootNames) / sizeof(kRootNames[0]);

struct Registry {
    std::shared_ptr<Key> roots[kRootCount];
    std::set<OpenKey*> handles;
    std::string file;
    std::string failingPath;
    LONG failingError = ERROR_SUCCESS;

    Registry() { Reset(); }

    void Reset() {
        for (size_t root = 0; root < kRootCount; ++root) {
            if (roots[root])
                MarkDeleted(*roots[root]);
            roots[root] = std::make_shared<Key>();
            roots[root]->name = kRootNames[root];
        }
    }

    static void MarkDeleted(Key& key) {
        key.deleted = true;
        key.parent = nullptr;
        for (auto& [name, subkey] : key.subkeys)
            MarkDeleted(*subkey);
    }
};

std::mutex g_lock;

Registry& State() {
    static Registry registry;
    return registry;
}

std::string FullPath(const Key& key) {
    std::string path = key.name;
    for (const Key* above = key.parent; above; above = above->parent)
        path = above->name + "\\" + path;
    return path;
}

// Whether the failure plan refuses changes to `key` (its full path given as `path`).
LONG PlannedFailure(const std::string& path) {
    const Registry& registry = State();
    if (registry.failingPath.empty())
        return ERROR_SUCCESS;
    if (path.size() < registry.failingPath.size())
        return ERROR_SUCCESS;
    if (!SameNoCase(std::string_view(path).substr(0, registry.failingPath.size()), registry.failingPath))
        return ERROR_SUCCESS;
    if (path.size() > registry.failingPath.size() && path[registry.failingPath.size()] != '\\')
        return ERROR_SUCCESS;
    return registry.failingError;
}

// ---- saving and loading ----

// Whether the file can hold a name or a text: it is one line of it, so no line break, and no zero.
bool FitsOnALine(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// The text of a value the file can hold: a REG_SZ of one terminated text that fits on a line, which
// is every value the registrar writes.
std::optional<std::string_view> SavedText(DWORD type, const BYTE* data, DWORD size) {
    if (type != REG_SZ || size == 0 || data[size - 1] != 0)
        return std::nullopt;
    std::string_view text(reinterpret_cast<const char*>(data), size - 1);
    if (!FitsOnALine(text))
        return std::nullopt;
    return text;
}

// Quoted text: backslash and quotation mark escaped by a backslash.
void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
}

void AppendKey(std::string& out, const Key& key, const std::string& path) {
    out += '[' + path + "]\n";
    for (const Value& value : key.values) {
        if (value.name.empty())
            out += '@';
        else
            AppendQuoted(out, value.name);
        out += '=';
        AppendQuoted(out, *SavedText(value.type, value.data.data(), static_cast<DWORD>(value.data.size())));
        out += '\n';
    }
    for (const auto& [name, subkey] : key.subkeys)
        AppendKey(out, *subkey, path + "\\" + subkey->name);
}

constexpr const char* kFileHeader = "DORVNet stand-in registry";

// Writes the whole tree beside the file and renames it over the file, so that a process ended
// in the middle leaves the registry it had, as the system's registry does.
LONG Save() {
    Registry& registry = State();
    if (registry.file.empty())
        return ERROR_SUCCESS;
    std::string text = std::string(kFileHeader) + "\n";
    for (size_t root = 0; root < kRootCount; ++root) {
        for (const auto& [name, subkey] : registry.roots[root]->subkeys)
            AppendKey(text, *subkey, std::string(kRootNames[root]) + "\\" + subkey->name);
    }
    std::string beside = registry.file + ".new";
    {
        std::ofstream out(beside, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) {
            std::remove(beside.c_str());
            return ERROR_CANTWRITE;
        }
    }
    if (std::rename(beside.c_str(), registry.file.c_str()) != 0) {
        std::remove(beside.c_str());
        return ERROR_CANTWRITE;
    }
    return ERROR_SUCCESS;
}

// Reads a quoted text at the start of `line`, removing it; nothing when it is malformed.
std::optional<std::string> TakeQuoted(std::string_view& line) {
    if (line.empty() || line.front() != '"')
        return std::nullopt;
    std::string text;
    size_t i = 1;
    for (; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && ++i == line.size())
            return std::nullopt;
        text += line[i];
    }
    if (i == line.size())
        return std::nullopt;
    line.remove_prefix(i + 1);
    return text;
}

std::optional<Value> ParseValue(std::string_view line) {
    Value value;
    if (!line.empty() && line.front() == '@') {
        line.remove_prefix(1);
    } else {
        std::optional<std::string> name = TakeQuoted(line);
        if (!name || name->empty())
            return std::nullopt;
        value.name = *name;
    }
    if (line.empty() || line.front() != '=')
        return std::nullopt;
    line.remove_prefix(1);
    std::optional<std::string> text = TakeQuoted(line);
    if (!text || !line.empty())
        return std::nullopt;
    value.type = REG_SZ;
    value.data.assign(text->begin(), text->end());
    value.data.push_back(0);
    return value;
}

// Reads a registry file into new roots; false with the reason when it is not one.
bool Load(const std::string& path, std::shared_ptr<Key> (&roots)[kRootCount], std::string& error) {
    for (size_t root = 0; root < kRootCount; ++root) {
        roots[root] = std::make_shared<Key>();
        roots[root]->name = kRootNames[root];
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return true; // No file yet: an empty registry.
    std::string line;
    int number = 0;
    Key* current = nullptr;
    auto fail = [&](const char* why) {
        error = path + ":" + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (number == 1) {
            if (line != kFileHeader)
                return fail("not a stand-in registry file");
            continue;
        }
        if (line.empty())
            continue;
        if (line.front() == '[') {
            if (line.back() != ']')
                return fail("key line without its closing bracket");
            std::string_view keyPath = std::string_view(line).substr(1, line.size() - 2);
            size_t slash = keyPath.find('\\');
            std::string_view rootName = keyPath.substr(0, slash);
            current = nullptr;
            for (size_t root = 0; root < kRootCount; ++root) {
                if (SameNoCase(rootName, kRootNames[root]))
                    current = roots[root].get();
            }
            if (!current || slash == std::string_view::npos)
                return fail("key outside the predefined roots");
            keyPath.remove_prefix(slash + 1);
            while (!keyPath.empty()) {
                size_t next = keyPath.find('\\');
                std::string_view name = keyPath.substr(0, next);
                if (name.empty())
                    return fail("empty key name");
                auto found = current->subkeys.find(name);
                current =
                    found != current->subkeys.end() ? found->second.get() : current->AddSubkey(name).get();
                keyPath.remove_prefix(next == std::string_view::npos ? keyPath.size() : next + 1);
            }
            continue;
        }
        std::optional<Value> value = ParseValue(line);
        if (!value)
            return fail("malformed value line");
        if (!current)
            return fail("value before the first key");
        if (Value* existing = current->FindValue(value->name))
            *existing = std::move(*value);
        else
            current->values.push_back(std::move(*value));
    }
    if (number == 0)
        return fail("not a stand-in registry file");
    return true;
}

// ---- handles and paths ----

// The key and access of a handle; null for a handle that is not open.
const OpenKey* Resolve(HKEY handle, OpenKey& predefined) {
    Registry& registry = State();
    auto value = reinterpret_cast<ULONG_PTR>(handle);
    for (size_t root = 0; root < kRootCount; ++root) {
        if (value == (static_cast<ULONG_PTR>(static_cast<LONG>(0x80000000u + root)))) {
            predefined.key = registry.roots[root];
            predefined.access = KEY_ALL_ACCESS;
            return &predefined;
        }
    }
    auto* open = reinterpret_cast<OpenKey*>(handle);
    if (!registry.handles.count(open))
        return nullptr;
    return open;
}

// The names of a subkey path; ERROR_BAD_PATHNAME for a path that starts with a backslash or holds
// an empty name. A trailing backslash is allowed.
LONG SplitPath(LPCSTR subKey, std::vector<std::string_view>& names) {
    names.clear();
    if (!subKey)
        return ERROR_SUCCESS;
    std::string_view path(subKey);
    if (!path.empty() && path.front() == '\\')
        return ERROR_BAD_PATHNAME;
    if (!path.empty() && path.back() == '\\')
        path.remove_suffix(1);
    while (!path.empty()) {
        size_t next = path.find('\\');
        std::string_view name = path.substr(0, next);
        if (name.empty())
            return ERROR_BAD_PATHNAME;
        names.push_back(name);
        path.remove_prefix(next == std::string_view::npos ? path.size() : next + 1);
    }
    return ERROR_SUCCESS;
}

HKEY NewHandle(std::shared_ptr<Key> key, REGSAM access) {
    auto* open = new OpenKey{std::move(key), access};
    State().handles.insert(open);
    return reinterpret_cast<HKEY>(open);
}

// Where a subkey path from a handle starts: the handle's key and access, and the path's names.
// ERROR_INVALID_HANDLE for a handle that is not open, ERROR_BAD_PATHNAME for a malformed path,
// ERROR_KEY_DELETED when the handle's key has been deleted, in that order.
LONG StartPath(HKEY handle, LPCSTR subKey, OpenKey& start, std::vector<std::string_view>& names) {
    OpenKey predefined;
    const OpenKey* open = Resolve(handle, predefined);
    if (!open)
        return ERROR_INVALID_HANDLE;
    if (LONG status = SplitPath(subKey, names))
        return status;
    if (open->key->deleted)
        return ERROR_KEY_DELETED;
    start = *open;
    return ERROR_SUCCESS;
}

// The existing key a subkey path from a handle names; ERROR_FILE_NOT_FOUND when a key on the way
// does not exist, or the failures of StartPath.
LONG FindPath(HKEY handle, LPCSTR subKey, std::shared_ptr<Key>& key) {
    OpenKey start;
    std::vector<std::string_view> names;
    if (LONG status = StartPath(handle, subKey, start, names))
        return status;
    key = start.key;
    for (std::string_view name : names) {
        auto found = key->subkeys.find(name);
        if (found == key->subkeys.end())
            return ERROR_FILE_NOT_FOUND;
        key = found->second;
    }
    return ERROR_SUCCESS;
}

// The key of a handle for an operation that needs `right`: ERROR_INVALID_HANDLE for a handle that
// is not open, ERROR_KEY_DELETED when its key has been deleted, ERROR_ACCESS_DENIED when it was
// opened without the right, in that order.
LONG KeyWithRight(HKEY handle, REGSAM right, Key*& key) {
    OpenKey predefined;
    const OpenKey* open = Resolve(handle, predefined);
    if (!open)
        return ERROR_INVALID_HANDLE;
    if (open->key->deleted)
        return ERROR_KEY_DELETED;
    if (!(open->access & right))
        return ERROR_ACCESS_DENIED;
    // Predefined roots are held by the registry, other keys by their open handle.
    key = open->key.get();
    return ERROR_SUCCESS;
}

// The value's data into the caller's buffer, as RegQueryValueExA hands it out.
LONG CopyData(const Value& value, LPDWORD type, LPBYTE data, LPDWORD size) {
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    if (type)
        *type = value.type;
    if (!size)
        return ERROR_SUCCESS;
    DWORD needed = static_cast<DWORD>(value.data.size());
    if (!data) {
        *size = needed;
        return ERROR_SUCCESS;
    }
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (needed)
        std::memcpy(data, value.data.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

LONG CopyName(const std::string& name, LPSTR buffer, LPDWORD room) {
    if (!buffer || !room)
        return ERROR_INVALID_PARAMETER;
    if (*room < name.size() + 1)
        return ERROR_MORE_DATA;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *room = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

} // namespace

namespace standin {

void UseMemoryRegistry() {
    std::lock_guard<std::mutex> lock(g_lock);
    Registry& registry = State();
    registry.Reset();
    registry.file.clear();
}

bool UseRegistryFile(const std::string& path, std::string* error) {
    std::shared_ptr<Key> roots[kRootCount];
    std::string reason;
    if (!Load(path, roots, reason)) {
        if (error)
            *error = reason;
        return false;
    }
    std::lock_guard<std::mutex> lock(g_lock);
    Registry& registry = State();
    registry.Reset();
    for (size_t root = 0; root < kRootCount; ++root)
        registry.roots[root] = roots[root];
    registry.file = path;
    return true;
}

void FailRegistryChanges(const std::string& keyPath, LONG error) {
    std::lock_guard<std::mutex> lock(g_lock);
    State().failingPath = keyPath;
    State().failingError = error;
}

} // namespace standin

LSTATUS WINAPI RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD dwOptions, REGSAM samDesired,
                               const LPSECURITY_ATTRIBUTES, PHKEY phkResult, LPDWORD lpdwDisposition) {
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(g_lock);
    *phkResult = nullptr;
    if (dwOptions != REG_OPTION_NON_VOLATILE)
        return ERROR_INVALID_PARAMETER;
    OpenKey start;
    std::vector<std::string_view> names;
    if (LONG status = StartPath(hKey, lpSubKey, start, names))
        return status;
    std::shared_ptr<Key> key = start.key;
    bool created = false;
    bool mayCreate = (start.access & KEY_CREATE_SUB_KEY) != 0;
    for (std::string_view name : names) {
        auto found = key->subkeys.find(name);
        if (found != key->subkeys.end()) {
            key = found->second;
            continue;
        }
        if (!mayCreate)
            return ERROR_ACCESS_DENIED;
        if (!State().file.empty() && !FitsOnALine(name))
            return ERROR_CANTWRITE;
        std::string path = FullPath(*key) + "\\" + std::string(name);
        if (LONG failure = PlannedFailure(path))
            return failure;
        key = key->AddSubkey(name);
        created = true;
    }
    LONG saved = created ? Save() : ERROR_SUCCESS;
    if (saved != ERROR_SUCCESS)
        return saved;
    *phkResult = NewHandle(key, samDesired);
    if (lpdwDisposition)
        *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(g_lock);
    *phkResult = nullptr;
    std::shared_ptr<Key> key;
    if (LONG status = FindPath(hKey, lpSubKey, key))
        return status;
    *phkResult = NewHandle(key, samDesired);
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegCloseKey(HKEY hKey) {
    std::lock_guard<std::mutex> lock(g_lock);
    OpenKey predefined;
    const OpenKey* open = Resolve(hKey, predefined);
    if (!open)
        return ERROR_INVALID_HANDLE;
    if (open != &predefined) {
        auto* owned = const_cast<OpenKey*>(open);
        State().handles.erase(owned);
        delete owned;
    }
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
    if (!lpSubKey)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(g_lock);
    std::shared_ptr<Key> key;
    if (LONG status = FindPath(hKey, lpSubKey, key))
        return status;
    Key* parent = key->parent;
    if (!parent || !key->subkeys.empty())
        return ERROR_ACCESS_DENIED;
    if (LONG failure = PlannedFailure(FullPath(*key)))
        return failure;
    auto holder = key; // Keeps the key alive while its entry goes.
    parent->subkeys.erase(key->name);
    Registry::MarkDeleted(*key);
    return Save();
}

LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                              DWORD cbData) {
    if (!lpData && cbData)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(g_lock);
    Key* opened = nullptr;
    if (LONG status = KeyWithRight(hKey, KEY_SET_VALUE, opened))
        return status;
    Key& key = *opened;
    if (LONG failure = PlannedFailure(FullPath(key)))
        return failure;
    std::string_view name = lpValueName ? lpValueName : "";
    if (!State().file.empty() && (!FitsOnALine(name) || !SavedText(dwType, lpData, cbData)))
        return ERROR_CANTWRITE;
    Value* value = key.FindValue(name);
    if (!value) {
        key.values.push_back(Value{std::string(name), REG_NONE, {}});
        value = &key.values.back();
    }
    value->type = dwType;
    value->data.assign(lpData, lpData + cbData);
    return Save();
}

LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                LPBYTE lpData, LPDWORD lpcbData) {
    if (lpReserved)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(g_lock);
    Key* opened = nullptr;
    if (LONG status = KeyWithRight(hKey, KEY_QUERY_VALUE, opened))
        return status;
    Key& key = *opened;
    const Value* value = key.FindValue(lpValueName ? lpValueName : "");
    if (!value)
        return ERROR_FILE_NOT_FOUND;
    return CopyData(*value, lpType, lpData, lpcbData);
}

LSTATUS WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                             LPSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
    if (lpReserved)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(g_lock);
    Key* opened = nullptr;
    if (LONG status = KeyWithRight(hKey, KEY_ENUMERATE_SUB_KEYS, opened))
        return status;
    Key& key = *opened;
    if (dwIndex >= key.subkeys.size())
        return ERROR_NO_MORE_ITEMS;
    auto entry = key.subkeys.begin();
    std::advance(entry, dwIndex);
    if (LONG status = CopyName(entry->second->name, lpName, lpcchName))
        return status;
    if (lpClass && lpcchClass && *lpcchClass > 0)
        *lpClass = '\0';
    if (lpcchClass)
        *lpcchClass = 0;
    if (lpftLastWriteTime)
        *lpftLastWriteTime = FILETIME{0, 0};
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                             LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    if (lpReserved)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(g_lock);
    Key* opened = nullptr;
    if (LONG status = KeyWithRight(hKey, KEY_QUERY_VALUE, opened))
        return status;
    Key& key = *opened;
    if (dwIndex >= key.values.size())
        return ERROR_NO_MORE_ITEMS;
    const Value& value = key.values[dwIndex];
    if (LONG status = CopyName(value.name, lpValueName, lpcchValueName))
        return status;
    return CopyData(value, lpType, lpData, lpcbData);
}
