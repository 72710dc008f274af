// The linux stand-in's desktop (the library winplatform_desktop): modal dialogs from the templates the
// modules registered, their controls, message boxes, the common save-file dialog and the common
// controls' date picker, all played by the scripted user (testcontrols/scripted_user.h) and recorded
// for the tests. This header is what its files share: the windows, the queued actions, the record of
// what was shown, the functions they call on each other, and the entry points it installs into
// winplatform (desktop_entries.h).
//
// Needed by the programs that testcontrols/scripted_user.h names.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "common_controls.h"
#include "module_resources.h"

#include "testcontrols/drives.h"
#include "testcontrols/scripted_user.h"

namespace standin::ui {

namespace su = standin::scripted_user;

// The templates and icons are the registered modules' (standin/module_resources.h).
using DialogTemplate = standin::DialogResource;

using ControlTemplate = standin::DialogControlResource;

inline std::span<const ControlTemplate> ControlsOf(const DialogTemplate& dialog) {
    return {dialog.controls, dialog.controlCount};
}

// Dialog units to pixels, with the base units of an 8-point dialog font (6 by 13 pixels).
inline LONG DialogUnitsToPixelsX(int units) {
    return static_cast<LONG>((units * 6 + 2) / 4);
}

inline LONG DialogUnitsToPixelsY(int units) {
    return static_cast<LONG>((units * 13 + 4) / 8);
}

// Handles are numbers that are never dereferenced; each kind has its own range.
template <class Handle> Handle MakeHandle(uintptr_t value) {
    return reinterpret_cast<Handle>(value);
}

inline const HWND kHostWindow = MakeHandle<HWND>(0x1000);

inline const HMONITOR kMonitor = MakeHandle<HMONITOR>(0x2000);

inline const HFONT kDialogFont = MakeHandle<HFONT>(0x3000);

inline constexpr uintptr_t kWindowBase = 0x100000;

inline constexpr uintptr_t kDcBase = 0x800000;

inline constexpr RECT kMonitorRect = {0, 0, 1280, 1024};

inline constexpr RECT kDefaultWorkArea = {0, 0, 1280, 984};

inline constexpr LONG kDefaultEditLimit = 30000;

struct Window {
    enum Kind { Dialog, Control, SaveDialog } kind = Control;
    HWND handle = nullptr;
    HWND parent = nullptr; // a control's dialog
    HWND owner = nullptr;  // a dialog's owner
    int id = 0;
    std::string windowClass;
    std::string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect = {}; // dialogs: screen; controls: relative to their dialog

    // Edit controls.
    LONG limit = kDefaultEditLimit;
    bool selected = false;

    // Date pickers.
    SYSTEMTIME time = {};
    DWORD timeState = GDT_VALID;
    std::string format;

    // The last colour request.
    bool colourAnswered = false;
    int backgroundMode = 0;
    HGDIOBJ brush = nullptr;

    // Dialogs.
    DLGPROC proc = nullptr;
    LONG_PTR msgResult = 0;
    LONG_PTR user = 0;
    bool ending = false;
    INT_PTR result = 0;
    std::vector<HWND> children;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    size_t record = 0; // index into the shown dialogs
};

struct Action {
    enum Kind {
        Type,
        SetText,
        PickDate,
        PressButton,
        PressOKInAnotherDialog,
        Meanwhile,
        Answer,
        ChooseSavePath,
        CancelSave
    };
    Action(Kind kind, int id = 0, std::string_view text = {}) : kind(kind), id(id), text(text) {}
    Kind kind;
    int id = 0;
    std::string text;
    WORD year = 0, month = 0, day = 0;
    int answer = 0;
    std::function<void()> meanwhile;
};

struct State {
    // Setup.
    su::HostWindow host;
    RECT workArea = kDefaultWorkArea;
    bool libraryPresent = true;
    bool entryPresent = true;
    bool creationFails = false;

    std::deque<Action> script;

