// dorvnet modulus: the modulus check of a sort code and account number, and the tables that
// dorvnet's commands check bank details against.
#pragma once

#include "CommandLine.h"
#include "modulus/ModulusTables.h"

namespace dorvnet {

// The tables of "--modulus-tables DIR" (its manifest.txt and the two files it names), or the ones
// built in. A folder or table that cannot be read is an InputError naming the file and line.
modulus::Tables LoadModulusTables(const CommandLine& line);

// "dorvnet modulus SORTCODE ACCOUNTNO [--json] [--modulus-tables DIR]": prints valid, invalid
// (METHOD) or not checkable, and gives 0, 1 and 0.
int Modulus(CommandLine& line);

} // namespace dorvnet
