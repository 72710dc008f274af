// Module resources off Windows: the tables the modules register (standin/module_resources.h), and
// the raw-data resources read from them (winbase_resources.h).
#include <windows.h>
#include <winbase_resources.h>

#include <standin/module_resources.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "module_resources.h"
#include "text_case.h"

namespace {

using standin::SameNoCase;

// Keeps a list of the resource tables that modules register and answers lookups by searching them
// in registration order, so an earlier module wins when two have the same resource. The same
// search serves strings, dialogs, icons and raw data. For raw data, FindResourceA gives a handle
// that LoadResource and SizeofResource check against the registered tables again before they use
// it. One mutex guards the list, and the tables themselves are not copied.
struct Registry {
    std::mutex mutex;
    std::vector<const standin::ModuleResources*> modules; // in the order of registration
};
// Built at the first call, so a module can register from a static initializer whatever the order
// in which files are initialized.
Registry& R() {
    static Registry registry;
    return registry;
}

// The first resource of the registered modules, in the order of their registration, that `matches`.
template <class Resource, class Matches>
const Resource* FindFirst(const Resource* standin::ModuleResources::*table,
                          size_t standin::ModuleResources::*count, Matches&& matches) {
    // The lock is held while `matches` runs, so a matcher must not call back into the registry:
    // the mutex is not recursive. The pointer returned outlives the lock and points into the
    // module's own table, so it is good only as long as that table is.
    Registry& r = R();
    std::lock_guard lock(r.mutex);
    for (const standin::ModuleResources* module : r.modules) {
        for (size_t i = 0; i < module->*count; ++i) {
            const Resource& resource = (module->*table)[i];
            if (matches(resource))
                return &resource;
        }
    }
    return nullptr;
}

// Whether a resource type or name given as a number (MAKEINTRESOURCE) or a text is `id` or `text`.
bool Names(LPCSTR given, WORD id, const char* text) {
    // A small number in place of a pointer must be recognized before anything reads it as text. A
    // number never matches a resource that is known by a text.
    if (IS_INTRESOURCE(given))
        return !text && static_cast<WORD>(reinterpret_cast<ULONG_PTR>(given)) == id;
    std::string_view name(given);
    if (!text) {
        // "#101" names resource number 101, as on Windows.
        return name.size() > 1 && name.front() == '#' && name.substr(1) == std::to_string(id);
    }
    return SameNoCase(name, text);
}

// The handle is only compared with the addresses of registered entries, never read through. A null
// handle, or one whose module has been unregistered, therefore gives null.
const standin::RawResource* FromHandle(HRSRC handle) {
    auto* given = reinterpret_cast<const standin::RawResource*>(handle);
    return FindFirst(&standin::ModuleResources::raw, &standin::ModuleResources::rawCount,
                     [&](const standin::RawResource& resource) { return &resource == given; });
}

} // namespace

void standin::RegisterModuleResources(const ModuleResources* resources) noexcept {
    Registry& r = R();
    std::lock_guard lock(r.mutex);
    // Null is ignored. A table registered twice keeps its first place and is listed once, so a
    // single unregister removes it.
    if (resources && std::find(r.modules.begin(), r.modules.end(), resources) == r.modules.end())
        r.modules.push_back(resources);
}

void standin::UnregisterModuleResources(const ModuleResources* resources) noexcept {
    Registry& r = R();
    std::lock_guard lock(r.mutex);
    // Removing a table that is not listed changes nothing.
    r.modules.erase(std::remove(r.modules.begin(), r.modules.end(), resources), r.modules.end());
}

const standin::StringResource* standin::FindStringResource(UINT id) noexcept {
    return FindFirst(&ModuleResources::strings, &ModuleResources::stringCount,
                     [&](const StringResource& resource) { return resource.id == id; });
}

const standin::DialogResource* standin::FindDialogResource(int id) noexcept {
    return FindFirst(&ModuleResources::dialogs, &ModuleResources::dialogCount,
                     [&](const DialogResource& resource) { return resource.id == id; });
}

bool standin::HasIconResource(int id) noexcept {
    // The icon table holds plain ids, so the match carries no more data and only its presence
    // counts.
    return FindFirst(&ModuleResources::icons, &ModuleResources::iconCount,
                     [&](const int& icon) { return icon == id; }) != nullptr;
}

// An icon's handle is its resource id in a range of its own; the handle is never dereferenced.
namespace {
constexpr uintptr_t kIconBase = 0x4000;
} // namespace

int standin::IconResourceOf(HICON icon) noexcept {
    const uintptr_t value = reinterpret_cast<uintptr_t>(icon);
    if (value <= kIconBase || value > kIconBase + 0xFFFF) {
        return 0;
    }
    const int id = static_cast<int>(value - kIconBase);
    return HasIconResource(id) ? id : 0;
}

HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName) {
    if (hInstance != nullptr && IS_INTRESOURCE(lpIconName)) {
        const int id = LOWORD(reinterpret_cast<ULONG_PTR>(lpIconName));
        if (standin::HasIconResource(id)) {
            return reinterpret_cast<HICON>(kIconBase + static_cast<uintptr_t>(id));
        }
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

// The module argument is not used: the search covers all registered modules.
HRSRC WINAPI FindResourceA(HMODULE, LPCSTR lpName, LPCSTR lpType) {
    if (!lpName || !lpType) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool typeFound = false;
    const standin::RawResource* found =
        FindFirst(&standin::ModuleResources::raw, &standin::ModuleResources::rawCount,
                  [&](const standin::RawResource& resource) {
                      // The id 0 takes part only if the resource's type has no text. A type given
                      // as a number does not match a text type.
                      if (!Names(lpType, 0, resource.type))
                          return false;
                      // Set before the name is compared and kept for the rest of the search. If
                      // the type exists but number 101 does not, the error is then about the name
                      // and not the type.
                      typeFound = true;
                      // Raw resources are named by number alone, so only 101 or "#101" finds
                      // resource 101.
                      return Names(lpName, resource.id, nullptr);
                  });
    if (found)
        return reinterpret_cast<HRSRC>(const_cast<standin::RawResource*>(found));
    SetLastError(typeFound ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}
HGLOBAL WINAPI LoadResource(HMODULE, HRSRC hResInfo) {
    const standin::RawResource* resource = FromHandle(hResInfo);
    if (!resource) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    // The result is the address of the module's own data, not a copy, so there is nothing to free.
    // The cast only fits the return type; the data is still to be treated as read-only.
    return const_cast<unsigned char*>(resource->data);
}

// LoadResource already gave the data's address, so the handle is the pointer.
LPVOID WINAPI LockResource(HGLOBAL hResData) {
    return hResData;
}

DWORD WINAPI SizeofResource(HMODULE, HRSRC hResInfo) {
    const standin::RawResource* resource = FromHandle(hResInfo);
    if (!resource) {
        // Zero is also what an empty resource would give; the last error marks the failure.
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return resource->size;
}

// Only a null handle is refused. There is nothing to switch off, since module_entry.cpp calls
// DllMain for process attach and detach and not for threads.
BOOL WINAPI DisableThreadLibraryCalls(HMODULE hLibModule) {
    if (!hLibModule) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
