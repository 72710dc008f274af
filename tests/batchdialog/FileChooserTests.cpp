// The chooser's initial file name from the configured default payment directory, and the save-file
// chooser as the export runs it, played by the stand-in's scripted user over folders that stand for
// the drives.
#include "batchdialog/FileChooser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/TempFolder.h"
#include "testcontrols/drives.h"
#include "testcontrols/scripted_user.h"

namespace {

namespace su = standin::scripted_user;
namespace fs = std::filesystem;

std::string MissingDirectoryMessage(const std::string& directory) {
    return "The default payment directory (" + directory +
           ") specified does not exist.  Please correct this within configuration for the specified banking "
           "component. The root directory (C:\\) will be used in the mean time.";
}

// The options the export gives, and those the chooser adds.
constexpr DWORD kDriverFlags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
constexpr DWORD kChooserFlags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_ENABLEHOOK;

// The export's filter for extension TXT, and for none.
constexpr char kTxtFilter[] = "Payment Files (*.TXT)\0*.TXT\0All Files (*.*)\0*.*\0";
constexpr char kAllFilesFilter[] = "All Files (*.*)\0*.*\0";

// Drives D: and E: stand on folders of their own, removed afterwards: D: holds D:\Payments (with
// PAY.TXT in it) and the empty folder D:\Empty; E: is an empty drive. C: and A: are not there.
class FileChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        su::Reset();
        fs::create_directories(root_ / "d" / "Payments");
        fs::create_directories(root_ / "d" / "Empty");
        fs::create_directories(root_ / "e");
        std::ofstream(root_ / "d" / "Payments" / "PAY.TXT") << "01";
        standin::SetDriveRoot('D', (root_ / "d").c_str());
        standin::SetDriveRoot('E', (root_ / "e").c_str());
    }

    void TearDown() override {
        standin::SetDriveRoot('D', nullptr);
        standin::SetDriveRoot('E', nullptr);
        EXPECT_EQ(0, su::ScriptRanOut());
        EXPECT_EQ(0u, su::PendingActions());
        for (const std::string& problem : su::ScriptProblems()) {
            ADD_FAILURE() << "script: " << problem;
        }
        su::Reset();
    }

    // The drives' folders, removed with the fixture.
    const TempFolder folder_;
    const fs::path root_ = folder_.Path();
};

TEST_F(FileChooserTest, InitialFileNameFromTheDefaultDirectory) {
    const struct {
        const char* directory;
        const char* expected;
        bool warns;
    } cases[] = {
        {"D:\\Payments", "D:\\Payments\\PAY.TXT", false},
        {"D:\\Payments\\", "D:\\Payments\\PAY.TXT", false},
        {"D:\\Empty", "D:\\Empty\\PAY.TXT", false}, // a folder always holds its own entry
        {"D:\\Missing", "C:\\PAY.TXT", true},
        {"E:\\", "C:\\PAY.TXT", true},  // an empty drive root: the search finds nothing
        {"C:\\", "C:\\PAY.TXT", true},  // no drive C: at all
        {"A:\\", "A:\\PAY.TXT", false}, // the floppy drive's root, with no disk in it
        {"a:\\", "a:\\PAY.TXT", false},
        {"A:", "A:\\PAY.TXT", false},
        {"A:\\Sub", "C:\\PAY.TXT", true}, // only the root is excused
        {"", "C:\\PAY.TXT", true},        // "\*.*": the root of drive C:, missing here
    };
    for (const auto& c : cases) {
        su::Reset();
        const CString initial = ResolveDefaultPaymentPath("PAY.TXT", c.directory);

        EXPECT_STREQ(c.expected, initial) << c.directory;
        const std::vector<su::ShownMessageBox> boxes = su::MessageBoxes();
        ASSERT_EQ(c.warns ? 1u : 0u, boxes.size()) << c.directory;
        if (c.warns) {
            EXPECT_EQ("Invalid default path", boxes[0].caption) << c.directory;
            EXPECT_EQ(MissingDirectoryMessage(c.directory), boxes[0].text) << c.directory;
            EXPECT_EQ(static_cast<UINT>(MB_OK), boxes[0].buttons) << c.directory;
            EXPECT_EQ(static_cast<UINT>(MB_ICONERROR), boxes[0].icon) << c.directory;
            EXPECT_EQ(su::HostWindowHandle(), boxes[0].owner) << c.directory;
        }
    }
}

TEST_F(FileChooserTest, WarningWithoutAnActiveWindowHasNoOwner) {
    su::SetHostWindow({false});
    EXPECT_STREQ("C:\\PAY.TXT", ResolveDefaultPaymentPath("PAY.TXT", "D:\\Missing"));
    ASSERT_EQ(1u, su::MessageBoxes().size());
    EXPECT_EQ(nullptr, su::MessageBoxes()[0].owner);
}

