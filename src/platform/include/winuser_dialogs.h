// Stand-in for the window-manager part of the SDK's winuser.h (included from winuser.h): modal
// dialogs made from the module's dialog templates, their controls, message boxes, the keyboard
// focus, the active window, window placement and icons.
//
// Off Windows there is no screen and no user. A program that links only winplatform runs as a
// process without an interactive window station: no window exists, DialogBoxParamA gives -1 and
// MessageBoxA 0, each with ERROR_REQUIRES_INTERACTIVE_WINDOWSTATION (0 and ERROR_INVALID_WINDOW_HANDLE
// for an owner given, which cannot be a window), every call on a window handle fails with
// ERROR_INVALID_WINDOW_HANDLE, and there is no focus, active window or monitor. A program that links
// the stand-in's desktop (winplatform_desktop) has its dialogs and message boxes played by the
// scripted user of testcontrols/scripted_user.h: DialogBoxParamA builds the dialog's windows from the
// template a module registered (standin/module_resources.h), sends WM_INITDIALOG, then turns each
// queued action of the script into the messages that the window manager and the controls would send,
// until the dialog ends. Every window shown is recorded for the test to read back. What is said
// below of each call is the desktop's.
//
// Needed by the module itself, whose batch dialog, chooser and message boxes call it in any program
// that loads it; played only for the programs that testcontrols/scripted_user.h names.
#ifndef DORVNET_STANDIN_WINUSER_DIALOGS_H
#define DORVNET_STANDIN_WINUSER_DIALOGS_H

#include <windef.h>
#include <winerror.h>

#ifndef ERROR_INVALID_WINDOW_HANDLE
#define ERROR_INVALID_WINDOW_HANDLE 1400
#endif
#ifndef ERROR_CANNOT_FIND_WND_CLASS
#define ERROR_CANNOT_FIND_WND_CLASS 1407
#endif
#ifndef ERROR_INVALID_INDEX
#define ERROR_INVALID_INDEX 1413
#endif
#ifndef ERROR_CONTROL_ID_NOT_FOUND
#define ERROR_CONTROL_ID_NOT_FOUND 1421
#endif
#ifndef ERROR_REQUIRES_INTERACTIVE_WINDOWSTATION
#define ERROR_REQUIRES_INTERACTIVE_WINDOWSTATION 1459
#endif
#ifndef ERROR_INVALID_MONITOR_HANDLE
#define ERROR_INVALID_MONITOR_HANDLE 1461
#endif

DECLARE_HANDLE(HMONITOR);

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT, *PPOINT, *LPPOINT;

typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT, *PRECT, *LPRECT;
typedef const RECT* LPCRECT;

typedef struct tagMONITORINFO {
    DWORD cbSize;
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags;
} MONITORINFO, *LPMONITORINFO;

// The header of every WM_NOTIFY message.
typedef struct tagNMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
} NMHDR, *LPNMHDR;

typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

#ifndef MAKEINTRESOURCEA
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEA
#endif
#define MAKEWPARAM(low, high) ((WPARAM)(DWORD)MAKELONG(low, high))
#define MAKELPARAM(low, high) ((LPARAM)(DWORD)MAKELONG(low, high))

// Messages.
#define WM_DESTROY 0x0002
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_CLOSE 0x0010
#define WM_SETFONT 0x0030
#define WM_QUERYDRAGICON 0x0037
#define WM_COMPAREITEM 0x0039
#define WM_NOTIFY 0x004E
#define WM_SETICON 0x0080
#define WM_NCDESTROY 0x0082
#define WM_CHAR 0x0102
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
#define WM_VKEYTOITEM 0x002E
#define WM_CHARTOITEM 0x002F
#define WM_USER 0x0400

#define ICON_SMALL 0
#define ICON_BIG 1

// Edit controls: messages, notifications and styles.
#define EM_SETLIMITTEXT 0x00C5
#define EM_LIMITTEXT EM_SETLIMITTEXT
#define EM_GETLIMITTEXT 0x00D5
#define EN_CHANGE 0x0300
#define ES_LEFT 0x0000
#define ES_UPPERCASE 0x0008
#define ES_LOWERCASE 0x0010
#define ES_AUTOHSCROLL 0x0080
#define ES_READONLY 0x0800
#define ES_NUMBER 0x2000

// Buttons and static controls.
#define BN_CLICKED 0
#define BS_PUSHBUTTON 0x00000000
#define BS_DEFPUSHBUTTON 0x00000001
#define BS_GROUPBOX 0x00000007
#define SS_LEFT 0x00000000

