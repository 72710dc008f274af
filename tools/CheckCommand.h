// dorvnet check: a Standard 18 payment file checked before it is uploaded (tools/check), its bank
// details by the modulus rules too.
#pragma once

#include "CommandLine.h"

namespace dorvnet {

// "dorvnet check FILE [--json] [--strict] [--modulus-tables DIR]": prints every problem and the
// summary; gives 0 when there is no error (no warning either with --strict), else 1. With --json,
// standard output holds one document whatever goes wrong.
int CheckPaymentFile(CommandLine& line);

} // namespace dorvnet
