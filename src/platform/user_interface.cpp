// The window manager's, the common dialogs' and the common controls' entry points (winuser_dialogs.h,
// commdlg.h, commctrl.h, wingdi.h), which the component's module calls whatever program loads it.
//
// A program that links the stand-in's desktop (desktop/, winplatform_desktop) gets the desktop's
// windows and its scripted user: every entry point then forwards to the table it installed
// (desktop_entries.h). Any other program runs as a process without an interactive window station:
// there are no windows, no focus and no monitor; a dialog, a message box or the save dialog cannot be
// shown and fails as the platform documents (DialogBoxParamA gives -1, MessageBoxA 0, each with
// ERROR_REQUIRES_INTERACTIVE_WINDOWSTATION; GetSaveFileNameA gives FALSE with CDERR_DIALOGFAILURE);
// a handle of a window is never valid. What needs no desktop works in both: the common controls'
// classes register, the stock objects exist, and the dialog item calls are what the platform says they
// are equivalent to (GetDlgItem, then SendMessageA).
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include <atomic>

#include "common_controls.h"
#include "desktop_entries.h"

namespace {

std::atomic<const standin::DesktopEntries*> g_desktop{nullptr};

const standin::DesktopEntries* Desktop() {
    return g_desktop.load(std::memory_order_acquire);
}

// The extended error of the last common dialog call without a desktop.
thread_local DWORD t_commDlgError = 0;

// Every window handle is invalid without a desktop.
template <class Result> Result NoWindow(Result result) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return result;
}

// A window that would have to be shown; an owner given is a window that does not exist.
template <class Result> Result NoInteractiveStation(HWND owner, Result invalidOwner, Result failed) {
    if (owner != nullptr) {
        return NoWindow(invalidOwner);
    }
    SetLastError(ERROR_REQUIRES_INTERACTIVE_WINDOWSTATION);
    return failed;
}

} // namespace

void standin::InstallDesktop(const DesktopEntries* entries) noexcept {
    g_desktop.store(entries, std::memory_order_release);
}

bool standin::CommonControlsLibraryPresent() {
    const DesktopEntries* desktop = Desktop();
    return desktop == nullptr || desktop->commonControlsLibraryPresent();
}

bool standin::CommonControlsEntryPresent() {
    const DesktopEntries* desktop = Desktop();
    return desktop == nullptr || desktop->commonControlsEntryPresent();
}

void standin::CommonControlsLoaded() {
    if (const DesktopEntries* desktop = Desktop()) {
        desktop->commonControlsLoaded();
    }
}

void standin::CommonControlsFreed(bool lastReference) {
    if (const DesktopEntries* desktop = Desktop()) {
        desktop->commonControlsFreed(lastReference);
    }
}

INT_PTR WINAPI DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                               LPARAM dwInitParam) {
    if (const standin::DesktopEntries* desktop = Desktop()) {
        return desktop->dialogBoxParam(hInstance, lpTemplateName, hWndParent, lpDialogFunc, dwInitParam);
    }
    // An invalid owner gives 0, any other failure -1.
    return NoInteractiveStation<INT_PTR>(hWndParent, 0, -1);
}

BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult) {
    if (const standin::DesktopEntries* desktop = Desktop()) {
        return desktop->endDialog(hDlg, nResult);
    }
    return NoWindow(FALSE);
}

HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
    if (const standin::DesktopEntries* desktop = Desktop()) {
        return desktop->getDlgItem(hDlg, nIDDlgItem);
    }
    return NoWindow<HWND>(nullptr);
}

int WINAPI GetDlgCtrlID(HWND hWnd) {
    if (const standin::DesktopEntries* desktop = Desktop()) {
        return desktop->getDlgCtrlId(hWnd);
    }
    return NoWindow(0);
}

UINT WINAPI GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax) {
    const HWND control = GetDlgItem(hDlg, nIDDlgItem);
    if (control == nullptr) {
        if (lpString != nullptr && cchMax > 0) {
            lpString[0] = '\0';
        }
        return 0;
    }
    return static_cast<UINT>(SendMessageA(control, WM_GETTEXT, static_cast<WPARAM>(cchMax > 0 ? cchMax : 0),
                                          reinterpret_cast<LPARAM>(lpString)));
}

BOOL WINAPI SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString) {
    const HWND control = GetDlgItem(hDlg, nIDDlgItem);
    return control != nullptr && SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)) != 0;
}

LRESULT WINAPI SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
    const HWND control = GetDlgItem(hDlg, nIDDlgItem);
    return control != nullptr ? SendMessageA(control, Msg, wParam, lParam) : 0;
}

int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
    if (const standin::DesktopEntries* desktop = Desktop()) {
        return desktop->getWindowText(hWnd, lpString, nMaxCount);
    }
    if (lpString != nullptr && nMaxCount > 0) {
        lpString[0] = '\0';
    }
    return NoWindow(0);
}

LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (const standin::DesktopEntries* desktop = Desktop()) {
        return desktop->sendMessage(hWnd, Msg, wParam, lParam);
    }
    return 0;
}

LONG_PTR WINAPI GetWindowLongPtrA(HWND hWnd, int nIndex) {
    if (const standin::DesktopEntries* desktop = Desktop()) {
        return desktop->getWindowLongPtr(hWnd, nIndex);
    }
    return NoWindow<LONG_PTR>(0);
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
    if (const standin::DesktopEntries* desktop = Desktop()) {
        return desktop->setWindowLongPtr(hWnd, nIndex, dwNewLong);
    }
    return NoWindow<LONG_PTR>(0);
}

HWND WINAPI SetFocus(HWND hWnd) {
    if (const standin::DesktopEntries* desktop = Desktop()) {
        return desktop->setFocus(hWnd);
    }
    // Taking the focus away from every window is no failure.
    return hWnd != nullptr ? NoWindow<HWND>(nullptr) : nullptr;
}

HWND WINAPI GetFocus(void) {
    if (const standin::DesktopEntries* desktop = Desktop()) {
        return desktop->getFocus();
    }
    return nullptr;
}

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    if (const standin::DesktopEntries* desktop = Desktop()) {
        return desktop->messageBox(hWnd, lpText, lpCaption, uType);
    }
    return NoInteractiveStation(hWnd, 0, 0);
}

HWND WINAPI GetActiveWindow(void) {
    if (const standin::DesktopEntries* desktop = Desktop()) {
        return desktop->getActiveWindow();
    }
    return nullptr;
}

HWND WINAPI GetWindow(HWND hWnd, UINT uCmd) {
    if (const standin::DesktopEntries* desktop = Desktop()) {
        return desktop->getWindow(hWnd, uCmd);
    }
    return NoWindow<HWND>(nullptr);
}

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
    if (const standin::DesktopEntries* desktop = Desktop()) {
        return desktop->getWindowRect(hWnd, lpRect);
    }
    return NoWindow(FALSE);
}

BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
    if (const standin::DesktopEntries* desktop = Desktop()) {
        return desktop->setWindowPos(hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags);
    }
    return NoWindow(FALSE);
}

BOOL WINAPI IsWindowVisible(HWND hWnd) {
    if (const standin::DesktopEntries* desktop = Desktop()) {
        return desktop->isWindowVisible(hWnd);
    }
    return FALSE;
}

BOOL WINAPI IsIconic(HWND hWnd) {
    if (const standin::DesktopEntries* desktop = Desktop()) {
        return desktop->isIconic(hWnd);
    }
    return FALSE;
}

HMONITOR WINAPI MonitorFromWindow(HWND hwnd, DWORD dwFlags) {
    if (const standin::DesktopEntries* desktop = Desktop()) {
        return desktop->monitorFromWindow(hwnd, dwFlags);
    }
    // No display monitor, not even a primary one.
    return nullptr;
}

BOOL WINAPI GetMonitorInfoA(HMONITOR hMonitor, LPMONITORINFO lpmi) {
    if (const standin::DesktopEntries* desktop = Desktop()) {
        return desktop->getMonitorInfo(hMonitor, lpmi);
    }
    SetLastError(ERROR_INVALID_MONITOR_HANDLE);
    return FALSE;
}

int WINAPI SetBkMode(HDC hdc, int mode) {
    if (const standin::DesktopEntries* desktop = Desktop()) {
        return desktop->setBkMode(hdc, mode);
    }
    // No window is painted, so no device context exists.
    return 0;
}

HGDIOBJ WINAPI GetStockObject(int i) {
    switch (i) {
    case WHITE_BRUSH:
    case BLACK_BRUSH:
    case NULL_BRUSH:
        return reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(0x5000 + i));
    default:
        return nullptr;
    }
}

BOOL WINAPI GetSaveFileNameA(LPOPENFILENAMEA lpofn) {
    if (const standin::DesktopEntries* desktop = Desktop()) {
        return desktop->getSaveFileName(lpofn);
    }
    t_commDlgError = lpofn == nullptr || lpofn->lStructSize != sizeof(OPENFILENAMEA) ? CDERR_STRUCTSIZE
                                                                                     : CDERR_DIALOGFAILURE;
    return FALSE;
}

DWORD WINAPI CommDlgExtendedError(void) {
    if (const standin::DesktopEntries* desktop = Desktop()) {
        return desktop->commDlgExtendedError();
    }
    return t_commDlgError;
}

BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce) {
    if (const standin::DesktopEntries* desktop = Desktop()) {
        return desktop->initCommonControlsEx(picce);
    }
    return picce != nullptr && picce->dwSize == sizeof(INITCOMMONCONTROLSEX);
}
