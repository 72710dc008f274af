// The errors a walk over an operation's file calls makes each call fail with, in turn, through the
// stand-in's file-failure seam (testcontrols/file_faults.h, linux only): for each function the
// component calls, the errors the platform gives for it that the component must handle. A walk
// meeting a function that is not here fails, so that a new file call is never left unwalked.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace commontest {

inline const std::map<std::string, std::vector<DWORD>>& FileCallErrors() {
    static const std::map<std::string, std::vector<DWORD>> errors = {
        {"GetFileAttributesA", {ERROR_ACCESS_DENIED}},
        {"CreateFileA", {ERROR_ACCESS_DENIED, ERROR_FILE_EXISTS}},
        {"GetFileType", {ERROR_INVALID_HANDLE}},
        {"GetFinalPathNameByHandleA", {ERROR_PATH_NOT_FOUND}},
        {"ReadFile", {ERROR_READ_FAULT}},
        {"_open_osfhandle", {ERROR_TOO_MANY_OPEN_FILES}},
        {"_fdopen", {ERROR_NOT_ENOUGH_MEMORY}},
        {"WriteFile", {ERROR_DISK_FULL}},
        {"FlushFileBuffers", {ERROR_IO_DEVICE}},
        {"CloseHandle", {ERROR_GEN_FAILURE}},
        {"MoveFileExA", {ERROR_ACCESS_DENIED}},
        {"ReplaceFileA",
         {ERROR_UNABLE_TO_REMOVE_REPLACED, ERROR_UNABLE_TO_MOVE_REPLACEMENT,
          ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, ERROR_SHARING_VIOLATION}},
        {"DeleteFileA", {ERROR_ACCESS_DENIED}},
    };
    return errors;
}

} // namespace commontest
