// dorvnet services: the bank's name and version, the release's version, and each service with its
// status.
#pragma once

#include "CommandLine.h"
#include "ComponentModule.h"

namespace dorvnet {

// "dorvnet services": prints them, one line each; gives 0.
int Services(const ComponentModule& module, CommandLine& line);

} // namespace dorvnet
