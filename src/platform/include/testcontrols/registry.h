// A test control of the stand-in (linux only): where the stand-in's registry (winreg.h) lives, and a failure plan for tests.
//
// A process starts with an empty registry in memory. The stand-in host (the command-line host, a
// test) may instead keep it in a file: the file is read once, and from then on the whole tree is
// written back to it after every change, beside it first and then renamed over it, so that the file
// is always complete. A change whose saving fails stays in memory and gives ERROR_CANTWRITE.
//
// The file is text, one key after another in depth-first order, each key a line with its full path
// in square brackets followed by one line per value:
//
//   DORVNet stand-in registry
//   [HKEY_CLASSES_ROOT\CLSID\{C0BCBCFF-EBFB-4A81-9954-93EAFF221500}\InprocServer32]
//   @="/opt/dorvnet/libTarqDORVNet.so"
//   "ThreadingModel"="Apartment"
//
// "@" is the default value. Text values (REG_SZ holding one terminated text without control
// characters) are written in double quotation marks, with backslash and quotation mark escaped by a
// backslash; REG_EXPAND_SZ the same after "expand:"; a 4-byte REG_DWORD as dword:XXXXXXXX; any other
// value as hex(T):bb,bb,... with T its type and the bytes in hexadecimal.
//
// Needed by dorvnet's register, unregister and registry commands (--registry, through
// tools/HostSetupStandin.cpp), the registration test that keeps the registration in a file
// (tests/component/RegistrationFailureTests.cpp), the stand-in's own registry tests and the
// registrar's fuzz target, which empties the registry in memory for each input.
#ifndef DORVNET_TESTCONTROLS_REGISTRY_H
#define DORVNET_TESTCONTROLS_REGISTRY_H

#include <windef.h>

#include <string>

namespace standin {

// Keeps the registry in memory only, and empty: the state of a new process. Open handles become
// handles to deleted keys.
void UseMemoryRegistry();

// Reads the registry from the file at `path` (a linux path; a file that does not exist gives an
// empty registry) and from then on saves it there after every change. A file that cannot be read or
// is not a registry file leaves the registry as it was and gives false, with the reason in `error`.
bool UseRegistryFile(const std::string& path, std::string* error = nullptr);

// Failure plan: from now on, every change (creating a key, setting or deleting a value, deleting a
// key) at or below the key `keyPath` (full path, such as "HKEY_CLASSES_ROOT\CLSID\{...}", compared
// without regard to case) fails with `error` and changes nothing. An empty path ends the plan.
void FailRegistryChanges(const std::string& keyPath, LONG error);

} // namespace standin

#endif
