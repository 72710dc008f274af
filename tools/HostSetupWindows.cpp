// The command-line host on Windows: the real platform, whose data folder and clock a host cannot
// choose, and its real windows, answered from the options by a user that this file plays.
//
// While an export runs, a thread timer ticks inside the modal loops of the component's windows (the
// batch identification dialog, its message boxes, the save dialog), which dispatch it. On each tick
// the user looks at the one window in front, the enabled dialog-class window of this thread (a
// modal window disables its owner), and answers it: the batch dialog and the save dialog from the
// options, a message box by reading it and pressing OK (the export's question about bank details
// that fail the modulus check as the options say). The user does what the linux stand-in's
// scripted user does for the same options, so that dorvnet behaves the same on both targets: the
// fields are typed (their limits and styles apply), a refused answer is given up with Cancel, the
// question "Do you wish to ignore these changes?" is answered Yes, and the save dialog's question
// whether an existing file is to be replaced is answered as the options say. Commands are posted, so each
// window has reacted before the next tick looks again (a timer's message comes only when nothing else is
// waiting).
#include "HostSetup.h"

#include <commctrl.h>
#include <dlgs.h>

#include "resources/resource.h"

namespace dorvnet {

namespace {

// The save dialog's file name field: a combo box with its edit, or an edit (older layouts).
constexpr int kFileNameCombo = cmb13;
constexpr int kFileNameEdit = edt1;

// The caption of the component's own message boxes (its string 100).
constexpr const char* kComponentCaption = "TarqDORVNet";

// The message box's text control.
constexpr int kMessageBoxText = 0xFFFF;

enum class WindowKind { BatchDialog, SaveDialog, MessageBox };

struct User {
    ExportAnswers answers;
    std::string savePath; // full path
    std::vector<ShownMessage> messages;
    // How often the user has acted on the dialog of each kind in this export: each is shown once, so
    // a dialog found in front again is still open after a refusal.
    int batchDialogVisits = 0;
    int saveDialogVisits = 0;
    // The batch dialog answered last: another one in front is the dialog shown again with the next
    // free serial number. And when the user first saw it.
    HWND batchDialog = nullptr;
    DWORD batchDialogSeenAt = 0;
    UINT_PTR timer = 0;
    bool inTick = false;
};

// A plain pointer, deleted by ResetHostSetup: the cross tool chain's thread-local objects with
// destructors are destroyed after their storage is freed when a thread ends, and a thread that
// had answered an export crashed on its way out.
thread_local User* t_user = nullptr;

std::string ClassName(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

std::string WindowText(HWND window) {
    char text[4096] = {};
    if (window)
        GetWindowTextA(window, text, sizeof text);
    return text;
}

BOOL CALLBACK FindFront(HWND window, LPARAM found) {
    if (!IsWindowVisible(window) || !IsWindowEnabled(window) || ClassName(window) != "#32770")
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// The dialog-class window of this thread that takes input now, if any.
HWND FrontWindow() {
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindFront, reinterpret_cast<LPARAM>(&found));
    return found;
}

WindowKind KindOf(HWND window) {
    HWND picker = GetDlgItem(window, IDC_PROCESSING_DATE);
    if (picker && ClassName(picker) == DATETIMEPICK_CLASSA && GetDlgItem(window, IDC_SERIAL_NO))
        return WindowKind::BatchDialog;
    if (GetDlgItem(window, kFileNameCombo) || GetDlgItem(window, kFileNameEdit))
        return WindowKind::SaveDialog;
    return WindowKind::MessageBox;
}

bool HasButton(HWND window, int id) {
    HWND button = GetDlgItem(window, id);
    return button && IsWindowVisible(button);
}

void Press(HWND window, int id) {
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
}

// Replaces a field's text as the user does: empty it, then type each character, so that the field's
// limit, digits-only and capitals styles apply as to typing.
void Retype(HWND dialog, int field, const std::string& text) {
    HWND edit = GetDlgItem(dialog, field);
    SetWindowTextA(edit, "");
    SetFocus(edit);
    for (char c : text)
        SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(c), 1);
}

// Picks a day in the date picker: it keeps its time of day and tells the dialog, as a pick does.
void PickDate(HWND dialog, std::chrono::year_month_day day) {
    HWND picker = GetDlgItem(dialog, IDC_PROCESSING_DATE);
    SYSTEMTIME time = {};
    SendMessageA(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time));
    time.wYear = static_cast<WORD>(static_cast<int>(day.year()));
    time.wMonth = static_cast<WORD>(static_cast<unsigned>(day.month()));
    time.wDay = static_cast<WORD>(static_cast<unsigned>(day.day()));
    time.wDayOfWeek = static_cast<WORD>(std::chrono::weekday(std::chrono::sys_days(day)).c_encoding());
    SendMessageA(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));

    NMDATETIMECHANGE change = {};
    change.nmhdr.hwndFrom = picker;
    change.nmhdr.idFrom = IDC_PROCESSING_DATE;
    change.nmhdr.code = DTN_DATETIMECHANGE;
    change.dwFlags =
        static_cast<DWORD>(SendMessageA(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&change.st)));
    SendMessageA(dialog, WM_NOTIFY, IDC_PROCESSING_DATE, reinterpret_cast<LPARAM>(&change));
}

