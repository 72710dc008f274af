// What only the linux stand-in promises: the debugger output channel kept for the process's own
// readers, the ANSI code page fixed at Windows-1252, a fault where the real platform faults, and a
// refusal of the comparisons the component never asks for.
#include "PlatformTestHelpers.h"

#include <testcontrols/debug_output.h>
#include <standin/module_resources.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// The channel is one list for the whole process, so the test clears it first to drop what earlier
// tests wrote and clears it again at the end. Four calls leave three entries: the empty string is
// kept as an entry of its own, while the null pointer adds none.
TEST(StandinDebugOutput, KeepsEachMessageInOrderUntilCleared) {
    standin::ClearDebugOutput();
    OutputDebugStringA("first message");
    OutputDebugStringA("");
    OutputDebugStringA(nullptr);
    OutputDebugStringA("C:\\statements\\march.csv");
    EXPECT_EQ(standin::DebugOutput(),
              (std::vector<std::string>{"first message", "", "C:\\statements\\march.csv"}));
    standin::ClearDebugOutput();
    EXPECT_TRUE(standin::DebugOutput().empty());
}

// The expected count is 4 threads times 250 messages, 1000 entries. All the messages are alike, so
// the test checks that none is lost and says nothing of the order in which the threads' lines mix.
TEST(StandinDebugOutput, LosesNothingWrittenFromSeveralThreads) {
    standin::ClearDebugOutput();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 250; ++i) {
                OutputDebugStringA("line");
            }
        });
    }
    // The count is taken after every thread has been joined, since a thread still writing would
    // make it too low. A std::thread destroyed while still joinable would also end the process.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(standin::DebugOutput().size(), 1000u);
    standin::ClearDebugOutput();
}

// Converting by CP_ACP and by the explicit number 1252 must agree for every byte but zero. The
// second half checks the way back, including characters the code page lacks.
TEST(StandinCodePage, TheAnsiCodePageIsWindows1252) {
    EXPECT_EQ(GetACP(), 1252u);
    // Bytes 1 to 255 go to indexes 0 to 254. Zero is left out, and because there is no terminator
    // both conversions are given the length 255 outright.
    char bytes[255];
    for (int i = 1; i < 256; ++i) {
        bytes[i - 1] = static_cast<char>(i);
    }
    OLECHAR viaAnsi[255], via1252[255];
    // These are ASSERTs because the output arrays start uninitialised: after a failed conversion
    // the comparison below would read whatever they held.
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, bytes, 255, viaAnsi, 255), 255);
    ASSERT_EQ(MultiByteToWideChar(1252, 0, bytes, 255, via1252, 255), 255);
    // memcmp counts bytes, so it takes sizeof of the whole array and not the 255 elements.
    EXPECT_EQ(std::memcmp(viaAnsi, via1252, sizeof viaAnsi), 0);
    // One character for each outcome: 0x0141 is not in the code page and becomes the similar
    // letter L, 0x20AC has a place of its own at byte 0x80, and 0x4E2D has no near match and
    // becomes a question mark.
    const OLECHAR text[] = {0x0141, 0x20AC, 0x4E2D, 0};
    char narrow[8];
    // The length -1 makes the call convert up to and including the terminator, so the result is 3
    // characters plus 1, and narrow can be compared as a C string.
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr), 4);
    // The question mark is no hex digit, so it ends the \x80 escape. A letter from A to F in its
    // place would be read as part of the escape.
    EXPECT_STREQ(narrow, "L\x80?");
}

// The program registered the module's resources it carries; any module handle finds them.
TEST(StandinStrings, EveryModuleSeesTheRegisteredStringTable) {
    char buffer[64];
    // The handle is a made-up number that names no loaded module, which shows that the lookup does
    // not depend on it. The result 11 is the length of the text without its terminator.
    EXPECT_EQ(LoadStringA(reinterpret_cast<HINSTANCE>(0x1234), 100, buffer, sizeof buffer), 11);
    EXPECT_STREQ(buffer, "TarqDORVNet");
}

