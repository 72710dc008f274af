// The stand-in's kernel handles of synchronisation objects, which CloseHandle closes as it closes
// the file functions' handles.
#pragma once

#include <windows.h>

namespace standin_synch {

// Whether `handle` is one that CreateMutexExA gave (and not yet closed); if so it is closed.
bool CloseIfSynchHandle(HANDLE handle);

} // namespace standin_synch
