// The batch identification dialog as the real window it is on Windows: template 1000 made by the
// dialog manager, the dialog procedure driven as a user drives it (texts typed and set, days picked
// in the date picker, OK and Cancel, keys, the close box) and every message box read and answered.
#include "batchdialog/PayInfoDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DesktopUser.h"
#include "DialogMessages.h"
#include "Screenshot.h"
#include "calendar/Calendar.h"
#include "common/FixedClock.h"
#include "common/Status.h"
#include "resources/resource.h"

namespace {

using namespace std::chrono;
using desktop::User;

using namespace batchdialogtest;

// What DoModal gives when the test had to close the dialog itself.
constexpr INT_PTR kAbandoned = 0x7AB;

void SetNow(WORD y, WORD m, WORD d, WORD hour, WORD minute) {
    commontest::FixClock(commontest::LocalTime(y, m, d, hour, minute));
}

User NewUser() {
    return User([](HWND dialog) { EndDialog(dialog, kAbandoned); });
}

// The user's steps in the batch dialog.
void Look(User& user, std::function<void(HWND dialog)> look) {
    user.OnMain(std::move(look));
}

// Replaces the field's text by typing: everything selected, then one character at a time, as the
// keyboard gives them ("\b" deletes the selection).
void Type(User& user, int id, std::string text) {
    user.OnMain([id, text](HWND dialog) {
        const HWND field = GetDlgItem(dialog, id);
        ASSERT_NE(nullptr, field) << id;
        SetFocus(field);
        SendMessageA(field, EM_SETSEL, 0, -1);
        for (const char c : text) {
            SendMessageA(field, WM_CHAR, static_cast<unsigned char>(c), 1);
        }
    });
}

// Sets the field's text outright, as a program does.
void SetText(User& user, int id, std::string text) {
    user.OnMain([id, text](HWND dialog) { EXPECT_TRUE(SetDlgItemTextA(dialog, id, text.c_str())) << id; });
}

// Picks a day in the date picker, which keeps its time of day and tells the dialog as the picker
// does when the user picks from its calendar.
void PickDate(User& user, WORD y, WORD m, WORD d) {
    user.OnMain([y, m, d](HWND dialog) {
        const HWND picker = GetDlgItem(dialog, IDC_PROCESSING_DATE);
        ASSERT_NE(nullptr, picker);
        SYSTEMTIME time = {};
        ASSERT_EQ(GDT_VALID, SendMessageA(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time)));
        time.wYear = y;
        time.wMonth = m;
        time.wDay = d;
        time.wDayOfWeek = static_cast<WORD>(weekday{sys_days{year{y} / month{m} / day{d}}}.c_encoding());
        ASSERT_TRUE(SendMessageA(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time)));

        NMDATETIMECHANGE change = {};
        change.nmhdr.hwndFrom = picker;
        change.nmhdr.idFrom = IDC_PROCESSING_DATE;
        change.nmhdr.code = DTN_DATETIMECHANGE;
        change.dwFlags = static_cast<DWORD>(
            SendMessageA(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&change.st)));
        SendMessageA(dialog, WM_NOTIFY, IDC_PROCESSING_DATE, reinterpret_cast<LPARAM>(&change));
    });
}

// Clicks the button: its command reaches the dialog from the message loop.
void Press(User& user, int id) {
    user.OnMain(
        [id](HWND dialog) {
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
        },
        true);
}

void PressKey(User& user, WPARAM key) {
    user.OnMain([key](HWND dialog) { PostMessageA(dialog, WM_KEYDOWN, key, 1); }, true);
}

void PressCloseBox(User& user) {
    user.OnMain([](HWND dialog) { PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }, true);
}

// Presses Cancel and, the dialog having been changed, answers Yes to the question.
void CancelChanges(User& user) {
    Press(user, IDCANCEL);
    user.Answer(IDYES);
}

int FocusedControl(HWND dialog) {
    const HWND focus = GetFocus();
    return focus != nullptr && GetParent(focus) == dialog ? GetDlgCtrlID(focus) : 0;
}

