// The common controls library: its initialisation, and its presence as the loader sees it.
#include "ui_state.h"

using namespace standin::ui;

namespace standin::desktop {

BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce) {
    State& s = S();
    if (picce == nullptr) {
        return FALSE;
    }
    s.commonControls.initCalls.emplace_back(picce->dwSize, picce->dwICC);
    if (picce->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
        return FALSE;
    }
    if (picce->dwICC & ICC_DATE_CLASSES) {
        s.datePickerRegistered = true;
    }
    return TRUE;
}

bool CommonControlsLibraryPresent() {
    return S().libraryPresent;
}
bool CommonControlsEntryPresent() {
    return S().entryPresent;
}
void CommonControlsLoaded() {
    ++S().commonControls.loads;
}
void CommonControlsFreed(bool lastReference) {
    ++S().commonControls.frees;
    if (lastReference) {
        // The library's classes go with it.
        S().datePickerRegistered = false;
    }
}

} // namespace standin::desktop
