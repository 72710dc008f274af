// dorvnet calendar: the banking days of the component's calendar, day by day.
#pragma once

#include "CommandLine.h"

namespace dorvnet {

// "dorvnet calendar FROM [TO]": each day from FROM to TO, banking or not (and why), and the next
// likely banking day; gives 0.
int Calendar(CommandLine& line);

} // namespace dorvnet
