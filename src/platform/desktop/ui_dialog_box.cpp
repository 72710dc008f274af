// Modal dialogs and their items.
#include "ui_state.h"

using namespace standin::ui;

namespace {

// What refuses to make the dialog, in the order the dialog manager finds it: the template, the
// owner, the window's creation, a control class that is not registered. Gives the result for
// DialogBoxParamA (with the last error set), or none when the dialog can be made.
std::optional<INT_PTR> RefusalOf(const DialogTemplate* dialogTemplate, HWND owner) {
    if (dialogTemplate == nullptr) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return -1;
    }
    if (owner != nullptr && owner != kHostWindow && Find(owner) == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (S().creationFails) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return -1;
    }
    for (const ControlTemplate& control : ControlsOf(*dialogTemplate)) {
        if (!IsClassRegistered(control.windowClass)) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return -1;
        }
    }
    return std::nullopt;
}

// The dialog's window and its controls' windows, as the template has them, recorded as shown. Gives
// the dialog's handle and the control that the dialog manager gives the focus first (the first tab
// stop that is visible and enabled), or null.
std::pair<HWND, HWND> CreateDialogWindows(const DialogTemplate& dialogTemplate, HWND owner, DLGPROC proc) {
    State& s = S();
    Window& created = NewWindow(Window::Dialog);
    const HWND handle = created.handle;
    created.owner = owner;
    created.windowClass = "#32770";
    created.text = dialogTemplate.caption;
    created.style = dialogTemplate.style;
    created.exStyle = dialogTemplate.exStyle;
    created.rect = {DialogUnitsToPixelsX(dialogTemplate.x), DialogUnitsToPixelsY(dialogTemplate.y),
                    DialogUnitsToPixelsX(dialogTemplate.x + dialogTemplate.cx),
                    DialogUnitsToPixelsY(dialogTemplate.y + dialogTemplate.cy)};
    created.proc = proc;
    created.record = s.dialogs.size();
    su::ShownDialog shown;
    shown.sequence = NextSequence();
    shown.templateId = dialogTemplate.id;
    shown.window = handle;
    shown.owner = owner;
    shown.caption = dialogTemplate.caption;
    s.dialogs.push_back(shown);

    HWND firstTabStop = nullptr;
    for (const ControlTemplate& t : ControlsOf(dialogTemplate)) {
        Window& control = NewWindow(Window::Control);
        control.parent = handle;
        control.id = t.id;
        control.windowClass = t.windowClass;
        control.text = t.text;
        control.style = t.style;
        control.exStyle = t.exStyle;
        control.rect = {DialogUnitsToPixelsX(t.x), DialogUnitsToPixelsY(t.y),
                        DialogUnitsToPixelsX(t.x + t.cx), DialogUnitsToPixelsY(t.y + t.cy)};
        if (IsPicker(control)) {
            GetLocalTime(&control.time);
        }
        if (firstTabStop == nullptr && (t.style & WS_TABSTOP) && (t.style & WS_VISIBLE) &&
            !(t.style & WS_DISABLED)) {
            firstTabStop = control.handle;
        }
        FindDialog(handle)->children.push_back(control.handle);
    }
    return {handle, firstTabStop};
}

// The font and WM_INITDIALOG (whose nonzero result gives the first tab stop the focus), the first
// painting, and the record of the dialog as it is shown.
void InitialiseDialog(HWND handle, HWND firstTabStop, LPARAM initParam) {
    State& s = S();
    DialogMessage(*FindDialog(handle), WM_SETFONT, reinterpret_cast<WPARAM>(kDialogFont), FALSE);
    const LRESULT setFocus =
        DialogMessage(*FindDialog(handle), WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTabStop), initParam);
    if (setFocus != 0 && firstTabStop != nullptr && !FindDialog(handle)->ending) {
        MoveFocus(firstTabStop, false);
        s.dialogs[FindDialog(handle)->record].initialFocusId = Find(firstTabStop)->id;
    }
    if (!FindDialog(handle)->ending) {
        Paint(*FindDialog(handle));
    }
    Window& dialog = *FindDialog(handle);
    su::ShownDialog& record = s.dialogs[dialog.record];
    record.rect = dialog.rect;
    record.caption = dialog.text;
    record.bigIconId = IconIdOf(dialog.bigIcon);
    record.smallIconId = IconIdOf(dialog.smallIcon);
    record.atStart = Snapshot(dialog);
}

