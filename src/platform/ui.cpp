// The linux stand-in's window manager: modal dialogs from the module's templates, their controls,
// message boxes, the common save-file dialog and the common controls' date picker, all played by the
// scripted user (standin/scripted_user.h) and recorded for the tests.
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

#include "standin/drives.h"
#include "standin/scripted_user.h"


namespace su = standin::scripted_user;

namespace {

// ---- The module's dialog templates ----------------------------------------------------------

// The templates and icons are the registered modules' (standin/module_resources.h).
using DialogTemplate = standin::DialogResource;
using ControlTemplate = standin::DialogControlResource;

// Views the template's own array without copying it, so the span is good only as long as the
// template is.
std::span<const ControlTemplate> ControlsOf(const DialogTemplate& dialog) {
    return {dialog.controls, dialog.controlCount};
}

// Dialog units to pixels, with the base units of an 8-point dialog font (6 by 13 pixels).
LONG DialogUnitsToPixelsX(int units) {
    // A horizontal unit is a quarter of the base width, and the added 2 rounds to the nearest
    // pixel: 7 units give (42 + 2) / 4 = 11.
    return static_cast<LONG>((units * 6 + 2) / 4);
}
LONG DialogUnitsToPixelsY(int units) {
    // A vertical unit is an eighth of the base height, and the added 4 rounds: 14 units give (182
    // + 4) / 8 = 23, where plain division would give 22.
    return static_cast<LONG>((units * 13 + 4) / 8);
}

// ---- Handles ----------------------------------------------------------------------------------

// Handles are numbers that are never dereferenced; each kind has its own range.
template <class Handle> Handle MakeHandle(uintptr_t value) {
    return reinterpret_cast<Handle>(value);
}
// The host window has no entry in State::windows, so Find returns null for it. Functions that
// accept it compare with this handle first.
const HWND kHostWindow = MakeHandle<HWND>(0x1000);
const HMONITOR kMonitor = MakeHandle<HMONITOR>(0x2000);
const HFONT kDialogFont = MakeHandle<HFONT>(0x3000);
constexpr uintptr_t kIconBase = 0x4000;
constexpr uintptr_t kStockObjectBase = 0x5000;
// Window handles climb from here in steps of 0x10, which leaves room for 0x70000 windows below
// kDcBase.
constexpr uintptr_t kWindowBase = 0x100000;
constexpr uintptr_t kDcBase = 0x800000;

constexpr RECT kMonitorRect = {0, 0, 1280, 1024};
// Ends 40 pixels above the monitor's bottom edge, so centring in the work area gives another
// position than centring in the monitor.
constexpr RECT kDefaultWorkArea = {0, 0, 1280, 984};
constexpr LONG kDefaultEditLimit = 30000;

// ---- Windows ----------------------------------------------------------------------------------

struct Window {
    // One structure serves the three kinds, and the kind tells which of the fields below count.
    // SendMessageA picks the message handler by it.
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
    // Either the whole text is selected or nothing is. While it is set, the next accepted
    // character replaces the text.
    bool selected = false;

    // Date pickers.
    SYSTEMTIME time = {};
    // GDT_VALID or GDT_NONE. With GDT_NONE the picker shows no text, but `time` keeps its last
    // value.
    DWORD timeState = GDT_VALID;
    std::string format;

    // The last colour request.
    bool colourAnswered = false;
    int backgroundMode = 0;
    HGDIOBJ brush = nullptr;

    // Dialogs.
    DLGPROC proc = nullptr;
    // Set by the dialog procedure through DWLP_MSGRESULT and returned by DialogMessage for most
    // handled messages. It is not cleared between messages, so a procedure that reports a message
    // as handled without setting it returns the earlier value.
    LONG_PTR msgResult = 0;
    LONG_PTR user = 0;
    // Set by EndDialog. The window stays alive until the loop in DialogBoxParamA sees the flag and
    // takes the dialog down.
    bool ending = false;
    INT_PTR result = 0;
    // Handles in template order. Where two controls share an id, FindChild returns the earlier
    // one.
    std::vector<HWND> children;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    size_t record = 0; // index into the shown dialogs
};

// One step of the scripted user. The kind decides which fields count: the date belongs to
// PickDate, `answer` to Answer, and `text` to typing, setting text and choosing a path. The text
// is copied, so the caller's string need not outlive the call that queues it.
struct Action {
    enum Kind { Type, SetText, PickDate, PressButton, Answer, ChooseSavePath, CancelSave };
    Action(Kind kind, int id = 0, std::string_view text = {}) : kind(kind), id(id), text(text) {}
    Kind kind;
    int id = 0;
    std::string text;
    WORD year = 0, month = 0, day = 0;
    int answer = 0;
};

struct State {
    // Setup.
    su::HostWindow host;
    RECT workArea = kDefaultWorkArea;
    bool libraryPresent = true;
    bool entryPresent = true;
    bool creationFails = false;

    // One queue for the dialogs, message boxes and save dialogs alike. Whichever is asking takes
    // the front action, so actions must be queued in the order in which the program will ask.
    std::deque<Action> script;

    // Record.
    int sequence = 0;
    // An entry is added when a dialog opens, so a dialog opened from within another comes after
    // it. Such growth can move the elements, which is why Window::record holds an index and not a
    // pointer.
    std::vector<su::ShownDialog> dialogs;
    std::vector<su::ShownMessageBox> messageBoxes;
    std::vector<su::FocusMove> focusMoves;
    std::vector<su::RefusedCharacter> refused;
    std::vector<su::ShownSaveDialog> saveDialogs;
    su::CommonControlsUse commonControls;
    int ranOut = 0;
    std::vector<std::string> problems;

