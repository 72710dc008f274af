#include "payments/PaymentStatus.h"

BOOL LoadPaymentStatusText(HINSTANCE module, LONG code, CString& text) {
    // Only the status codes' own strings: the numbers around them, and 340 and 341 among them, hold
    // the export's messages.
    if (code < 0 || code > kLastPaymentStatusCode || code == 40 || code == 41) {
        return FALSE;
    }
    CString loaded;
    if (!loaded.LoadString(module, kFirstPaymentStatusString + static_cast<UINT>(code))) {
        return FALSE;
    }
    text = loaded;
    return TRUE;
}

void GivePaymentStatusText(HINSTANCE module, LONG code, BSTR* text) {
    CString statusText;
    if (LoadPaymentStatusText(module, code, statusText)) {
        *text = statusText.AllocSysString();
    }
}
