// The batch identification dialog, played by the stand-in's scripted user: what the user sees when
// it opens, every check of OK with its message, Cancel and its question, and the values handed back.
#include "batchdialog/PayInfoDialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "DialogMessages.h"
#include "calendar/Calendar.h"
#include "common/FixedClock.h"
#include "common/Status.h"
#include "resources/resource.h"
#include "testcontrols/scripted_user.h"

namespace {

namespace su = standin::scripted_user;
using namespace std::chrono;

using namespace batchdialogtest;

class PayInfoDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        su::Reset();
        // Thursday 10 June 2021, 10:00: the proposal is Friday 11 June.
        previousClock_ = commontest::FixClock(commontest::LocalTime(2021, 6, 10, 10, 0));
    }

    void TearDown() override {
        SetCalendarClock(previousClock_);
        EXPECT_EQ(expectedRanOut_, su::ScriptRanOut());
        EXPECT_EQ(0u, su::PendingActions()) << "the dialog ended before the script did";
        for (const std::string& problem : su::ScriptProblems()) {
            ADD_FAILURE() << "script: " << problem;
        }
        su::Reset();
    }

    static void SetNow(WORD year, WORD month, WORD day, WORD hour, WORD minute) {
        commontest::FixClock(commontest::LocalTime(year, month, day, hour, minute));
    }

    static Outcome Run(LONG serialNo = 7, const char* serviceUserNumber = "123456",
                       const char* narrative = "", const char* fileNumber = "001") {
        CDORVNetPayInfoDialog dialog(serialNo, serviceUserNumber, fileNumber, 0, narrative);
        Outcome outcome;
        outcome.result = dialog.DoModal();
        outcome.serialNo = static_cast<const char*>(dialog.GetSerialNo());
        outcome.serviceUserNumber = static_cast<const char*>(dialog.GetServiceUserNumber());
        outcome.narrative = static_cast<const char*>(dialog.GetNarrative());
        outcome.processingDate = dialog.GetProcessingDate();
        return outcome;
    }

    static su::ShownDialog TheDialog() {
        const std::vector<su::ShownDialog> dialogs = su::Dialogs();
        EXPECT_EQ(1u, dialogs.size());
        return dialogs.empty() ? su::ShownDialog{} : dialogs.back();
    }

    static std::string TextAtStart(int id) {
        const su::ShownDialog dialog = TheDialog();
        const su::ShownControl* control = dialog.ControlAtStart(id);
        EXPECT_NE(nullptr, control) << "control " << id;
        return control != nullptr ? control->text : "";
    }

    // The focus at the end: the control of the last move.
    static int FocusedControl() {
        const std::vector<su::FocusMove> moves = su::FocusMoves();
        return moves.empty() ? 0 : moves.back().controlId;
    }

    int expectedRanOut_ = 0;

private:
    CalendarClock previousClock_ = nullptr;
};

void ExpectBoxes(const std::vector<ExpectedBox>& expected, const std::string& context = "",
                 commontest::Caller caller = {}) {
    const commontest::CalledFrom trace(caller);
    const std::vector<su::ShownMessageBox> shown = su::MessageBoxes();
    const std::vector<su::ShownDialog> dialogs = su::Dialogs();
    ASSERT_EQ(expected.size(), shown.size()) << context;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i].caption, shown[i].caption) << context << " box " << i;
        EXPECT_EQ(expected[i].text, shown[i].text) << context << " box " << i;
        EXPECT_EQ(expected[i].buttons, shown[i].buttons) << context << " box " << i;
        EXPECT_EQ(expected[i].icon, shown[i].icon) << context << " box " << i;
        ASSERT_FALSE(dialogs.empty());
        EXPECT_EQ(dialogs.back().window, shown[i].owner)
            << context << " box " << i << " is owned by the dialog";
    }
}

