// The desktop's installation: while the library loads, its window manager becomes the process's
// (desktop_entries.h), before any code of the program that linked it runs.
#include "ui_state.h"

#include "desktop_entries.h"

namespace {

constexpr standin::DesktopEntries kDesktop = {
    &standin::desktop::DialogBoxParamA,
    &standin::desktop::EndDialog,
    &standin::desktop::GetDlgItem,
    &standin::desktop::GetDlgCtrlID,
    &standin::desktop::GetWindowTextA,
    &standin::desktop::SendMessageA,
    &standin::desktop::GetWindowLongPtrA,
    &standin::desktop::SetWindowLongPtrA,
    &standin::desktop::SetFocus,
    &standin::desktop::GetFocus,
    &standin::desktop::MessageBoxA,
    &standin::desktop::GetActiveWindow,
    &standin::desktop::GetWindow,
    &standin::desktop::GetWindowRect,
    &standin::desktop::SetWindowPos,
    &standin::desktop::IsWindowVisible,
    &standin::desktop::IsIconic,
    &standin::desktop::MonitorFromWindow,
    &standin::desktop::GetMonitorInfoA,
    &standin::desktop::SetBkMode,
    &standin::desktop::GetSaveFileNameA,
    &standin::desktop::CommDlgExtendedError,
    &standin::desktop::InitCommonControlsEx,
    &standin::desktop::CommonControlsLibraryPresent,
    &standin::desktop::CommonControlsEntryPresent,
    &standin::desktop::CommonControlsLoaded,
    &standin::desktop::CommonControlsFreed,
};

// Run by the dynamic loader with the library's other initialisers; winplatform, which the library
// links, is initialised before it.
[[gnu::constructor]] void Install() {
    standin::InstallDesktop(&kDesktop);
}

} // namespace
