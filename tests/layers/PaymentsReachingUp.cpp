// A small source compiled as a source of src/payments is (the layer probe of cmake/Layers.cmake): it
// includes what the export driver includes, and with DORVNET_LAYER_PROBE_REACH_UP the object model's
// module state as well, which the build must refuse.
#include "batchdialog/PayInfoDialog.h"
#include "calendar/Calendar.h"
#include "hostcall/Configuration.h"
#include "payments/ExportDriver.h"
#include "settings/SettingsStore.h"
#include "support/ComPtr.h"
#if DORVNET_LAYER_PROBE_REACH_UP
#include "component/ModuleState.h"
#endif

// Something of each layer below, so that the probe is a real user of them.
HRESULT LayerProbe(HINSTANCE module, LONG& status) {
    ComPtr<IPaymentBatch> batch;
    return RunPaymentExport(module, batch.Get(), nullptr, status);
}
