// Between the stand-in's user interface entry points (user_interface.cpp, in winplatform) and the
// desktop a program may link beside it (desktop/, the library winplatform_desktop, which the programs
// that drive the component's windows link): the table of what the desktop does in their place.
//
// Without a desktop a process has no interactive window station, and the entry points fail as the
// platform documents for one (user_interface.cpp). The desktop's library installs its table while it
// loads, before the program's own code runs; from then on every entry point of the table is the
// desktop's. The table is a plain registration, not a symbol that the dynamic linker picks: which
// library a program links decides, whatever the order of loading.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

namespace standin {

struct DesktopEntries {
    decltype(&::DialogBoxParamA) dialogBoxParam;
    decltype(&::EndDialog) endDialog;
    decltype(&::GetDlgItem) getDlgItem;
    decltype(&::GetDlgCtrlID) getDlgCtrlId;
    decltype(&::GetWindowTextA) getWindowText;
    decltype(&::SendMessageA) sendMessage;
    decltype(&::GetWindowLongPtrA) getWindowLongPtr;
    decltype(&::SetWindowLongPtrA) setWindowLongPtr;
    decltype(&::SetFocus) setFocus;
    decltype(&::GetFocus) getFocus;
    decltype(&::MessageBoxA) messageBox;
    decltype(&::GetActiveWindow) getActiveWindow;
    decltype(&::GetWindow) getWindow;
    decltype(&::GetWindowRect) getWindowRect;
    decltype(&::SetWindowPos) setWindowPos;
    decltype(&::IsWindowVisible) isWindowVisible;
    decltype(&::IsIconic) isIconic;
    decltype(&::MonitorFromWindow) monitorFromWindow;
    decltype(&::GetMonitorInfoA) getMonitorInfo;
    decltype(&::SetBkMode) setBkMode;
    decltype(&::GetSaveFileNameA) getSaveFileName;
    decltype(&::CommDlgExtendedError) commDlgExtendedError;
    decltype(&::InitCommonControlsEx) initCommonControlsEx;
    // The common controls library as the loader sees it (common_controls.h).
    bool (*commonControlsLibraryPresent)();
    bool (*commonControlsEntryPresent)();
    void (*commonControlsLoaded)();
    void (*commonControlsFreed)(bool lastReference);
};

// Installs `entries` (which must outlive the process's use of them) as the process's desktop.
void InstallDesktop(const DesktopEntries* entries) noexcept;

} // namespace standin
