// A small source compiled as a source of winplatform is (the layer probe of cmake/Layers.cmake): it
// calls the window manager's entry points as the headless stand-in defines them, and with
// DORVNET_LAYER_PROBE_REACH_UP includes the scripted user of the stand-in's desktop as well, which
// the build must refuse: the desktop links winplatform, never the other way round.
#include <windows.h>
#include <commdlg.h>
#if DORVNET_LAYER_PROBE_REACH_UP
#include <testcontrols/scripted_user.h>
#endif

INT_PTR LayerProbe() {
    OPENFILENAMEA chooser = {};
    chooser.lStructSize = sizeof(chooser);
    return GetSaveFileNameA(&chooser) ? IDOK : DialogBoxParamA(nullptr, MAKEINTRESOURCEA(1), nullptr, nullptr, 0);
}
