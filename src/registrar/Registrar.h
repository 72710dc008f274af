// The registrar: runs the component's registration scripts (text resources of type "REGISTRY")
// against the system registry, in registering or removing mode.
//
// The script language
// -------------------
// One statement per line. Blank lines, and lines whose first character that is not a blank (space
// or tab) is '#', are ignored. Fields are separated by blanks:
//
//   key      PATH [= TEXT]       the key PATH, created if missing; with "= TEXT" its default value
//   keep     PATH                the key PATH, created if missing; never removed
//   replace  PATH [= TEXT]       the key PATH, deleted with everything under it, then created afresh
//   value    PATH NAME = TEXT    the value NAME of the key PATH (the key created if missing)
//
// PATH is a key path under the registrar's root key (HKEY_CLASSES_ROOT for the component), its names
// separated by backslashes; PATH and NAME hold no blank and no '='. TEXT is the rest of the line after
// the '=', without the blanks around it, and may be empty; it is stored as REG_SZ. Inside TEXT,
// %NAME% stands for the replacement NAME given to the registrar (the component gives MODULE, the
// module's full path) and %% for one '%'.
//
// Registering runs the statements from first to last. Removing runs them from last to first:
//   key      PATH is deleted if it holds no subkeys; a key that still holds some (put there by
//            someone else) stays, with its values
//   keep     nothing is done
//   replace  PATH is deleted with everything under it
//   value    nothing is done (the value goes with its key)
// Keys that do not exist are passed over when removing.
//
// Results: S_OK; E_INVALIDARG, before anything is changed, for a script that breaks these rules (an
// unknown statement, a missing field, an unknown or unclosed %NAME%); the first failing registry
// call's Win32 error as an HRESULT (HRESULT_FROM_WIN32), the statements before it staying done;
// E_OUTOFMEMORY. A script resource that cannot be found gives HRESULT_FROM_WIN32 of the resource
// loader's error. No failure is raised as an exception.
#pragma once

#include <windows.h>
#include <winreg.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class ScriptMode { Register, Remove };

// One %NAME% of a script and the text that takes its place.
struct ScriptReplacement {
    const char* name;
    const char* text;
};

// One statement of a script, its TEXT with the replacements made.
enum class ScriptAction { Key, Keep, Replace, Value };
struct ScriptStatement {
    ScriptAction action;
    std::string path;
    std::string valueName;
    bool hasText = false;
    std::string text;
};

// The statements of `script` in order; false, with `statements` undefined, for a script that breaks
// the rules above. Throws std::bad_alloc. The installer packages' registry rows are made from the
// same statements (installer/RegistryRows.cpp).
bool ParseRegistrationScript(std::string_view script, std::span<const ScriptReplacement> replacements,
                             std::vector<ScriptStatement>& statements);

// Runs `script` against the keys under `root`.
HRESULT RunRegistrationScript(HKEY root, std::string_view script, ScriptMode mode,
                              std::span<const ScriptReplacement> replacements) noexcept;

// The text of the "REGISTRY" resource `id` of `module`; it stays valid while the module is loaded.
HRESULT LoadRegistrationScript(HMODULE module, UINT id, std::string_view& script) noexcept;

// Deletes the key `path` under `parent` with everything under it. ERROR_FILE_NOT_FOUND when it does
// not exist; otherwise the first failing registry call's error, or ERROR_SUCCESS.
LONG DeleteKeyTree(HKEY parent, const char* path) noexcept;

// Whether the key `path` under `parent` exists and holds no subkeys.
bool KeyExistsWithoutSubkeys(HKEY parent, const char* path) noexcept;