TEST_F(PayInfoDialogTest, OpensFromTemplate1000OwnedByTheActiveWindow) {
    su::PressCancel();
    const Outcome outcome = Run(7, "123456", "RENT", "001");

    EXPECT_EQ(IDCANCEL, outcome.result);
    const su::ShownDialog dialog = TheDialog();
    EXPECT_EQ(IDD_PAYINFO, dialog.templateId);
    EXPECT_EQ("Tarq DORVNet Payment Processing", dialog.caption);
    EXPECT_EQ(su::HostWindowHandle(), dialog.owner);
    EXPECT_EQ(IDI_DORVNET, dialog.bigIconId);
    EXPECT_EQ(IDI_DORVNET, dialog.smallIconId);
    EXPECT_EQ(0, dialog.initialFocusId) << "the dialog sets no initial keyboard focus";
    EXPECT_EQ(IDCANCEL, dialog.result);

    const struct {
        int id;
        LONG limit;
        const char* text;
    } fields[] = {
        {IDC_SERVICE_USER_NUMBER, 6, "123456"},
        {IDC_SERIAL_NO, 6, "000007"},
        {IDC_FILE_NUMBER, 3, "001"},
        {IDC_NARRATIVE, 18, "RENT"},
    };
    for (const auto& field : fields) {
        const su::ShownControl* control = dialog.ControlAtStart(field.id);
        ASSERT_NE(nullptr, control) << field.id;
        EXPECT_EQ(field.limit, control->textLimit) << field.id;
        EXPECT_EQ(field.text, control->text) << field.id;
    }
    ExpectBoxes({});
}

TEST_F(PayInfoDialogTest, LabelsAreTransparentOverTheDialogBackground) {
    su::PressCancel();
    Run();

    const su::ShownDialog dialog = TheDialog();
    const HGDIOBJ hollow = GetStockObject(HOLLOW_BRUSH);
    ASSERT_NE(nullptr, hollow);
    for (const int label : {IDC_SERIAL_LABEL, IDC_SERVICE_USER_LABEL, IDC_FILE_NUMBER_LABEL,
                            IDC_PROCESSING_DATE_NOTE, IDC_PROCESSING_DATE_LABEL, IDC_NARRATIVE_LABEL}) {
        const su::ShownControl* control = dialog.ControlAtStart(label);
        ASSERT_NE(nullptr, control) << label;
        EXPECT_TRUE(control->colourAnswered) << label;
        EXPECT_EQ(TRANSPARENT, control->backgroundMode) << label;
        EXPECT_EQ(hollow, control->brush) << label;
    }
    // The group boxes and the read-only file number ask too, and keep the platform's colours.
    for (const int other : {IDC_IDENTIFICATION_GROUP, IDC_PROCESSING_DATE_GROUP, IDC_FILE_NUMBER}) {
        const su::ShownControl* control = dialog.ControlAtStart(other);
        ASSERT_NE(nullptr, control) << other;
        EXPECT_FALSE(control->colourAnswered) << other;
        EXPECT_EQ(OPAQUE, control->backgroundMode) << other;
    }
}

TEST_F(PayInfoDialogTest, FieldsStartFromTheOfferedValues) {
    for (const OfferedValuesCase& c : kOfferedValuesCases) {
        su::Reset();
        su::PressCancel();
        if (c.cancelAsks) {
            su::Answer(IDYES);
        }
        const Outcome outcome = Run(c.serialNo, c.serviceUserNumber, c.narrative, c.fileNumber);

        EXPECT_EQ(IDCANCEL, outcome.result) << c.name;
        EXPECT_EQ(c.shownServiceUserNumber, TextAtStart(IDC_SERVICE_USER_NUMBER)) << c.name;
        EXPECT_EQ(c.shownSerialNo, TextAtStart(IDC_SERIAL_NO)) << c.name;
        EXPECT_EQ(c.shownFileNumber, TextAtStart(IDC_FILE_NUMBER)) << c.name;
        EXPECT_EQ(c.shownNarrative, TextAtStart(IDC_NARRATIVE)) << c.name;
        if (c.cancelAsks) {
            ExpectBoxes({kChangesQuestion}, c.name);
        } else {
            ExpectBoxes({}, c.name);
        }
    }
}

