// The chooser's initial file name and the save-file chooser as the real windows they are on Windows:
// the missing-directory warning read from its message box, and the platform's Explorer-style save
// dialog answered through its own controls.
#include "batchdialog/FileChooser.h"

#include <dlgs.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/TempFolder.h"
#include "DesktopUser.h"
#include "common/Status.h"

namespace {

using desktop::User;

// The save dialog's controls: the file name (a combo box with its edit, or an edit), the file type
// list and the read-only check box.
constexpr int kFileNameCombo = cmb13;
constexpr int kFileNameEdit = edt1;
constexpr int kFileTypes = cmb1;
constexpr int kReadOnly = chx1;

// These flags decide what the tests below can observe: a question before an existing file is
// replaced, no read-only check box, and the process's current directory put back after browsing.
constexpr DWORD kDriverFlags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
// Pairs of label and pattern, each ended by a null. The literal's own terminator adds the second
// null that ends the list, so the \0 written last has to stay.
constexpr char kTxtFilter[] = "Payment Files (*.TXT)\0*.TXT\0All Files (*.*)\0*.*\0";
constexpr char kAllFilesFilter[] = "All Files (*.*)\0*.*\0";

std::string MissingDirectoryMessage(const std::string& directory) {
    return "The default payment directory (" + directory +
           ") specified does not exist.  Please correct this within configuration for the specified banking "
           "component. The root directory (C:\\) will be used in the mean time.";
}

// The handler dismisses a chooser through its Cancel button. The press is posted, not sent, so the
// handler returns before the dialog starts to close.
User NewUser() {
    return User([](HWND chooser) {
        PostMessageA(chooser, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(chooser, IDCANCEL)));
    });
}

// The combo box can be present but hidden, so it counts only when visible; otherwise the edit is
// taken. The result is null when that is missing too, which Choose checks.
HWND FileNameControl(HWND chooser) {
    const HWND combo = GetDlgItem(chooser, kFileNameCombo);
    return combo != nullptr && IsWindowVisible(combo) ? combo : GetDlgItem(chooser, kFileNameEdit);
}

// Types the name into the file name field and presses Save.
void Choose(User& user, std::string name) {
    // The name is captured by value because this step is queued before the chooser exists and runs
    // during user.Run, after Choose has returned.
    user.OnMain(
        [name](HWND chooser) {
            const HWND field = FileNameControl(chooser);
            // ASSERT_NE leaves only this lambda: Save is then not pressed, but the test itself
            // goes on.
            ASSERT_NE(nullptr, field) << "no file name field";
            EXPECT_TRUE(SetWindowTextA(field, name.c_str()));
            // Posted because Save can open the overwrite question, a modal box of its own; a sent
            // message would hold this step until that was answered.
            PostMessageA(chooser, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(chooser, IDOK)));
        },
        true);
}

void Cancel(User& user) {
    user.OnMain(
        [](HWND chooser) {
            PostMessageA(chooser, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(chooser, IDCANCEL)));
        },
        true);
}

// The same path, up to the case of the extension the chooser added: the platform's dialog may take
// it from the filter's pattern, in its own case (file names compare without regard to case).
void ExpectSamePath(const std::string& expected, const std::string& chosen, commontest::Caller caller = {}) {
    const commontest::CalledFrom trace(caller);
    const size_t dot = expected.rfind('.');
    // A dot before the last backslash belongs to a folder: in "C:\a.b\JUNE" the dot is at 4 and
    // the backslash at 6, so there is no extension and the whole path must match exactly.
    if (dot == std::string::npos || dot < expected.rfind('\\')) {
        EXPECT_EQ(expected, chosen);
        return;
    }
    // Everything up to and including the dot is compared with case, the rest without: "JULY.TXT"
    // accepts "JULY.txt" but not "July.TXT".
    EXPECT_EQ(expected.substr(0, dot + 1), chosen.substr(0, dot + 1)) << chosen;
    // substr throws when it starts beyond the end, so a chosen path too short to reach the dot is
    // compared as an empty extension and fails normally.
    EXPECT_EQ(0,
              lstrcmpiA(expected.substr(dot).c_str(), chosen.size() > dot ? chosen.substr(dot).c_str() : ""))
        << expected << " against " << chosen;
}

