// A test control of the stand-in (linux only): the scripted user who answers the component's windows off Windows.
// It lives on the stand-in's desktop, the library winplatform_desktop, which a program links to have
// windows at all; without it every window the component would show fails as in a process without an
// interactive desktop (winuser_dialogs.h).
//
// A test (or the command-line host) queues what the user does, runs the code that shows the
// windows, then reads back every window that was shown. The actions are played in order as the
// windows ask for them: DialogBoxParamA plays the dialog actions (typing, setting a field, picking a
// date, pressing OK or Cancel) as the messages the window manager and the controls would send; a
// message box takes the answer at the front of the script; GetSaveFileNameA takes a chosen path or
// a cancellation.
//
// Nothing can hang. When the script runs out while a dialog is open, the scripted user presses
// Cancel once (answering any question that brings with its No, or Cancel where it has one); if the
// dialog is still open after that, the stand-in ends it itself with IDCANCEL, as if its window had
// been destroyed, without asking its dialog procedure. A save dialog with no action left is
// cancelled. Each time the script runs out is recorded (ScriptRanOut), as is every action that
// could not be played where it stood (ScriptProblems): tests check both.
//
// The setup (the host's active window, the work area, the common controls library, dialog
// creation) has defaults that Reset restores.
//
// Needed by the programs that run windows off Windows: the stand-in's desktop tests
// (tests/platform/StandinDesktopTests.cpp), the batch dialog and file chooser tests
// (tests/batchdialog), the export, import-message and reliability tests (tests/payments,
// tests/statements, tests/reliability), which drive the export with its windows natively under the
// sanitizers and valgrind, and dorvnet and the benchmarks through the stand-in host's setup
// (tools/HostSetupStandin.cpp), which answers the windows as dorvnet's options say.
#ifndef DORVNET_TESTCONTROLS_SCRIPTED_USER_H
#define DORVNET_TESTCONTROLS_SCRIPTED_USER_H

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace standin::scripted_user {

// Forgets the script, everything recorded, and the setup. The windows of a dialog that is still
// running are not touched.
void Reset();

// ---- Setup ------------------------------------------------------------------------------------

// The host's active window: GetActiveWindow gives its handle, or null when `exists` is false.
struct HostWindow {
    bool exists = true;
    RECT rect = {100, 100, 900, 700};
    bool visible = true;
    bool minimised = false;
};
void SetHostWindow(const HostWindow& host);
// The host window's handle (whether or not GetActiveWindow gives it).
HWND HostWindowHandle();

// The work area of the one monitor (default 0, 0, 1280, 984).
void SetWorkArea(const RECT& area);

// Whether LoadLibraryA finds "comctl32.dll" and, in it, GetProcAddress finds
// "InitCommonControlsEx" (both by default). The date picker's class is registered only by that
// entry, so without it a dialog with a picker cannot be created.
void SetCommonControls(bool libraryPresent, bool entryPresent);

// Makes every DialogBoxParamA fail as if the dialog could not be created (gives -1).
void SetDialogCreationFails(bool fails);

// ---- The script -------------------------------------------------------------------------------

// Types `text` into control `id` as the user does: the focus moves to the field, its text is
// selected (as tabbing into it does) and each character arrives as a WM_CHAR, so the edit control's
// rules apply: its limit, ES_NUMBER (a non-digit is dropped and a balloon tip shown), ES_UPPERCASE
// (letters become capitals), ES_READONLY (nothing is taken). '\b' deletes the character before the
// caret (the selection, at first). An empty text just selects the field's text.
void Type(int id, std::string_view text);
// Sets the text of control `id` outright, as a program sending WM_SETTEXT does: neither the limit
// nor the styles apply.
void SetText(int id, std::string_view text);
// Picks a day in the date picker `id`: it keeps the time of day it holds and notifies its parent.
void PickDate(int id, WORD year, WORD month, WORD day);
// Clicks the OK or Cancel button (control IDOK or IDCANCEL); the focus moves to it first.
void PressOK();
void PressCancel();
// Clicks OK in a dialog other than the one in which the script last pressed OK (a dialog shown
// again after the first was confirmed); that one passes it over. So a script can confirm a dialog
// shown again without pressing OK twice in a dialog that refused the first OK.
void PressOKInAnotherDialog();
// Runs `what` as the open dialog's next step: what other programs (or the clock) do while the user
// looks at the dialog.
void Meanwhile(std::function<void()> what);
// Answers the next message box with IDOK, IDCANCEL, IDYES or IDNO. A box with only an OK button
// needs no answer queued: it is answered IDOK when the front of the script is no answer.
void Answer(int answer);
// Types `path` into the save dialog's name field and presses Save.
void ChooseSavePath(std::string_view path);
// Presses Cancel in the save dialog.
void CancelSave();

// Actions not yet played.
size_t PendingActions();

// ---- What was shown ---------------------------------------------------------------------------

// One control of a dialog, as the user saw it.
struct ShownControl {
    int id = 0;
    std::string windowClass; // "Button", "Static", "Edit" or "SysDateTimePick32"
    std::string text;        // a picker's text is its date in its display format
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG textLimit = 0;          // edit controls
    SYSTEMTIME time = {};        // date pickers
    std::string format;          // date pickers: the display format (empty: the short date format)
    bool colourAnswered = false; // the dialog answered its WM_CTLCOLORSTATIC
    int backgroundMode = 0;      // the background mode its colour request left (OPAQUE by default)
    HGDIOBJ brush = nullptr;     // the brush the dialog gave for it, null for the platform's
};

struct ShownDialog {
    int sequence = 0;
    int templateId = 0;
    HWND window = nullptr;
    HWND owner = nullptr;
    std::string caption;
    RECT rect = {};    // where it stood when it was first shown, after WM_INITDIALOG
    int bigIconId = 0; // the icon resources set with WM_SETICON, 0 for none
    int smallIconId = 0;
    int initialFocusId = 0;            // the control the platform focused after WM_INITDIALOG, 0 for none
    std::vector<ShownControl> atStart; // after WM_INITDIALOG
    std::vector<ShownControl> atEnd;   // when it ended
    INT_PTR result = 0;
    bool endedByStandIn = false; // the script ran out and the dialog would not close
    const ShownControl* ControlAtStart(int id) const;
    const ShownControl* ControlAtEnd(int id) const;
};

struct ShownMessageBox {
    int sequence = 0;
    HWND owner = nullptr;
    std::string caption;
    std::string text;
    UINT buttons = 0; // uType & MB_TYPEMASK
    UINT icon = 0;    // uType & MB_ICONMASK
    UINT defaultButton = 0; // uType & MB_DEFMASK
    int answer = 0;
};

struct FocusMove {
    int sequence = 0;
    HWND window = nullptr;
    int controlId = 0;   // 0 for a window that is no dialog control
    bool byUser = false; // the scripted user moved it (clicking or typing), not the program
};

// A character that an edit control did not take.
struct RefusedCharacter {
    enum Reason { NotADigit, TooLong, ReadOnly };
    int sequence = 0;
    int controlId = 0;
    char character = 0;
    Reason reason = NotADigit; // NotADigit shows the edit control's balloon tip
};

struct ShownSaveDialog {
    int sequence = 0;
    DWORD structSize = 0;
    HWND owner = nullptr;
    std::string initialFile;                                 // lpstrFile on entry
    std::vector<std::pair<std::string, std::string>> filter; // description and pattern pairs
    bool hasDefaultExtension = false;
    std::string defaultExtension;
    DWORD flags = 0;
    DWORD maxFile = 0;
    DWORD maxFileTitle = 0;
    bool hookCalled = false; // with WM_INITDIALOG and the structure
    UINT_PTR hookResult = 0;
    bool chosen = false;
    std::string chosenPath; // the full path handed back
};

// Everything shown so far, in order. The lists are the stand-in's own: they stay valid, and so do
// the controls that ControlAtStart and ControlAtEnd point to, until the next window of their kind
// is shown or Reset is called.
const std::vector<ShownDialog>& Dialogs();
const std::vector<ShownMessageBox>& MessageBoxes();
const std::vector<FocusMove>& FocusMoves();
const std::vector<RefusedCharacter>& RefusedCharacters();
const std::vector<ShownSaveDialog>& SaveDialogs();

// The common controls library: LoadLibraryA and FreeLibrary calls that succeeded, and the
// (dwSize, dwICC) of every InitCommonControlsEx call.
struct CommonControlsUse {
    int loads = 0;
    int frees = 0;
    std::vector<std::pair<DWORD, DWORD>> initCalls;
};
CommonControlsUse CommonControls();

// How many times the script ran out while a window waited for the user.
int ScriptRanOut();
// Actions that could not be played where they stood, each described.
std::vector<std::string> ScriptProblems();

} // namespace standin::scripted_user

#endif
