// The scripted user (testcontrols/scripted_user.h): the setup, the queued actions and the record.
#include "ui_state.h"

using namespace standin::ui;

namespace standin::scripted_user {

namespace {

void Queue(Action action) {
    S().script.push_back(std::move(action));
}

} // namespace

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
    s.lastOKDialog = -1;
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

void PressOKInAnotherDialog() {
    Queue(Action(Action::PressOKInAnotherDialog, IDOK));
}

void Meanwhile(std::function<void()> what) {
    Action action(Action::Meanwhile);
    action.meanwhile = std::move(what);
    Queue(std::move(action));
}

void PressCancel() {
    Queue(Action(Action::PressButton, IDCANCEL));
}

void Answer(int answer) {
    Action action(Action::Answer);
    action.answer = answer;
    Queue(action);
}

void ChooseSavePath(std::string_view path) {
    Queue(Action(Action::ChooseSavePath, 0, path));
}

void CancelSave() {
    Queue(Action(Action::CancelSave));
}

size_t PendingActions() {
    return S().script.size();
}

const ShownControl* ShownDialog::ControlAtStart(int id) const {
    for (const ShownControl& control : atStart) {
        if (control.id == id) {
            return &control;
        }
    }
    return nullptr;
}

const ShownControl* ShownDialog::ControlAtEnd(int id) const {
    for (const ShownControl& control : atEnd) {
        if (control.id == id) {
            return &control;
        }
    }
    return nullptr;
}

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

int ScriptRanOut() {
    return S().ranOut;
}

std::vector<std::string> ScriptProblems() {
    return S().problems;
}

} // namespace standin::scripted_user