TEST_F(PayInfoDialogTest, ProposesTheNextBankingDayWithTheTimeTheDialogOpened) {
    // Thursday 1 April 2021 at 10:00: Good Friday and Easter Monday come first.
    SetNow(2021, 4, 1, 10, 0);
    su::PressOK();
    const Outcome outcome = Run();

    ASSERT_EQ(IDOK, outcome.result);
    const su::ShownDialog dialog = TheDialog();
    const su::ShownControl* picker = dialog.ControlAtStart(IDC_PROCESSING_DATE);
    ASSERT_NE(nullptr, picker);
    EXPECT_EQ("dd/MM/yyyy", picker->format);
    EXPECT_EQ("06/04/2021", picker->text);
    EXPECT_EQ(2021, picker->time.wYear);
    EXPECT_EQ(4, picker->time.wMonth);
    EXPECT_EQ(6, picker->time.wDay);
    EXPECT_EQ(10, picker->time.wHour);
    EXPECT_EQ(0, picker->time.wMinute);
    EXPECT_NEAR(Day(2021, 4, 6) + 10.0 / 24, outcome.processingDate, 1e-6);
    ExpectBoxes({});
}

TEST_F(PayInfoDialogTest, ProcessingDateChecksOfOK) {
    // Each picked day is confirmed with OK; a refusal leaves the dialog open, and the picked date is a
    // change, so leaving asks first.
    for (const ProcessingDateCase& c : kProcessingDateCases) {
        su::Reset();
        SetNow(c.nowYear, c.nowMonth, c.nowDay, 10, 0);
        su::PickDate(IDC_PROCESSING_DATE, c.year, c.month, c.day);
        su::PressOK();
        if (c.caption != nullptr) {
            su::PressCancel();
            su::Answer(IDYES);
        }
        const Outcome outcome = Run();

        if (c.caption == nullptr) {
            EXPECT_EQ(IDOK, outcome.result) << c.name;
            // The picked day, with the time of day the dialog opened at.
            EXPECT_NEAR(Day(c.year, c.month, c.day) + 10.0 / 24, outcome.processingDate, 1e-6) << c.name;
            ExpectBoxes({}, c.name);
        } else {
            EXPECT_EQ(IDCANCEL, outcome.result) << c.name;
            ExpectBoxes({{c.caption, c.text}, kChangesQuestion}, c.name);
        }
    }
}

TEST_F(PayInfoDialogTest, FieldChecksOfOK) {
    for (const FieldCheckCase& c : kFieldCheckCases) {
        su::Reset();
        if (c.serviceUserNumber != nullptr) {
            su::Type(IDC_SERVICE_USER_NUMBER, c.serviceUserNumber);
        }
        if (c.serialNo != nullptr) {
            su::Type(IDC_SERIAL_NO, c.serialNo);
        }
        if (c.narrative != nullptr) {
            su::Type(IDC_NARRATIVE, c.narrative);
        }
        su::PressOK();
        if (c.caption != nullptr) {
            // Typing is no change: Cancel closes at once.
            su::PressCancel();
        }
        const Outcome outcome = Run();

        if (c.caption == nullptr) {
            EXPECT_EQ(IDOK, outcome.result) << c.name;
            EXPECT_EQ(c.expectedSerialNo, outcome.serialNo) << c.name;
            EXPECT_EQ(c.expectedServiceUserNumber, outcome.serviceUserNumber) << c.name;
            EXPECT_EQ(c.expectedNarrative, outcome.narrative) << c.name;
            ExpectBoxes({}, c.name);
            continue;
        }
        EXPECT_EQ(IDCANCEL, outcome.result) << c.name;
        ExpectBoxes({{c.caption, c.text}}, c.name);
        int movedByProgram = 0;
        for (const su::FocusMove& move : su::FocusMoves()) {
            if (!move.byUser) {
                movedByProgram = move.controlId;
            }
        }
        EXPECT_EQ(c.movesFocusTo, movedByProgram) << c.name;
    }
}

