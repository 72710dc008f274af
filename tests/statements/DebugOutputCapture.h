// What the component wrote to the debugger output channel, one entry per OutputDebugStringA call.
// On Windows the messages are taken as the debug-print exceptions they are raised as; on linux the
// platform stand-in keeps them.
#pragma once

#include <string>
#include <vector>

namespace statementtest {

// Forgets what was written so far and starts capturing.
void ClearDebugOutput();
// What was written since the last ClearDebugOutput.
std::vector<std::string> DebugOutput();

} // namespace statementtest