    // Record.
    int sequence = 0;
    std::vector<su::ShownDialog> dialogs;
    std::vector<su::ShownMessageBox> messageBoxes;
    std::vector<su::FocusMove> focusMoves;
    std::vector<su::RefusedCharacter> refused;
    std::vector<su::ShownSaveDialog> saveDialogs;
    su::CommonControlsUse commonControls;
    int ranOut = 0;
    // The record of the dialog in which the script last pressed OK, -1 for none.
    int lastOKDialog = -1;
    std::vector<std::string> problems;

    // Process state, which Reset leaves alone.
    std::map<HWND, Window> windows;
    uintptr_t nextWindow = kWindowBase;
    HWND focus = nullptr;
    std::map<HDC, int> dcModes;
    uintptr_t nextDc = kDcBase;
    bool datePickerRegistered = false;
    DWORD commDlgError = 0;
};

// ui_state.cpp: the state, its windows and the keyboard focus.
State& S();
int NextSequence();
void Problem(std::string text);
Window* Find(HWND handle);
Window* FindDialog(HWND handle);
Window* FindChild(const Window& dialog, int id);
Window& NewWindow(Window::Kind kind);
bool SameClass(const std::string& left, const char* right);
bool IsEdit(const Window& window);
bool IsPicker(const Window& window);
bool IsClassRegistered(const char* windowClass);
int IconIdOf(HICON icon);
void MoveFocus(HWND target, bool byUser);

// ui_date_picker.cpp: the date picker's days and text.
WORD WeekdayOf(WORD year, WORD month, WORD day);
bool IsPickerTime(const SYSTEMTIME& time);
std::string PickerText(const Window& picker);

// ui_messages.cpp: messages to controls and dialogs, painting, snapshots.
LRESULT CopyText(const std::string& text, WPARAM size, LPARAM buffer);
LRESULT ControlMessage(Window& control, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DialogMessage(Window& dialog, UINT message, WPARAM wParam, LPARAM lParam);
void Paint(Window& dialog);
std::vector<su::ShownControl> Snapshot(const Window& dialog);

// ui_dialog_user.cpp: the scripted user in a dialog.
void Click(Window& dialog, int id, bool byUser);
void PlayDialogAction(Window& dialog, const Action& action);

} // namespace standin::ui

// The entry points the desktop installs (install.cpp), each as the SDK declares it: ui_dialog_box.cpp
// (dialogs), ui_windows.cpp (windows), ui_message_box.cpp, ui_save_dialog.cpp and
// ui_common_controls.cpp. A call between them inside this namespace names it as desktop::X: the
// handles' types would find the global entry point too.
namespace standin::desktop {

decltype(::DialogBoxParamA) DialogBoxParamA;
decltype(::EndDialog) EndDialog;
decltype(::GetDlgItem) GetDlgItem;
decltype(::GetDlgCtrlID) GetDlgCtrlID;
decltype(::GetWindowTextA) GetWindowTextA;
decltype(::SendMessageA) SendMessageA;
decltype(::GetWindowLongPtrA) GetWindowLongPtrA;
decltype(::SetWindowLongPtrA) SetWindowLongPtrA;
decltype(::SetFocus) SetFocus;
decltype(::GetFocus) GetFocus;
decltype(::MessageBoxA) MessageBoxA;
decltype(::GetActiveWindow) GetActiveWindow;
decltype(::GetWindow) GetWindow;
decltype(::GetWindowRect) GetWindowRect;
decltype(::SetWindowPos) SetWindowPos;
decltype(::IsWindowVisible) IsWindowVisible;
decltype(::IsIconic) IsIconic;
decltype(::MonitorFromWindow) MonitorFromWindow;
decltype(::GetMonitorInfoA) GetMonitorInfoA;
decltype(::SetBkMode) SetBkMode;
decltype(::GetSaveFileNameA) GetSaveFileNameA;
decltype(::CommDlgExtendedError) CommDlgExtendedError;
decltype(::InitCommonControlsEx) InitCommonControlsEx;
bool CommonControlsLibraryPresent();
bool CommonControlsEntryPresent();
void CommonControlsLoaded();
void CommonControlsFreed(bool lastReference);

} // namespace standin::desktop
