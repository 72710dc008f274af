/*
 * Loads the component's module file and calls it through four exported functions, looked up by
 * name once in the constructor and kept as pointers. Objects come from the module's class factory,
 * and COM results go back to the caller unchanged, while a failed load or lookup throws HostError.
 */
#include "ComponentModule.h"

#include <cstdio>

#ifndef DORVNET_MODULE_FILE
#error "the build names the component module file (DORVNET_MODULE_FILE)"
#endif

namespace dorvnet {

namespace {

template <class Entry> Entry EntryPoint(HMODULE module, const char* name, const std::string& path) {
    FARPROC address = GetProcAddress(module, name);
    if (!address)
        throw HostError(path + ": the module has no entry point " + name);
    return reinterpret_cast<Entry>(reinterpret_cast<void*>(address));
}

} // namespace

ComponentModule::ComponentModule(const std::string& path) : path_(path) {
    module_ = LoadLibraryA(path.c_str());
    if (!module_)
        throw HostError(path + ": the component module cannot be loaded (error " +
                        std::to_string(GetLastError()) + ")");
    try {
        getClassObject_ = EntryPoint<GetClassObjectEntry>(module_, "DllGetClassObject", path);
        registerServer_ = EntryPoint<PlainEntry>(module_, "DllRegisterServer", path);
        unregisterServer_ = EntryPoint<PlainEntry>(module_, "DllUnregisterServer", path);
        canUnloadNow_ = EntryPoint<PlainEntry>(module_, "DllCanUnloadNow", path);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the module has to
        // be freed here.
        FreeLibrary(module_);
        throw;
    }
}

// After any answer but S_OK the module stays loaded, so that objects still alive keep their code.
ComponentModule::~ComponentModule() {
    // A host frees the module only when it says it may be unloaded.
    if (canUnloadNow_() == S_OK)
        FreeLibrary(module_);
}

HRESULT ComponentModule::Create(REFCLSID clsid, REFIID iid, void** out) const {
    *out = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr = getClassObject_(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr))
        return hr;
    hr = factory->CreateInstance(nullptr, iid, out);
    // The factory is needed for this one call only and is released whether or not it made an
    // instance.
    factory->Release();
    return hr;
}

HRESULT ComponentModule::Register() const {
    return registerServer_();
}
HRESULT ComponentModule::Unregister() const {
    return unregisterServer_();
}
HRESULT ComponentModule::CanUnloadNow() const {
    return canUnloadNow_();
}

// "bin/tool" gives the folder "bin"; a name without a slash, or a null one, gives the working
// folder ".".
std::string DefaultModulePath(const char* argv0) {
    std::string program = argv0 ? argv0 : "";
    size_t slash = program.find_last_of("/\\");
    std::string folder = slash == std::string::npos ? std::string(".") : program.substr(0, slash);
    return folder + "/" + DORVNET_MODULE_FILE;
}

} // namespace dorvnet
