// The window manager's state: its windows, the record of what was shown and the keyboard focus.
#include "ui_state.h"

namespace standin::ui {

State& S() {
    static State state;
    return state;
}

int NextSequence() {
    return ++S().sequence;
}

void Problem(std::string text) {
    S().problems.push_back(std::move(text));
}

Window* Find(HWND handle) {
    auto found = S().windows.find(handle);
    return found == S().windows.end() ? nullptr : &found->second;
}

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

bool IsClassRegistered(const char* windowClass) {
    for (const char* system : {"Button", "Static", "Edit"}) {
        if (strcasecmp(windowClass, system) == 0) {
            return true;
        }
    }
    return strcasecmp(windowClass, DATETIMEPICK_CLASSA) == 0 && S().datePickerRegistered;
}

int IconIdOf(HICON icon) {
    return standin::IconResourceOf(icon);
}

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

} // namespace standin::ui