// The search pattern (directory, backslash, *.*) must fit the platform's path size with its
// terminating zero: 259 characters. A directory too long for it cannot be searched, which says
// nothing of whether it exists: it is not called missing, and the initial file name is made from it
// whole, however long.
TEST_F(FileChooserTest, DirectoryTooLongForTheSearchPatternIsTakenAsItIs) {
    const std::string fits = "D:\\" + std::string(252, 'f');    // 255 + 4 = 259
    const std::string tooLong = "D:\\" + std::string(253, 'g'); // 256 + 4 = 260
    const std::string missingFits = "D:\\" + std::string(252, 'm');
    const std::string huge = "D:\\" + std::string(1020, 'h');
    fs::create_directories(root_ / "d" / std::string(252, 'f'));
    fs::create_directories(root_ / "d" / std::string(253, 'g'));
    const struct {
        const std::string& directory;
        std::string initial;
        bool told;
    } cases[] = {
        {fits, fits + "\\PAY.TXT", false},
        {tooLong, tooLong + "\\PAY.TXT", false},
        {huge, huge + "\\PAY.TXT", false},
        // Just short enough to be searched, and not there: missing.
        {missingFits, "C:\\PAY.TXT", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.directory.size());
        su::Reset();
        EXPECT_STREQ(c.initial.c_str(), ResolveDefaultPaymentPath("PAY.TXT", c.directory.c_str()));
        if (c.told) {
            ASSERT_EQ(1u, su::MessageBoxes().size());
            EXPECT_EQ(MissingDirectoryMessage(c.directory), su::MessageBoxes()[0].text);
        } else {
            EXPECT_TRUE(su::MessageBoxes().empty()) << su::MessageBoxes()[0].text;
        }
    }
}

TEST_F(FileChooserTest, ChooserIsSetUpAsTheExportAsksForIt) {
    su::CancelSave();
    CSaveFileChooser chooser("TXT", "D:\\Payments\\PAY.TXT", kDriverFlags, kTxtFilter);
    EXPECT_EQ(IDCANCEL, chooser.DoModal());

    const std::vector<su::ShownSaveDialog> shown = su::SaveDialogs();
    ASSERT_EQ(1u, shown.size());
    const su::ShownSaveDialog& dialog = shown[0];
    EXPECT_EQ(sizeof(OPENFILENAMEA), dialog.structSize);
    EXPECT_EQ(su::HostWindowHandle(), dialog.owner);
    EXPECT_EQ("D:\\Payments\\PAY.TXT", dialog.initialFile);
    const std::vector<std::pair<std::string, std::string>> filter = {{"Payment Files (*.TXT)", "*.TXT"},
                                                                     {"All Files (*.*)", "*.*"}};
    EXPECT_EQ(filter, dialog.filter);
    EXPECT_TRUE(dialog.hasDefaultExtension);
    EXPECT_EQ("TXT", dialog.defaultExtension);
    EXPECT_EQ(kDriverFlags | kChooserFlags, dialog.flags);
    EXPECT_EQ(32768u, dialog.maxFile);
    EXPECT_EQ(256u, dialog.maxFileTitle);
    EXPECT_TRUE(dialog.hookCalled);
    EXPECT_EQ(0u, dialog.hookResult) << "the hook leaves every message to the dialog";
    EXPECT_FALSE(dialog.chosen);
}

TEST_F(FileChooserTest, ChosenPath) {
    const struct {
        const char* name;
        const char* extension;
        const char* filter;
        const char* initial;
        const char* typed;
        const char* expected;
    } cases[] = {
        {"a name typed without an extension", "TXT", kTxtFilter, "D:\\Payments\\PAY.TXT", "JULY",
         "D:\\Payments\\JULY.TXT"},
        {"a name with its own extension", "TXT", kTxtFilter, "D:\\Payments\\PAY.TXT", "JUNE.DAT",
         "D:\\Payments\\JUNE.DAT"},
        {"a full path", "TXT", kTxtFilter, "D:\\Payments\\PAY.TXT", "D:\\Empty\\BATCH",
         "D:\\Empty\\BATCH.TXT"},
        {"no default extension", "", kAllFilesFilter, "D:\\Payments\\PAY", "JUNE", "D:\\Payments\\JUNE"},
    };
    for (const auto& c : cases) {
        su::Reset();
        su::ChooseSavePath(c.typed);
        CSaveFileChooser chooser(c.extension, c.initial, kDriverFlags, c.filter);
        EXPECT_EQ(IDOK, chooser.DoModal()) << c.name;
        EXPECT_STREQ(c.expected, chooser.GetPathName()) << c.name;
        ASSERT_EQ(1u, su::SaveDialogs().size()) << c.name;
        EXPECT_EQ(c.extension[0] != '\0', su::SaveDialogs()[0].hasDefaultExtension) << c.name;
        EXPECT_TRUE(su::MessageBoxes().empty()) << c.name << ": a new file needs no question";
    }
}

