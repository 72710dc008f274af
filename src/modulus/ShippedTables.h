// The modulus checking tables shipped with the program (src/modulus/tables), built in.
#pragma once

#include <string>

#include "modulus/ModulusTables.h"

namespace modulus {

// A shipped file's bytes by its name (the manifest, or a table it names); throws TableError for a
// name that is not among them.
std::string ShippedTableFile(const std::string& name);

// The shipped tables, read afresh at each call.
Tables LoadShippedTables();

} // namespace modulus