Outcome RunDialog(User& user, LONG serialNo = 7, const char* serviceUserNumber = "123456",
                  const char* narrative = "", const char* fileNumber = "001") {
    CDORVNetPayInfoDialog dialog(serialNo, serviceUserNumber, fileNumber, 0, narrative);
    Outcome outcome;
    outcome.result = user.Run([&] { return dialog.DoModal(); });
    outcome.serialNo = static_cast<const char*>(dialog.GetSerialNo());
    outcome.serviceUserNumber = static_cast<const char*>(dialog.GetServiceUserNumber());
    outcome.narrative = static_cast<const char*>(dialog.GetNarrative());
    outcome.processingDate = dialog.GetProcessingDate();
    return outcome;
}

// The dialog as it opened.
struct Opened {
    HWND owner = nullptr;
    std::string caption;
    RECT rect = {};
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    std::map<int, std::string> texts;
    std::map<int, LRESULT> limits;
    DWORD pickerState = 0;
    SYSTEMTIME pickerTime = {};
    std::string pickerText;
};

void LookWhenOpened(User& user, Opened& opened) {
    Look(user, [&opened](HWND dialog) {
        opened.owner = GetWindow(dialog, GW_OWNER);
        opened.caption = desktop::WindowText(dialog);
        GetWindowRect(dialog, &opened.rect);
        opened.bigIcon = reinterpret_cast<HICON>(SendMessageA(dialog, WM_GETICON, ICON_BIG, 0));
        opened.smallIcon = reinterpret_cast<HICON>(SendMessageA(dialog, WM_GETICON, ICON_SMALL, 0));
        for (const int id : {IDC_SERVICE_USER_NUMBER, IDC_SERIAL_NO, IDC_FILE_NUMBER, IDC_NARRATIVE}) {
            opened.texts[id] = desktop::WindowText(GetDlgItem(dialog, id));
            opened.limits[id] = SendDlgItemMessageA(dialog, id, EM_GETLIMITTEXT, 0, 0);
        }
        const HWND picker = GetDlgItem(dialog, IDC_PROCESSING_DATE);
        opened.pickerState = static_cast<DWORD>(
            SendMessageA(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&opened.pickerTime)));
        opened.pickerText = desktop::WindowText(picker);
    });
}

// Every message box was owned by the dialog and said exactly this, in this order.
void ExpectBoxes(const User& user, const std::vector<ExpectedBox>& expected, commontest::Caller caller = {}) {
    const commontest::CalledFrom trace(caller);
    const std::vector<desktop::SeenMessageBox>& shown = user.MessageBoxes();
    ASSERT_EQ(expected.size(), shown.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("message box " + std::to_string(i));
        EXPECT_EQ(expected[i].caption, shown[i].caption);
        EXPECT_EQ(expected[i].text, shown[i].text);
        EXPECT_EQ(expected[i].buttons, shown[i].buttons);
        EXPECT_EQ(expected[i].icon, shown[i].icon);
        EXPECT_EQ(user.Main(), shown[i].owner) << "owned by the dialog";
    }
}

class RealDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Thursday 10 June 2021, 10:00: the proposal is Friday 11 June.
        previousClock_ = commontest::FixClock(commontest::LocalTime(2021, 6, 10, 10, 0));
    }
    void TearDown() override { SetCalendarClock(previousClock_); }

private:
    CalendarClock previousClock_ = nullptr;
};

TEST_F(RealDialogTest, OpensFromTemplate1000WithTheOfferedValues) {
    const HICON icon = LoadIconA(GetResourceModule(), MAKEINTRESOURCEA(IDI_DORVNET));
    ASSERT_NE(nullptr, icon) << "error " << GetLastError();
    for (const OfferedValuesCase& c : kOfferedValuesCases) {
        SCOPED_TRACE(c.name);
        User user = NewUser();
        Opened opened;
        LookWhenOpened(user, opened);
        if (c.cancelAsks) {
            CancelChanges(user);
        } else {
            Press(user, IDCANCEL);
        }
        const Outcome outcome = RunDialog(user, c.serialNo, c.serviceUserNumber, c.narrative, c.fileNumber);

        EXPECT_EQ(IDCANCEL, outcome.result);
        EXPECT_EQ("Tarq DORVNet Payment Processing", opened.caption);
        EXPECT_EQ(icon, opened.bigIcon);
        EXPECT_EQ(icon, opened.smallIcon);
        EXPECT_EQ(c.shownServiceUserNumber, opened.texts[IDC_SERVICE_USER_NUMBER]);
        EXPECT_EQ(c.shownSerialNo, opened.texts[IDC_SERIAL_NO]);
        EXPECT_EQ(c.shownFileNumber, opened.texts[IDC_FILE_NUMBER]);
        EXPECT_EQ(c.shownNarrative, opened.texts[IDC_NARRATIVE]);
        EXPECT_EQ(6, opened.limits[IDC_SERVICE_USER_NUMBER]);
        EXPECT_EQ(6, opened.limits[IDC_SERIAL_NO]);
        EXPECT_EQ(3, opened.limits[IDC_FILE_NUMBER]);
        EXPECT_EQ(18, opened.limits[IDC_NARRATIVE]);
        if (c.cancelAsks) {
            ExpectBoxes(user, {kChangesQuestion});
        } else {
            ExpectBoxes(user, {});
        }
    }
}

