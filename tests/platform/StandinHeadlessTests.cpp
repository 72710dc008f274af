// The stand-in without its desktop, as every program that does not link winplatform_desktop runs: a
// process without an interactive window station, in which a window that would be shown fails as the
// platform documents and no window handle is valid.
#include "PlatformTestHelpers.h"

#include <commctrl.h>
#include <commdlg.h>

#include <cstring>
#include <functional>

namespace {

// A window handle that this process never got: without a desktop none is valid.
const HWND kSomeWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1000));

struct ShownWindowCase {
    const char* name;
    std::function<INT_PTR()> show;
    INT_PTR result;
    DWORD error;
};

TEST(StandinHeadless, AWindowThatWouldBeShownFailsWithTheDocumentedResult) {
    const ShownWindowCase cases[] = {
        {"dialog without an owner",
         [] { return DialogBoxParamA(nullptr, MAKEINTRESOURCEA(1000), nullptr, nullptr, 0); }, -1,
         ERROR_REQUIRES_INTERACTIVE_WINDOWSTATION},
        {"dialog with an owner",
         [] { return DialogBoxParamA(nullptr, MAKEINTRESOURCEA(1000), kSomeWindow, nullptr, 0); }, 0,
         ERROR_INVALID_WINDOW_HANDLE},
        {"message box without an owner",
         [] { return static_cast<INT_PTR>(MessageBoxA(nullptr, "text", "caption", MB_YESNO)); }, 0,
         ERROR_REQUIRES_INTERACTIVE_WINDOWSTATION},
        {"message box with an owner",
         [] { return static_cast<INT_PTR>(MessageBoxA(kSomeWindow, "text", "caption", MB_OK)); }, 0,
         ERROR_INVALID_WINDOW_HANDLE},
    };
    for (const ShownWindowCase& c : cases) {
        SetLastError(0);
        EXPECT_EQ(c.result, c.show()) << c.name;
        EXPECT_EQ(c.error, GetLastError()) << c.name;
    }
}

TEST(StandinHeadless, TheSaveDialogFailsAndLeavesTheNameAlone) {
    char file[MAX_PATH] = "C:\\PAY.TXT";
    OPENFILENAMEA chooser = {};
    chooser.lStructSize = sizeof(chooser);
    chooser.lpstrFile = file;
    chooser.nMaxFile = sizeof(file);
    chooser.Flags = OFN_OVERWRITEPROMPT | OFN_EXPLORER;
    EXPECT_FALSE(GetSaveFileNameA(&chooser));
    EXPECT_EQ(static_cast<DWORD>(CDERR_DIALOGFAILURE), CommDlgExtendedError());
    EXPECT_STREQ("C:\\PAY.TXT", file);

    chooser.lStructSize = sizeof(chooser) - 1;
    EXPECT_FALSE(GetSaveFileNameA(&chooser));
    EXPECT_EQ(static_cast<DWORD>(CDERR_STRUCTSIZE), CommDlgExtendedError());
}

TEST(StandinHeadless, NoWindowHandleIsValidAndNoneIsActive) {
    EXPECT_EQ(nullptr, GetActiveWindow());
    EXPECT_EQ(nullptr, GetFocus());
    EXPECT_FALSE(IsWindowVisible(kSomeWindow));
    EXPECT_EQ(nullptr, MonitorFromWindow(nullptr, MONITOR_DEFAULTTOPRIMARY));

    SetLastError(0);
    EXPECT_EQ(nullptr, GetDlgItem(kSomeWindow, IDOK));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
    char text[8] = "left";
    EXPECT_EQ(0u, GetDlgItemTextA(kSomeWindow, IDOK, text, sizeof text));
    EXPECT_STREQ("", text);
    SetLastError(0);
    EXPECT_EQ(0, SetWindowLongPtrA(kSomeWindow, DWLP_USER, 1));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
    RECT rect = {1, 2, 3, 4};
    EXPECT_FALSE(GetWindowRect(kSomeWindow, &rect));
    EXPECT_EQ(1, rect.left);
    SetLastError(0);
    EXPECT_FALSE(EndDialog(kSomeWindow, IDOK));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
}

TEST(StandinHeadless, TheCommonControlsLoadAndRegisterTheirClasses) {
    const HMODULE library = LoadLibraryA("comctl32.dll");
    ASSERT_NE(nullptr, library);
    ASSERT_NE(nullptr, GetProcAddress(library, "InitCommonControlsEx"));
    const INITCOMMONCONTROLSEX classes = {sizeof(INITCOMMONCONTROLSEX), ICC_DATE_CLASSES};
    EXPECT_TRUE(InitCommonControlsEx(&classes));
    const INITCOMMONCONTROLSEX wrongSize = {sizeof(INITCOMMONCONTROLSEX) + 1, ICC_DATE_CLASSES};
    EXPECT_FALSE(InitCommonControlsEx(&wrongSize));
    EXPECT_TRUE(FreeLibrary(library));
}

} // namespace