// The modal loop: the scripted user's actions, one at a time, until the dialog ends. A script that
// runs out presses Cancel once; a dialog that does not end then is ended by the stand-in.
void RunModalLoop(HWND handle) {
    State& s = S();
    bool cancelledForEmptyScript = false;
    while (!FindDialog(handle)->ending) {
        if (s.script.empty()) {
            if (!cancelledForEmptyScript) {
                ++s.ranOut;
                cancelledForEmptyScript = true;
                Click(*FindDialog(handle), IDCANCEL, true);
                continue;
            }
            Window& dialog = *FindDialog(handle);
            dialog.ending = true;
            dialog.result = IDCANCEL;
            s.dialogs[dialog.record].endedByStandIn = true;
            break;
        }
        const Action action = s.script.front();
        s.script.pop_front();
        const int record = FindDialog(handle)->record;
        const bool pressesOK = action.kind == Action::PressOKInAnotherDialog ||
                               (action.kind == Action::PressButton && action.id == IDOK);
        // Meant for a dialog shown after the one OK was last pressed in, which passes it over.
        if (action.kind == Action::PressOKInAnotherDialog && s.lastOKDialog == record)
            continue;
        if (pressesOK)
            s.lastOKDialog = record;
        PlayDialogAction(*FindDialog(handle), action);
    }
}

// The record of the dialog as it ended, WM_DESTROY and WM_NCDESTROY, the windows gone, and the focus
// back where it was before the dialog (when that window is still there). Gives the dialog's result.
INT_PTR DestroyDialog(HWND handle, HWND focusBefore) {
    State& s = S();
    Window& dialog = *FindDialog(handle);
    const INT_PTR result = dialog.result;
    s.dialogs[dialog.record].result = result;
    s.dialogs[dialog.record].atEnd = Snapshot(dialog);
    DialogMessage(dialog, WM_DESTROY, 0, 0);
    DialogMessage(*FindDialog(handle), WM_NCDESTROY, 0, 0);
    for (HWND child : FindDialog(handle)->children) {
        if (s.focus == child) {
            s.focus = nullptr;
        }
        s.windows.erase(child);
    }
    s.windows.erase(handle);
    if (s.focus == nullptr || s.focus == handle) {
        s.focus = Find(focusBefore) != nullptr ? focusBefore : nullptr;
    }
    return result;
}

} // namespace

namespace standin::desktop {

INT_PTR WINAPI DialogBoxParamA(HINSTANCE, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                               LPARAM dwInitParam) {
    const DialogTemplate* dialogTemplate =
        IS_INTRESOURCE(lpTemplateName)
            ? standin::FindDialogResource(LOWORD(reinterpret_cast<ULONG_PTR>(lpTemplateName)))
            : nullptr;
    if (const std::optional<INT_PTR> refused = RefusalOf(dialogTemplate, hWndParent)) {
        return *refused;
    }
    // A control's dialog owns what the control would own.
    if (const Window* parentWindow = Find(hWndParent);
        parentWindow != nullptr && parentWindow->kind == Window::Control) {
        hWndParent = parentWindow->parent;
    }
    const auto [handle, firstTabStop] = CreateDialogWindows(*dialogTemplate, hWndParent, lpDialogFunc);
    const HWND focusBefore = S().focus;
    InitialiseDialog(handle, firstTabStop, dwInitParam);
    RunModalLoop(handle);
    return DestroyDialog(handle, focusBefore);
}

BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult) {
    Window* dialog = FindDialog(hDlg);
    if (dialog == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    dialog->ending = true;
    dialog->result = nResult;
    return TRUE;
}

HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
    const Window* dialog = FindDialog(hDlg);
    const Window* control = dialog != nullptr ? FindChild(*dialog, nIDDlgItem) : nullptr;
    if (control == nullptr) {
        SetLastError(dialog == nullptr ? ERROR_INVALID_WINDOW_HANDLE : ERROR_CONTROL_ID_NOT_FOUND);
        return nullptr;
    }
    return control->handle;
}

int WINAPI GetDlgCtrlID(HWND hWnd) {
    const Window* control = Find(hWnd);
    if (control == nullptr || control->kind != Window::Control) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return control->id;
}

} // namespace standin::desktop