    // Process state, which Reset leaves alone.
    std::map<HWND, Window> windows;
    // Counts up and is not set back, so the handle of a window that is gone finds nothing and is
    // not given to a later window.
    uintptr_t nextWindow = kWindowBase;
    HWND focus = nullptr;
    // The device contexts of the paint in progress with their background modes. Paint removes each
    // one after its control has been asked about.
    std::map<HDC, int> dcModes;
    uintptr_t nextDc = kDcBase;
    bool datePickerRegistered = false;
    DWORD commDlgError = 0;
};

State& S() {
    // Built on first use. Later accesses take no lock, so the program and the test must call in
    // from one thread at a time.
    static State state;
    return state;
}

// One counter for dialogs, message boxes, focus moves, refused characters and save dialogs, so
// entries of different lists can be put in order. Reset lets it run on: only the order of the
// numbers has a meaning, not their values.
int NextSequence() {
    return ++S().sequence;
}

void Problem(std::string text) {
    S().problems.push_back(std::move(text));
}

// Returns null for null, unknown and finished handles. The pointer stays good while other windows
// come and go, since std::map does not move its elements, but not after this window itself is
// erased.
Window* Find(HWND handle) {
    auto found = S().windows.find(handle);
    return found == S().windows.end() ? nullptr : &found->second;
}

// Null for controls and for the save dialog as well, so the functions built on it refuse those
// handles.
Window* FindDialog(HWND handle) {
    Window* window = Find(handle);
    return window != nullptr && window->kind == Window::Dialog ? window : nullptr;
}

Window* FindChild(const Window& dialog, int id) {
    for (HWND child : dialog.children) {
        Window* control = Find(child);
        if (control != nullptr && control->id == id) {
            return control;
        }
    }
    return nullptr;
}

// The reference survives later calls, as std::map keeps its elements in place. DialogBoxParamA
// relies on this when it goes on using the dialog's window after making the controls.
Window& NewWindow(Window::Kind kind) {
    State& s = S();
    const HWND handle = MakeHandle<HWND>(s.nextWindow);
    s.nextWindow += 0x10;
    Window& window = s.windows[handle];
    window.kind = kind;
    window.handle = handle;
    return window;
}

bool SameClass(const std::string& left, const char* right) {
    return strcasecmp(left.c_str(), right) == 0;
}

bool IsEdit(const Window& window) {
    return window.kind == Window::Control && SameClass(window.windowClass, "Edit");
}

bool IsPicker(const Window& window) {
    return window.kind == Window::Control && SameClass(window.windowClass, DATETIMEPICK_CLASSA);
}

// The three system classes are always known. The date picker counts only after
// InitCommonControlsEx has registered it, and until then DialogBoxParamA refuses a template that
// contains one.
bool IsClassRegistered(const char* windowClass) {
    for (const char* system : {"Button", "Static", "Edit"}) {
        if (strcasecmp(windowClass, system) == 0) {
            return true;
        }
    }
    return strcasecmp(windowClass, DATETIMEPICK_CLASSA) == 0 && S().datePickerRegistered;
}

// The reverse of LoadIconA: a handle of kIconBase + 5 gives 5 if the modules have icon 5. Null and
// foreign handles give 0, the same value as for no icon.
int IconIdOf(HICON icon) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(icon);
    if (value <= kIconBase || value > kIconBase + 0xFFFF) {
        return 0;
    }
    const int id = static_cast<int>(value - kIconBase);
    return standin::HasIconResource(id) ? id : 0;
}

// Records only real changes; focusing the window that already has the focus leaves no entry. The
// entry's id is 0 when the target is not a control. No focus messages are sent to the dialog
// procedure.
void MoveFocus(HWND target, bool byUser) {
    State& s = S();
    if (s.focus == target) {
        return;
    }
    s.focus = target;
    const Window* window = Find(target);
    s.focusMoves.push_back({NextSequence(), target,
                            window != nullptr && window->kind == Window::Control ? window->id : 0, byUser});
}

// ---- Date pickers -----------------------------------------------------------------------------

bool IsValidDay(WORD year, WORD month, WORD day) {
    using namespace std::chrono;
    // ok() knows the lengths of the months and leap years: 29 February passes for 2024 and fails
    // for 2023.
    return year_month_day{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}}.ok();
}

// Counts from Sunday = 0, as SYSTEMTIME does; 1 January 2000, a Saturday, gives 6. The date must
// be a real one, so callers check it with IsPickerTime first.
WORD WeekdayOf(WORD year, WORD month, WORD day) {
    using namespace std::chrono;
    const sys_days days{
        year_month_day{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}}};
    return static_cast<WORD>(weekday{days}.c_encoding());
}

// The picker's range: 14 September 1752 to 31 December 9999.
bool IsPickerTime(const SYSTEMTIME& time) {
    if (time.wYear < 1752 || time.wYear > 9999 || !IsValidDay(time.wYear, time.wMonth, time.wDay)) {
        return false;
    }
    // Cuts off the part of 1752 before the range starts: 13 September fails and 14 September
    // passes.
    if (time.wYear == 1752 && (time.wMonth < 9 || (time.wMonth == 9 && time.wDay < 14))) {
        return false;
    }
    // The time of day is checked too, because a picker stores the whole SYSTEMTIME and hands it
    // back through DTM_GETSYSTEMTIME.
    return time.wHour < 24 && time.wMinute < 60 && time.wSecond < 60 && time.wMilliseconds < 1000;
}

// The picker's text: its date in its display format. Runs of d, M and y are day, month and year
// fields; text in single quotes and every other character stand for themselves. Without a format
// the picker shows the short date, dd/MM/yyyy.
std::string PickerText(const Window& picker) {
    if (picker.timeState != GDT_VALID) {
        return "";
    }
    static const char* const kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                        "Thursday", "Friday", "Saturday"};
    static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};
    const SYSTEMTIME& t = picker.time;
    const std::string format = picker.format.empty() ? "dd/MM/yyyy" : picker.format;
    std::string text;
    for (size_t i = 0; i < format.size();) {
        const char c = format[i];
        if (c == '\'') {
            // Copies the quoted text without its quotes: on the 5th, "'Day' d" gives "Day 5".
            // Without a closing quote the rest of the format is taken literally.
            const size_t end = format.find('\'', i + 1);
            text += format.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
            i = end == std::string::npos ? format.size() : end + 1;
            continue;
        }
        // Counts how often the character repeats, since the length of the run chooses the form of
        // the field. The loop then steps over the whole run at once.
        size_t run = 1;
        while (i + run < format.size() && format[i + run] == c) {
            ++run;
        }
        char number[8];
        if (c == 'd') {
            // Three letters give the short name and more give the full one: "ddd" is "Mon", "dddd"
            // is "Monday". One or two give the number, with two padding it to "05".
            if (run >= 3) {
                text += run == 3 ? std::string(kDays[t.wDayOfWeek % 7], 3) : kDays[t.wDayOfWeek % 7];
            } else {
                std::snprintf(number, sizeof number, run == 2 ? "%02u" : "%u", t.wDay);
                text += number;
            }
        } else if (c == 'M') {
            if (run >= 3) {
                // Adding 11 modulo 12 turns month 1 to 12 into index 0 to 11: January is 12 % 12 =
                // 0 and December 23 % 12 = 11.
                text +=
                    run == 3 ? std::string(kMonths[(t.wMonth + 11) % 12], 3) : kMonths[(t.wMonth + 11) % 12];
            } else {
                std::snprintf(number, sizeof number, run == 2 ? "%02u" : "%u", t.wMonth);
                text += number;
            }
        } else if (c == 'y') {
            // One or two letters give the year within its century, three or more the whole year:
            // for 2005, "y" is "5", "yy" is "05" and "yyyy" is "2005".
            if (run <= 2) {
                std::snprintf(number, sizeof number, run == 2 ? "%02u" : "%u", t.wYear % 100u);
            } else {
                std::snprintf(number, sizeof number, "%u", t.wYear);
            }
            text += number;
        } else {
            text.append(run, c);
        }
        i += run;
    }
    return text;
}

// ---- Messages ---------------------------------------------------------------------------------

