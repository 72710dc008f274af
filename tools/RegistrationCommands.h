// dorvnet register, unregister and registry: the component's registration, its removal, and its keys
// and values listed; on linux in the stand-in's registry file.
#pragma once

#include "CommandLine.h"
#include "ComponentModule.h"

namespace dorvnet {

// The stand-in's registry file: the option's, or dorvnet.reg in the current folder. On Windows the
// option is refused and the real registry is used. A registry file that registration (`writes`)
// could not write is refused as an InputError before the component is called.
void ChooseRegistry(CommandLine& line, bool writes);

// "dorvnet register": DllRegisterServer; gives 0, or throws a HostError.
int Register(const ComponentModule& module, CommandLine& line);
// "dorvnet unregister": DllUnregisterServer; gives 0, or throws a HostError.
int Unregister(const ComponentModule& module, CommandLine& line);
// "dorvnet registry": every key of the component's program identifiers and classes, with its values,
// one per line, sorted; gives 0.
int Registry(const ComponentModule& module, CommandLine& line);

} // namespace dorvnet
