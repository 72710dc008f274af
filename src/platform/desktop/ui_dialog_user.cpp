// The scripted user in a dialog: each queued action turned into what the window manager and the
// controls would send.
#include "ui_state.h"

namespace standin::ui {

void Click(Window& dialog, int id, bool byUser) {
    Window* button = FindChild(dialog, id);
    if (button != nullptr) {
        MoveFocus(button->handle, byUser);
    }
    DialogMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                  reinterpret_cast<LPARAM>(button != nullptr ? button->handle : nullptr));
}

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
        if (action.kind == Action::SetText) {
            ControlMessage(*edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(action.text.c_str()));
            return;
        }
        MoveFocus(edit->handle, true);
        edit->selected = true;
        for (const char c : action.text) {
            // The dialog procedure may end the dialog while a notification is handled.
            Window* current = Find(edit->handle);
            if (current == nullptr || FindDialog(handle) == nullptr) {
                return;
            }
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
    case Action::Meanwhile:
        action.meanwhile();
        return;
    case Action::PressOKInAnotherDialog:
    case Action::PressButton:
        if (FindChild(dialog, action.id) == nullptr) {
            Problem("no button " + std::to_string(action.id) + " to press");
            return;
        }
        Click(dialog, action.id, true);
        return;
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

} // namespace standin::ui
