// The stand-in's desktop (winplatform_desktop) as the platform documents a dialog: a dialog
// procedure's result. Its return value says whether it handled a message, and the message's result
// travels in DWLP_MSGRESULT, except for the messages the dialog procedure's documentation names,
// whose result is the return value itself.
#include "PlatformTestHelpers.h"

#include <commctrl.h>

#include <standin/module_resources.h>
#include <testcontrols/scripted_user.h>

#include <vector>

namespace {

namespace user = standin::scripted_user;

constexpr int kProbeDialog = 7001;
constexpr INT_PTR kReturned = 0x77;
constexpr LONG_PTR kInSlot = 0x55;

HWND g_dialog = nullptr;
bool g_answering = false;

// Answers every message while the test sends them: kInSlot in DWLP_MSGRESULT, kReturned returned.
INT_PTR CALLBACK ProbeProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (g_answering) {
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, kInSlot);
        return kReturned;
    }
    if (message == WM_INITDIALOG) {
        g_dialog = dialog;
        return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

struct ResultCase {
    const char* name;
    UINT message;
    bool returnedDirectly;
};

TEST(StandinDesktopDialog, AResultIsTheReturnValueOnlyForTheDocumentedMessages) {
    static const standin::DialogControlResource controls[] = {
        {10, "Static", "Label", 7, 7, 50, 8, WS_CHILD | WS_VISIBLE, 0},
        {IDCANCEL, "Button", "Cancel", 7, 20, 50, 14, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0},
    };
    static const standin::DialogResource dialogs[] = {
        {kProbeDialog, 0, 0, 100, 40, WS_POPUP | WS_CAPTION, 0, "Probe", 8, "MS Shell Dlg", controls, 2}};
    static const standin::ModuleResources resources = {nullptr, 0, dialogs, 1, nullptr, 0, nullptr, 0};

    const ResultCase cases[] = {
        {"WM_INITDIALOG", WM_INITDIALOG, true},
        {"WM_CTLCOLORBTN", WM_CTLCOLORBTN, true},
        {"WM_CTLCOLORDLG", WM_CTLCOLORDLG, true},
        {"WM_CTLCOLOREDIT", WM_CTLCOLOREDIT, true},
        {"WM_CTLCOLORLISTBOX", WM_CTLCOLORLISTBOX, true},
        {"WM_CTLCOLORSCROLLBAR", WM_CTLCOLORSCROLLBAR, true},
        {"WM_CTLCOLORSTATIC", WM_CTLCOLORSTATIC, true},
        {"WM_COMPAREITEM", WM_COMPAREITEM, true},
        {"WM_VKEYTOITEM", WM_VKEYTOITEM, true},
        {"WM_CHARTOITEM", WM_CHARTOITEM, true},
        {"WM_QUERYDRAGICON", WM_QUERYDRAGICON, true},
        {"WM_NOTIFY", WM_NOTIFY, false},
        {"WM_SETICON", WM_SETICON, false},
        {"WM_GETTEXTLENGTH", WM_GETTEXTLENGTH, false},
        {"WM_USER", WM_USER, false},
    };
    std::vector<LRESULT> results;

    standin::RegisterModuleResources(&resources);
    user::Reset();
    g_dialog = nullptr;
    user::Meanwhile([&] {
        g_answering = true;
        for (const ResultCase& c : cases) {
            results.push_back(SendMessageA(g_dialog, c.message, 0, 0));
        }
        g_answering = false;
    });
    user::PressCancel();
    const INT_PTR ended =
        DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kProbeDialog), nullptr, ProbeProcedure, 0);
    standin::UnregisterModuleResources(&resources);

    EXPECT_EQ(IDCANCEL, ended);
    EXPECT_EQ(0, user::ScriptRanOut());
    EXPECT_TRUE(user::ScriptProblems().empty());
    ASSERT_EQ(std::size(cases), results.size());
    for (size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(cases[i].returnedDirectly ? kReturned : kInSlot, results[i]) << cases[i].name;
    }
    user::Reset();
}

} // namespace
