// Between the stand-in's loader (libloader.cpp) and its user interface (user_interface.cpp, which
// asks the desktop when one is installed): the common controls library that the scripted user's
// setup makes present or missing. Without a desktop it is present, with its entry.
#pragma once

namespace standin {

// Whether LoadLibraryA finds the library, and GetProcAddress its entry InitCommonControlsEx.
bool CommonControlsLibraryPresent();
bool CommonControlsEntryPresent();
// Each load and free of the library; its window classes go with its last reference.
void CommonControlsLoaded();
void CommonControlsFreed(bool lastReference);

} // namespace standin
