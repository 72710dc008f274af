// A test control of the stand-in (linux only): how the stand-in's file functions map Windows paths onto the linux file system.
//
//   "C:\dir\name"    the folder set for drive C (SetDriveRoot), then dir/name; a drive with no folder
//                    set cannot be reached. "C:name" is taken as "C:\name".
//   "\dir\name"      the root of the current drive, which is always C.
//   "/dir\name"      a plain linux path: kept, with its backslashes made slashes.
//   "dir\name"       relative to the process's current directory.
//   "\\server\..."   network paths cannot be reached.
//
// Needed by every program that reaches files through the stand-in; SetDriveRoot by the file chooser
// tests (tests/batchdialog) and the stand-in's file tests.
#ifndef DORVNET_TESTCONTROLS_DRIVES_H
#define DORVNET_TESTCONTROLS_DRIVES_H

#include <optional>
#include <string>

namespace standin {

// Names the linux folder that stands for the root of drive `letter` (either case); null forgets it.
void SetDriveRoot(char letter, const char* folder);

// The linux path for a Windows path, or nothing when it cannot be reached. A drive's root maps to
// its folder; `isDriveRoot` tells whether the path named a drive's root.
std::optional<std::string> HostPath(const char* windowsPath, bool* isDriveRoot = nullptr);

} // namespace standin

#endif
