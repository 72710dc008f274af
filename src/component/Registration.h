// Registration of the component's classes and type library in the system registry, and their
// removal: what DllRegisterServer and DllUnregisterServer do.
//
// Registering walks the class table in order, stopping at the first failure (the classes before it
// stay registered): it runs the class's registration script (the module's full path in place of
// %MODULE%), then enters the class's implemented category through the platform's component category
// manager (a manager that cannot be made enters nothing and is no failure). Then it registers the
// type library from the module's own resource.
//
// Unregistering walks the table in the same order, stopping at the first failure: it removes the
// class's implemented category through the manager (failures ignored) and deletes the class key's
// "Required Categories" and "Implemented Categories" subkeys where they hold no subkeys, then runs
// the script in removing mode. Then it unregisters the type library.
//
// The type library imports the host's three type libraries. When any of them is not registered (the
// host is not installed yet, or the platform has no type libraries, as off Windows) the library is
// left unregistered and registration still succeeds: the classes work through their interfaces, and
// late binding gives TYPE_E_LIBNOTREGISTERED until the component is registered again after the host.
// Unregistering passes over a type library that is not registered.
#pragma once

#include <windows.h>

// DllRegisterServer: S_OK, or the first failure (a registry call's Win32 error as an HRESULT, the
// category manager's failure, the type library's failure).
HRESULT RegisterServer() noexcept;

// DllUnregisterServer: S_OK, or the first failure.
HRESULT UnregisterServer() noexcept;
