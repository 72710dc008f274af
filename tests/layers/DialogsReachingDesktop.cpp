// A small source compiled as a source of src/batchdialog is (the layer probe of cmake/Layers.cmake):
// it shows the batch dialog as the export does, and with DORVNET_LAYER_PROBE_REACH_UP includes the
// scripted user of the stand-in's desktop as well, which the build must refuse: the component's code
// calls the platform's windows and never the desktop that plays them in tests.
#include "batchdialog/PayInfoDialog.h"
#if DORVNET_LAYER_PROBE_REACH_UP
#include <testcontrols/scripted_user.h>
#endif

INT_PTR LayerProbe() {
    CDORVNetPayInfoDialog dialog(1, CString(), CString("001"), 0, CString());
    return dialog.DoModal();
}