TEST_F(PayInfoDialogTest, ChecksRunInOrderAndTheDialogStaysOpenForCorrections) {
    // Everything wrong at once: each OK shows only the first refusal, until the user has put
    // everything right.
    su::PickDate(IDC_PROCESSING_DATE, 2021, 6, 12); // a Saturday
    su::Type(IDC_SERVICE_USER_NUMBER, "123");
    su::Type(IDC_SERIAL_NO, "\b");
    su::Type(IDC_NARRATIVE, "A#B");
    su::PressOK();
    su::PickDate(IDC_PROCESSING_DATE, 2021, 7, 21); // 41 days ahead, a Wednesday
    su::PressOK();
    su::PickDate(IDC_PROCESSING_DATE, 2021, 6, 14);
    su::PressOK();
    su::Type(IDC_SERVICE_USER_NUMBER, "123456");
    su::PressOK();
    su::Type(IDC_SERIAL_NO, "A1");
    su::PressOK();
    su::Type(IDC_NARRATIVE, "AB");
    su::PressOK();
    const Outcome outcome = Run();

    EXPECT_EQ(IDOK, outcome.result);
    EXPECT_EQ("A1", outcome.serialNo);
    EXPECT_EQ("123456", outcome.serviceUserNumber);
    EXPECT_EQ("AB", outcome.narrative);
    EXPECT_NEAR(Day(2021, 6, 14) + 10.0 / 24, outcome.processingDate, 1e-6);
    ExpectBoxes({std::begin(kCorrectionBoxes), std::end(kCorrectionBoxes)});
}

TEST_F(PayInfoDialogTest, OwnerIdErrorMovesTheFocusToTheField) {
    su::Type(IDC_SERVICE_USER_NUMBER, "12345");
    su::PressOK();
    su::PressCancel();
    Run();

    const std::vector<su::ShownMessageBox> boxes = su::MessageBoxes();
    ASSERT_EQ(1u, boxes.size());
    // The user typed into the field, then pressed OK (the focus went to the button); after the
    // message the program put it back on the field, then the user pressed Cancel.
    const std::vector<su::FocusMove> moves = su::FocusMoves();
    ASSERT_EQ(4u, moves.size());
    EXPECT_EQ(IDC_SERVICE_USER_NUMBER, moves[0].controlId);
    EXPECT_TRUE(moves[0].byUser);
    EXPECT_EQ(IDOK, moves[1].controlId);
    EXPECT_EQ(IDC_SERVICE_USER_NUMBER, moves[2].controlId);
    EXPECT_FALSE(moves[2].byUser);
    EXPECT_GT(moves[2].sequence, boxes[0].sequence) << "the focus moves after the message";
    EXPECT_EQ(IDCANCEL, moves[3].controlId);
}