// Window and dialog styles.
#define WS_OVERLAPPED 0x00000000
#define WS_POPUP 0x80000000
#define WS_CHILD 0x40000000
#define WS_VISIBLE 0x10000000
#define WS_DISABLED 0x08000000
#define WS_CAPTION 0x00C00000
#define WS_BORDER 0x00800000
#define WS_SYSMENU 0x00080000
#define WS_GROUP 0x00020000
#define WS_TABSTOP 0x00010000
#define WS_EX_TRANSPARENT 0x00000020
#define WS_EX_RIGHT 0x00001000
#define DS_SETFONT 0x40
#define DS_MODALFRAME 0x80

// Dialog box command ids and message box answers.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// Message box buttons and icons.
#define MB_OK 0x00000000
#define MB_OKCANCEL 0x00000001
#define MB_ABORTRETRYIGNORE 0x00000002
#define MB_YESNOCANCEL 0x00000003
#define MB_YESNO 0x00000004
#define MB_RETRYCANCEL 0x00000005
#define MB_ICONHAND 0x00000010
#define MB_ICONQUESTION 0x00000020
#define MB_ICONEXCLAMATION 0x00000030
#define MB_ICONASTERISK 0x00000040
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_TYPEMASK 0x0000000F
#define MB_ICONMASK 0x000000F0
// The default button: the first, second or third (the one Enter presses).
#define MB_DEFBUTTON1 0x00000000
#define MB_DEFBUTTON2 0x00000100
#define MB_DEFBUTTON3 0x00000200
#define MB_DEFMASK 0x00000F00

// Slots of a dialog window's extra data.
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC (DWLP_MSGRESULT + sizeof(LRESULT))
#define DWLP_USER (DWLP_DLGPROC + sizeof(DLGPROC))

// Window relations, placement and monitors.
#define GW_OWNER 4
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOACTIVATE 0x0010
#define MONITOR_DEFAULTTONULL 0x00000000
#define MONITOR_DEFAULTTOPRIMARY 0x00000001
#define MONITOR_DEFAULTTONEAREST 0x00000002

EXTERN_C_START

// Creates the modal dialog of template lpTemplateName (dialogs are known by number only), owned by
// hWndParent, and plays the scripted user on it; gives what EndDialog was given, or -1 when the
// template is unknown, its window class is not registered, or the scripted user's setup says that
// creation fails.
INT_PTR WINAPI DialogBoxParamA(HINSTANCE hInstance, LPCSTR lpTemplateName, HWND hWndParent,
                               DLGPROC lpDialogFunc, LPARAM dwInitParam);
// Marks the dialog to end with nResult once the current message has been handled.
BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult);

HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem);
int WINAPI GetDlgCtrlID(HWND hWnd);
// Copies at most cchMax - 1 characters and a zero; gives the number of characters copied.
UINT WINAPI GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax);
// Sets the text as the program gives it: neither the edit control's limit nor its styles apply.
BOOL WINAPI SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString);
int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount);

// The messages the component sends: WM_SETICON to a dialog; WM_SETTEXT, WM_GETTEXT,
// WM_GETTEXTLENGTH to any window; EM_LIMITTEXT and EM_GETLIMITTEXT to an edit control;
// DTM_SETFORMATA, DTM_SETSYSTEMTIME and DTM_GETSYSTEMTIME to a date picker. Others give 0.
LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam);

LONG_PTR WINAPI GetWindowLongPtrA(HWND hWnd, int nIndex);
LONG_PTR WINAPI SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong);

// The keyboard focus; every move is recorded. SetFocus gives the window that had it.
HWND WINAPI SetFocus(HWND hWnd);
HWND WINAPI GetFocus(void);

// Shows a modal message box, recorded with its owner, caption, text, buttons and icon, and answered
// by the scripted user. A null caption shows as "Error".
int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);

// The host's active window as the scripted user's setup describes it (null when it has none).
HWND WINAPI GetActiveWindow(void);

HWND WINAPI GetWindow(HWND hWnd, UINT uCmd);
BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect);
BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
BOOL WINAPI IsWindowVisible(HWND hWnd);
BOOL WINAPI IsIconic(HWND hWnd);
// There is one monitor, whose work area the scripted user's setup gives.
HMONITOR WINAPI MonitorFromWindow(HWND hwnd, DWORD dwFlags);
BOOL WINAPI GetMonitorInfoA(HMONITOR hMonitor, LPMONITORINFO lpmi);

// The icons are those the modules registered (known by number only).
HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName);

EXTERN_C_END

#define DialogBoxParam DialogBoxParamA
#define GetDlgItemText GetDlgItemTextA
#define SetDlgItemText SetDlgItemTextA
#define GetWindowText GetWindowTextA
#define SendMessage SendMessageA
#define SendDlgItemMessage SendDlgItemMessageA
#define GetWindowLongPtr GetWindowLongPtrA
#define SetWindowLongPtr SetWindowLongPtrA
#define MessageBox MessageBoxA
#define GetMonitorInfo GetMonitorInfoA
#define LoadIcon LoadIconA

#endif
