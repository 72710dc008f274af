// CModalDialog: the base of a modal dialog made from a dialog template of the component's module.
//
// The derived class supplies the message dispatch (ProcessWindowMessage); the base runs the dialog
// with DialogBoxParamA, routes the dialog procedure's messages to the dispatch and hands their
// results back to the dialog manager in the way each message expects.
//
// The dialog procedure is called by the platform's dialog manager: no exception may unwind through
// it. A failure raised by a handler (a StatusFailure from CString, for example) ends the dialog and
// is raised again by DoModal once DialogBoxParamA has returned.
#pragma once

#include <windows.h>

#include <exception>

// The module whose resources (dialog templates, icons, string table) the component uses: the one
// that holds the component's code.
HINSTANCE GetResourceModule();

class CModalDialog {
public:
    explicit CModalDialog(UINT templateId) noexcept : m_templateId(templateId) {}
    CModalDialog(const CModalDialog&) = delete;
    CModalDialog& operator=(const CModalDialog&) = delete;

    // The virtual operations, in this order.
    //
    // Handles `message` when it is one of the dialog's own: gives TRUE and the message's result in
    // `result`, or FALSE to leave the message to the platform.
    virtual BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                      LRESULT& result) = 0;
    virtual ~CModalDialog() = default;
    // The dialog procedure that DoModal gives the platform.
    virtual DLGPROC GetDialogProc();
    // Called after the dialog window has received its last message; the window is gone.
    virtual void OnFinalMessage(HWND window);

    // Runs the dialog modally from its template, owned by `owner`. Gives what EndDialog was given,
    // or -1 when the dialog cannot be created.
    INT_PTR DoModal(HWND owner);

    // The dialog window while the dialog runs, else null.
    HWND m_hWnd = nullptr;

protected:
    // Ends the running dialog with `result`.
    BOOL EndDialog(INT_PTR result);

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    UINT m_templateId;
    std::exception_ptr m_failure;
};
