// dorvnet export: a batch written as a Standard 18 payment file, the component's windows answered from
// the options.
#pragma once

#include "CommandLine.h"
#include "ComponentModule.h"

namespace dorvnet {

// "dorvnet export BATCH.csv -o FILE [options]": prints each payment the export reached and the
// service's status and result; gives the status.
int Export(const ComponentModule& module, CommandLine& line);

} // namespace dorvnet
