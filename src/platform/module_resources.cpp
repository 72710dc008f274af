// Module resources off Windows: the raw-data resources of the generated table (module_resources.h).
#include <windows.h>
#include <winbase_resources.h>

#include <string>
#include <string_view>

#include "module_resources.h"
#include "text_case.h"

namespace {

using standin::SameNoCase;

// Whether a resource type or name given as a number (MAKEINTRESOURCE) or a text is `id` or `text`.
bool Names(LPCSTR given, WORD id, const char* text) {
    if (IS_INTRESOURCE(given))
        return !text && static_cast<WORD>(reinterpret_cast<ULONG_PTR>(given)) == id;
    std::string_view name(given);
    if (!text) {
        // "#101" names resource number 101, as on Windows.
        return name.size() > 1 && name.front() == '#' && name.substr(1) == std::to_string(id);
    }
    return SameNoCase(name, text);
}

const standin::RawResource* FromHandle(HRSRC handle) {
    auto* resource = reinterpret_cast<const standin::RawResource*>(handle);
    for (size_t i = 0; i < standin::kRawResourceCount; ++i) {
        if (&standin::kRawResources[i] == resource)
            return resource;
    }
    return nullptr;
}

} // namespace

HRSRC WINAPI FindResourceA(HMODULE, LPCSTR lpName, LPCSTR lpType) {
    if (!lpName || !lpType) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool typeFound = false;
    for (size_t i = 0; i < standin::kRawResourceCount; ++i) {
        const standin::RawResource& resource = standin::kRawResources[i];
        if (!Names(lpType, 0, resource.type))
            continue;
        typeFound = true;
        if (Names(lpName, resource.id, nullptr))
            return reinterpret_cast<HRSRC>(const_cast<standin::RawResource*>(&resource));
    }
    SetLastError(typeFound ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

HGLOBAL WINAPI LoadResource(HMODULE, HRSRC hResInfo) {
    const standin::RawResource* resource = FromHandle(hResInfo);
    if (!resource) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    return const_cast<unsigned char*>(resource->data);
}

LPVOID WINAPI LockResource(HGLOBAL hResData) {
    return hResData;
}

DWORD WINAPI SizeofResource(HMODULE, HRSRC hResInfo) {
    const standin::RawResource* resource = FromHandle(hResInfo);
    if (!resource) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return resource->size;
}

BOOL WINAPI DisableThreadLibraryCalls(HMODULE hLibModule) {
    if (!hLibModule) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
