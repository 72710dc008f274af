// dorvnet import: a statement file imported for one account, every transaction posted printed.
#pragma once

#include "CommandLine.h"
#include "ComponentModule.h"

namespace dorvnet {

// "dorvnet import STATEMENT.csv --account SORTCODE:ACCOUNTNO [--json]": prints the postings and the
// service's status and result; gives 0 only when every line of the file was read, else 1.
int Import(const ComponentModule& module, CommandLine& line);

} // namespace dorvnet
