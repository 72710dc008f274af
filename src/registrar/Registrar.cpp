#include "registrar/Registrar.h"

#include <new>
#include <string>
#include <vector>

namespace {

using Action = ScriptAction;
using Statement = ScriptStatement;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The next field of `line` (up to a blank or '='), removed from it with the blanks after it.
std::string_view TakeField(std::string_view& line) {
    size_t end = 0;
    while (end < line.size() && !IsBlank(line[end]) && line[end] != '=')
        ++end;
    std::string_view field = line.substr(0, end);
    line.remove_prefix(end);
    line = Trimmed(line);
    return field;
}

// TEXT with its %NAME% and %% replaced; false for an unknown or unclosed name.
bool Expand(std::string_view text, std::span<const ScriptReplacement> replacements, std::string& expanded) {
    expanded.clear();
    while (!text.empty()) {
        size_t percent = text.find('%');
        expanded.append(text.substr(0, percent));
        if (percent == std::string_view::npos)
            return true;
        text.remove_prefix(percent + 1);
        size_t close = text.find('%');
        if (close == std::string_view::npos)
            return false;
        std::string_view name = text.substr(0, close);
        text.remove_prefix(close + 1);
        if (name.empty()) {
            expanded += '%';
            continue;
        }
        const ScriptReplacement* found = nullptr;
        for (const ScriptReplacement& replacement : replacements) {
            if (name == replacement.name)
                found = &replacement;
        }
        if (!found)
            return false;
        expanded.append(found->text);
    }
    return true;
}

} // namespace

bool ParseRegistrationScript(std::string_view script, std::span<const ScriptReplacement> replacements,
                             std::vector<ScriptStatement>& statements) {
    while (!script.empty()) {
        size_t end = script.find('\n');
        std::string_view line = Trimmed(script.substr(0, end));
        script.remove_prefix(end == std::string_view::npos ? script.size() : end + 1);
        if (line.empty() || line.front() == '#')
            continue;

        Statement statement;
        std::string_view keyword = TakeField(line);
        if (keyword == "key")
            statement.action = Action::Key;
        else if (keyword == "keep")
            statement.action = Action::Keep;
        else if (keyword == "replace")
            statement.action = Action::Replace;
        else if (keyword == "value")
            statement.action = Action::Value;
        else
            return false;

        std::string_view path = TakeField(line);
        if (path.empty() || path.front() == '\\')
            return false;
        statement.path = path;
        if (statement.action == Action::Value) {
            std::string_view name = TakeField(line);
            if (name.empty())
                return false;
            statement.valueName = name;
        }
        if (!line.empty()) {
            if (line.front() != '=' || statement.action == Action::Keep)
                return false;
            statement.hasText = true;
            if (!Expand(Trimmed(line.substr(1)), replacements, statement.text))
                return false;
        } else if (statement.action == Action::Value) {
            return false;
        }
        statements.push_back(std::move(statement));
    }
    return true;
}

namespace {

LONG SetText(HKEY key, const char* valueName, const std::string& text) {
    return RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1));
}

LONG Register(HKEY root, const Statement& statement) {
    if (statement.action == Action::Replace) {
        LONG deleted = DeleteKeyTree(root, statement.path.c_str());
        if (deleted != ERROR_SUCCESS && deleted != ERROR_FILE_NOT_FOUND)
            return deleted;
    }
    HKEY key = nullptr;
    LONG status = RegCreateKeyExA(root, statement.path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS)
        return status;
    if (statement.hasText)
        status = SetText(key, statement.action == Action::Value ? statement.valueName.c_str() : nullptr,
                         statement.text);
    RegCloseKey(key);
    return status;
}

LONG Remove(HKEY root, const Statement& statement) {
    switch (statement.action) {
    case Action::Keep:
    case Action::Value:
        return ERROR_SUCCESS;
    case Action::Replace: {
        LONG status = DeleteKeyTree(root, statement.path.c_str());
        return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
    }
    case Action::Key:
        break;
    }
    if (!KeyExistsWithoutSubkeys(root, statement.path.c_str()))
        return ERROR_SUCCESS;
    LONG status = RegDeleteKeyA(root, statement.path.c_str());
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

} // namespace

HRESULT RunRegistrationScript(HKEY root, std::string_view script, ScriptMode mode,
                              std::span<const ScriptReplacement> replacements) noexcept {
    try {
        std::vector<Statement> statements;
        if (!ParseRegistrationScript(script, replacements, statements))
            return E_INVALIDARG;
        if (mode == ScriptMode::Register) {
            for (const Statement& statement : statements) {
                if (LONG status = Register(root, statement))
                    return HRESULT_FROM_WIN32(status);
            }
        } else {
            for (auto statement = statements.rbegin(); statement != statements.rend(); ++statement) {
                if (LONG status = Remove(root, *statement))
                    return HRESULT_FROM_WIN32(status);
            }
        }
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT LoadRegistrationScript(HMODULE module, UINT id, std::string_view& script) noexcept {
    script = {};
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), "REGISTRY");
    if (!found)
        return HRESULT_FROM_WIN32(GetLastError());
    HGLOBAL loaded = LoadResource(module, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data)
        return HRESULT_FROM_WIN32(GetLastError());
    script = std::string_view(static_cast<const char*>(data), SizeofResource(module, found));
    return S_OK;
}

LONG DeleteKeyTree(HKEY parent, const char* path) noexcept {
    HKEY key = nullptr;
    LONG status = RegOpenKeyExA(parent, path, 0, KEY_READ | KEY_WRITE, &key);
    if (status != ERROR_SUCCESS)
        return status;
    // Deleting changes the numbering, so the first subkey is taken each time until none is left.
    for (;;) {
        char name[256];
        DWORD length = sizeof name;
        status = RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        if (status == ERROR_SUCCESS)
            status = DeleteKeyTree(key, name);
        if (status != ERROR_SUCCESS) {
            RegCloseKey(key);
            return status;
        }
    }
    RegCloseKey(key);
    return RegDeleteKeyA(parent, path);
}

bool KeyExistsWithoutSubkeys(HKEY parent, const char* path) noexcept {
    HKEY key = nullptr;
    if (RegOpenKeyExA(parent, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    char name[256];
    DWORD length = sizeof name;
    LONG status = RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    return status == ERROR_NO_MORE_ITEMS;
}