bool ResultIsReturnValue(UINT message) {
    // For these messages the dialog procedure's own return value goes back to the sender, such as
    // the brush for a colour request. For the others it only says whether the message was handled,
    // and the result is the one stored in DWLP_MSGRESULT.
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

// `size` includes the terminating zero: "Monday" with size 4 copies "Mon" and returns 3. With no
// room or no buffer nothing is written and the result is 0.
LRESULT CopyText(const std::string& text, WPARAM size, LPARAM buffer) {
    if (size == 0 || buffer == 0) {
        return 0;
    }
    char* out = reinterpret_cast<char*>(buffer);
    const size_t count = std::min<size_t>(text.size(), size - 1);
    std::memcpy(out, text.data(), count);
    out[count] = '\0';
    return static_cast<LRESULT>(count);
}

LRESULT DialogMessage(Window& dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Runs the dialog procedure before it returns. Callers store the new text first, so a procedure
// that reads the control sees it. A procedure that sets this control's text in answer gets a
// nested EN_CHANGE.
void NotifyChange(const Window& edit) {
    if (Window* dialog = FindDialog(edit.parent)) {
        DialogMessage(*dialog, WM_COMMAND, MAKEWPARAM(edit.id, EN_CHANGE),
                      reinterpret_cast<LPARAM>(edit.handle));
    }
}

void Refuse(const Window& edit, char c, su::RefusedCharacter::Reason reason) {
    S().refused.push_back({NextSequence(), edit.id, c, reason});
}

// Letters of the ANSI code page (Windows-1252) in capitals.
char Upper(char c) {
    // Compared as unsigned because char may be signed, which would make letters from 0x80 up
    // negative and miss the ranges. 0xE9 becomes 0xC9; 0xF7 is the division sign and has no
    // capital.
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) {
        return static_cast<char>(u - 0x20);
    }
    switch (u) {
    // These three letters lie 0x10 above their capitals instead of 0x20: 0x9A becomes 0x8A.
    case 0x9A:
    case 0x9C:
    case 0x9E:
        return static_cast<char>(u - 0x10);
    case 0xFF:
        return static_cast<char>(0x9F);
    default:
        return c;
    }
}

char Lower(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    // 0xC9 becomes 0xE9, while 0xD7, the multiplication sign, stays as it is.
    if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7)) {
        return static_cast<char>(u + 0x20);
    }
    return c;
}

// An edit control's handling of one typed character.
void EditCharacter(Window& edit, char c) {
    // Tested before anything else, so a read-only control refuses the backspace too.
    if (edit.style & ES_READONLY) {
        Refuse(edit, c, su::RefusedCharacter::ReadOnly);
        return;
    }
    // Deletes the whole text if it is selected, otherwise its last character. It is handled ahead
    // of the digit and length rules, so it also works in a number field and in a full one.
    if (c == '\b') {
        if (edit.selected) {
            edit.text.clear();
        } else if (!edit.text.empty()) {
            edit.text.pop_back();
        }
        edit.selected = false;
        NotifyChange(edit);
        return;
    }
    // Keys such as Enter and Tab would act on the dialog and not on the text, so they count as a
    // mistake in the script and not as a refused character. The unsigned comparison keeps letters
    // from 0x80 up out of this branch.
    if (static_cast<unsigned char>(c) < 0x20) {
        Problem("control character " + std::to_string(static_cast<int>(c)) + " typed into control " +
                std::to_string(edit.id) + ": press the buttons instead");
        return;
    }
    if ((edit.style & ES_NUMBER) && !(c >= '0' && c <= '9')) {
        Refuse(edit, c, su::RefusedCharacter::NotADigit);
        return;
    }
    if (edit.style & ES_UPPERCASE) {
        c = Upper(c);
    } else if (edit.style & ES_LOWERCASE) {
        c = Lower(c);
    }
    // Selected text is about to be replaced and does not count towards the limit. With limit 3 and
    // "abc", typing "d" is refused, but if "abc" is selected, nothing is kept and the text becomes
    // "d". A refusal leaves text and selection as they were.
    const size_t kept = edit.selected ? 0 : edit.text.size();
    if (static_cast<LONG>(kept) >= edit.limit) {
        Refuse(edit, c, su::RefusedCharacter::TooLong);
        return;
    }
    edit.text.resize(kept);
    edit.text += c;
    edit.selected = false;
    NotifyChange(edit);
}

// Handles the text messages for controls of any class first, then those of edit controls and date
// pickers. Messages it does not know give 0. The dialog procedure hears of a message only through
// NotifyChange.
LRESULT ControlMessage(Window& control, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETTEXT:
        // A picker's text is worked out from its date by PickerText, so it cannot be set.
        if (IsPicker(control)) {
            return FALSE;
        }
        control.text = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
        control.selected = false;
        if (IsEdit(control)) {
            // The case styles convert set text too, as the real edit control does; the digit and
            // length rules apply to typing only.
            if (control.style & ES_UPPERCASE) {
                for (char& c : control.text) {
                    c = Upper(c);
                }
            } else if (control.style & ES_LOWERCASE) {
                for (char& c : control.text) {
                    c = Lower(c);
                }
            }
            NotifyChange(control);
        }
        return TRUE;
    case WM_GETTEXT:
        return CopyText(IsPicker(control) ? PickerText(control) : control.text, wParam, lParam);
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>((IsPicker(control) ? PickerText(control) : control.text).size());
    default:
        break;
    }
    if (IsEdit(control)) {
        switch (message) {
        case WM_CHAR:
            EditCharacter(control, static_cast<char>(wParam));
            return 0;
        case EM_SETLIMITTEXT:
            // Zero asks for the largest limit, 0x7FFFFFFE, and larger values are cut to it so that
            // they fit a LONG. Text that is already longer stays; the limit is only tested when a
            // character is typed.
            control.limit =
                wParam == 0 ? 0x7FFFFFFE : static_cast<LONG>(std::min<WPARAM>(wParam, 0x7FFFFFFE));
            return 0;
        case EM_GETLIMITTEXT:
            return control.limit;
        default:
            return 0;
        }
    }
    if (IsPicker(control)) {
        switch (message) {
        case DTM_SETFORMATA:
            control.format = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
            return TRUE;
        case DTM_SETSYSTEMTIME: {
            // Only a picker with the DTS_SHOWNONE style can be without a date. The stored time is
            // left alone.
            if (wParam == GDT_NONE) {
                if (!(control.style & DTS_SHOWNONE)) {
                    return FALSE;
                }
                control.timeState = GDT_NONE;
                return TRUE;
            }
            const SYSTEMTIME* time = reinterpret_cast<const SYSTEMTIME*>(lParam);
            // A time outside the picker's range is refused as a whole, and the picker keeps its
            // former state.
            if (wParam != GDT_VALID || time == nullptr || !IsPickerTime(*time)) {
                return FALSE;
            }
            control.time = *time;
            // The weekday is worked out here and the caller's value ignored, since PickerText
            // takes the day's name from it. Unlike a date picked by the scripted user, one set
            // here sends the dialog no notification.
            control.time.wDayOfWeek = WeekdayOf(time->wYear, time->wMonth, time->wDay);
            control.timeState = GDT_VALID;
            return TRUE;
        }
        case DTM_GETSYSTEMTIME:
            if (lParam == 0) {
                return GDT_ERROR;
            }
            // Without a date the caller's structure is left unwritten, so the result must be
            // checked before the structure is used.
            if (control.timeState == GDT_VALID) {
                *reinterpret_cast<SYSTEMTIME*>(lParam) = control.time;
            }
            return static_cast<LRESULT>(control.timeState);
        default:
            return 0;
        }
    }
    return 0;
}

