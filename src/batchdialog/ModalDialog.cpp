#include "batchdialog/ModalDialog.h"

#include <utility>

namespace {

// An object of the component's own code: the module that holds it holds the component's resources.
const char kModuleAnchor = 0;

// The messages whose result a dialog procedure gives as its own return value; every other result
// travels in the window's DWLP_MSGRESULT slot.
bool ResultIsReturnValue(UINT message) {
    switch (message) {
    case WM_INITDIALOG:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
        return true;
    default:
        return false;
    }
}

} // namespace

HINSTANCE GetResourceModule() {
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            &kModuleAnchor, &module)) {
        return nullptr;
    }
    return module;
}

DLGPROC CModalDialog::GetDialogProc() {
    return DialogProc;
}

void CModalDialog::OnFinalMessage(HWND) {}

INT_PTR CModalDialog::DoModal(HWND owner) {
    m_failure = nullptr;
    const INT_PTR result = DialogBoxParamA(GetResourceModule(), MAKEINTRESOURCEA(m_templateId), owner,
                                           GetDialogProc(), reinterpret_cast<LPARAM>(this));
    m_hWnd = nullptr;
    if (m_failure) {
        std::rethrow_exception(std::exchange(m_failure, nullptr));
    }
    return result;
}

BOOL CModalDialog::EndDialog(INT_PTR result) {
    return ::EndDialog(m_hWnd, result);
}

INT_PTR CALLBACK CModalDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CModalDialog* dialog;
    if (message == WM_INITDIALOG) {
        dialog = reinterpret_cast<CModalDialog*>(lParam);
        dialog->m_hWnd = window;
        SetWindowLongPtrA(window, DWLP_USER, lParam);
    } else {
        dialog = reinterpret_cast<CModalDialog*>(GetWindowLongPtrA(window, DWLP_USER));
    }
    // Messages that come before WM_INITDIALOG (WM_SETFONT) or after the object let go of the window.
    if (dialog == nullptr) {
        return FALSE;
    }

    LRESULT result = 0;
    BOOL handled = FALSE;
    try {
        handled = dialog->ProcessWindowMessage(window, message, wParam, lParam, result);
        if (message == WM_NCDESTROY) {
            SetWindowLongPtrA(window, DWLP_USER, 0);
            dialog->m_hWnd = nullptr;
            dialog->OnFinalMessage(window);
        }
    } catch (...) {
        // Keep the first failure; the dialog ends and DoModal raises it on the caller's side.
        if (!dialog->m_failure) {
            dialog->m_failure = std::current_exception();
        }
        ::EndDialog(window, -1);
        return TRUE;
    }

    if (!handled) {
        return FALSE;
    }
    if (ResultIsReturnValue(message)) {
        return static_cast<INT_PTR>(result);
    }
    SetWindowLongPtrA(window, DWLP_MSGRESULT, result);
    return TRUE;
}
