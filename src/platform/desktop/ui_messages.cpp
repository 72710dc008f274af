// Messages to the controls (typing into edit controls, texts, the date picker) and to dialogs (the
// dialog procedure, then the default handling), painting and the snapshots of a dialog's controls.
#include "ui_state.h"

namespace standin::ui {

namespace {

// The platform's rule for a dialog procedure's result: TRUE or FALSE says whether it handled the
// message, and the message's result is what it left in DWLP_MSGRESULT, except for the messages that
// the dialog procedure's documentation names, whose result is the procedure's return value itself.
bool ResultIsReturnValue(UINT message) {
    switch (message) {
    case WM_CHARTOITEM:
    case WM_COMPAREITEM:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_INITDIALOG:
    case WM_QUERYDRAGICON:
    case WM_VKEYTOITEM:
        return true;
    default:
        return false;
    }
}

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
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) {
        return static_cast<char>(u - 0x20);
    }
    switch (u) {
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
    if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7)) {
        return static_cast<char>(u + 0x20);
    }
    return c;
}

// An edit control's handling of one typed character.
void EditCharacter(Window& edit, char c) {
    if (edit.style & ES_READONLY) {
        Refuse(edit, c, su::RefusedCharacter::ReadOnly);
        return;
    }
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

// Controls that ask their dialog for colours with WM_CTLCOLORSTATIC when they paint: labels, group
// boxes, and edit controls that are read-only or disabled.
bool PaintsAsStatic(const Window& control) {
    if (SameClass(control.windowClass, "Static")) {
        return true;
    }
    if (SameClass(control.windowClass, "Button")) {
        return (control.style & 0x0F) == BS_GROUPBOX;
    }
    return IsEdit(control) && (control.style & (ES_READONLY | WS_DISABLED)) != 0;
}

} // namespace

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

LRESULT ControlMessage(Window& control, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETTEXT:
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
            if (wParam == GDT_NONE) {
                if (!(control.style & DTS_SHOWNONE)) {
                    return FALSE;
                }
                control.timeState = GDT_NONE;
                return TRUE;
            }
            const SYSTEMTIME* time = reinterpret_cast<const SYSTEMTIME*>(lParam);
            if (wParam != GDT_VALID || time == nullptr || !IsPickerTime(*time)) {
                return FALSE;
            }
            control.time = *time;
            control.time.wDayOfWeek = WeekdayOf(time->wYear, time->wMonth, time->wDay);
            control.timeState = GDT_VALID;
            return TRUE;
        }
        case DTM_GETSYSTEMTIME:
            if (lParam == 0) {
                return GDT_ERROR;
            }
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
    const INT_PTR handled = dialog.proc != nullptr ? dialog.proc(handle, message, wParam, lParam) : FALSE;
    Window* after = FindDialog(handle);
    if (after == nullptr) {
        return 0;
    }
    if (handled) {
        return ResultIsReturnValue(message) ? static_cast<LRESULT>(handled) : after->msgResult;
    }
    switch (message) {
    case WM_SETICON: {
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

void Paint(Window& dialog) {
    State& s = S();
    const std::vector<HWND> children = dialog.children;
    for (HWND child : children) {
        Window* control = Find(child);
        if (control == nullptr || !PaintsAsStatic(*control)) {
            continue;
        }
        const HDC dc = MakeHandle<HDC>(s.nextDc++);
        s.dcModes[dc] = OPAQUE;
        const LRESULT brush = DialogMessage(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                            reinterpret_cast<LPARAM>(child));
        if ((control = Find(child)) != nullptr) {
            control->colourAnswered = brush != 0;
            control->brush = reinterpret_cast<HGDIOBJ>(brush);
            control->backgroundMode = s.dcModes[dc];
        }
        s.dcModes.erase(dc);
    }
}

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

} // namespace standin::ui