void AnswerBatchDialog(User& user, HWND dialog) {
    const ExportAnswers& answers = user.answers;
    if (dialog != user.batchDialog) {
        const bool shownAgain = user.batchDialog != nullptr;
        user.batchDialog = dialog;
        user.batchDialogSeenAt = GetTickCount();
        if (shownAgain) {
            // Shown again with the next free serial number: confirmed as it is, unless the user
            // gave a serial number of their own.
            user.batchDialogVisits = 1;
            Press(dialog, answers.serial ? IDCANCEL : IDOK);
            return;
        }
    }
    // The user looks at the dialog a while before answering it.
    if (user.batchDialogVisits == 0 && GetTickCount() - user.batchDialogSeenAt < answers.confirmAfterMs)
        return;
    ++user.batchDialogVisits;
    if (user.batchDialogVisits > 2) {
        // Still open after Cancel: the user closes it outright rather than wait for ever.
        EndDialog(dialog, IDCANCEL);
        return;
    }
    // Back in front after a refusal: the user gives up.
    if (user.batchDialogVisits == 2 || answers.cancelDialog) {
        Press(dialog, IDCANCEL);
        return;
    }
    if (answers.serviceUserNumber)
        Retype(dialog, IDC_SERVICE_USER_NUMBER, *answers.serviceUserNumber);
    if (answers.serial)
        Retype(dialog, IDC_SERIAL_NO, *answers.serial);
    if (answers.narrative)
        Retype(dialog, IDC_NARRATIVE, *answers.narrative);
    if (answers.processingDate)
        PickDate(dialog, *answers.processingDate);
    Press(dialog, IDOK);
}

void AnswerSaveDialog(User& user, HWND dialog) {
    ++user.saveDialogVisits;
    // Back in front after a message (a file not replaced, a folder that does not exist): cancel.
    if (user.saveDialogVisits > 1 || user.answers.cancelChooser) {
        Press(dialog, IDCANCEL);
        return;
    }
    HWND combo = GetDlgItem(dialog, kFileNameCombo);
    HWND field = combo && IsWindowVisible(combo) ? combo : GetDlgItem(dialog, kFileNameEdit);
    SetWindowTextA(field, user.savePath.c_str());
    Press(dialog, IDOK);
}

void AnswerMessageBox(User& user, HWND box) {
    std::string caption = WindowText(box);
    user.messages.push_back({caption, WindowText(GetDlgItem(box, kMessageBoxText))});
    int answer = IDCANCEL;
    // A Yes or No question while the save dialog is open, with the path typed: replace the file?
    const bool replaceQuestion = user.saveDialogVisits == 1 && HasButton(box, IDYES) &&
                                 HasButton(box, IDNO) && caption != "Changes have been made" &&
                                 caption != kComponentCaption;
    // The export's own question, under the component's name: write a payment file whose bank
    // details fail the modulus check?
    const bool modulusQuestion =
        caption == kComponentCaption && HasButton(box, IDYES) && HasButton(box, IDNO);
    if (caption == "Changes have been made" && HasButton(box, IDYES))
        answer = IDYES;
    else if (modulusQuestion)
        answer = user.answers.writeDespiteModulusFailures ? IDYES : IDNO;
    else if (replaceQuestion)
        answer = user.answers.replaceExisting ? IDYES : IDNO;
    else if (HasButton(box, IDOK))
        answer = IDOK;
    else if (HasButton(box, IDNO))
        answer = IDNO;
    if (HasButton(box, answer))
        Press(box, answer);
    else
        EndDialog(box, answer);
}

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    User* user = t_user;
    if (!user || user->inTick)
        return;
    user->inTick = true;
    if (HWND front = FrontWindow()) {
        switch (KindOf(front)) {
        case WindowKind::BatchDialog:
            AnswerBatchDialog(*user, front);
            break;
        case WindowKind::SaveDialog:
            AnswerSaveDialog(*user, front);
            break;
        case WindowKind::MessageBox:
            AnswerMessageBox(*user, front);
            break;
        }
    }
    user->inTick = false;
}

} // namespace

std::string FullPath(const std::string& path) {
    char full[MAX_PATH] = {};
    DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    return length > 0 && length < MAX_PATH ? std::string(full) : path;
}

bool SetDataFolder(const std::string&, std::string* error) {
    if (error)
        *error =
            "--data-dir chooses the settings folder on linux only; on Windows the settings file lives in "
            "the machine-wide application data folder";
    return false;
}

bool SetToday(std::chrono::year_month_day, int, int, int) {
    return false;
}

void PrepareExportAnswers(const ExportAnswers& answers) {
    ResetHostSetup();
    t_user = new User();
    t_user->answers = answers;
    t_user->savePath = FullPath(answers.savePath);
    t_user->timer = SetTimer(nullptr, 0, answers.lookIntervalMs, Tick);
}

void PrepareImportAnswers() {
    PrepareExportAnswers(ExportAnswers());
}

std::vector<ShownMessage> MessagesShown() {
    return t_user ? t_user->messages : std::vector<ShownMessage>();
}

bool UseRegistryFile(const std::string&, std::string* error) {
    if (error)
        *error =
            "--registry chooses the stand-in's registry file on linux only; Windows has its own registry";
    return false;
}

void ResetHostSetup() {
    if (!t_user)
        return;
    if (t_user->timer)
        KillTimer(nullptr, t_user->timer);
    delete t_user;
    t_user = nullptr;
}

} // namespace dorvnet