TEST_F(RealDialogTest, ProposesTheNextBankingDayAndShowsIt) {
    // Thursday 1 April 2021 at 10:00: Good Friday and Easter Monday come first.
    SetNow(2021, 4, 1, 10, 0);
    User user = NewUser();
    Opened opened;
    LookWhenOpened(user, opened);
    // The dialog for the record, as the user sees it.
    desktop::Picture picture;
    Look(user, [&picture](HWND dialog) {
        RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        picture = desktop::CaptureWindow(dialog);
    });
    Press(user, IDOK);
    const Outcome outcome = RunDialog(user);

    ASSERT_EQ(IDOK, outcome.result);
    EXPECT_EQ(static_cast<DWORD>(GDT_VALID), opened.pickerState);
    EXPECT_EQ("06/04/2021", opened.pickerText);
    EXPECT_EQ(2021, opened.pickerTime.wYear);
    EXPECT_EQ(4, opened.pickerTime.wMonth);
    EXPECT_EQ(6, opened.pickerTime.wDay);
    EXPECT_EQ(10, opened.pickerTime.wHour);
    EXPECT_EQ(0, opened.pickerTime.wMinute);
    EXPECT_NEAR(Day(2021, 4, 6) + 10.0 / 24, outcome.processingDate, 1e-6);
    ExpectBoxes(user, {});

    // The window drew itself: frame, labels, fields and picker, in many colours.
    EXPECT_EQ(opened.rect.right - opened.rect.left, picture.width);
    EXPECT_EQ(opened.rect.bottom - opened.rect.top, picture.height);
    EXPECT_GT(picture.ColourCount(), 4u);
    EXPECT_TRUE(desktop::WritePng(picture, "dialog.png"));
}

TEST_F(RealDialogTest, OwnedByTheActiveWindowAndCentredInsideTheWorkArea) {
    const struct {
        const char* name;
        bool host;
        RECT rect;
        int show;
        bool overHost; // else over the work area
    } cases[] = {
        {"over a visible owner", true, {100, 80, 800, 600}, SW_SHOWNORMAL, true},
        {"an owner at the right edge", true, {700, 500, 1000, 740}, SW_SHOWNORMAL, true},
        {"a minimised owner", true, {100, 80, 800, 600}, SW_SHOWMINIMIZED, false},
        {"no active window", false, {}, SW_HIDE, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<desktop::HostWindow> host;
        if (c.host) {
            host = std::make_unique<desktop::HostWindow>(c.rect, c.show);
            ASSERT_EQ(host->Handle(), GetActiveWindow());
        }
        RECT hostRect = {};
        if (host) {
            GetWindowRect(host->Handle(), &hostRect);
        }
        User user = NewUser();
        Opened opened;
        LookWhenOpened(user, opened);
        Press(user, IDCANCEL);
        EXPECT_EQ(IDCANCEL, RunDialog(user).result);

        EXPECT_EQ(host ? host->Handle() : nullptr, opened.owner);
        const RECT area = desktop::WorkAreaNear(host ? host->Handle() : nullptr);
        const RECT& centre = c.overHost ? hostRect : area;
        const LONG width = opened.rect.right - opened.rect.left;
        const LONG height = opened.rect.bottom - opened.rect.top;
        ASSERT_GT(width, 0);
        LONG left = (centre.left + centre.right) / 2 - width / 2;
        LONG top = (centre.top + centre.bottom) / 2 - height / 2;
        left = std::max(area.left, std::min(left, area.right - width));
        top = std::max(area.top, std::min(top, area.bottom - height));
        EXPECT_EQ(left, opened.rect.left);
        EXPECT_EQ(top, opened.rect.top);
    }
}

TEST_F(RealDialogTest, LabelsAreTransparentOverTheDialogBackground) {
    // The colour request each static control sends, answered by the dialog procedure.
    struct Answer {
        int id;
        HBRUSH brush;
        int backgroundMode;
    };
    std::vector<Answer> answers;
    User user = NewUser();
    Look(user, [&answers](HWND dialog) {
        const HDC dc = GetDC(dialog);
        for (const int id : {IDC_SERIAL_LABEL, IDC_SERVICE_USER_LABEL, IDC_FILE_NUMBER_LABEL,
                             IDC_PROCESSING_DATE_NOTE, IDC_PROCESSING_DATE_LABEL, IDC_NARRATIVE_LABEL,
                             IDC_IDENTIFICATION_GROUP, IDC_PROCESSING_DATE_GROUP, IDC_FILE_NUMBER}) {
            SetBkMode(dc, OPAQUE);
            const LRESULT brush = SendMessageA(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
            answers.push_back({id, reinterpret_cast<HBRUSH>(brush), GetBkMode(dc)});
        }
        ReleaseDC(dialog, dc);
    });
    Press(user, IDCANCEL);
    RunDialog(user);

    const HBRUSH hollow = static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH));
    ASSERT_EQ(9u, answers.size());
    for (const Answer& answer : answers) {
        const bool label = answer.id != IDC_IDENTIFICATION_GROUP && answer.id != IDC_PROCESSING_DATE_GROUP &&
                           answer.id != IDC_FILE_NUMBER;
        if (label) {
            EXPECT_EQ(hollow, answer.brush) << answer.id;
            EXPECT_EQ(TRANSPARENT, answer.backgroundMode) << answer.id;
        } else {
            // The platform's colours: a real brush, the background painted.
            EXPECT_NE(hollow, answer.brush) << answer.id;
            EXPECT_NE(nullptr, answer.brush) << answer.id;
            EXPECT_EQ(OPAQUE, answer.backgroundMode) << answer.id;
        }
    }
}

