// A small source compiled as a source of src/hostobjects is, and as a source of the command-line host
// (dorvnet) is against the libraries it links (the layer probes of cmake/Layers.cmake): it includes
// the host objects' headers, and with DORVNET_LAYER_PROBE_REACH_UP the test double's as well, which
// both builds must refuse: the host objects know their hook only, never what a test makes of it, and
// the shipped host links no call logs, failure plans or live counters.
#include "hostobjects/BankAccount.h"
#include "hostobjects/Configuration.h"
#include "hostobjects/PaymentBatch.h"
#include "hostobjects/PaymentItem.h"
#include "hostobjects/Statement.h"
#include "hostobjects/StatementFileDialog.h"
#if DORVNET_LAYER_PROBE_REACH_UP
#include "hoststub/StubState.h"
#endif

// Something of each header, so that the probe is a real user of them.
HRESULT LayerProbe(LONG& count) {
    hostobjects::PaymentBatch batch;
    hostobjects::PaymentItem* item = hostobjects::PaymentItem::Create();
    batch.Add(item);
    item->Release();
    hostobjects::BankAccount account;
    hostobjects::BankStatement statement;
    hostobjects::ConfigurationRegistration configuration;
    hostobjects::StatementFileDialogRegistration dialog;
    return batch.Count(&count);
}