// A message to a dialog: its dialog procedure first, then the platform's default handling.
LRESULT DialogMessage(Window& dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND handle = dialog.handle;
    // Without a procedure the message goes straight to the default handling below.
    const INT_PTR handled = dialog.proc != nullptr ? dialog.proc(handle, message, wParam, lParam) : FALSE;
    // Looked up anew by its handle, because the procedure runs the program's code. If the dialog
    // is gone, there is nothing left to handle.
    Window* after = FindDialog(handle);
    if (after == nullptr) {
        return 0;
    }
    if (handled) {
        return ResultIsReturnValue(message) ? static_cast<LRESULT>(handled) : after->msgResult;
    }
    switch (message) {
    case WM_SETICON: {
        // Any value other than ICON_BIG means the small icon. The former icon is returned, as the
        // sender may need it back.
        HICON& slot = wParam == ICON_BIG ? after->bigIcon : after->smallIcon;
        const HICON previous = slot;
        slot = reinterpret_cast<HICON>(lParam);
        return reinterpret_cast<LRESULT>(previous);
    }
    case WM_SETTEXT:
        after->text = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
        return TRUE;
    case WM_GETTEXT:
        return CopyText(after->text, wParam, lParam);
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(after->text.size());
    default:
        return 0;
    }
}

// Controls that ask their dialog for colours with WM_CTLCOLORSTATIC when they paint: labels, group
// boxes, and edit controls that are read-only or disabled.
bool PaintsAsStatic(const Window& control) {
    if (SameClass(control.windowClass, "Static")) {
        return true;
    }
    // The low four bits of the style hold the button's type; the other bits must be masked off
    // before the comparison.
    if (SameClass(control.windowClass, "Button")) {
        return (control.style & 0x0F) == BS_GROUPBOX;
    }
    return IsEdit(control) && (control.style & (ES_READONLY | WS_DISABLED)) != 0;
}

// Asks the dialog procedure for the colours of the controls that PaintsAsStatic picks and stores
// the answers in them, where Snapshot finds them. Nothing is drawn.
void Paint(Window& dialog) {
    State& s = S();
    // A copy, because the dialog procedure runs inside the loop.
    const std::vector<HWND> children = dialog.children;
    for (HWND child : children) {
        Window* control = Find(child);
        if (control == nullptr || !PaintsAsStatic(*control)) {
            continue;
        }
        // Each control gets a device context of its own, so SetBkMode called for one control does
        // not carry over to the next.
        const HDC dc = MakeHandle<HDC>(s.nextDc++);
        // OPAQUE is the mode of a new device context. The procedure may change it through
        // SetBkMode, and the mode is read back after the request.
        s.dcModes[dc] = OPAQUE;
        const LRESULT brush = DialogMessage(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                            reinterpret_cast<LPARAM>(child));
        // Found again because the procedure has run since. A brush of 0 means that the request
        // went unanswered.
        if ((control = Find(child)) != nullptr) {
            control->colourAnswered = brush != 0;
            control->brush = reinterpret_cast<HGDIOBJ>(brush);
            control->backgroundMode = s.dcModes[dc];
        }
        s.dcModes.erase(dc);
    }
}

// Copies values and not handles, so the record can still be read after the windows are erased.
std::vector<su::ShownControl> Snapshot(const Window& dialog) {
    std::vector<su::ShownControl> controls;
    for (HWND child : dialog.children) {
        const Window* c = Find(child);
        if (c == nullptr) {
            continue;
        }
        su::ShownControl shown;
        shown.id = c->id;
        shown.windowClass = c->windowClass;
        shown.text = IsPicker(*c) ? PickerText(*c) : c->text;
        shown.style = c->style;
        shown.exStyle = c->exStyle;
        // Only edit controls have a limit; 0 stands for the others.
        shown.textLimit = IsEdit(*c) ? c->limit : 0;
        shown.time = c->time;
        shown.format = c->format;
        shown.colourAnswered = c->colourAnswered;
        shown.backgroundMode = c->backgroundMode;
        shown.brush = c->brush;
        controls.push_back(std::move(shown));
    }
    return controls;
}

// ---- The scripted user in a dialog ------------------------------------------------------------

void Click(Window& dialog, int id, bool byUser) {
    Window* button = FindChild(dialog, id);
    if (button != nullptr) {
        MoveFocus(button->handle, byUser);
    }
    DialogMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                  reinterpret_cast<LPARAM>(button != nullptr ? button->handle : nullptr));
}

// Plays one action that the caller has already taken off the script. An action that does not fit
// the dialog is noted as a problem and dropped, and the dialog goes on with the next one.
void PlayDialogAction(Window& dialog, const Action& action) {
    const HWND handle = dialog.handle;
    switch (action.kind) {
    case Action::Type:
    case Action::SetText: {
        Window* edit = FindChild(dialog, action.id);
        if (edit == nullptr || !IsEdit(*edit)) {
            Problem("no edit control " + std::to_string(action.id) + " to type into");
            return;
        }
        // Sets the text as the program would: no focus move, a single EN_CHANGE, and no read-only,
        // digit or length rule. The case styles still apply.
        if (action.kind == Action::SetText) {
            ControlMessage(*edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(action.text.c_str()));
            return;
        }
        MoveFocus(edit->handle, true);
        // Selecting the old text makes typing replace it: "xy" typed into a field with "abc" gives
        // "xy" and not "abcxy". An empty text to type leaves the field unchanged.
        edit->selected = true;
        for (const char c : action.text) {
            // The dialog procedure may end the dialog while a notification is handled.
            Window* current = Find(edit->handle);
            if (current == nullptr || FindDialog(handle) == nullptr) {
                return;
            }
            // Passing through unsigned char keeps letters from 0x80 up from being sign-extended in
            // the WPARAM.
            ControlMessage(*current, WM_CHAR, static_cast<unsigned char>(c), 1);
        }
        if (Window* current = Find(edit->handle)) {
            current->selected = false;
        }
        return;
    }
    case Action::PickDate: {
        Window* picker = FindChild(dialog, action.id);
        if (picker == nullptr || !IsPicker(*picker)) {
            Problem("no date picker " + std::to_string(action.id) + " to pick a day in");
            return;
        }
        // Starts from the picker's present time, so picking a day keeps the time of day.
        SYSTEMTIME picked = picker->time;
        picked.wYear = action.year;
        picked.wMonth = action.month;
        picked.wDay = action.day;
        if (!IsPickerTime(picked)) {
            Problem("the date picker cannot show the day picked");
            return;
        }
        picked.wDayOfWeek = WeekdayOf(action.year, action.month, action.day);
        MoveFocus(picker->handle, true);
        // Stored before the notification goes out, so a dialog procedure that asks the picker for
        // its date while handling it gets the new day. A picker without a date has one from here
        // on.
        picker->time = picked;
        picker->timeState = GDT_VALID;
        NMDATETIMECHANGE change = {};
        change.nmhdr.hwndFrom = picker->handle;
        change.nmhdr.idFrom = static_cast<UINT_PTR>(picker->id);
        change.nmhdr.code = DTN_DATETIMECHANGE;
        change.dwFlags = GDT_VALID;
        change.st = picked;
        DialogMessage(dialog, WM_NOTIFY, static_cast<WPARAM>(picker->id), reinterpret_cast<LPARAM>(&change));
        return;
    }
    case Action::PressButton:
        if (FindChild(dialog, action.id) == nullptr) {
            Problem("no button " + std::to_string(action.id) + " to press");
            return;
        }
        Click(dialog, action.id, true);
        return;
    // Answers are taken by AnswerMessageBox while a box is showing. One that arrives here was
    // queued for a box that did not appear.
    case Action::Answer:
        Problem("an answer (" + std::to_string(action.answer) +
                ") was queued but no message box asked for it");
        return;
    case Action::ChooseSavePath:
    case Action::CancelSave:
        Problem("a save-dialog action was queued but a dialog was showing");
        return;
    }
}