TEST_F(RealDialogTest, ProcessingDateChecksOfOK) {
    // Each picked day is confirmed with OK; a refusal leaves the dialog open, and the picked date is a
    // change, so leaving asks first.
    for (const ProcessingDateCase& c : kProcessingDateCases) {
        SCOPED_TRACE(c.name);
        SetNow(c.nowYear, c.nowMonth, c.nowDay, 10, 0);
        User user = NewUser();
        PickDate(user, c.year, c.month, c.day);
        Press(user, IDOK);
        if (c.caption != nullptr) {
            user.Answer(IDOK);
            CancelChanges(user);
        }
        const Outcome outcome = RunDialog(user);

        if (c.caption == nullptr) {
            EXPECT_EQ(IDOK, outcome.result);
            // The picked day, with the time of day the dialog opened at.
            EXPECT_NEAR(Day(c.year, c.month, c.day) + 10.0 / 24, outcome.processingDate, 1e-6);
            ExpectBoxes(user, {});
        } else {
            EXPECT_EQ(IDCANCEL, outcome.result);
            ExpectBoxes(user, {{c.caption, c.text}, kChangesQuestion});
        }
    }
}

TEST_F(RealDialogTest, FieldChecksOfOK) {
    // The cases of the scripted-user tests, typed with the keyboard focus left in the serial number
    // field, which keeps it when the dialog does not move it.
    for (const FieldCheckCase& c : kFieldCheckCases) {
        SCOPED_TRACE(c.name);
        User user = NewUser();
        if (c.serviceUserNumber != nullptr) {
            Type(user, IDC_SERVICE_USER_NUMBER, c.serviceUserNumber);
        }
        if (c.narrative != nullptr) {
            Type(user, IDC_NARRATIVE, c.narrative);
        }
        Type(user, IDC_SERIAL_NO, c.serialNo != nullptr ? c.serialNo : "000007");
        Press(user, IDOK);
        int focus = -1;
        if (c.caption != nullptr) {
            user.Answer(IDOK);
            Look(user, [&focus](HWND dialog) { focus = FocusedControl(dialog); });
            // Typing is no change: Cancel closes at once.
            Press(user, IDCANCEL);
        }
        const Outcome outcome = RunDialog(user);

        if (c.caption == nullptr) {
            EXPECT_EQ(IDOK, outcome.result);
            EXPECT_EQ(c.expectedSerialNo, outcome.serialNo);
            EXPECT_EQ(c.expectedServiceUserNumber, outcome.serviceUserNumber);
            EXPECT_EQ(c.expectedNarrative, outcome.narrative);
            ExpectBoxes(user, {});
            continue;
        }
        EXPECT_EQ(IDCANCEL, outcome.result);
        ExpectBoxes(user, {{c.caption, c.text}});
        EXPECT_EQ(c.movesFocusTo != 0 ? c.movesFocusTo : IDC_SERIAL_NO, focus);
    }
}

