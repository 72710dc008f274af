// dorvnet status-text: the text the payment service gives for a status code.
#pragma once

#include "CommandLine.h"
#include "ComponentModule.h"

namespace dorvnet {

// "dorvnet status-text CODE": prints the text (nothing for a code without one); gives 0.
int StatusText(const ComponentModule& module, CommandLine& line);

} // namespace dorvnet
