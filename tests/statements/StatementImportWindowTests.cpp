// The import's message boxes as the real windows they are on Windows: read by a user at the desktop
// over the host's active window (the linux stand-in's scripted user reads the same boxes in
// StatementImportMessageTests.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../batchdialog/DesktopUser.h"
#include "StatementImportFixture.h"

using statementtest::FileText;
using statementtest::LayoutHeader;
using statementtest::LayoutLine;
using statementtest::Line;
using statementtest::StatementImportTest;
using statementtest::Wide;

namespace {

// The user reads one warning over the host's window and presses OK.
desktop::SeenMessageBox ReadTheWarning(const std::function<HRESULT()>& import, HWND host) {
    desktop::User user([](HWND) {});
    user.Answer(IDOK);
    EXPECT_HR(S_OK, user.Run(import));
    const std::vector<desktop::SeenMessageBox>& boxes = user.MessageBoxes();
    EXPECT_EQ(1u, boxes.size());
    if (boxes.empty())
        return {};
    EXPECT_EQ("TarqDORVNet", boxes[0].caption);
    EXPECT_EQ(static_cast<UINT>(MB_OK), boxes[0].buttons);
    EXPECT_EQ(static_cast<UINT>(MB_ICONWARNING), boxes[0].icon);
    EXPECT_EQ(host, boxes[0].owner);
    return boxes[0];
}

TEST_F(StatementImportTest, TheLinesNotImportedAreToldInARealMessageBox) {
    desktop::HostWindow host({100, 100, 700, 500}, SW_SHOWNORMAL);
    Choose(FileText({LayoutHeader(), Line("A"), Line("B", "NaN"), Line("C")}));
    const desktop::SeenMessageBox box = ReadTheWarning([&] { return Import(); }, host.Handle());
    EXPECT_EQ("1 line of the statement could not be read and was not imported:\r\nline 3: amount \"NaN\" is not a number",
              box.text);
    EXPECT_EQ((std::vector<std::string>{"A", "C"}), References());
}

// The system's reason is the platform's own text: Wine's words differ from Windows', so the frame,
// the path and that a reason follows are checked.
TEST_F(StatementImportTest, AFileThatCannotBeOpenedIsNamedInARealMessageBox) {
    desktop::HostWindow host({100, 100, 700, 500}, SW_SHOWNORMAL);
    const std::string missing = files_.Missing();
    dialog_->Script().fileName = Wide(missing);
    const desktop::SeenMessageBox box = ReadTheWarning([&] { return Import(); }, host.Handle());
    const std::string frame = "The file " + missing + " cannot be opened: ";
    EXPECT_EQ(frame, box.text.substr(0, frame.size()));
    EXPECT_GT(box.text.size(), frame.size() + 3) << box.text;
    EXPECT_TRUE(target_->Posted().empty());
}

} // namespace
