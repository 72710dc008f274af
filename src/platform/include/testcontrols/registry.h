// A test control of the stand-in (linux only): where the stand-in's registry (winreg.h) lives, and a failure plan for tests.
//
// Needed by dorvnet's register, unregister and registry commands, which keep the registration in a
// file between runs (--registry, through tools/HostSetupStandin.cpp; the end-to-end test
// tests/tools/dorvnet_end_to_end.sh runs them), by the registration tests that refuse changes under
// a key or keep the registration in a file (tests/component/RegistrationFailureTests.cpp), and by the
// registrar's fuzz target, which empties the registry in memory for each input.
//
// A process starts with an empty registry in memory. The stand-in host may instead keep it in a
// file: the file is read once, and from then on the whole tree is written back after every change,
// beside the file and then renamed over it, so that a process ended in the middle of a change leaves
// the registry it had, as the system's registry does. The file holds what registration writes and no
// more: keys, and text values (REG_SZ). While a file is used, a change it could not hold (a value of
// another type, a name or text with a line break or a zero in it) gives ERROR_CANTWRITE and changes
// nothing; a change whose saving fails gives ERROR_CANTWRITE and stays in this process's memory
// (dorvnet makes sure beforehand that the file can be written).
//
// The file is text, one key after another in depth-first order, each a line with its full path in
// square brackets followed by one line per value, "@" being the default value, and every name and
// text in double quotation marks with backslash and quotation mark escaped by a backslash:
//
//   DORVNet stand-in registry
//   [HKEY_CLASSES_ROOT\CLSID\{C0BCBCFF-EBFB-4A81-9954-93EAFF221500}\InprocServer32]
//   @="/opt/dorvnet/libTarqDORVNet.so"
//   "ThreadingModel"="Apartment"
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

// Failure plan: from now on, every change (creating a key, setting a value, deleting a key) at or below the key `keyPath` (full path, such as "HKEY_CLASSES_ROOT\CLSID\{...}", compared
// without regard to case) fails with `error` and changes nothing. An empty path ends the plan.
void FailRegistryChanges(const std::string& keyPath, LONG error);

} // namespace standin

#endif