// Each test starts with a fresh folder in which PAY.TXT already exists, so choosing that name
// raises the overwrite question, and an empty folder Other to choose a path in.
class RealFileChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_.Write("PAY.TXT", "01");
        std::filesystem::create_directories(folder_.File("Other"));
    }

    TempFolder folder_;
};

TEST_F(RealFileChooserTest, MissingDirectoryIsReportedOverTheActiveWindow) {
    const std::string payments = folder_.Api();
    const std::string missing = folder_.Api("Missing");
    const struct {
        std::string directory;
        std::string expected;
        bool warns;
    } cases[] = {
        {payments, payments + "\\PAY.TXT", false},
        {payments + "\\", payments + "\\PAY.TXT", false},
        {missing, "C:\\PAY.TXT", true},
        {"A:\\", "A:\\PAY.TXT", false}, // the floppy drive's root, with no disk in it
    };
    // The host has to be open before the call, as the warning is expected to be owned by it.
    desktop::HostWindow host({100, 100, 700, 500}, SW_SHOWNORMAL);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.directory);
        User user([](HWND box) { EndDialog(box, IDCANCEL); });
        // An answer is queued only where a box is expected; the other cases must finish without
        // one.
        if (c.warns) {
            user.Answer(IDOK);
        }
        const CString initial =
            user.Run([&] { return ResolveDefaultPaymentPath("PAY.TXT", c.directory.c_str()); });

        EXPECT_STREQ(c.expected.c_str(), initial);
        const std::vector<desktop::SeenMessageBox>& boxes = user.MessageBoxes();
        // This has to be an ASSERT: boxes[0] is read below and does not exist when no box was
        // shown.
        ASSERT_EQ(c.warns ? 1u : 0u, boxes.size());
        if (c.warns) {
            EXPECT_EQ("Invalid default path", boxes[0].caption);
            EXPECT_EQ(MissingDirectoryMessage(c.directory), boxes[0].text);
            EXPECT_EQ(static_cast<UINT>(MB_OK), boxes[0].buttons);
            EXPECT_EQ(static_cast<UINT>(MB_ICONERROR), boxes[0].icon);
            EXPECT_EQ(host.Handle(), boxes[0].owner);
        }
    }
}