TEST_F(RealDialogTest, ChecksRunInOrderAndTheDialogStaysOpenForCorrections) {
    // Everything wrong at once: each OK shows only the first refusal, until the user has put
    // everything right.
    User user = NewUser();
    PickDate(user, 2021, 6, 12); // a Saturday
    Type(user, IDC_SERVICE_USER_NUMBER, "123");
    Type(user, IDC_SERIAL_NO, "\b");
    Type(user, IDC_NARRATIVE, "A#B");
    Press(user, IDOK);
    user.Answer(IDOK);
    PickDate(user, 2021, 7, 21); // 41 days ahead, a Wednesday
    Press(user, IDOK);
    user.Answer(IDOK);
    PickDate(user, 2021, 6, 14);
    Press(user, IDOK);
    user.Answer(IDOK);
    Type(user, IDC_SERVICE_USER_NUMBER, "123456");
    Press(user, IDOK);
    user.Answer(IDOK);
    Type(user, IDC_SERIAL_NO, "A1");
    Press(user, IDOK);
    user.Answer(IDOK);
    Type(user, IDC_NARRATIVE, "AB");
    Press(user, IDOK);
    const Outcome outcome = RunDialog(user);

    EXPECT_EQ(IDOK, outcome.result);
    EXPECT_EQ("A1", outcome.serialNo);
    EXPECT_EQ("123456", outcome.serviceUserNumber);
    EXPECT_EQ("AB", outcome.narrative);
    EXPECT_NEAR(Day(2021, 6, 14) + 10.0 / 24, outcome.processingDate, 1e-6);
    ExpectBoxes(user, {std::begin(kCorrectionBoxes), std::end(kCorrectionBoxes)});
}

