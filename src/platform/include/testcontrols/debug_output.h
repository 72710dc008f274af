// A test control of the stand-in (linux only): what the process has written to the debugger output channel (OutputDebugStringA),
// one entry per call, in order. Tests read it to see the component's diagnostics.
//
// Needed by the statement tests that read the component's diagnostics (tests/statements), the
// allocation walk, the stand-in's own tests, and the benchmarks and the statement reader's fuzz
// target, which empty it so that it does not grow.
#ifndef DORVNET_TESTCONTROLS_DEBUG_OUTPUT_H
#define DORVNET_TESTCONTROLS_DEBUG_OUTPUT_H

#include <string>
#include <vector>

namespace standin {

std::vector<std::string> DebugOutput();
void ClearDebugOutput();

} // namespace standin

#endif
