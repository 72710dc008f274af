// Last error, debugger output, modules and string resources.
#include <windows.h>

#include <testcontrols/debug_output.h>

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "module_resources.h"

namespace {

thread_local DWORD lastError = ERROR_SUCCESS;

std::mutex debugOutputMutex;
std::vector<std::string>& DebugMessages() {
    static std::vector<std::string> messages;
    return messages;
}

// The handle that stands for the program itself.
HMODULE ProgramHandle() {
    static HMODULE const program = static_cast<HMODULE>(dlopen(nullptr, RTLD_LAZY));
    return program;
}

// Copies path into buffer the way GetModuleFileNameA does on Windows 7 and later.
DWORD CopyModulePath(const std::string& path, LPSTR buffer, DWORD size) {
    if (size == 0 || buffer == nullptr) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (path.size() >= size) {
        std::memcpy(buffer, path.data(), size - 1);
        buffer[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}

} // namespace

DWORD WINAPI GetLastError(void) {
    return lastError;
}

void WINAPI SetLastError(DWORD dwErrCode) {
    lastError = dwErrCode;
}

void WINAPI OutputDebugStringA(LPCSTR lpOutputString) {
    if (lpOutputString == nullptr) {
        return;
    }
    std::lock_guard lock(debugOutputMutex);
    DebugMessages().emplace_back(lpOutputString);
}

std::vector<std::string> standin::DebugOutput() {
    std::lock_guard lock(debugOutputMutex);
    return DebugMessages();
}

void standin::ClearDebugOutput() {
    std::lock_guard lock(debugOutputMutex);
    DebugMessages().clear();
}

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
    if (lpModuleName == nullptr) {
        return ProgramHandle();
    }
    // RTLD_NOLOAD finds a module only when it is loaded already; the reference it takes is given back
    // at once, as GetModuleHandle takes none.
    void* handle = dlopen(lpModuleName, RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    dlclose(handle);
    return static_cast<HMODULE>(handle);
}

namespace {

// The full path of the file mapped at `address`, from the process's own map of its memory: the
// name a module was loaded by may be relative ("./libX.so"), and the working folder may have changed
// since.
std::string MappedFilePath(const void* address) {
    FILE* maps = std::fopen("/proc/self/maps", "r");
    if (maps == nullptr) {
        return {};
    }
    const auto wanted = reinterpret_cast<uintptr_t>(address);
    std::string path;
    char line[4096 + 128];
    while (std::fgets(line, sizeof line, maps) != nullptr) {
        unsigned long long start = 0, end = 0;
        int nameAt = 0;
        if (std::sscanf(line, "%llx-%llx %*s %*s %*s %*s %n", &start, &end, &nameAt) < 2 || nameAt == 0) {
            continue;
        }
        if (wanted >= start && wanted < end && line[nameAt] == '/') {
            path = line + nameAt;
            path.erase(path.find_last_not_of("\r\n") + 1);
            break;
        }
    }
    std::fclose(maps);
    return path;
}

} // namespace

DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
    std::string path;
    link_map* map = nullptr;
    if (hModule != nullptr && hModule != ProgramHandle() && dlinfo(hModule, RTLD_DI_LINKMAP, &map) == 0 &&
        map != nullptr && map->l_name[0] != '\0') {
        // GetModuleFileName gives the module's full path, whatever name it was loaded by.
        path = map->l_name;
        if (path[0] != '/') {
            const std::string mapped = MappedFilePath(map->l_ld);
            if (!mapped.empty()) {
                path = mapped;
            }
        }
    } else {
        char buffer[4096];
        ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
        if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        path.assign(buffer, static_cast<size_t>(length));
    }
    return CopyModulePath(path, lpFilename, nSize);
}

int WINAPI LoadStringA(HINSTANCE, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
    if (cchBufferMax == 0) {
        return -1;
    }
    if (lpBuffer == nullptr || cchBufferMax < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (const standin::StringResource* resource = standin::FindStringResource(uID)) {
        size_t length = std::strlen(resource->text);
        size_t copied =
            length < static_cast<size_t>(cchBufferMax) ? length : static_cast<size_t>(cchBufferMax) - 1;
        std::memcpy(lpBuffer, resource->text, copied);
        lpBuffer[copied] = '\0';
        return static_cast<int>(copied);
    }
    lpBuffer[0] = '\0';
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
}