TEST_F(PayInfoDialogTest, CancelAsksOnlyAfterAChange) {
    const struct {
        const char* name;
        const char* serviceUserNumber;
        std::function<void()> edit;
        std::vector<int> answers; // one per Cancel; the question is asked only after a change
        INT_PTR result;
    } cases[] = {
        {"nothing changed", "123456", [] {}, {}, IDCANCEL},
        {"typing is no change",
         "123456",
         [] {
             su::Type(IDC_SERIAL_NO, "99");
             su::Type(IDC_NARRATIVE, "X");
         },
         {},
         IDCANCEL},
        {"opened without a Service User Number", "", [] {}, {IDYES}, IDCANCEL},
        {"a picked date",
         "123456",
         [] { su::PickDate(IDC_PROCESSING_DATE, 2021, 6, 14); },
         {IDYES},
         IDCANCEL},
        {"No keeps the dialog open", "", [] {}, {IDNO, IDYES}, IDCANCEL},
        {"the proposed day picked again",
         "123456",
         [] { su::PickDate(IDC_PROCESSING_DATE, 2021, 6, 11); },
         {},
         IDCANCEL},
    };
    for (const auto& c : cases) {
        su::Reset();
        c.edit();
        if (c.answers.empty()) {
            su::PressCancel();
        }
        for (const int answer : c.answers) {
            su::PressCancel();
            su::Answer(answer);
        }
        const Outcome outcome = Run(7, c.serviceUserNumber);

        EXPECT_EQ(c.result, outcome.result) << c.name;
        EXPECT_EQ(c.answers.size(), su::MessageBoxes().size()) << c.name;
        if (!c.answers.empty()) {
            ExpectBoxes(std::vector<ExpectedBox>(c.answers.size(), kChangesQuestion), c.name);
        }
    }
}

TEST_F(PayInfoDialogTest, FieldsTakeTypedCharactersByTheirStyles) {
    su::Type(IDC_SERVICE_USER_NUMBER, "12a3-4");         // digits only
    su::Type(IDC_SERIAL_NO, "ab1234567");                // capitals, at most 6
    su::Type(IDC_FILE_NUMBER, "5");                      // read-only
    su::Type(IDC_NARRATIVE, "rent for june 2021 extra"); // capitals, at most 18
    su::PressCancel();
    Run();

    const su::ShownDialog dialog = TheDialog();
    const struct {
        int id;
        const char* text;
    } fields[] = {
        {IDC_SERVICE_USER_NUMBER, "1234"},
        {IDC_SERIAL_NO, "AB1234"},
        {IDC_FILE_NUMBER, "001"},
        {IDC_NARRATIVE, "RENT FOR JUNE 2021"},
    };
    for (const auto& field : fields) {
        const su::ShownControl* control = dialog.ControlAtEnd(field.id);
        ASSERT_NE(nullptr, control) << field.id;
        EXPECT_EQ(field.text, control->text) << field.id;
    }
    // The Service User Number field showed its balloon tip for the two non-digits.
    int balloons = 0;
    for (const su::RefusedCharacter& refused : su::RefusedCharacters()) {
        if (refused.reason == su::RefusedCharacter::NotADigit) {
            EXPECT_EQ(IDC_SERVICE_USER_NUMBER, refused.controlId);
            ++balloons;
        }
    }
    EXPECT_EQ(2, balloons);
}

TEST_F(PayInfoDialogTest, TextSetByAProgramIsCheckedAsTyped) {
    // A field's text set outright (as a program sends it) is not filtered by the field's digit and
    // length rules; OK reads at most the field's length of it and checks it all the same. The
    // capitals-only field turns set text into capitals, as the real edit control does.
    for (const SetTextCase& c : kSetTextCases) {
        su::Reset();
        su::SetText(c.id, c.text);
        su::PressOK();
        if (c.caption != nullptr) {
            su::PressCancel();
        }
        const Outcome outcome = Run();

        if (c.caption != nullptr) {
            EXPECT_EQ(IDCANCEL, outcome.result) << c.name;
            ExpectBoxes({{c.caption, c.message}}, c.name);
            continue;
        }
        EXPECT_EQ(IDOK, outcome.result) << c.name;
        EXPECT_EQ(c.expectedSerialNo, outcome.serialNo) << c.name;
        EXPECT_EQ(c.expectedServiceUserNumber, outcome.serviceUserNumber) << c.name;
        ExpectBoxes({}, c.name);
    }
}

