// The component's class table and class objects, and the module's lifetime: what
// DllGetClassObject and DllCanUnloadNow answer, and what the module does when it is loaded and
// unloaded.
//
// The table holds the four classes in order (the bank, the services collection, the payment
// service, the statement service); registration, unregistration and the lookup of class objects
// walk it in that order. A class object is made on the first request for its class, under the
// module's critical section, and kept until the module is unloaded; every further request gives
// the same object. The module keeps one reference to each class object it made; while a client
// holds another, the class object holds the module's lock.
#pragma once

#include <ole2.h>

#include <span>

// What the registry holds of a class (registrar/ClassRegistrations.h).
struct ClassRegistration;

// One class of the component.
struct ClassEntry {
    // Its identifier, registration script and category.
    const ClassRegistration* registration;
    // Makes an instance, plain (no outer object) or aggregated, and gives its interface `iid`.
    HRESULT (*createInstance)(IUnknown* outer, REFIID iid, void** out);
};

// The four classes, in table order.
std::span<const ClassEntry> ComponentClasses() noexcept;

// DllGetClassObject: the class object of `clsid` for interface `iid`. E_POINTER for a null
// out-pointer, CLASS_E_CLASSNOTAVAILABLE for a class outside the table, E_OUTOFMEMORY when the
// class object cannot be made, otherwise the class object's QueryInterface result.
HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** out) noexcept;

// DllCanUnloadNow: S_OK when nothing holds the module's lock, otherwise S_FALSE.
HRESULT CanUnloadNow() noexcept;

// The module is loaded (process attach): records the instance handle, and asks not to be told of
// threads starting and ending.
void AttachModule(HINSTANCE instance) noexcept;
// The module is being unloaded (process detach): releases the class objects made and the type
// information kept.
void DetachModule() noexcept;
