/*
 * Plays a scripted user against the modal dialogs and message boxes that the tested code opens on
 * its own thread. Steps are queued first, then Start arms a thread timer, the tested call runs its
 * modal loop, and Stop ends the run. The modal loop dispatches the timer, and each tick finds the
 * open dialog and hands it to the step at the front of the queue. Anything off script becomes a
 * test failure, after which later ticks close whatever is open so that the modal call can return.
 */
#include "DesktopUser.h"

#include <algorithm>
#include <set>
#include <sstream>

namespace desktop {

namespace {

// The user at work on this thread, for the timer's callback.
thread_local User* t_user = nullptr;

// The message box's text control, as the platform's message box names it.
constexpr int kMessageBoxTextId = 0xFFFF;

BOOL CALLBACK AddWindow(HWND window, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

// Top-level windows of the calling thread, hidden ones included; child controls are not listed.
std::vector<HWND> ThreadWindows() {
    std::vector<HWND> windows;
    EnumThreadWindows(GetCurrentThreadId(), AddWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

std::string ClassName(HWND window) {
    char name[256] = {};
    GetClassNameA(window, name, sizeof(name));
    return name;
}

// The set of visible buttons must equal a row of the table exactly: Yes and No without Cancel give
// MB_YESNO, with Cancel MB_YESNOCANCEL. A set that matches no row gives 0xFFFF.
UINT ButtonsOf(HWND box) {
    std::set<int> shown;
    for (const int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO}) {
        const HWND button = GetDlgItem(box, id);
        if (button != nullptr && IsWindowVisible(button)) {
            shown.insert(id);
        }
    }
    const struct {
        std::set<int> ids;
        UINT buttons;
    } kinds[] = {
        {{IDOK}, MB_OK},
        {{IDOK, IDCANCEL}, MB_OKCANCEL},
        {{IDABORT, IDRETRY, IDIGNORE}, MB_ABORTRETRYIGNORE},
        {{IDYES, IDNO, IDCANCEL}, MB_YESNOCANCEL},
        {{IDYES, IDNO}, MB_YESNO},
        {{IDRETRY, IDCANCEL}, MB_RETRYCANCEL},
    };
    for (const auto& kind : kinds) {
        if (kind.ids == shown) {
            return kind.buttons;
        }
    }
    return 0xFFFF;
}

// The icon the box shows: the platform's shared system icons have one handle each.
UINT IconOf(HWND box) {
    HICON shown = nullptr;
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        const LONG_PTR style = GetWindowLongPtrA(child, GWL_STYLE);
        // The class name is compared without regard to case, and the style test leaves out the
        // static controls that hold text.
        if (lstrcmpiA(ClassName(child).c_str(), "Static") == 0 && (style & SS_TYPEMASK) == SS_ICON &&
            IsWindowVisible(child)) {
            shown = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
        }
    }
    // No icon gives 0, while an icon that is none of the four below gives 0xFFFF, so a test can
    // tell the two apart.
    if (shown == nullptr) {
        return 0;
    }
    const struct {
        LPCSTR id;
        UINT icon;
    } icons[] = {
        {IDI_WARNING, MB_ICONWARNING},
        {IDI_QUESTION, MB_ICONQUESTION},
        {IDI_ERROR, MB_ICONERROR},
        {IDI_INFORMATION, MB_ICONINFORMATION},
    };
    for (const auto& icon : icons) {
        if (LoadIconA(nullptr, icon.id) == shown) {
            return icon.icon;
        }
    }
    return 0xFFFF;
}

std::string Describe(HWND window) {
    std::ostringstream text;
    text << ClassName(window) << " \"" << WindowText(window) << "\"";
    if (const HWND message = GetDlgItem(window, kMessageBoxTextId)) {
        text << " saying \"" << WindowText(message) << "\"";
    }
    return text.str();
}

} // namespace

// Text past 4095 bytes is cut. The zeroed buffer makes a failed read, such as one for a null
// window, come out as empty text.
std::string WindowText(HWND window) {
    char text[4096] = {};
    GetWindowTextA(window, text, sizeof(text));
    return text;
}

SeenMessageBox ReadMessageBox(HWND box) {
    SeenMessageBox seen;
    seen.owner = GetWindow(box, GW_OWNER);
    seen.caption = WindowText(box);
    seen.text = WindowText(GetDlgItem(box, kMessageBoxTextId));
    seen.buttons = ButtonsOf(box);
    seen.icon = IconOf(box);
    return seen;
}

HostWindow::HostWindow(const RECT& rect, int show) {
    // A class name can be registered only once per process, so the static runs the registration
    // for the first window and later ones reuse it.
    static const ATOM windowClass = [] {
        WNDCLASSA host = {};
        host.lpfnWndProc = DefWindowProcA;
        host.hInstance = GetModuleHandleA(nullptr);
        host.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        host.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
        host.lpszClassName = "DORVNetTestHost";
        return RegisterClassA(&host);
    }();
    EXPECT_NE(0, windowClass) << "RegisterClass: error " << GetLastError();
    m_window = CreateWindowExA(0, "DORVNetTestHost", "Host", WS_OVERLAPPEDWINDOW, rect.left, rect.top,
                               rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    EXPECT_NE(nullptr, m_window) << "CreateWindowEx: error " << GetLastError();
    // The expectations above do not stop the constructor, so a failed creation leaves a null
    // handle, which the destructor checks for.
    if (m_window == nullptr) {
        return;
    }
    ShowWindow(m_window, show);
    if (show != SW_HIDE) {
        SetForegroundWindow(m_window);
    }
    SetActiveWindow(m_window);
}

HostWindow::~HostWindow() {
    if (m_window != nullptr) {
        DestroyWindow(m_window);
    }
}

RECT WorkAreaNear(HWND window) {
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    return monitor.rcWork;
}

User::User(std::function<void(HWND main)> abandonMain, DWORD deadlineMs)
    : m_abandonMain(std::move(abandonMain)), m_deadlineMs(deadlineMs) {}

// With `posts` true the tick ends after this step, so that messages the act posted are handled
// before the next step. With false the next step runs in the same tick on the same window. An act
// that itself waits in a modal loop would block the script, since ticks are ignored until it
// returns.
void User::OnMain(std::function<void(HWND main)> act, bool posts) {
    m_steps.push_back({false, std::move(act), posts});
}

void User::Answer(int button) {
    m_steps.push_back({true,
                       [this, button](HWND box) {
                           SeenMessageBox seen = ReadMessageBox(box);
                           seen.answer = button;
                           // Recorded before the button is looked up, so a box without that button
                           // still appears among the boxes seen.
                           m_boxes.push_back(seen);
                           const HWND control = GetDlgItem(box, button);
                           if (control == nullptr || !IsWindowVisible(control)) {
                               Fail("the message box has no button " + std::to_string(button), box);
                               return;
                           }
                           // Posted rather than sent, so the tick returns before the box handles
                           // the click and closes.
                           PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                                        reinterpret_cast<LPARAM>(control));
                       },
                       true});
}

void User::Start() {
    // Windows that exist now are ignored for the whole run, so Start must come before the tested
    // call opens its dialog.
    m_before = ThreadWindows();
    m_boxes.clear();
    m_main = nullptr;
    m_abandoned = false;
    m_deadline = GetTickCount64() + m_deadlineMs;
    t_user = this;
    m_timer = SetTimer(nullptr, 0, USER_TIMER_MINIMUM, OnTimer);
    EXPECT_NE(0u, m_timer) << "SetTimer: error " << GetLastError();
}

void User::Stop() {
    KillTimer(nullptr, m_timer);
    m_timer = 0;
    t_user = nullptr;
    // An abandoned run has already reported its failure, so its leftover steps are not reported
    // again.
    if (!m_abandoned && !m_steps.empty()) {
        ADD_FAILURE() << "the windows closed with " << m_steps.size() << " steps of the script left";
    }
    m_steps.clear();
}

void CALLBACK User::OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (t_user != nullptr) {
        t_user->Tick();
    }
}

HWND User::OpenWindow() const {
    HWND open = nullptr;
    // A modal box disables its owner, which normally rules out the main window while a box is up.
    // If both still qualify, the order of the list does not matter: a box replaces the main
    // window, never the reverse.
    for (const HWND window : ThreadWindows()) {
        // Dialogs only: the dialogs under test and message boxes are all of the dialog class.
        if (std::find(m_before.begin(), m_before.end(), window) != m_before.end() ||
            !IsWindowVisible(window) || !IsWindowEnabled(window) || ClassName(window) != "#32770") {
            continue;
        }
        // A box in front of the main window wins.
        if (open == nullptr || open == m_main) {
            open = window;
        }
    }
    return open;
}

// Reports once and marks the run abandoned, which turns later ticks to closing windows only. The
// main window is closed through the caller's function, a box through EndDialog.
void User::Fail(const std::string& why, HWND open) {
    ADD_FAILURE() << why << (open != nullptr ? ": " + Describe(open) + " is open" : std::string());
    m_abandoned = true;
    if (open == nullptr) {
        return;
    }
    if (open == m_main) {
        m_abandonMain(open);
    } else {
        EndDialog(open, IDCANCEL);
    }
}

void User::Tick() {
    if (m_inTick) {
        return;
    }
    m_inTick = true;
    // Clears the flag on every way out of the tick. The flag itself stops a timer message
    // dispatched while an act runs from starting a second step inside the first.
    struct Leave {
        bool& flag;
        ~Leave() { flag = false; }
    } leave{m_inTick};

    const HWND open = OpenWindow();
    const bool late = GetTickCount64() > m_deadline;
    if (open == nullptr) {
        if (late && !m_abandoned) {
            Fail("no window opened before the deadline", nullptr);
        }
        return;
    }
    // The main window is the first one that a step for the main window finds.
    if (m_main == nullptr && !m_steps.empty() && !m_steps.front().forBox) {
        m_main = open;
    }
    if (m_abandoned) {
        // Closing what is open, one window per tick, until the run returns.
        if (open == m_main) {
            m_abandonMain(open);
        } else {
            EndDialog(open, IDCANCEL);
        }
        return;
    }
    if (late) {
        Fail("the run went past its deadline of " + std::to_string(m_deadlineMs) + " ms", open);
        return;
    }
    if (m_steps.empty()) {
        Fail("the script ran out", open);
        return;
    }
    // While no main window is known, m_main is null and an open window counts as a box, so a
    // script may begin with an answer.
    const bool isBox = open != m_main;
    while (!m_steps.empty() && !m_abandoned) {
        if (m_steps.front().forBox != isBox) {
            Fail(std::string("the next step is for ") +
                     (m_steps.front().forBox ? "a message box" : "the main window"),
                 open);
            return;
        }
        // Taken off the queue before it runs, so the act does not depend on the queue's storage
        // and a step that fails is not counted as left over.
        Step step = std::move(m_steps.front());
        m_steps.pop_front();
        step.act(open);
        if (step.posts) {
            return;
        }
    }
}

} // namespace desktop