TEST_F(RealFileChooserTest, ChooserIsSetUpAsTheExportAsksForIt) {
    desktop::HostWindow host({100, 100, 700, 500}, SW_SHOWNORMAL);
    // The initial values are ones the checks reject, such as -1 for the selected type and true for
    // readOnlyShown, so a step that never ran cannot pass as a good result.
    struct Seen {
        HWND owner = nullptr;
        LONG_PTR style = 0;
        std::string fileName;
        std::vector<std::string> types;
        LRESULT selectedType = -1;
        bool readOnlyShown = true;
    } seen;
    User user = NewUser();
    // Queued ahead of the cancel, so the controls are read while the dialog is open. The values
    // are copied out because its windows are gone once DoModal returns.
    user.OnMain([&seen](HWND chooser) {
        seen.owner = GetWindow(chooser, GW_OWNER);
        seen.style = GetWindowLongPtrA(chooser, GWL_STYLE);
        seen.fileName = desktop::WindowText(FileNameControl(chooser));
        const HWND types = GetDlgItem(chooser, kFileTypes);
        const LRESULT count = SendMessageA(types, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            char text[256] = {};
            // The length leaves out the terminating null, so it must be below 256 to fit. A longer
            // entry is recorded as an empty string and fails the comparison of the types.
            if (SendMessageA(types, CB_GETLBTEXTLEN, i, 0) < LRESULT{sizeof(text)}) {
                SendMessageA(types, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            }
            seen.types.push_back(text);
        }
        seen.selectedType = SendMessageA(types, CB_GETCURSEL, 0, 0);
        const HWND readOnly = GetDlgItem(chooser, kReadOnly);
        seen.readOnlyShown = readOnly != nullptr && IsWindowVisible(readOnly);
    });
    Cancel(user);
    const std::string initial = folder_.Api("PAY.TXT");
    CSaveFileChooser chooser("TXT", initial.c_str(), kDriverFlags, kTxtFilter);
    EXPECT_EQ(IDCANCEL, user.Run([&] { return chooser.DoModal(); }));

    EXPECT_EQ(host.Handle(), seen.owner);
    EXPECT_NE(0, seen.style & WS_THICKFRAME) << "resizable";
    EXPECT_EQ("PAY.TXT", seen.fileName);
    const std::vector<std::string> types = {"Payment Files (*.TXT)", "All Files (*.*)"};
    EXPECT_EQ(types, seen.types);
    EXPECT_EQ(0, seen.selectedType) << "the payment files first";
    EXPECT_FALSE(seen.readOnlyShown);
    // The common dialogs return the same false for a cancel and for a failure; only this code,
    // zero after a cancel, tells them apart.
    EXPECT_EQ(0u, CommDlgExtendedError()) << "cancelled, not failed";
}

TEST_F(RealFileChooserTest, ChosenPath) {
    const std::string payments = folder_.Api();
    const struct {
        const char* name;
        const char* extension;
        const char* filter;
        const char* initialName;
        std::string typed;
        std::string expected;
    } cases[] = {
        {"a name typed without an extension", "TXT", kTxtFilter, "PAY.TXT", "JULY", payments + "\\JULY.TXT"},
        {"a name with its own extension", "TXT", kTxtFilter, "PAY.TXT", "JUNE.DAT", payments + "\\JUNE.DAT"},
        {"a full path", "TXT", kTxtFilter, "PAY.TXT", folder_.Api("Other\\BATCH"),
         folder_.Api("Other\\BATCH.TXT")},
        {"no default extension", "", kAllFilesFilter, "PAY", "JUNE", payments + "\\JUNE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        User user = NewUser();
        Choose(user, c.typed);
        const std::string initial = folder_.Api(c.initialName);
        CSaveFileChooser chooser(c.extension, initial.c_str(), kDriverFlags, c.filter);
        EXPECT_EQ(IDOK, user.Run([&] { return chooser.DoModal(); }));
        ExpectSamePath(c.expected, static_cast<const char*>(chooser.GetPathName()));
        // None of the names typed exists in the folder, and the chooser only returns a path
        // without creating the file, so the overwrite prompt has nothing to ask about.
        EXPECT_TRUE(user.MessageBoxes().empty()) << "a new file needs no question";
    }
}

TEST_F(RealFileChooserTest, ReplacingAnExistingFileIsAskedFirst) {
    // Declining goes back to the chooser; the same file again, and agreeing, chooses it.
    User user = NewUser();
    // The steps are queued in the order the dialog needs them: the first Save raises the question,
    // No returns to the chooser, and the second Save raises it again for Yes.
    Choose(user, "PAY.TXT");
    user.Answer(IDNO);
    Choose(user, "PAY.TXT");
    user.Answer(IDYES);
    const std::string initial = folder_.Api("PAY.TXT");
    CSaveFileChooser chooser("TXT", initial.c_str(), kDriverFlags, kTxtFilter);
    EXPECT_EQ(IDOK, user.Run([&] { return chooser.DoModal(); }));
    EXPECT_STREQ(initial.c_str(), chooser.GetPathName());

    const std::vector<desktop::SeenMessageBox>& boxes = user.MessageBoxes();
    ASSERT_EQ(2u, boxes.size());
    for (const desktop::SeenMessageBox& box : boxes) {
        EXPECT_EQ(static_cast<UINT>(MB_YESNO), box.buttons);
        EXPECT_EQ(user.Main(), box.owner) << "the chooser itself asks";
    }
}

} // namespace
