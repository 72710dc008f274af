// CDORVNetPayInfoDialog: the batch identification dialog (template IDD_PAYINFO).
//
// Before a payment file is written the user confirms, in this modal dialog, the batch's serial
// number, the Service User Number (OIN) if there is one, the user narrative for the bank statement
// and the processing date; the file number is shown but cannot be edited. The dialog proposes the
// first banking day after today as processing date and refuses, each with its own message, a date
// that is not after today, not a banking day or more than 39 days ahead, a Service User Number of 1
// to 5 characters, an empty, zero or malformed serial number, and a narrative with characters
// outside A-Z, 0-9, space, '.', '-', '/' and '&'. Refusals leave the dialog open.
//
// Typing in the fields does not count as a change; changing the processing date does, and so does
// starting without a Service User Number. Cancel asks for confirmation after a change.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <oleauto.h>

#include "batchdialog/ModalDialog.h"
#include "support/CString.h"

class CDORVNetPayInfoDialog : public CModalDialog {
public:
    // The values the export offers: the serial number (1 to 999999), the stored Service User Number
    // (empty, or six spaces, for a user without one), the file number, a processing date (0: the
    // dialog proposes one when it opens; a dialog shown again for the same batch is given the one
    // the user confirmed, which the OK checks again) and the stored narrative. Loads the common
    // controls library for the date picker; a missing library is ignored.
    CDORVNetPayInfoDialog(LONG serialNo, const CString& serviceUserNumber, const CString& fileNumber,
                          DATE processingDate, const CString& narrative);
    // Frees the common controls library.
    ~CDORVNetPayInfoDialog() override;

    // Runs the dialog modally, owned by the host's active window. Gives IDOK (1) when the user
    // confirmed, IDCANCEL (2) when the dialog was cancelled and -1 when it cannot be created. A
    // failure raised inside the dialog (out of memory) ends it and is raised again here.
    INT_PTR DoModal();

    // The confirmed values, valid after DoModal gave IDOK.
    //
    // Six digits with leading zeros when the user typed digits only, otherwise the 1 to 6 letters and
    // digits as typed.
    CString GetSerialNo() const;
    // Six characters as typed, or six spaces when the field was left empty.
    CString GetServiceUserNumber() const;
    // 0 to 18 characters from A-Z, 0-9, space, '.', '-', '/' and '&'.
    CString GetNarrative() const;
    // The chosen day, with the time of day at which the dialog was opened.
    DATE GetProcessingDate() const;

    BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                              LRESULT& result) override;

private:
    LRESULT OnInitDialog();
    BOOL OnCtlColorStatic(HDC dc, HWND control, LRESULT& brush);
    void OnOK();
    void OnCancel();
    void OnDateTimeChange(const NMDATETIMECHANGE& change);

    // The checks of OK, in their order. Each takes its field's value, and gives FALSE after showing
    // its message when the value is refused; IsProcessingDateTooFar only tells.
    BOOL ValidateProcessingDate();
    BOOL IsProcessingDateTooFar();
    BOOL ValidateServiceUserNumber();
    BOOL ValidateSerialNo();
    BOOL ValidateNarrative();

    void CentreOverOwner();
    void ShowRefusal(const char* caption, const char* text);
    void ShowRefusal(const char* caption, UINT textResource);

    LONG m_changed = FALSE;
    LONG m_serialNo;
    CString m_serialText;
    CString m_serviceUserNumber;
    CString m_fileNumber;
    DATE m_processingDate;
    CString m_narrative;
    HMODULE m_commonControls = nullptr;
};
