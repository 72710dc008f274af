#include "component/Registration.h"

#include <TarqDORVNet.h>
#include <comcat.h>
#include <winreg.h>

#include <cstdio>
#include <iterator>

#include "component/ModuleState.h"
#include "registrar/ClassRegistrations.h"
#include "registrar/Registrar.h"
#include "support/ComPtr.h"

namespace {

// The type library's locale and system, as it is built and registered.
constexpr LCID kTypeLibLocale = 0x0409;
// The system kind follows the module's pointer size: 8 bytes gives SYS_WIN64, 4 gives SYS_WIN32.
// UnregisterTypeLibrary passes it to pick the matching registration.
constexpr SYSKIND kTypeLibSystem = sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32;

const char* const kCategoryKeys[] = {"Required Categories", "Implemented Categories"};

HRESULT LastErrorStatus() {
    DWORD error = GetLastError();
    // HRESULT_FROM_WIN32 of zero is S_OK, so a failure that left no error code would pass for
    // success without E_FAIL.
    return error != ERROR_SUCCESS ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

// The module's full path (8-bit, in the ANSI code page).
HRESULT ModulePath(char (&path)[MAX_PATH]) {
    DWORD length = GetModuleFileNameA(ModuleState::Get().Instance(), path, MAX_PATH);
    if (length == 0)
        return LastErrorStatus();
    // A path that doesn't fit is cut and the buffer size is returned, so a length of MAX_PATH
    // means truncation.
    if (length >= MAX_PATH)
        return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    return S_OK;
}

// "CLSID\{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}\subkey": the class key (or one of its subkeys),
// the identifier in braces and upper case as the registration scripts write it.
void ClassKeyPath(REFCLSID clsid, const char* subkey, char (&path)[128]) {
    // The longest result is 67 characters: 6 for "CLSID\", 38 for the braced identifier, 1 for the
    // backslash and 22 for "Implemented Categories". A longer subkey must still fit the 128 bytes,
    // or snprintf cuts the path.
    std::snprintf(path, sizeof path, "CLSID\\{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}%s%s",
                  static_cast<unsigned>(clsid.Data1), clsid.Data2, clsid.Data3, clsid.Data4[0],
                  clsid.Data4[1], clsid.Data4[2], clsid.Data4[3], clsid.Data4[4], clsid.Data4[5],
                  clsid.Data4[6], clsid.Data4[7], subkey ? "\\" : "", subkey ? subkey : "");
}

ComPtr<ICatRegister> CategoryManager() {
    ComPtr<ICatRegister> manager;
    // COM must already be initialised on the calling thread, or this fails and the result is null,
    // which both callers take as nothing to do.
    if (FAILED(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER,
                                IID_ICatRegister, manager.PutVoid())))
        manager.Reset();
    return manager;
}

HRESULT RunScript(const ClassRegistration& entry, ScriptMode mode, const char* modulePath) {
    std::string_view script;
    HRESULT status = LoadRegistrationScript(ModuleState::Get().Instance(), entry.registrationScript, script);
    if (FAILED(status))
        return status;
    const ScriptReplacement replacements[] = {{"MODULE", modulePath}};
    return RunRegistrationScript(HKEY_CLASSES_ROOT, script, mode, replacements);
}

HRESULT RegisterCategory(const ClassRegistration& entry) {
    if (!entry.implementedCategory)
        return S_OK;
    ComPtr<ICatRegister> manager = CategoryManager();
    if (!manager)
        return S_OK;
    CATID category = *entry.implementedCategory;
    return manager->RegisterClassImplCategories(*entry.clsid, 1, &category);
}

void UnregisterCategory(const ClassRegistration& entry) {
    if (!entry.implementedCategory)
        return;
    if (ComPtr<ICatRegister> manager = CategoryManager()) {
        CATID category = *entry.implementedCategory;
        manager->UnRegisterClassImplCategories(*entry.clsid, 1, &category);
    }
    for (const char* subkey : kCategoryKeys) {
        char path[128];
        ClassKeyPath(*entry.clsid, subkey, path);
        if (KeyExistsWithoutSubkeys(HKEY_CLASSES_ROOT, path))
            RegDeleteKeyA(HKEY_CLASSES_ROOT, path);
    }
}

bool IsRegistered(REFGUID library, LCID locale) {
    BSTR path = nullptr;
    HRESULT status = QueryPathOfRegTypeLib(library, 1, 0, locale, &path);
    // SysFreeString accepts null, so the failed lookup needs no branch of its own.
    SysFreeString(path);
    return SUCCEEDED(status);
}

HRESULT RegisterTypeLibrary(const char* modulePath) {
    for (const GUID* library : HostTypeLibraries()) {
        // One missing library out of the three is enough to return here, before the module's own
        // library is even loaded.
        if (!IsRegistered(*library, LOCALE_NEUTRAL))
            return S_OK;
    }
    OLECHAR widePath[MAX_PATH];
    // The length -1 converts up to and including the terminator, so a result of 0 can only mean
    // failure.
    if (MultiByteToWideChar(CP_ACP, 0, modulePath, -1, widePath, MAX_PATH) == 0)
        return LastErrorStatus();
    ComPtr<ITypeLib> library;
    // REGKIND_NONE loads without registering, leaving that to the explicit call below, whose
    // status is returned.
    HRESULT status = LoadTypeLibEx(widePath, REGKIND_NONE, library.Put());
    if (FAILED(status))
        return status;
    return RegisterTypeLib(library.Get(), widePath, nullptr);
}

HRESULT UnregisterTypeLibrary() {
    // Unregistering an absent library would be an error; this test lets removal be repeated.
    if (!IsRegistered(LIBID_TARQDORVNETLib, kTypeLibLocale))
        return S_OK;
    return UnRegisterTypeLib(LIBID_TARQDORVNETLib, 1, 0, kTypeLibLocale, kTypeLibSystem);
}

} // namespace

HRESULT RegisterServer() noexcept {
    char modulePath[MAX_PATH];
    HRESULT status = ModulePath(modulePath);
    if (FAILED(status))
        return status;
    for (const ClassRegistration& entry : ClassRegistrations()) {
        status = RunScript(entry, ScriptMode::Register, modulePath);
        if (SUCCEEDED(status))
            status = RegisterCategory(entry);
        if (FAILED(status))
            return status;
    }
    return RegisterTypeLibrary(modulePath);
}

HRESULT UnregisterServer() noexcept {
    char modulePath[MAX_PATH];
    HRESULT status = ModulePath(modulePath);
    if (FAILED(status))
        return status;
    for (const ClassRegistration& entry : ClassRegistrations()) {
        UnregisterCategory(entry);
        status = RunScript(entry, ScriptMode::Remove, modulePath);
        if (FAILED(status))
            return status;
    }
    return UnregisterTypeLibrary();
}
