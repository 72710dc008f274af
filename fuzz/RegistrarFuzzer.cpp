// The registrar's script reader: the input is a registration script, run against the stand-in's
// registry (in memory, emptied for each input) in registering mode and then in removing mode, as
// registration and unregistration run the module's scripts. The registrar answers only with its
// documented results, refuses a script in both modes or in neither, and changes nothing for a
// script it refuses.
#include <testcontrols/registry.h>
#include <windows.h>
#include <winreg.h>

#include <string_view>

#include "FuzzSupport.h"
#include "registrar/Registrar.h"

namespace {

const ScriptReplacement kReplacements[] = {{"MODULE", "C:\\Program Files\\Tarq\\TarqDORVNet.dll"}};

bool RootIsEmpty() {
    char name[512];
    DWORD length = sizeof name;
    LONG status = RegEnumKeyExA(HKEY_CLASSES_ROOT, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status != ERROR_NO_MORE_ITEMS) {
        return false;
    }
    DWORD valueLength = sizeof name;
    return RegEnumValueA(HKEY_CLASSES_ROOT, 0, name, &valueLength, nullptr, nullptr, nullptr, nullptr) ==
           ERROR_NO_MORE_ITEMS;
}

bool IsDocumentedResult(HRESULT result) {
    return result == S_OK || result == E_INVALIDARG || result == E_OUTOFMEMORY ||
           HRESULT_FACILITY(result) == FACILITY_WIN32;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view script(reinterpret_cast<const char*>(data), size);
    standin::UseMemoryRegistry();

    HRESULT registered =
        RunRegistrationScript(HKEY_CLASSES_ROOT, script, ScriptMode::Register, kReplacements);
    fuzz::Check(IsDocumentedResult(registered), "registering gives a documented result");
    if (registered == E_INVALIDARG) {
        fuzz::Check(RootIsEmpty(), "a refused script changes nothing");
    }
    HRESULT removed = RunRegistrationScript(HKEY_CLASSES_ROOT, script, ScriptMode::Remove, kReplacements);
    fuzz::Check(IsDocumentedResult(removed), "removing gives a documented result");
    fuzz::Check((registered == E_INVALIDARG) == (removed == E_INVALIDARG),
                "a script is refused in both modes or in neither");
    standin::UseMemoryRegistry();
    return 0;
}
