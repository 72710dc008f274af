// What the registry holds of the component's classes: each class's identifier, the registration
// script that writes its keys and the component category it implements, in the class table's order
// (the bank, the services collection, the payment service, the statement service); and the host's
// type libraries that the component's own imports. DllRegisterServer enters them
// (component/Registration.h) and the installer packages' registry rows are made from the same
// (installer/RegistryRows.cpp), which therefore need nothing of the object model.
#pragma once

#include <windows.h>

#include <span>

struct ClassRegistration {
    const CLSID* clsid;
    // The registration script (resource of type "REGISTRY").
    UINT registrationScript;
    // The component category the class implements, or null.
    const GUID* implementedCategory;
};

// The four classes, in table order; the object model's class table (component/ClassObjects.h)
// pairs each with the function that makes its instances.
extern const ClassRegistration kClassRegistrations[4];

inline std::span<const ClassRegistration> ClassRegistrations() noexcept {
    return kClassRegistrations;
}

// The host's e-banking bank category, {4E28D2A2-EE93-11D3-8A15-00E029178D24}, which the bank
// implements.
extern const GUID CATID_TarqEBankingBank;

// The host's type libraries that the component's imports, each registered as version 1.0 for the
// neutral locale: the component's type library is registered only when all of them are. The
// installer packages search for the same libraries.
std::span<const GUID* const> HostTypeLibraries() noexcept;
