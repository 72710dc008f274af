// The linux stand-in's library loader: the common controls library, which exists only as the
// stand-in's own, and shared objects for every other name.
#include <windows.h>
#include <commctrl.h>

#include <dlfcn.h>
#include <link.h>
#include <strings.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "common_controls.h"
#include "testcontrols/drives.h"

namespace {

// Loads libraries by Windows name, hands out their entry points and counts references until they
// are freed. A load takes one of two paths: the common controls name yields a fixed made-up handle
// with its own counter, while other names go through dlopen and are counted by handle. FreeLibrary
// and GetProcAddress accept only handles that still have a count here, so LoadLibraryA has to come
// first. Failures are reported through SetLastError.
const HMODULE kCommonControls = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x6000));

struct Loader {
    LONG commonControlsReferences = 0;
    // An entry exists only while its count is above zero, so finding the key is enough to know
    // that the handle is still loaded.
    std::map<void*, LONG> sharedObjects; // dlopen handles and their references
};

// The static is built at the first call, so the loader also works when a static initializer in
// another file uses it.
Loader& L() {
    static Loader loader;
    return loader;
}

bool IsCommonControlsName(const char* name) {
    return strcasecmp(name, "comctl32.dll") == 0 || strcasecmp(name, "comctl32") == 0;
}

// The folder of the running program, with its closing slash; empty when it cannot be read.
std::string ProgramFolder() {
    char path[4096];
    // readlink writes no terminating zero, so the string below is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return "";
    }
    const std::string program(path, static_cast<size_t>(length));
    // "/opt/app/tool" gives "/opt/app/". Without a slash, rfind gives npos, adding 1 wraps to 0,
    // and the result is empty.
    return program.substr(0, program.rfind('/') + 1);
}

// Where a shared object of that name is: a name without a folder is looked for beside the program
// first, as Windows looks in the program's folder, then where the dynamic linker looks.
bool SharedObjectPath(const char* name, std::string& path) {
    // A backslash, slash or colon marks the name as a path, which HostPath has to translate. A
    // bare name skips that.
    if (std::strpbrk(name, "\\/:") == nullptr) {
        const std::string besideProgram = ProgramFolder() + name;
        // Passing the bare name on, without a folder, is what makes dlopen search the linker's own
        // places.
        path = access(besideProgram.c_str(), F_OK) == 0 ? besideProgram : std::string(name);
        return true;
    }
    const std::optional<std::string> mapped = standin::HostPath(name);
    if (!mapped) {
        return false;
    }
    path = *mapped;
    return true;
}

} // namespace

HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName) {
    if (lpLibFileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Loader& loader = L();
    if (IsCommonControlsName(lpLibFileName)) {
        if (!standin::CommonControlsLibraryPresent()) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
        ++loader.commonControlsReferences;
        standin::CommonControlsLoaded();
        return kCommonControls;
    }
    std::string path;
    // RTLD_NOW binds every symbol at once, so a library with an unresolved one fails here and not
    // at some later call.
    void* handle =
        SharedObjectPath(lpLibFileName, path) ? dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (handle == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // dlopen gives the same handle for an object that is already open, so a second load raises the
    // same entry to 2. A new entry starts from 0.
    ++loader.sharedObjects[handle];
    return reinterpret_cast<HMODULE>(handle);
}

BOOL WINAPI FreeLibrary(HMODULE hLibModule) {
    Loader& loader = L();
    // Once the count is 0 the fixed handle falls through to the map, where it is not found, and
    // the call fails with ERROR_INVALID_HANDLE.
    if (hLibModule == kCommonControls && loader.commonControlsReferences > 0) {
        --loader.commonControlsReferences;
        // The argument tells whether this was the last reference.
        standin::CommonControlsFreed(loader.commonControlsReferences == 0);
        return TRUE;
    }
    void* handle = reinterpret_cast<void*>(hLibModule);
    auto found = loader.sharedObjects.find(handle);
    if (found == loader.sharedObjects.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // dlopen counts as well, so dlclose below runs for each release and not just for the last. The
    // entry is dropped at zero so that one more FreeLibrary fails before it reaches dlclose.
    if (--found->second == 0) {
        loader.sharedObjects.erase(found);
    }
    dlclose(handle);
    return TRUE;
}

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
    Loader& loader = L();
    // Entries are found by name only.
    if (lpProcName == nullptr || IS_INTRESOURCE(lpProcName)) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    if (hModule == kCommonControls && loader.commonControlsReferences > 0) {
        // InitCommonControlsEx is the one entry this library offers, and the comparison is
        // case-sensitive.
        if (standin::CommonControlsEntryPresent() && std::strcmp(lpProcName, "InitCommonControlsEx") == 0) {
            return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&InitCommonControlsEx));
        }
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* handle = reinterpret_cast<void*>(hModule);
    // The check keeps a made-up or already freed handle from reaching dlsym.
    if (loader.sharedObjects.count(handle) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    void* entry = dlsym(handle, lpProcName);
    if (entry == nullptr) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(entry);
}

BOOL WINAPI GetModuleHandleExA(DWORD dwFlags, LPCSTR lpModuleName, HMODULE* phModule) {
    if (phModule == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *phModule = nullptr;
    // With this flag lpModuleName is not text but an address inside some loaded object, and
    // dladdr1 finds the object that contains it.
    if (dwFlags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) {
        Dl_info info;
        link_map* object = nullptr;
        if (dladdr1(lpModuleName, &info, reinterpret_cast<void**>(&object), RTLD_DL_LINKMAP) == 0 ||
            object == nullptr) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return FALSE;
        }
        // The program itself has no name among the loaded objects.
        *phModule = GetModuleHandleA(object->l_name[0] == '\0' ? nullptr : object->l_name);
    } else if (lpModuleName != nullptr && IsCommonControlsName(lpModuleName)) {
        *phModule = L().commonControlsReferences > 0 ? kCommonControls : nullptr;
        // GetModuleHandleA sets the last error itself; this branch does not call it and has to set
        // its own.
        if (*phModule == nullptr) {
            SetLastError(ERROR_MOD_NOT_FOUND);
        }
    } else {
        *phModule = GetModuleHandleA(lpModuleName);
    }
    return *phModule != nullptr;
}
