// A user at the desktop, for tests of real windows: works through a script of steps against the
// modal windows that the code under test opens on the test's own thread.
//
// Run() starts a thread timer and calls the code under test, whose modal loop (the dialog's, then a
// message box's, nested) dispatches the timer. On each tick the user looks at the one enabled dialog
// window that the run opened (a modal window disables its owner) and takes the next steps meant for
// that kind of window: the main window is the first one that a step for the main window finds, any
// other one is a message box. A step that posts a command ends the tick, so that the window has
// reacted before the next step looks again (posted messages come before the timer's).
//
// Nothing can hang: a window of the wrong kind for the next step, a script that runs out with a
// window open, or a run past its deadline fails the test, and the user then closes what is open
// (message boxes with IDCANCEL, the main window through the test's own way of abandoning it).
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace desktop {

// A message box as the user read it, and the button pressed.
struct SeenMessageBox {
    HWND owner = nullptr;
    std::string caption;
    std::string text;
    UINT buttons = 0xFFFF; // MB_OK, MB_YESNO, ... as the shown buttons say
    UINT icon = 0xFFFF;    // MB_ICONWARNING, MB_ICONQUESTION, MB_ICONERROR, MB_ICONINFORMATION, 0
    int answer = 0;
};

// The window's text, at most 4095 characters.
std::string WindowText(HWND window);

class User {
public:
    // `abandonMain` closes the main window when the test has failed and the run must end.
    explicit User(std::function<void(HWND main)> abandonMain, DWORD deadlineMs = 30000);
    User(const User&) = delete;
    User& operator=(const User&) = delete;

    // Steps against the main window. `act` sees it; a step that posts a command to it says so, and
    // ends the tick.
    void OnMain(std::function<void(HWND main)> act, bool posts = false);
    // Reads the message box that is open, and presses `button` (IDOK, IDYES, IDNO, ...).
    void Answer(int button);

    // Runs `modal` (which opens the main window and returns when it closes) with the user at work.
    template <class Modal> auto Run(Modal modal) -> decltype(modal()) {
        Start();
        struct Stopper {
            User* user;
            ~Stopper() { user->Stop(); }
        } stopper{this};
        return modal();
    }

    // The main window, once seen.
    HWND Main() const { return m_main; }
    // Every message box answered, in order.
    const std::vector<SeenMessageBox>& MessageBoxes() const { return m_boxes; }

private:
    struct Step {
        bool forBox;
        std::function<void(HWND)> act;
        bool posts;
    };

    void Start();
    void Stop();
    void Tick();
    HWND OpenWindow() const;
    void Fail(const std::string& why, HWND open);
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD);

    std::function<void(HWND)> m_abandonMain;
    DWORD m_deadlineMs;
    std::deque<Step> m_steps;
    std::vector<HWND> m_before;
    std::vector<SeenMessageBox> m_boxes;
    HWND m_main = nullptr;
    UINT_PTR m_timer = 0;
    ULONGLONG m_deadline = 0;
    bool m_abandoned = false;
    bool m_inTick = false;
};

// The message box open now, read as the user reads it (no button pressed).
SeenMessageBox ReadMessageBox(HWND box);

// The host application's main window: a top-level window of the test's thread, shown with `show`
// and made the active window (when it can be: a hidden window stays inactive).
class HostWindow {
public:
    HostWindow(const RECT& rect, int show);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    HWND Handle() const { return m_window; }

private:
    HWND m_window = nullptr;
};

// The work area of the monitor nearest the window (or the primary monitor, for none).
RECT WorkAreaNear(HWND window);

} // namespace desktop
