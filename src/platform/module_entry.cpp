// Off Windows no loader calls a module's entry function. Linked into a module (the component's
// shared library), this calls the module's DllMain as the Windows loader does: process attach while
// the module is loaded (before the loader hands it to whoever loads it), process detach while it is
// unloaded, each with the module's own handle.
#include <windows.h>
#include <libloaderapi.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

namespace {

// Any address inside the module names it.
const char g_anchor = 0;

HMODULE ThisModule() {
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       &g_anchor, &module);
    return module;
}

struct ModuleEntry {
    HMODULE module = ThisModule();
    ModuleEntry() { DllMain(module, DLL_PROCESS_ATTACH, nullptr); }
    ~ModuleEntry() { DllMain(module, DLL_PROCESS_DETACH, nullptr); }
    ModuleEntry(const ModuleEntry&) = delete;
    ModuleEntry& operator=(const ModuleEntry&) = delete;
};

ModuleEntry g_entry;

} // namespace
