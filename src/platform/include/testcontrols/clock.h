// A test control of the stand-in (linux only): a fixed local clock, for the command-line host's "--today" and for tests that run
// a whole module whose own clock they cannot reach. While fixed, GetLocalTime gives exactly this
// date and time.
//
// Needed by dorvnet's --today (tools/HostSetupStandin.cpp).
#ifndef DORVNET_TESTCONTROLS_CLOCK_H
#define DORVNET_TESTCONTROLS_CLOCK_H

#include <windows.h>

namespace standin {

// Fixes the local clock at `localTime`; null lets it run again.
void FixLocalTime(const SYSTEMTIME* localTime);

} // namespace standin

#endif
