// Windows: messages, window data, focus, placement, monitors and the drawing the dialogs ask for.
#include "ui_state.h"

using namespace standin::ui;

namespace standin::desktop {

int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
    if (Find(hWnd) == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        if (lpString != nullptr && nMaxCount > 0) {
            lpString[0] = '\0';
        }
        return 0;
    }
    return static_cast<int>(desktop::SendMessageA(hWnd, WM_GETTEXT, static_cast<WPARAM>(std::max(nMaxCount, 0)),
                                         reinterpret_cast<LPARAM>(lpString)));
}

LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    Window* window = Find(hWnd);
    if (window == nullptr) {
        return 0;
    }
    switch (window->kind) {
    case Window::Dialog:
        return DialogMessage(*window, Msg, wParam, lParam);
    case Window::Control:
        return ControlMessage(*window, Msg, wParam, lParam);
    default:
        return 0;
    }
}

LONG_PTR WINAPI GetWindowLongPtrA(HWND hWnd, int nIndex) {
    const Window* dialog = FindDialog(hWnd);
    if (dialog != nullptr) {
        if (nIndex == static_cast<int>(DWLP_MSGRESULT)) {
            return dialog->msgResult;
        }
        if (nIndex == static_cast<int>(DWLP_DLGPROC)) {
            return reinterpret_cast<LONG_PTR>(dialog->proc);
        }
        if (nIndex == static_cast<int>(DWLP_USER)) {
            return dialog->user;
        }
    }
    SetLastError(dialog == nullptr ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_INDEX);
    return 0;
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
    Window* dialog = FindDialog(hWnd);
    if (dialog != nullptr) {
        if (nIndex == static_cast<int>(DWLP_MSGRESULT)) {
            return std::exchange(dialog->msgResult, dwNewLong);
        }
        if (nIndex == static_cast<int>(DWLP_DLGPROC)) {
            return reinterpret_cast<LONG_PTR>(
                std::exchange(dialog->proc, reinterpret_cast<DLGPROC>(dwNewLong)));
        }
        if (nIndex == static_cast<int>(DWLP_USER)) {
            return std::exchange(dialog->user, dwNewLong);
        }
    }
    SetLastError(dialog == nullptr ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_INDEX);
    return 0;
}

HWND WINAPI SetFocus(HWND hWnd) {
    State& s = S();
    if (hWnd != nullptr && Find(hWnd) == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    const HWND previous = s.focus;
    MoveFocus(hWnd, false);
    return previous;
}

HWND WINAPI GetFocus(void) {
    return S().focus;
}

HWND WINAPI GetActiveWindow(void) {
    return S().host.exists ? kHostWindow : nullptr;
}

HWND WINAPI GetWindow(HWND hWnd, UINT uCmd) {
    const Window* window = Find(hWnd);
    if (window == nullptr || uCmd != GW_OWNER || window->kind == Window::Control) {
        return nullptr;
    }
    return window->owner;
}

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
    if (lpRect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (hWnd == kHostWindow) {
        *lpRect = S().host.rect;
        return TRUE;
    }
    const Window* window = Find(hWnd);
    if (window == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *lpRect = window->rect;
    if (const Window* dialog = window->kind == Window::Control ? FindDialog(window->parent) : nullptr) {
        lpRect->left += dialog->rect.left;
        lpRect->right += dialog->rect.left;
        lpRect->top += dialog->rect.top;
        lpRect->bottom += dialog->rect.top;
    }
    return TRUE;
}

BOOL WINAPI SetWindowPos(HWND hWnd, HWND, int X, int Y, int cx, int cy, UINT uFlags) {
    Window* dialog = FindDialog(hWnd);
    if (dialog == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    RECT& rect = dialog->rect;
    if (!(uFlags & SWP_NOSIZE)) {
        rect.right = rect.left + cx;
        rect.bottom = rect.top + cy;
    }
    if (!(uFlags & SWP_NOMOVE)) {
        const LONG width = rect.right - rect.left;
        const LONG height = rect.bottom - rect.top;
        rect = {X, Y, X + width, Y + height};
    }
    return TRUE;
}

BOOL WINAPI IsWindowVisible(HWND hWnd) {
    if (hWnd == kHostWindow) {
        return S().host.visible;
    }
    const Window* window = Find(hWnd);
    if (window == nullptr || !(window->style & WS_VISIBLE)) {
        return FALSE;
    }
    return window->kind == Window::Control ? desktop::IsWindowVisible(window->parent) : TRUE;
}

BOOL WINAPI IsIconic(HWND hWnd) {
    return hWnd == kHostWindow && S().host.minimised;
}

HMONITOR WINAPI MonitorFromWindow(HWND hwnd, DWORD dwFlags) {
    if (dwFlags == MONITOR_DEFAULTTONULL && hwnd != kHostWindow && Find(hwnd) == nullptr) {
        return nullptr;
    }
    return kMonitor;
}

BOOL WINAPI GetMonitorInfoA(HMONITOR hMonitor, LPMONITORINFO lpmi) {
    if (hMonitor != kMonitor || lpmi == nullptr || lpmi->cbSize < sizeof(MONITORINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    lpmi->rcMonitor = kMonitorRect;
    lpmi->rcWork = S().workArea;
    lpmi->dwFlags = 1; // the primary monitor
    return TRUE;
}

int WINAPI SetBkMode(HDC hdc, int mode) {
    auto found = S().dcModes.find(hdc);
    if (found == S().dcModes.end() || (mode != TRANSPARENT && mode != OPAQUE)) {
        return 0;
    }
    return std::exchange(found->second, mode);
}

} // namespace standin::desktop
