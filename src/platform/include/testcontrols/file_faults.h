// A test control of the stand-in (linux only): a file-failure seam, for tests that make each file call of an operation fail in
// turn with an error of their choosing and check what the operation leaves on the disk.
//
// While the seam is watching, every call of the stand-in's file functions (GetFileAttributesA,
// CreateFileA, GetFileType, GetFinalPathNameByHandleA, ReadFile, WriteFile, FlushFileBuffers,
// CloseHandle, DeleteFileA, MoveFileExA, ReplaceFileA, and the C run-time's _open_osfhandle and
// _fdopen, whose stream writes and closes through WriteFile and CloseHandle) is counted and
// recorded with the path it concerns. The call chosen fails as if the system had given the chosen
// error, without doing anything, with three exceptions that leave what the system leaves: a refused
// CloseHandle still closes the handle (a failed close leaves no handle open); a refused WriteFile
// writes nothing; ReplaceFileA refused with ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 has moved the
// replaced file to the backup name, as the platform documents for that error.
//
// The seam belongs to the thread that starts it: other threads' calls are neither counted nor
// refused. The same operation run again on the same inputs makes the same calls in the same order.
//
// Needed by the file-call walks of the export (tests/payments/ExportTests.cpp), the settings store
// (tests/settings/SettingsReplaceTests.cpp) and the statement import's read failures
// (tests/statements/StatementImportMessageTests.cpp), and the stand-in's own file tests.
#ifndef DORVNET_TESTCONTROLS_FILE_FAULTS_H
#define DORVNET_TESTCONTROLS_FILE_FAULTS_H

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace standin {

struct FileCall {
    std::string function; // "CreateFileA", "WriteFile", ...
    std::string path;     // the Windows path given, or the path of the handle's file
    DWORD bytes = 0;      // ReadFile and WriteFile: the bytes asked for
};

// Starts watching this thread's file calls, counted from zero with an empty record. The n-th call
// from now (1 = the next) fails with `error`; n = 0 fails none.
void FailFileCallAt(std::int64_t n, DWORD error);
// While watching, the n-th call (counted as above) fails too, with `error`: for failures that meet
// one another, such as a step and the step that would undo it.
void AlsoFailFileCallAt(std::int64_t n, DWORD error);
// Stops watching on this thread; the record stays readable.
void StopFileFaults();
// The calls made since the last FailFileCallAt on this thread, in order, the refused one included.
const std::vector<FileCall>& FileCallsMade();
// Whether a chosen call came and was refused.
bool FileCallRefused();

} // namespace standin

namespace standin_files {

// For the file functions: counts and records one call of this thread while the seam watches, and
// gives the error it is to fail with, or ERROR_SUCCESS to go on.
DWORD FileFault(const char* function, const std::string& path, DWORD bytes = 0);

} // namespace standin_files

#endif
