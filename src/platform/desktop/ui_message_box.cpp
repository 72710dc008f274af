// Message boxes, answered by the scripted user.
#include "ui_state.h"

namespace standin::ui {

namespace {

std::vector<int> AnswersOf(UINT buttons) {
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
    return answers.front();
}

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

} // namespace

} // namespace standin::ui

using namespace standin::ui;

namespace standin::desktop {

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    su::ShownMessageBox box;
    box.sequence = NextSequence();
    box.owner = hWnd;
    box.caption = lpCaption != nullptr ? lpCaption : "Error";
    box.text = lpText != nullptr ? lpText : "";
    box.buttons = uType & MB_TYPEMASK;
    box.icon = uType & MB_ICONMASK;
    box.defaultButton = uType & MB_DEFMASK;
    box.answer = AnswerMessageBox(box);
    S().messageBoxes.push_back(box);
    return box.answer;
}

} // namespace standin::desktop
