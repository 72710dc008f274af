// Stand-in only: what the process has written to the debugger output channel (OutputDebugStringA),
// one entry per call, in order. Tests read it to see the component's diagnostics.
#ifndef DORVNET_STANDIN_DEBUG_OUTPUT_H
#define DORVNET_STANDIN_DEBUG_OUTPUT_H

#include <string>
#include <vector>

namespace standin {

std::vector<std::string> DebugOutput();
void ClearDebugOutput();

} // namespace standin

#endif
