// The library loader calls the component makes, on both targets: the common controls library and
// its InitCommonControlsEx, and the module that holds the component's own code.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

namespace {

using InitEntry = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);

// Loads a library by name, finds a function in it and calls it, checks the error codes for a
// missing library and a missing function, and goes from an address back to the module containing
// it. A library loaded here is released with FreeLibrary at the end of its test. This constant
// serves only through its address, which lies inside the test program's own image; its value is
// not used.
const char kInThisProgram = 0;

TEST(LibLoader, CommonControlsRegisterTheDateClasses) {
    const HMODULE library = LoadLibraryA("comctl32.dll");
    ASSERT_NE(nullptr, library) << "error " << GetLastError();
    const FARPROC entry = GetProcAddress(library, "InitCommonControlsEx");
    ASSERT_NE(nullptr, entry) << "error " << GetLastError();
    // The step through a plain void function pointer keeps compilers from warning about a cast
    // between unlike function types.
    const InitEntry init = reinterpret_cast<InitEntry>(reinterpret_cast<void (*)()>(entry));

    // The structure's first field must hold its own size.
    const INITCOMMONCONTROLSEX dateClasses = {sizeof(INITCOMMONCONTROLSEX), ICC_DATE_CLASSES};
    EXPECT_TRUE(init(&dateClasses));
    EXPECT_TRUE(FreeLibrary(library)) << "error " << GetLastError();
}

TEST(LibLoader, MissingLibraryAndEntryAreReported) {
    SetLastError(0);
    EXPECT_EQ(nullptr, LoadLibraryA("dorvnet-no-such-library.dll"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_MOD_NOT_FOUND), GetLastError());

    const HMODULE library = LoadLibraryA("comctl32.dll");
    ASSERT_NE(nullptr, library) << "error " << GetLastError();
    SetLastError(0);
    EXPECT_EQ(nullptr, GetProcAddress(library, "DorvnetNoSuchEntry"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_PROC_NOT_FOUND), GetLastError());
    EXPECT_TRUE(FreeLibrary(library));
}

TEST(LibLoader, ModuleFromAnAddressInTheProgramIsTheProgram) {
    HMODULE module = nullptr;
    // The first flag makes the name argument an address to look up. The second leaves the module's
    // reference count alone, so no FreeLibrary is owed for the handle.
    ASSERT_TRUE(GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                       GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   &kInThisProgram, &module))
        << "error " << GetLastError();
    EXPECT_NE(nullptr, module);
    EXPECT_EQ(GetModuleHandleA(nullptr), module);
}

} // namespace