// A module's resources are found from its registration to its withdrawal, after those registered
// before them.
TEST(StandinModuleResources, AreFoundWhileRegisteredAndAfterEarlierRegistrations) {
    // The tables are static, so the addresses handed to the registration stay valid for as long as
    // it lasts. Id 100 repeats one the program already has, and 9999 is new, so the two show
    // precedence and plain lookup apart.
    static const standin::StringResource strings[] = {{100, "another name"}, {9999, "only here"}};
    // Four bytes with no terminator: the length travels separately as sizeof script, and
    // SizeofResource must give back that same 4.
    static const unsigned char script[] = {'H', 'K', 'C', 'R'};
    static const standin::RawResource raw[] = {{"REGISTRY", 9999, script, sizeof script}};
    static const int icons[] = {9999};
    // Each count must match the array before it: 2 strings, 1 icon and 1 raw resource. The kind
    // that is not used here is given as a null pointer with count 0.
    static const standin::ModuleResources resources = {strings, 2, nullptr, 0, icons, 1, raw, 1};
    char buffer[64];
    HMODULE program = GetModuleHandleA(nullptr);

    standin::RegisterModuleResources(&resources);
    EXPECT_EQ(LoadStringA(program, 9999, buffer, sizeof buffer), 9);
    EXPECT_STREQ(buffer, "only here");
    // Both tables now hold id 100, and the length alone tells which one answered: "TarqDORVNet"
    // has 11 characters, "another name" has 12.
    EXPECT_EQ(LoadStringA(program, 100, buffer, sizeof buffer), 11) << "the earlier registration first";
    HRSRC found = FindResourceA(program, MAKEINTRESOURCEA(9999), "REGISTRY");
    // The calls that follow use the found handle, so the test stops here if there is none.
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(SizeofResource(program, found), sizeof script);
    // This compares addresses, not contents: the resource is served straight from the registered
    // array, without a copy. The array must therefore outlive every use of the pointer.
    EXPECT_EQ(LockResource(LoadResource(program, found)), script);
    EXPECT_NE(LoadIconA(program, MAKEINTRESOURCEA(9999)), nullptr);

    // The withdrawal takes the same address that was registered. Each lookup by id 9999 is then
    // repeated and must now fail.
    standin::UnregisterModuleResources(&resources);
    EXPECT_EQ(LoadStringA(program, 9999, buffer, sizeof buffer), 0);
    EXPECT_EQ(FindResourceA(program, MAKEINTRESOURCEA(9999), "REGISTRY"), nullptr);
    // The error tells a missing name from a missing type. If no registered module had a REGISTRY
    // resource left, Windows' answer would be ERROR_RESOURCE_TYPE_NOT_FOUND instead.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND)) << "REGISTRY stays a known type";
    EXPECT_EQ(LoadIconA(program, MAKEINTRESOURCEA(9999)), nullptr);
    EXPECT_EQ(LoadStringA(program, 100, buffer, sizeof buffer), 11) << "the module's own stay";
}

// The call is made in a child process, so its end does not take the test program with it; the
// parent matches the message against the child's error output. GoogleTest runs suites whose names
// end in DeathTest before the others.
TEST(StandinOleRunDeathTest, ANullObjectEndsTheProcessAsOnWindows) {
    EXPECT_DEATH(OleRun(nullptr), "OleRun: null object pointer");
}

} // namespace

