#include "DebugOutputCapture.h"

#include <windows.h>

namespace statementtest {

namespace {

std::vector<std::string>& Captured() {
    static std::vector<std::string> captured;
    return captured;
}

// OutputDebugStringA raises a debug-print exception with the text; a vectored handler sees it
// first, keeps the text and lets the program go on as a debugger would.
LONG CALLBACK TakeDebugPrint(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD* record = exception->ExceptionRecord;
    if (record->ExceptionCode == DBG_PRINTEXCEPTION_C && record->NumberParameters >= 2) {
        Captured().emplace_back(reinterpret_cast<const char*>(record->ExceptionInformation[1]));
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

void ClearDebugOutput() {
    static PVOID handler = AddVectoredExceptionHandler(1, TakeDebugPrint);
    (void)handler;
    Captured().clear();
}

std::vector<std::string> DebugOutput() {
    return Captured();
}

} // namespace statementtest