// ---- Message boxes ----------------------------------------------------------------------------

std::vector<int> AnswersOf(UINT buttons) {
    // The answers stand in the order of the buttons, which matters to BackingOutAnswer when it
    // falls back on the first. An unknown type counts as a box with OK alone.
    switch (buttons) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    default:
        return {IDOK};
    }
}

// The answer that backs out: Cancel where the box has it, else No, else the first button.
int BackingOutAnswer(const std::vector<int>& answers) {
    for (const int answer : {IDCANCEL, IDNO}) {
        if (std::find(answers.begin(), answers.end(), answer) != answers.end()) {
            return answer;
        }
    }
    // Abort, Retry, Ignore has neither Cancel nor No, so the answer is Abort.
    return answers.front();
}

// Takes the script's front action only if it is an answer, and uses it up even when the box has no
// such button. Any other action stays queued for the dialog behind the box.
int AnswerMessageBox(const su::ShownMessageBox& box) {
    State& s = S();
    const std::vector<int> answers = AnswersOf(box.buttons);
    if (!s.script.empty() && s.script.front().kind == Action::Answer) {
        const int answer = s.script.front().answer;
        s.script.pop_front();
        if (std::find(answers.begin(), answers.end(), answer) != answers.end()) {
            return answer;
        }
        Problem("answer " + std::to_string(answer) + " cannot be given to the message box \"" + box.caption +
                "\"");
        return BackingOutAnswer(answers);
    }
    // A box with one button asks nothing, so it needs no queued answer and is closed with that
    // button.
    if (answers.size() == 1) {
        return answers.front();
    }
    if (s.script.empty()) {
        ++s.ranOut;
    } else {
        Problem("the message box \"" + box.caption + "\" asked a question, but the next action is no answer");
    }
    return BackingOutAnswer(answers);
}

// ---- The save-file dialog ---------------------------------------------------------------------