TEST_F(FileChooserTest, EmptyExtensionOffersAllFilesOnly) {
    su::CancelSave();
    CSaveFileChooser chooser("", "D:\\Payments\\PAY", kDriverFlags, kAllFilesFilter);
    EXPECT_EQ(IDCANCEL, chooser.DoModal());
    ASSERT_EQ(1u, su::SaveDialogs().size());
    const std::vector<std::pair<std::string, std::string>> filter = {{"All Files (*.*)", "*.*"}};
    EXPECT_EQ(filter, su::SaveDialogs()[0].filter);
}

TEST_F(FileChooserTest, ReplacingAnExistingFileIsAskedFirst) {
    // Declining goes back to the chooser, where the user picks another name; then the same file
    // again, and agrees.
    su::ChooseSavePath("PAY.TXT");
    su::Answer(IDNO);
    su::ChooseSavePath("PAY.TXT");
    su::Answer(IDYES);
    CSaveFileChooser chooser("TXT", "D:\\Payments\\PAY.TXT", kDriverFlags, kTxtFilter);
    EXPECT_EQ(IDOK, chooser.DoModal());
    EXPECT_STREQ("D:\\Payments\\PAY.TXT", chooser.GetPathName());

    const std::vector<su::ShownMessageBox> boxes = su::MessageBoxes();
    ASSERT_EQ(2u, boxes.size());
    for (const su::ShownMessageBox& box : boxes) {
        EXPECT_EQ(static_cast<UINT>(MB_YESNO), box.buttons);
        EXPECT_NE(su::HostWindowHandle(), box.owner) << "the chooser itself asks";
    }

    // A new file is not asked about.
    su::Reset();
    su::ChooseSavePath("NEW");
    CSaveFileChooser another("TXT", "D:\\Payments\\PAY.TXT", kDriverFlags, kTxtFilter);
    EXPECT_EQ(IDOK, another.DoModal());
    EXPECT_STREQ("D:\\Payments\\NEW.TXT", another.GetPathName());
    EXPECT_TRUE(su::MessageBoxes().empty());
}

// The initial file name and the chosen path pass whole up to the longest path the platform knows
// (32,767 characters), so that the export can tell the user of a path too long for its files
// instead of taking it for a cancel; one longer still does not fit, and the dialog fails.
TEST_F(FileChooserTest, PathsPassWholeUpToTheLongestThePlatformKnows) {
    const std::string longName = "D:\\Payments\\" + std::string(300, 'N');
    su::CancelSave();
    CSaveFileChooser chooser("TXT", longName.c_str(), kDriverFlags, kTxtFilter);
    EXPECT_EQ(IDCANCEL, chooser.DoModal());
    ASSERT_EQ(1u, su::SaveDialogs().size());
    EXPECT_EQ(longName, su::SaveDialogs()[0].initialFile);

    const std::string longest = "D:\\" + std::string(32767 - 3 - 4, 'p') + ".TXT";
    for (const std::string& path : {"D:\\" + std::string(256, 'p') + ".TXT", longest}) {
        SCOPED_TRACE(path.size());
        su::Reset();
        su::ChooseSavePath(path);
        CSaveFileChooser chosen("TXT", "D:\\Payments\\PAY.TXT", kDriverFlags, kTxtFilter);
        EXPECT_EQ(IDOK, chosen.DoModal());
        EXPECT_EQ(path, std::string(chosen.GetPathName()));
    }

    su::Reset();
    su::ChooseSavePath(longest + "X");
    CSaveFileChooser tooLong("TXT", "D:\\Payments\\PAY.TXT", kDriverFlags, kTxtFilter);
    EXPECT_EQ(IDCANCEL, tooLong.DoModal());
    EXPECT_EQ(static_cast<DWORD>(FNERR_BUFFERTOOSMALL), CommDlgExtendedError());
}

TEST_F(FileChooserTest, OwnerIsTheActiveWindowAtTheTimeOfTheCall) {
    CSaveFileChooser chooser("TXT", "D:\\Payments\\PAY.TXT", kDriverFlags, kTxtFilter);
    su::SetHostWindow({false});
    su::CancelSave();
    EXPECT_EQ(IDCANCEL, chooser.DoModal());
    ASSERT_EQ(1u, su::SaveDialogs().size());
    EXPECT_EQ(nullptr, su::SaveDialogs()[0].owner);
}

} // namespace
