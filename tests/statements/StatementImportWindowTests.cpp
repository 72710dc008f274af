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

// What the import now reads as the file holds it, told in the real message box: lines ended by CR
// alone in a file with the UTF-8 mark, a line shifted by a value with a comma that is not quoted, an
// amount with an exponent and one with a currency sign (shown in the user's code page); and a file
// without the amount column, named as the bank's export names it.
TEST_F(StatementImportTest, TheFilesLinesAsTheFileHoldsThemAreToldInARealMessageBox) {
    desktop::HostWindow host({100, 100, 700, 500}, SW_SHOWNORMAL);
    auto line = [](const std::string& reference, const std::string& amount, const char* flag = "") {
        return LayoutLine({{"ACCOUNTNO", "40123412345678"}, {"VAL_DATE", "31/05/2010"}, {"FIELDAMOUN", amount},
                           {"TEXTLINE1", reference}, {"TFLAG", flag}});
    };
    Choose("\xEF\xBB\xBF" + LayoutHeader() + "\r" + line("A", "1.00") + "\r" + line("S", "1,234.56", "Y") + "\r" +
           line("E", "1e3") + "\r" + line("P", "\xC2\xA3" "5") + "\r" + line("\xC2\xA3" "C", "2.00") + "\r");
    desktop::SeenMessageBox box = ReadTheWarning([&] { return Import(); }, host.Handle());
    EXPECT_EQ("3 lines of the statement could not be read and were not imported:\r\n"
              "line 3: has 57 fields, the header 56\r\n"
              "line 4: amount \"1e3\" is not a number\r\n"
              "line 5: amount \"\xA3" "5\" is not a number",
              box.text);
    ASSERT_EQ(2u, target_->Posted().size());
    EXPECT_EQ(Wide("A"), target_->Posted()[0].reference.value_or(hostobjects::OleString()));
    EXPECT_EQ((hostobjects::OleString{0x00A3, u'C'}), target_->Posted()[1].reference.value_or(hostobjects::OleString()));

    std::vector<std::string> withoutAmount = statementtest::LayoutHeadings();
    withoutAmount[40] = "AMOUNT";
    const std::string path = files_.Write(FileText({statementtest::JoinFields(withoutAmount), Line("A")}));
    dialog_->Script().fileName = Wide(path);
    box = ReadTheWarning([&] { return Import(); }, host.Handle());
    EXPECT_EQ("The file " + path + " lacks the column FIELDAMOUNT", box.text);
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