bool IsFile(const std::string& windowsPath) {
    // A path that maps to no host path counts as no file. So does a directory, and the save dialog
    // then does not ask about replacing it.
    const std::optional<std::string> path = standin::HostPath(windowsPath.c_str());
    struct stat status;
    return path && stat(path->c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

size_t NameStart(const std::string& path) {
    // The index after the last backslash, slash or colon: 5 for "C:\a\b.txt", 2 for "C:b.txt" and
    // 0 for a bare name.
    const size_t separator = path.find_last_of("\\/:");
    return separator == std::string::npos ? 0 : separator + 1;
}

// The full path for what the user typed: a bare name lies in the folder of the initial file name,
// and a name without an extension takes the default extension (its first three characters).
std::string ResolveChosenPath(const std::string& typed, const std::string& initialFile,
                              const char* defaultExtension) {
    std::string path = typed;
    // With the initial file "C:\out\old.csv" and the default extension "csv", typing "new" gives
    // "C:\out\new.csv". A text with any separator is taken as it is.
    if (typed.find_first_of("\\/:") == std::string::npos) {
        path = initialFile.substr(0, NameStart(initialFile)) + typed;
    }
    // Only the name is searched for a dot, so one in a folder, as in "C:\v1.2\new", does not pass
    // for an extension.
    const std::string name = path.substr(NameStart(path));
    if (name.find('.') == std::string::npos && defaultExtension != nullptr && defaultExtension[0] != '\0') {
        path += '.';
        path += std::string(defaultExtension).substr(0, 3);
    }
    return path;
}

std::vector<std::pair<std::string, std::string>> FilterPairs(const char* filter) {
    std::vector<std::pair<std::string, std::string>> pairs;
    if (filter == nullptr) {
        return pairs;
    }
    // Each part ends with a zero character and the list with a second one; a description without
    // its pattern ends the list too.
    while (*filter != '\0') {
        std::string description = filter;
        filter += description.size() + 1;
        std::string pattern = filter;
        // An empty pattern is the list's closing zero. The description is still kept as a pair,
        // but reading on would run past the end of the caller's list.
        const bool last = pattern.empty();
        filter += pattern.size() + 1;
        pairs.emplace_back(std::move(description), std::move(pattern));
        if (last) {
            break;
        }
    }
    return pairs;
}

} // namespace

// ---- The API ----------------------------------------------------------------------------------

INT_PTR WINAPI DialogBoxParamA(HINSTANCE, LPCSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                               LPARAM dwInitParam) {
    // Runs the dialog to its end before it returns: checks, windows, WM_INITDIALOG, focus, paint,
    // first snapshot, the script, last snapshot and removal. The dialog procedure may open further
    // dialogs or message boxes meanwhile; those calls nest and draw on the same script.
    State& s = S();
    const DialogTemplate* dialogTemplate =
        IS_INTRESOURCE(lpTemplateName) ? standin::FindDialogResource(LOWORD(reinterpret_cast<ULONG_PTR>(lpTemplateName)))
                                       : nullptr;
    if (dialogTemplate == nullptr) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return -1;
    }
    // An unknown owner gives 0, while the other failures give -1.
    if (hWndParent != nullptr && hWndParent != kHostWindow && Find(hWndParent) == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (s.creationFails) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return -1;
    }
    // The classes are checked before the first window is made, so a refused template leaves no
    // window and no record behind.
    for (const ControlTemplate& control : ControlsOf(*dialogTemplate)) {
        if (!IsClassRegistered(control.windowClass)) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return -1;
        }
    }

    // A control's dialog owns what the control would own.
    if (const Window* parentWindow = Find(hWndParent);
        parentWindow != nullptr && parentWindow->kind == Window::Control) {
        hWndParent = parentWindow->parent;
    }

    Window& created = NewWindow(Window::Dialog);
    const HWND handle = created.handle;
    created.owner = hWndParent;
    created.windowClass = "#32770";
    created.text = dialogTemplate->caption;
    created.style = dialogTemplate->style;
    created.exStyle = dialogTemplate->exStyle;
    // The far edges are converted from the sums, not from the sizes alone, so that neighbouring
    // edges round alike. With x 1 and cx 1 the edges are 2 and 3; converting the width by itself
    // would give 2 + 2 = 4.
    created.rect = {DialogUnitsToPixelsX(dialogTemplate->x), DialogUnitsToPixelsY(dialogTemplate->y),
                    DialogUnitsToPixelsX(dialogTemplate->x + dialogTemplate->cx),
                    DialogUnitsToPixelsY(dialogTemplate->y + dialogTemplate->cy)};
    created.proc = lpDialogFunc;
    // Read before the record is appended below, so it is that record's index.
    created.record = s.dialogs.size();
    su::ShownDialog shown;
    shown.sequence = NextSequence();
    shown.templateId = dialogTemplate->id;
    shown.window = handle;
    shown.owner = hWndParent;
    shown.caption = dialogTemplate->caption;
    s.dialogs.push_back(shown);

    HWND firstTabStop = nullptr;
    for (const ControlTemplate& t : ControlsOf(*dialogTemplate)) {
        Window& control = NewWindow(Window::Control);
        control.parent = handle;
        control.id = t.id;
        control.windowClass = t.windowClass;
        control.text = t.text;
        control.style = t.style;
        control.exStyle = t.exStyle;
        control.rect = {DialogUnitsToPixelsX(t.x), DialogUnitsToPixelsY(t.y),
                        DialogUnitsToPixelsX(t.x + t.cx), DialogUnitsToPixelsY(t.y + t.cy)};
        // A new picker shows the current day until the dialog procedure or the user changes it.
        if (IsPicker(control)) {
            GetLocalTime(&control.time);
        }
        // The first control that can take the focus by Tab: visible, enabled and a tab stop. It
        // goes to WM_INITDIALOG and gets the focus if the procedure agrees.
        if (firstTabStop == nullptr && (t.style & WS_TABSTOP) && (t.style & WS_VISIBLE) &&
            !(t.style & WS_DISABLED)) {
            firstTabStop = control.handle;
        }
        FindDialog(handle)->children.push_back(control.handle);
    }
    // Read before WM_INITDIALOG, in which the procedure may already move the focus. It is given
    // back at the end.
    const HWND focusBefore = s.focus;

    DialogMessage(*FindDialog(handle), WM_SETFONT, reinterpret_cast<WPARAM>(kDialogFont), FALSE);
    const LRESULT setFocus = DialogMessage(*FindDialog(handle), WM_INITDIALOG,
                                           reinterpret_cast<WPARAM>(firstTabStop), dwInitParam);
    // A nonzero answer leaves the focus to the system. With 0 the procedure has placed it itself,
    // and initialFocusId is not set here.
    if (setFocus != 0 && firstTabStop != nullptr && !FindDialog(handle)->ending) {
        MoveFocus(firstTabStop, false);
        s.dialogs[created.record].initialFocusId = Find(firstTabStop)->id;
    }
    if (!FindDialog(handle)->ending) {
        Paint(*FindDialog(handle));
    }
    {
        // Taken after WM_INITDIALOG and the paint, so it shows the caption, position, icons and
        // colours that the procedure chose. A dialog ended during WM_INITDIALOG is not painted but
        // still gets this snapshot.
        Window& dialog = *FindDialog(handle);
        su::ShownDialog& record = s.dialogs[dialog.record];
        record.rect = dialog.rect;
        record.caption = dialog.text;
        record.bigIconId = IconIdOf(dialog.bigIcon);
        record.smallIconId = IconIdOf(dialog.smallIcon);
        record.atStart = Snapshot(dialog);
    }

    // When the script runs out, the dialog gets one press of Cancel, which its procedure may use
    // to close it. If the dialog is still open with the script empty, it is ended by force with
    // IDCANCEL and marked endedByStandIn, so the loop cannot run for ever.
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
        // Taken off before it is played, because playing it can open a message box or another
        // dialog, which must find the next action at the front.
        const Action action = s.script.front();
        s.script.pop_front();
        PlayDialogAction(*FindDialog(handle), action);
    }

    Window& dialog = *FindDialog(handle);
    // Result and last snapshot are taken before WM_DESTROY, so they show what the user left and
    // not what the procedure does while closing.
    const INT_PTR result = dialog.result;
    s.dialogs[dialog.record].result = result;
    s.dialogs[dialog.record].atEnd = Snapshot(dialog);
    DialogMessage(dialog, WM_DESTROY, 0, 0);
    DialogMessage(*FindDialog(handle), WM_NCDESTROY, 0, 0);
    // The controls go only after both closing messages, so the procedure can still read them while
    // it handles these.
    for (HWND child : FindDialog(handle)->children) {
        if (s.focus == child) {
            s.focus = nullptr;
        }
        s.windows.erase(child);
    }
    s.windows.erase(handle);
    if (s.focus == nullptr || s.focus == handle) {
        // The former focus comes back only if its window still exists. Set directly and not
        // through MoveFocus, so it is not recorded as a move.
        s.focus = Find(focusBefore) != nullptr ? focusBefore : nullptr;
    }
    return result;
}

// Only marks the dialog. The procedure runs on, and DialogBoxParamA takes the dialog down once the
// action in progress is finished. If it is called again before that, the later result counts.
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

UINT WINAPI GetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPSTR lpString, int cchMax) {
    const HWND control = GetDlgItem(hDlg, nIDDlgItem);
    if (control == nullptr) {
        if (lpString != nullptr && cchMax > 0) {
            lpString[0] = '\0';
        }
        return 0;
    }
    // A negative size becomes 0, as it would otherwise turn into a huge WPARAM and lift the bound
    // on the copy.
    return static_cast<UINT>(SendMessageA(control, WM_GETTEXT, static_cast<WPARAM>(std::max(cchMax, 0)),
                                          reinterpret_cast<LPARAM>(lpString)));
}

BOOL WINAPI SetDlgItemTextA(HWND hDlg, int nIDDlgItem, LPCSTR lpString) {
    const HWND control = GetDlgItem(hDlg, nIDDlgItem);
    // FALSE for a missing control, and for a date picker too, since that refuses WM_SETTEXT.
    return control != nullptr &&
           SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString)) != 0;
}