namespace {

// The stand-in gives Windows' own English texts, code by code, for every code that file creation,
// writing, moving and reading can give; the component shows them to the user.
TEST(StandinFormatMessage, GivesWindowsOwnTextForEachFileErrorCode) {
    struct Case {
        DWORD code;
        const char* text;
    } cases[] = {
        {ERROR_SUCCESS, "The operation completed successfully."},
        {ERROR_INVALID_FUNCTION, "Incorrect function."},
        {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
        {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
        {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
        {ERROR_ACCESS_DENIED, "Access is denied."},
        {ERROR_INVALID_HANDLE, "The handle is invalid."},
        {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command."},
        {ERROR_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
        {ERROR_INVALID_DRIVE, "The system cannot find the drive specified."},
        {ERROR_NOT_SAME_DEVICE, "The system cannot move the file to a different disk drive."},
        {ERROR_WRITE_PROTECT, "The media is write protected."},
        {ERROR_NOT_READY, "The device is not ready."},
        {ERROR_WRITE_FAULT, "The system cannot write to the specified device."},
        {ERROR_READ_FAULT, "The system cannot read from the specified device."},
        {ERROR_GEN_FAILURE, "A device attached to the system is not functioning."},
        {ERROR_SHARING_VIOLATION, "The process cannot access the file because it is being used by another process."},
        {ERROR_LOCK_VIOLATION,
         "The process cannot access the file because another process has locked a portion of the file."},
        {ERROR_HANDLE_EOF, "Reached the end of the file."},
        {ERROR_HANDLE_DISK_FULL, "The disk is full."},
        {ERROR_NOT_SUPPORTED, "The request is not supported."},
        {ERROR_BAD_NETPATH, "The network path was not found."},
        {ERROR_FILE_EXISTS, "The file exists."},
        {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
        {ERROR_BUFFER_OVERFLOW, "The file name is too long."},
        {ERROR_DISK_FULL, "There is not enough space on the disk."},
        {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
        {ERROR_BAD_PATHNAME, "The specified path is invalid."},
        {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
        {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
        {ERROR_FILE_TOO_LARGE, "The file size exceeds the limit allowed and cannot be saved."},
        {ERROR_DIRECTORY, "The directory name is invalid."},
        {ERROR_IO_DEVICE, "The request could not be performed because of an I/O device error."},
        {ERROR_CANT_ACCESS_FILE, "The file cannot be accessed by the system."},
        {ERROR_CANT_RESOLVE_FILENAME, "The name of the file cannot be resolved by the system."},
    };
    // Each code is asked for three times: with ample room, with a buffer that just fits, and with
    // one byte too few.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // System messages end in a line break, which counts towards the returned length. "Access
        // is denied." has 17 characters, so the call gives 19, a size of 20 is enough and 19 is
        // too small.
        const std::string expected = std::string(c.text) + "\r\n";
        char text[256];
        EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, c.code, 0, text,
                                 sizeof text, nullptr),
                  expected.size());
        EXPECT_EQ(std::string(text), expected);
        // Exactly as long as the message and its terminator is long enough; one less is not.
        char exact[256];
        const DWORD size = static_cast<DWORD>(expected.size() + 1);
        // Language 0x0409, US English, is served just as language 0 is in the call above.
        EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, c.code, 0x0409, exact, size, nullptr),
                  expected.size());
        // The error is cleared first, so that the value checked below can only come from the short
        // call and not from the code before it.
        SetLastError(0);
        EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, c.code, 0, exact, size - 1, nullptr), 0u);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    }
}

// Each case departs from the served form in one respect: a buffer the call would allocate, a
// message given as a string, a line width, and last a language other than English. The first three
// are refused as bad parameters, the language as not found.
TEST(StandinFormatMessage, ServesOnlyTheSystemsMessagesInEnglish) {
    char text[256];
    struct Case {
        DWORD flags;
        DWORD language;
        DWORD error;
    } cases[] = {
        {FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, 0, ERROR_INVALID_PARAMETER},
        {FORMAT_MESSAGE_FROM_STRING, 0, ERROR_INVALID_PARAMETER},
        {FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_MAX_WIDTH_MASK, 0, ERROR_INVALID_PARAMETER},
        {FORMAT_MESSAGE_FROM_SYSTEM, 0x0407, ERROR_RESOURCE_LANG_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        SetLastError(0);
        // ERROR_ACCESS_DENIED has a text, as the test above shows, so a refusal here comes from
        // the flags or the language and not from an unknown code.
        EXPECT_EQ(FormatMessageA(c.flags, nullptr, ERROR_ACCESS_DENIED, c.language, text, sizeof text, nullptr), 0u);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

// The stand-in compares only as the component does (a locale, no flags): any other call is refused
// rather than answered in an order the stand-in does not have.
TEST(StandinVarBstrCmp, RefusesLocaleZeroAndEveryFlag) {
    BSTR upper = SysAllocString(OLESTR("ABC")), lower = SysAllocString(OLESTR("abc"));
    EXPECT_EQ(platformtest::Hex(E_INVALIDARG), platformtest::Hex(VarBstrCmp(upper, lower, 0, 0)));
    for (ULONG flags : {ULONG{NORM_IGNORECASE}, ULONG{NORM_IGNORENONSPACE}, ULONG{NORM_IGNORESYMBOLS}, ULONG{0x8}})
        EXPECT_EQ(platformtest::Hex(E_INVALIDARG), platformtest::Hex(VarBstrCmp(upper, lower, 0x0409, flags)))
            << flags;
    EXPECT_EQ(platformtest::Hex(VARCMP_EQ), platformtest::Hex(VarBstrCmp(upper, upper, 0x0409, 0)));
    SysFreeString(upper);
    SysFreeString(lower);
}

} // namespace
