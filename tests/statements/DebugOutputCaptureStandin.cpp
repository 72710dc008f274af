#include "DebugOutputCapture.h"

#include <testcontrols/debug_output.h>

namespace statementtest {

void ClearDebugOutput() {
    standin::ClearDebugOutput();
}

std::vector<std::string> DebugOutput() {
    return standin::DebugOutput();
}

} // namespace statementtest