int WINAPI GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
    if (Find(hWnd) == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        if (lpString != nullptr && nMaxCount > 0) {
            lpString[0] = '\0';
        }
        return 0;
    }
    return static_cast<int>(SendMessageA(hWnd, WM_GETTEXT, static_cast<WPARAM>(std::max(nMaxCount, 0)),
                                         reinterpret_cast<LPARAM>(lpString)));
}

// The message is handled before the call returns. The save dialog takes none and answers 0, as
// does an unknown handle.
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

LRESULT WINAPI SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
    const HWND control = GetDlgItem(hDlg, nIDDlgItem);
    return control != nullptr ? SendMessageA(control, Msg, wParam, lParam) : 0;
}

// Serves the three values that a dialog keeps, and no controls. A result of 0 may be a stored
// value as well as a failure, and success does not clear the last error.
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

// Returns the former value. A new procedure takes effect with the next message, since
// DialogMessage reads it for each one.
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

// Null is accepted and takes the focus away. The move is recorded as the program's and not the
// user's.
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

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    su::ShownMessageBox box;
    // Numbered before the answer is looked for, so the sequence tells when the box appeared.
    box.sequence = NextSequence();
    box.owner = hWnd;
    box.caption = lpCaption != nullptr ? lpCaption : "Error";
    box.text = lpText != nullptr ? lpText : "";
    box.buttons = uType & MB_TYPEMASK;
    box.icon = uType & MB_ICONMASK;
    box.answer = AnswerMessageBox(box);
    S().messageBoxes.push_back(box);
    return box.answer;
}

HWND WINAPI GetActiveWindow(void) {
    return S().host.exists ? kHostWindow : nullptr;
}

HWND WINAPI GetWindow(HWND hWnd, UINT uCmd) {
    const Window* window = Find(hWnd);
    // GW_OWNER is the only relation answered. Controls have a parent and no owner.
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
    // A control's rectangle is relative to its dialog, so the dialog's corner is added: 10 in a
    // dialog at 100 gives 110. This is why moving a dialog needs no change to its controls.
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
        // Measured after the resize above, so one call can do both: {10, 10, 110, 60} with size
        // 200 by 80 becomes {10, 10, 210, 90}, and moving it to 0, 0 gives {0, 0, 200, 80}.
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
    // A control is visible only if its dialog is too.
    return window->kind == Window::Control ? IsWindowVisible(window->parent) : TRUE;
}

BOOL WINAPI IsIconic(HWND hWnd) {
    return hWnd == kHostWindow && S().host.minimised;
}

HMONITOR WINAPI MonitorFromWindow(HWND hwnd, DWORD dwFlags) {
    // There is a single monitor, so the result is null only for an unknown window when the caller
    // asked for null.
    if (dwFlags == MONITOR_DEFAULTTONULL && hwnd != kHostWindow && Find(hwnd) == nullptr) {
        return nullptr;
    }
    return kMonitor;
}

