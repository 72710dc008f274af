// The component module as a host loads it: the module file, and its class objects reached through
// DllGetClassObject only.
#pragma once

#include <ole2.h>

#include <stdexcept>
#include <string>

#include "hostobjects/HostObject.h"

namespace dorvnet {

// A failure the command-line host reports and exits on.
class HostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ComponentModule {
public:
    // Loads the module from `path`; throws HostError when it cannot be loaded or lacks an entry point.
    explicit ComponentModule(const std::string& path);
    ~ComponentModule();
    ComponentModule(const ComponentModule&) = delete;
    ComponentModule& operator=(const ComponentModule&) = delete;

    // A new instance of `clsid` through the module's class object, as interface `iid`.
    HRESULT Create(REFCLSID clsid, REFIID iid, void** out) const;
    HRESULT Register() const;
    HRESULT Unregister() const;
    HRESULT CanUnloadNow() const;
    const std::string& Path() const { return path_; }

private:
    using GetClassObjectEntry = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    using PlainEntry = HRESULT(STDAPICALLTYPE*)();

    std::string path_;
    HMODULE module_ = nullptr;
    GetClassObjectEntry getClassObject_ = nullptr;
    PlainEntry registerServer_ = nullptr;
    PlainEntry unregisterServer_ = nullptr;
    PlainEntry canUnloadNow_ = nullptr;
};

// The module file that sits next to the running program (the build puts them side by side).
std::string DefaultModulePath(const char* argv0);

// "0x800AFFFC" for messages: the host objects'.
using hostobjects::Hex;

} // namespace dorvnet
