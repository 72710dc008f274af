// A test control of the stand-in (linux only): the shell's special folders, as the stand-in host's setup names them. There is no
// default: until a folder is set the shell cannot give it (SHGetFolderPathA gives E_FAIL), so
// nothing ever lands in a fixed place of the machine by accident.
//
// Needed by the programs that give the module a machine-wide data folder for its settings file: the
// export, reliability and settings tests, the stand-in's file tests and dorvnet's --data-dir
// (tools/HostSetupStandin.cpp).
#ifndef DORVNET_TESTCONTROLS_SHELL_FOLDERS_H
#define DORVNET_TESTCONTROLS_SHELL_FOLDERS_H

namespace standin {

// The machine-wide application data folder (CSIDL_COMMON_APPDATA): a Windows path or a plain linux
// path, as SHGetFolderPathA is to give it (without its trailing separator). Null forgets it.
void SetCommonAppDataFolder(const char* folder);

} // namespace standin

#endif