BOOL WINAPI GetMonitorInfoA(HMONITOR hMonitor, LPMONITORINFO lpmi) {
    // A larger structure is accepted, but only the fields of MONITORINFO are filled in. The caller
    // must set cbSize first.
    if (hMonitor != kMonitor || lpmi == nullptr || lpmi->cbSize < sizeof(MONITORINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    lpmi->rcMonitor = kMonitorRect;
    lpmi->rcWork = S().workArea;
    lpmi->dwFlags = 1; // the primary monitor
    return TRUE;
}

HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName) {
    if (hInstance != nullptr && IS_INTRESOURCE(lpIconName)) {
        const int id = LOWORD(reinterpret_cast<ULONG_PTR>(lpIconName));
        if (standin::HasIconResource(id)) {
            return MakeHandle<HICON>(kIconBase + static_cast<uintptr_t>(id));
        }
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

int WINAPI SetBkMode(HDC hdc, int mode) {
    auto found = S().dcModes.find(hdc);
    // Only the device context of the control being painted is known, so this works only while the
    // dialog procedure answers a colour request.
    if (found == S().dcModes.end() || (mode != TRANSPARENT && mode != OPAQUE)) {
        return 0;
    }
    return std::exchange(found->second, mode);
}

HGDIOBJ WINAPI GetStockObject(int i) {
    switch (i) {
    case WHITE_BRUSH:
    case BLACK_BRUSH:
    case NULL_BRUSH:
        // Never null, so a procedure that returns NULL_BRUSH to a colour request still counts as
        // having answered.
        return MakeHandle<HGDIOBJ>(kStockObjectBase + static_cast<uintptr_t>(i));
    default:
        return nullptr;
    }
}

BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce) {
    State& s = S();
    if (picce == nullptr) {
        return FALSE;
    }
    // Recorded before the size is checked, so a test also sees the calls that are refused.
    s.commonControls.initCalls.emplace_back(picce->dwSize, picce->dwICC);
    if (picce->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
        return FALSE;
    }
    if (picce->dwICC & ICC_DATE_CLASSES) {
        // Lasts across dialogs and Reset, until CommonControlsFreed is told that the last
        // reference is gone.
        s.datePickerRegistered = true;
    }
    return TRUE;
}

BOOL WINAPI GetSaveFileNameA(LPOPENFILENAMEA lpofn) {
    State& s = S();
    s.commDlgError = 0;
    su::ShownSaveDialog shown;
    shown.sequence = NextSequence();
    // With a wrong size the layout of the other fields is unknown, so only the size is recorded.
    if (lpofn == nullptr || lpofn->lStructSize != sizeof(OPENFILENAMEA)) {
        shown.structSize = lpofn != nullptr ? lpofn->lStructSize : 0;
        s.saveDialogs.push_back(shown);
        s.commDlgError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    OPENFILENAMEA& ofn = *lpofn;
    shown.structSize = ofn.lStructSize;
    shown.owner = ofn.hwndOwner;
    // Copied now, because the hook may change the buffer and a chosen path overwrites it.
    shown.initialFile = ofn.lpstrFile != nullptr ? ofn.lpstrFile : "";
    shown.filter = FilterPairs(ofn.lpstrFilter);
    shown.hasDefaultExtension = ofn.lpstrDefExt != nullptr;
    shown.defaultExtension = ofn.lpstrDefExt != nullptr ? ofn.lpstrDefExt : "";
    shown.flags = ofn.Flags;
    shown.maxFile = ofn.nMaxFile;
    shown.maxFileTitle = ofn.nMaxFileTitle;

    // A window of its own gives the hook a handle and the overwrite question an owner. It is
    // erased before the function returns.
    Window& window = NewWindow(Window::SaveDialog);
    window.owner = ofn.hwndOwner;
    window.text = ofn.lpstrTitle != nullptr ? ofn.lpstrTitle : "Save As";
    const HWND handle = window.handle;
    if ((ofn.Flags & OFN_ENABLEHOOK) && ofn.lpfnHook != nullptr) {
        shown.hookCalled = true;
        shown.hookResult = ofn.lpfnHook(handle, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&ofn));
    }

    BOOL chosen = FALSE;
    for (;;) {
        // A script that ran out counts as cancelling: the result is FALSE and the extended error
        // stays 0.
        if (s.script.empty()) {
            ++s.ranOut;
            break;
        }
        const Action action = s.script.front();
        s.script.pop_front();
        if (action.kind == Action::CancelSave) {
            break;
        }
        if (action.kind != Action::ChooseSavePath) {
            Problem(
                "an action other than choosing a path or cancelling was queued while the save dialog showed");
            continue;
        }
        const std::string path = ResolveChosenPath(action.text, shown.initialFile, ofn.lpstrDefExt);
        const std::string name = path.substr(NameStart(path));
        // The question takes its answer from the same script, so a test queues the path and then
        // the answer. Anything but Yes returns to the dialog, which waits for another action.
        if ((ofn.Flags & OFN_OVERWRITEPROMPT) && IsFile(path) &&
            MessageBoxA(handle, (name + " already exists.\r\nDo you want to replace it?").c_str(),
                        "Confirm Save As", MB_YESNO | MB_ICONWARNING) != IDYES) {
            continue;
        }
        // One more character is needed for the terminating zero. If it does not fit, the call
        // fails and the buffer is left unwritten.
        if (ofn.lpstrFile == nullptr || path.size() + 1 > ofn.nMaxFile) {
            s.commDlgError = FNERR_BUFFERTOOSMALL;
            break;
        }
        std::memcpy(ofn.lpstrFile, path.c_str(), path.size() + 1);
        if (ofn.lpstrFileTitle != nullptr && ofn.nMaxFileTitle > 0) {
            CopyText(name, ofn.nMaxFileTitle, reinterpret_cast<LPARAM>(ofn.lpstrFileTitle));
        }
        const size_t dot = name.rfind('.');
        // For "C:\out\new.csv" the name starts at 7 and the extension at 7 + 3 + 1 = 11. Without a
        // dot the extension offset is the path's length, where the terminating zero stands.
        ofn.nFileOffset = static_cast<WORD>(NameStart(path));
        ofn.nFileExtension =
            static_cast<WORD>(dot == std::string::npos ? path.size() : NameStart(path) + dot + 1);
        shown.chosen = true;
        shown.chosenPath = path;
        chosen = TRUE;
        break;
    }
    s.windows.erase(handle);
    s.saveDialogs.push_back(shown);
    return chosen;
}

DWORD WINAPI CommDlgExtendedError(void) {
    return S().commDlgError;
}

// ---- The scripted user ------------------------------------------------------------------------

namespace standin::scripted_user {

namespace {

void Queue(Action action) {
    S().script.push_back(std::move(action));
}

} // namespace

// Clears setup, script and record between tests. Windows, focus, handle counters and the picker's
// registration stay. It must not be called while a dialog is open, whose record index would then
// point into an emptied list.
void Reset() {
    State& s = S();
    s.host = HostWindow{};
    s.workArea = kDefaultWorkArea;
    s.libraryPresent = true;
    s.entryPresent = true;
    s.creationFails = false;
    s.script.clear();
    s.dialogs.clear();
    s.messageBoxes.clear();
    s.focusMoves.clear();
    s.refused.clear();
    s.saveDialogs.clear();
    s.commonControls = CommonControlsUse{};
    s.ranOut = 0;
    s.problems.clear();
}

void SetHostWindow(const HostWindow& host) {
    S().host = host;
}

HWND HostWindowHandle() {
    return kHostWindow;
}

void SetWorkArea(const RECT& area) {
    S().workArea = area;
}

void SetCommonControls(bool libraryPresent, bool entryPresent) {
    S().libraryPresent = libraryPresent;
    S().entryPresent = entryPresent;
}

void SetDialogCreationFails(bool fails) {
    S().creationFails = fails;
}

// Only queues the action, as the functions below do. The id is checked when a dialog plays it, and
// a mistake then shows up in ScriptProblems.
void Type(int id, std::string_view text) {
    Queue(Action(Action::Type, id, text));
}

void SetText(int id, std::string_view text) {
    Queue(Action(Action::SetText, id, text));
}

void PickDate(int id, WORD year, WORD month, WORD day) {
    Action action(Action::PickDate, id);
    action.year = year;
    action.month = month;
    action.day = day;
    Queue(action);
}

void PressOK() {
    Queue(Action(Action::PressButton, IDOK));
}

void PressCancel() {
    Queue(Action(Action::PressButton, IDCANCEL));
}

void Answer(int answer) {
    Action action(Action::Answer);
    action.answer = answer;
    Queue(action);
}

// The path may be a bare name; ResolveChosenPath completes it with the folder and extension that
// the program proposed.
void ChooseSavePath(std::string_view path) {
    Queue(Action(Action::ChooseSavePath, 0, path));
}

void CancelSave() {
    Queue(Action(Action::CancelSave));
}

// More than 0 after the program has run means that it asked for less than the script had ready.
size_t PendingActions() {
    return S().script.size();
}

// Null if no control had the id, otherwise the first in template order. The pointer leads into
// this record and must not outlive it.
const ShownControl* ShownDialog::ControlAtStart(int id) const {
    for (const ShownControl& control : atStart) {
        if (control.id == id) {
            return &control;
        }
    }
    return nullptr;
}

// Searches the state as it was just before WM_DESTROY.
const ShownControl* ShownDialog::ControlAtEnd(int id) const {
    for (const ShownControl& control : atEnd) {
        if (control.id == id) {
            return &control;
        }
    }
    return nullptr;
}

// The live list and not a copy: a dialog shown later can move its elements, so references to them
// should not be kept across further calls.
const std::vector<ShownDialog>& Dialogs() {
    return S().dialogs;
}

const std::vector<ShownMessageBox>& MessageBoxes() {
    return S().messageBoxes;
}

const std::vector<FocusMove>& FocusMoves() {
    return S().focusMoves;
}

const std::vector<RefusedCharacter>& RefusedCharacters() {
    return S().refused;
}

const std::vector<ShownSaveDialog>& SaveDialogs() {
    return S().saveDialogs;
}

CommonControlsUse CommonControls() {
    return S().commonControls;
}

// Counts the dialogs, questions and save dialogs that found the script empty. A dialog counts
// once, even if it must then be ended by force.
int ScriptRanOut() {
    return S().ranOut;
}

std::vector<std::string> ScriptProblems() {
    return S().problems;
}

} // namespace standin::scripted_user

// ---- The common controls library, for the loader ----------------------------------------------

namespace standin {

bool CommonControlsLibraryPresent() {
    return S().libraryPresent;
}
bool CommonControlsEntryPresent() {
    return S().entryPresent;
}
void CommonControlsLoaded() {
    ++S().commonControls.loads;
}
// Once the last reference is gone, templates with a date picker are refused again until
// InitCommonControlsEx registers the class anew.
void CommonControlsFreed(bool lastReference) {
    ++S().commonControls.frees;
    if (lastReference) {
        // The library's classes go with it.
        S().datePickerRegistered = false;
    }
}

} // namespace standin