TEST_F(RealDialogTest, CancelAsksOnlyAfterAChange) {
    const struct {
        const char* name;
        const char* serviceUserNumber;
        std::function<void(User&)> edit;
        std::vector<int> answers; // one per Cancel; the question is asked only after a change
    } cases[] = {
        {"nothing changed", "123456", [](User&) {}, {}},
        {"typing is no change",
         "123456",
         [](User& user) {
             Type(user, IDC_SERIAL_NO, "99");
             Type(user, IDC_NARRATIVE, "X");
         },
         {}},
        {"opened without a Service User Number", "", [](User&) {}, {IDYES}},
        {"a picked date", "123456", [](User& user) { PickDate(user, 2021, 6, 14); }, {IDYES}},
        {"No keeps the dialog open", "", [](User&) {}, {IDNO, IDYES}},
        {"the proposed day picked again", "123456", [](User& user) { PickDate(user, 2021, 6, 11); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        User user = NewUser();
        c.edit(user);
        if (c.answers.empty()) {
            Press(user, IDCANCEL);
        }
        for (const int answer : c.answers) {
            Press(user, IDCANCEL);
            user.Answer(answer);
        }
        const Outcome outcome = RunDialog(user, 7, c.serviceUserNumber);

        EXPECT_EQ(IDCANCEL, outcome.result);
        ExpectBoxes(user, std::vector<ExpectedBox>(c.answers.size(), kChangesQuestion));
    }
}

TEST_F(RealDialogTest, EnterConfirmsAndEscapeAndTheCloseBoxCancel) {
    const struct {
        const char* name;
        std::function<void(User&)> act;
        INT_PTR result;
    } cases[] = {
        {"Enter", [](User& user) { PressKey(user, VK_RETURN); }, IDOK},
        {"Escape", [](User& user) { PressKey(user, VK_ESCAPE); }, IDCANCEL},
        {"the close box", [](User& user) { PressCloseBox(user); }, IDCANCEL},
        {"Escape after a change asks first",
         [](User& user) {
             PickDate(user, 2021, 6, 14);
             PressKey(user, VK_ESCAPE);
             user.Answer(IDYES);
         },
         IDCANCEL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        User user = NewUser();
        c.act(user);
        EXPECT_EQ(c.result, RunDialog(user).result);
    }
}

TEST_F(RealDialogTest, ThePickersOwnChangeKeepsTheTimeOfDay) {
    // A click on the picker's day field, then Up three times: the picker steps the day on and tells
    // the dialog itself. Friday 11 June becomes Monday 14 June, at the dialog's 10:00, and counts as
    // a change: Cancel asks (No stays), then OK takes the day.
    User user = NewUser();
    SYSTEMTIME shown = {};
    Look(user, [](HWND dialog) {
        const HWND picker = GetDlgItem(dialog, IDC_PROCESSING_DATE);
        SetFocus(picker);
        // A click on the day, the first field.
        RECT client = {};
        GetClientRect(picker, &client);
        const LPARAM day = MAKELPARAM(6, (client.bottom - client.top) / 2);
        SendMessageA(picker, WM_LBUTTONDOWN, MK_LBUTTON, day);
        SendMessageA(picker, WM_LBUTTONUP, 0, day);
        for (int i = 0; i < 3; ++i) {
            SendMessageA(picker, WM_KEYDOWN, VK_UP, 1);
            SendMessageA(picker, WM_KEYUP, VK_UP, 1);
        }
    });
    Look(user, [&shown](HWND dialog) {
        SendDlgItemMessageA(dialog, IDC_PROCESSING_DATE, DTM_GETSYSTEMTIME, 0,
                            reinterpret_cast<LPARAM>(&shown));
    });
    Press(user, IDCANCEL);
    user.Answer(IDNO);
    Press(user, IDOK);
    const Outcome outcome = RunDialog(user);

    EXPECT_EQ(14, shown.wDay);
    EXPECT_EQ(10, shown.wHour);
    EXPECT_EQ(IDOK, outcome.result);
    EXPECT_NEAR(Day(2021, 6, 14) + 10.0 / 24, outcome.processingDate, 1e-6);
    ExpectBoxes(user, {kChangesQuestion});
}

TEST_F(RealDialogTest, FieldsTakeTypedCharactersByTheirStyles) {
    User user = NewUser();
    Type(user, IDC_SERVICE_USER_NUMBER, "12a3-4");         // digits only
    Type(user, IDC_SERIAL_NO, "ab1234567");                // capitals, at most 6
    Type(user, IDC_FILE_NUMBER, "5");                      // read-only
    Type(user, IDC_NARRATIVE, "rent for june 2021 extra"); // capitals, at most 18
    std::map<int, std::string> texts;
    Look(user, [&texts](HWND dialog) {
        for (const int id : {IDC_SERVICE_USER_NUMBER, IDC_SERIAL_NO, IDC_FILE_NUMBER, IDC_NARRATIVE}) {
            texts[id] = desktop::WindowText(GetDlgItem(dialog, id));
        }
    });
    Press(user, IDCANCEL);
    RunDialog(user);

    EXPECT_EQ("1234", texts[IDC_SERVICE_USER_NUMBER]);
    EXPECT_EQ("AB1234", texts[IDC_SERIAL_NO]);
    EXPECT_EQ("001", texts[IDC_FILE_NUMBER]);
    EXPECT_EQ("RENT FOR JUNE 2021", texts[IDC_NARRATIVE]);
}

TEST_F(RealDialogTest, TextSetByAProgramIsCheckedAsTyped) {
    // A field's text set outright, as a program sends it: OK reads at most the field's length of it
    // and checks it all the same. The digits-only style does not filter such a text; the capitals
    // style turns its letters into capitals all the same.
    for (const SetTextCase& c : kSetTextCases) {
        SCOPED_TRACE(c.name);
        User user = NewUser();
        SetText(user, c.id, c.text);
        Press(user, IDOK);
        if (c.caption != nullptr) {
            user.Answer(IDOK);
            Press(user, IDCANCEL);
        }
        const Outcome outcome = RunDialog(user);

        if (c.caption != nullptr) {
            EXPECT_EQ(IDCANCEL, outcome.result);
            ExpectBoxes(user, {{c.caption, c.message}});
            continue;
        }
        EXPECT_EQ(IDOK, outcome.result);
        EXPECT_EQ(c.expectedSerialNo, outcome.serialNo);
        EXPECT_EQ(c.expectedServiceUserNumber, outcome.serviceUserNumber);
        ExpectBoxes(user, {});
    }
}

} // namespace