TEST_F(PayInfoDialogTest, CentresOverTheOwnerInsideTheWorkArea) {
    const RECT workArea = {0, 0, 1280, 984};
    const struct {
        const char* name;
        su::HostWindow host;
        bool overHost; // else over the work area
    } cases[] = {
        {"over a visible owner", {true, {100, 100, 900, 700}, true, false}, true},
        {"a minimised owner", {true, {100, 100, 900, 700}, true, true}, false},
        {"a hidden owner", {true, {100, 100, 900, 700}, false, false}, false},
        {"no active window", {false, {100, 100, 900, 700}, true, false}, false},
        {"an owner at the right edge", {true, {1000, 600, 1400, 900}, true, false}, true},
    };
    for (const auto& c : cases) {
        su::Reset();
        su::SetHostWindow(c.host);
        su::SetWorkArea(workArea);
        su::PressCancel();
        Run();

        const RECT rect = TheDialog().rect;
        const LONG width = rect.right - rect.left;
        const LONG height = rect.bottom - rect.top;
        ASSERT_GT(width, 0) << c.name;
        const RECT& centre = c.overHost ? c.host.rect : workArea;
        LONG left = (centre.left + centre.right) / 2 - width / 2;
        LONG top = (centre.top + centre.bottom) / 2 - height / 2;
        left = std::max(workArea.left, std::min(left, workArea.right - width));
        top = std::max(workArea.top, std::min(top, workArea.bottom - height));
        EXPECT_EQ(left, rect.left) << c.name;
        EXPECT_EQ(top, rect.top) << c.name;
        EXPECT_LE(rect.right, workArea.right) << c.name;
        EXPECT_LE(rect.bottom, workArea.bottom) << c.name;
        EXPECT_EQ(c.host.exists ? su::HostWindowHandle() : nullptr, TheDialog().owner) << c.name;
    }
}

TEST_F(PayInfoDialogTest, LoadsTheCommonControlsForThePickerAndFreesThem) {
    const struct {
        const char* name;
        bool library;
        bool entry;
        int loads;
        bool initialised;
        INT_PTR result; // the picker's class exists only after the library registered it
    } cases[] = {
        {"library and entry", true, true, 1, true, IDCANCEL},
        {"no entry", true, false, 1, false, -1},
        {"no library", false, false, 0, false, -1},
    };
    for (const auto& c : cases) {
        su::Reset();
        su::SetCommonControls(c.library, c.entry);
        if (c.result != -1) {
            su::PressCancel();
        }
        const Outcome outcome = Run();

        EXPECT_EQ(c.result, outcome.result) << c.name;
        const su::CommonControlsUse use = su::CommonControls();
        EXPECT_EQ(c.loads, use.loads) << c.name;
        EXPECT_EQ(c.loads, use.frees) << c.name << ": freed at destruction";
        if (c.initialised) {
            ASSERT_EQ(1u, use.initCalls.size()) << c.name;
            EXPECT_EQ(8u, use.initCalls[0].first) << c.name;
            EXPECT_EQ(0x100u, use.initCalls[0].second) << c.name;
        } else {
            EXPECT_TRUE(use.initCalls.empty()) << c.name;
        }
        EXPECT_EQ(c.result == -1 ? 0u : 1u, su::Dialogs().size()) << c.name;
    }
}

TEST_F(PayInfoDialogTest, GivesMinusOneWhenTheDialogCannotBeCreated) {
    su::SetDialogCreationFails(true);
    EXPECT_EQ(-1, Run().result);
    EXPECT_TRUE(su::Dialogs().empty());
}

TEST_F(PayInfoDialogTest, AnAbandonedScriptCancelsAndCannotHang) {
    // The script runs out with the dialog open: the scripted user presses Cancel; the question
    // that brings is answered No, so the stand-in ends the dialog itself.
    expectedRanOut_ = 2;
    const Outcome outcome = Run(7, "");

    EXPECT_EQ(IDCANCEL, outcome.result);
    EXPECT_TRUE(TheDialog().endedByStandIn);
    ExpectBoxes({kChangesQuestion});
    EXPECT_EQ(IDNO, su::MessageBoxes()[0].answer);
}

} // namespace
