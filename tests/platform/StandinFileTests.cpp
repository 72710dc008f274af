// What only the linux stand-in's file functions promise beyond the platform's behaviour: how
// Windows paths reach the linux file system, the folders the stand-in host sets up, and that a
// settings write which cannot complete leaves the old file as it was.
#include <windows.h>
#include <shlobj.h>
#include <testcontrols/drives.h>
#include <testcontrols/file_faults.h>
#include <testcontrols/shell_folders.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#include "common/Status.h"
#include "common/TempFolder.h"

namespace {

using commontest::Hex;

// Gives the matching names in the order the search returns them, unsorted, so callers that compare
// whole lists also check that order. The error is written only when the search cannot start; on
// success the caller's value is left as it was.
std::vector<std::string> Names(const std::string& pattern, DWORD* error = nullptr) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(pattern.c_str(), &data);
    // A failed search gives INVALID_HANDLE_VALUE, not null, and there is then nothing to close.
    if (search == INVALID_HANDLE_VALUE) {
        if (error)
            *error = GetLastError();
        return names;
    }
    // FindFirstFileA has already filled in the first match, so the name is taken before the next
    // one is asked for. A plain while loop would lose it.
    do
        names.push_back(data.cFileName);
    while (FindNextFileA(search, &data));
    // A search handle is closed with FindClose; CloseHandle is not meant for it.
    FindClose(search);
    return names;
}

// Every entry of the folder other than those named.
std::vector<std::string> Others(const TempFolder& folder, const std::vector<std::string>& known) {
    std::vector<std::string> others;
    // The iterator leaves out "." and ".." but shows hidden files, so a temporary file left under
    // any name is seen. Its order is unspecified, which does not matter to callers that expect an
    // empty list.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        std::string name = entry.path().filename().string();
        if (std::find(known.begin(), known.end(), name) == known.end())
            others.push_back(name);
    }
    return others;
}

// Gives each test a drive C of its own, backed by a fresh temporary folder that holds one folder
// with one file. The mapping belongs to the process and not to the fixture, so it is set and
// withdrawn around every test.
class DriveTest : public ::testing::Test {
protected:
    void SetUp() override {
        standin::SetDriveRoot('C', drive.Path().c_str());
        // The folder is made before the file that goes into it.
        std::filesystem::create_directory(drive.File("Payments"));
        drive.Write("Payments/PAY.TXT", "x");
    }
    // Null takes the mapping back while the folder member still exists, so that no later test
    // finds C pointing at this test's folder.
    void TearDown() override { standin::SetDriveRoot('C', nullptr); }
    TempFolder drive;
};

TEST_F(DriveTest, WindowsPathsReachTheFoldersSetForTheirDrives) {
    // The rows vary one thing at a time: forward slashes, a lower-case drive letter and pattern, a
    // drive letter without a slash, a path without a drive, and two paths that lead to no folder.
    const struct {
        const char* pattern;
        std::vector<std::string> names;
        DWORD error;
    } cases[] = {
        {"C:\\*.*", {"Payments"}, 0}, // a drive's root has no "." or ".."
        {"C:\\Payments\\*.*", {".", "..", "PAY.TXT"}, 0},
        {"C:/Payments/*.txt", {"PAY.TXT"}, 0},
        {"c:Payments", {"Payments"}, 0},
        {"\\Payments\\*.*", {".", "..", "PAY.TXT"}, 0}, // the current drive is C
        {"Q:\\*.*", {}, ERROR_PATH_NOT_FOUND},          // no folder set for Q
        {"\\\\server\\share\\*.*", {}, ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        // Names leaves the error alone when the search succeeds, so it must start at 0 in each
        // round for the rows that expect 0.
        DWORD error = 0;
        EXPECT_EQ(Names(c.pattern, &error), c.names);
        EXPECT_EQ(error, c.error);
    }
    // A plain linux path reaches the same folder.
    EXPECT_EQ(Names(drive.Api("Payments\\*.*")), (std::vector<std::string>{".", "..", "PAY.TXT"}));
}

// Checks the path translation directly, without a file search: the optional result is empty when
// there is nowhere to map to, and the flag tells whether the path is a drive's root.
TEST_F(DriveTest, HostPathMapsDrivesAndKeepsLinuxPaths) {
    std::string root = drive.Path().string();
    bool isRoot = false;
    // The separator after the drive is dropped, so the root comes out as the folder's own path.
    EXPECT_EQ(standin::HostPath("C:\\", &isRoot), root);
    EXPECT_TRUE(isRoot);
    EXPECT_EQ(standin::HostPath("c:\\Payments\\PAY.TXT", &isRoot), root + "/Payments/PAY.TXT");
    // The flag was still true from the root above, so false here shows that the call writes it
    // both ways and does not merely set it.
    EXPECT_FALSE(isRoot);
    // A path that starts with a slash is taken as a linux path and not as one on the current
    // drive; only its backslashes are turned, so /tmp/a\b becomes /tmp/a/b.
    EXPECT_EQ(standin::HostPath("/tmp/a\\b"), "/tmp/a/b");
    EXPECT_EQ(standin::HostPath("Q:\\x"), std::nullopt);
    EXPECT_EQ(standin::HostPath(""), std::nullopt);
}

// Goes through three states in turn: no folder set, an existing folder, and a folder that does not
// exist. The setting belongs to the process, and the first state relies on no earlier test having
// left one behind.
TEST(StandinShellFolderTest, CommonAppDataIsWhatTheHostSetUp) {
    TempFolder data;
    // The buffer starts with text in it, so the empty string checked below shows that a failed
    // call clears it.
    char path[MAX_PATH] = "junk";
    HRESULT status = SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path);
    EXPECT_EQ(status, E_FAIL) << "no folder set: " << Hex(status);
    EXPECT_STREQ(path, "");

    std::string withSlash = data.Path().string() + "/";
    standin::SetCommonAppDataFolder(withSlash.c_str());
    status = SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path);
    EXPECT_EQ(status, S_OK) << Hex(status);
    EXPECT_EQ(std::string(path), data.Path().string()) << "given without its trailing separator";

    std::string missing = data.Api("missing");
    standin::SetCommonAppDataFolder(missing.c_str());
    // The order of the rows matters. The last one creates the folder, and run any earlier it would
    // turn the S_FALSE of the first row into S_OK and break the checks that the folder is still
    // missing.
    const struct {
        int csidl;
        HRESULT status;
        bool created;
    } cases[] = {
        {CSIDL_COMMON_APPDATA, S_FALSE, false},
        {CSIDL_COMMON_APPDATA | CSIDL_FLAG_DONT_VERIFY, S_OK, false},
        {CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, S_OK, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.csidl);
        status = SHGetFolderPathA(nullptr, c.csidl, nullptr, SHGFP_TYPE_CURRENT, path);
        EXPECT_EQ(status, c.status) << Hex(status);
        // S_FALSE passes the SUCCEEDED test although the path is empty, so the expected text
        // depends on S_OK exactly. A caller that tests only for success would go on with an empty
        // path.
        EXPECT_EQ(std::string(path), c.status == S_OK ? missing : "");
        EXPECT_EQ(std::filesystem::exists(data.File("missing")), c.created);
    }
    // Puts the setting back to none, the state in which this test began.
    standin::SetCommonAppDataFolder(nullptr);
}

// Each test starts from one small settings file in a folder of its own. Most then make a write
// that is refused or succeeds, and check both the file's contents and that the folder holds
// nothing else.
class StandinProfileTest : public ::testing::Test {
protected:
    void SetUp() override { folder.Write("BANKSERV.INI", kBefore); }

    // Only turns the BOOL into a bool. The last error is left for the caller, who must read it
    // before making another call that may change it.
    bool Write(const char* key, const char* value) {
        return WritePrivateProfileStringA("MIGRATED", key, value, file.c_str()) != FALSE;
    }
    // The old file is whole and nothing else was left in the folder.
    void ExpectUnchanged(commontest::Caller caller = {}) {
        const commontest::CalledFrom trace(caller);
        EXPECT_EQ(Visible(folder.Read("BANKSERV.INI")), Visible(kBefore));
        // A write that goes by way of a temporary file would show here if it failed and left that
        // file behind.
        EXPECT_EQ(Others(folder, {"BANKSERV.INI"}), std::vector<std::string>{});
    }

    static constexpr const char* kBefore = "[MIGRATED]\r\nDORVNetVolID=000007\r\n";
    // The folder is declared before the file path because members are initialised in order of
    // declaration and the path is made from the folder.
    TempFolder folder;
    std::string file = folder.Api("BANKSERV.INI");
};

// The child process's exit code tells what the write gave: 0 for FALSE with `expectedError`.
[[noreturn]] void ExitWithWriteResult(const std::string& file, const std::string& value,
                                      DWORD expectedError) {
    SetLastError(0);
    BOOL written = WritePrivateProfileStringA("MIGRATED", "DORVNetContraRef", value.c_str(), file.c_str());
    // The error is read straight after the write, before another call can change it.
    DWORD error = GetLastError();
    // Code 1 means the write succeeded against expectation, 2 that it failed with another error.
    // _Exit skips exit handlers and destructors, so the child does not run the clean-up that
    // belongs to its parent.
    std::_Exit(written ? 1 : (error == expectedError ? 0 : 2));
}

// Files of this process may not grow past 16 bytes: the device is full for it.
[[noreturn]] void WriteOnAFullDevice(const std::string& file) {
    // Passing the limit raises SIGXFSZ, which by default ends the process. With the signal ignored
    // the write itself fails, and that failure is what the test is about.
    std::signal(SIGXFSZ, SIG_IGN);
    // Both the soft and the hard limit are 16. An ordinary process cannot raise its hard limit
    // again, so this must run in a child process.
    struct rlimit limit = {16, 16};
    setrlimit(RLIMIT_FSIZE, &limit);
    // The value alone is 100 characters, so the new contents pass 16 bytes whatever else the file
    // holds.
    ExitWithWriteResult(file, std::string(100, 'n'), ERROR_DISK_FULL);
}

// The super-user writes anywhere; the write is made as an ordinary user.
[[noreturn]] void WriteAsAnOrdinaryUser(const std::string& file) {
    // The group is changed first, because once the user is no longer root the process may not
    // change its group. Code 3 keeps a failed change of user apart from the results of the write;
    // a process that is not root goes on as it is.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
        std::_Exit(3);
    ExitWithWriteResult(file, "narrative", ERROR_ACCESS_DENIED);
}

// The file is rewritten in place, as the platform's function does: a write cut short by a full
// device fails with ERROR_DISK_FULL and may leave the file torn (the settings store writes into a
// copy of its own for that reason); nothing is left beside it.
TEST_F(StandinProfileTest, WriteOnAFullDeviceFailsWithTheDiskFull) {
    EXPECT_EXIT(WriteOnAFullDevice(file), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(Others(folder, {"BANKSERV.INI"}), std::vector<std::string>{});
}

TEST_F(StandinProfileTest, WriteIntoAFolderThatIsNotWritableFailsAndLeavesTheOldFile) {
    using std::filesystem::perms;
    // Reading and entering stay allowed, so the old file can still be reached and read; only
    // creating or replacing an entry in the folder is barred. The file's own permissions are not
    // touched.
    std::filesystem::permissions(folder.Path(), perms::owner_read | perms::owner_exec | perms::group_read |
                                                    perms::group_exec | perms::others_read |
                                                    perms::others_exec);
    EXPECT_EXIT(WriteAsAnOrdinaryUser(file), ::testing::ExitedWithCode(0), "");
    ExpectUnchanged();
}

TEST_F(StandinProfileTest, ReadOnlyFileIsNotReplaced) {
    // Here the folder stays writable and only the file is read-only. Linux would let a rename
    // replace such a file, so the refusal has to come from a look at the file's own permissions.
    std::filesystem::permissions(folder.File("BANKSERV.INI"), std::filesystem::perms::owner_read |
                                                                  std::filesystem::perms::group_read |
                                                                  std::filesystem::perms::others_read);
    SetLastError(0);
    EXPECT_FALSE(Write("DORVNetVolID", "000008"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    ExpectUnchanged();
}

// A write rewrites the file in place, as the platform's function does: the same file (its inode and
// permissions) holds the new text, and nothing is made beside it.
TEST_F(StandinProfileTest, AWriteRewritesTheSameFileInPlace) {
    ::chmod(folder.File("BANKSERV.INI").c_str(), 0664);
    struct stat before;
    ASSERT_EQ(::stat(folder.File("BANKSERV.INI").c_str(), &before), 0);
    ASSERT_TRUE(Write("DORVNetVolID", "000008"));
    struct stat info;
    ASSERT_EQ(::stat(folder.File("BANKSERV.INI").c_str(), &info), 0);
    EXPECT_EQ(info.st_ino, before.st_ino);
    EXPECT_EQ(info.st_mode & 07777, 0664u);
    EXPECT_EQ(folder.Read("BANKSERV.INI"), "[MIGRATED]\r\nDORVNetVolID=000008\r\n");
    EXPECT_EQ(Others(folder, {"BANKSERV.INI"}), std::vector<std::string>{});
}

// Only lines the write adds, or has to complete, get CR LF; the rest keep their bare LF, and
// comments and blank lines stay in place.
TEST_F(StandinProfileTest, LinesTheWriteDoesNotTouchKeepTheirEndings) {
    // The file has LF endings, a blank line between its sections and no ending after its last
    // line, so the two writes below meet both edge cases.
    folder.Write("BANKSERV.INI", "; kept as written\n[MIGRATED]\nDORVNetVolID=000007\n\n[Other]\nx=1");
    // The new key goes after the last key of its section and before the blank line, not after it.
    ASSERT_TRUE(Write("DORVNetSUNID", "123456"));
    // The last line, x=1, has no ending. It is given one first, or the new key would run on in the
    // same line as x=1y=2.
    ASSERT_TRUE(WritePrivateProfileStringA("Other", "y", "2", file.c_str()));
    EXPECT_EQ(
        Visible(folder.Read("BANKSERV.INI")),
        Visible(
            "; kept as written\n[MIGRATED]\nDORVNetVolID=000007\nDORVNetSUNID=123456\r\n\n[Other]\nx=1\r\n"
            "y=2\r\n"));
}

// The lists of names, deletions and the flush are not the settings store's calls: the stand-in
// refuses them and leaves the file alone rather than answer as the platform might.
TEST_F(StandinProfileTest, WhatTheStoreNeverAsksIsRefused) {
    char buffer[64] = "#";
    SetLastError(0);
    EXPECT_EQ(GetPrivateProfileStringA("MIGRATED", nullptr, "", buffer, sizeof buffer, file.c_str()), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "", buffer, sizeof buffer, file.c_str()), 0u);
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        const char* file;
    };
    const Case cases[] = {{"MIGRATED", "DORVNetVolID", nullptr, file.c_str()},
                          {"MIGRATED", nullptr, nullptr, file.c_str()},
                          {nullptr, nullptr, nullptr, nullptr}};
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_FALSE(WritePrivateProfileStringA(c.section, c.key, c.value, c.file));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    ExpectUnchanged();
}

// Only a regular file is read or written as the settings file, a link to one followed. In its place
// a pipe (which would wait for a writer), a device (which a write would replace with a file, and
// which the zero device would fill memory from), a link to either, or a folder: the read gives the
// default and the write fails, both with ERROR_ACCESS_DENIED as the platform's functions do for a
// folder in the file's place, at once, and the node is left as it was.
TEST(StandinProfileNodes, OnlyARegularFileIsReadOrWrittenALinkToOneFollowed) {
    TempFolder folder;
    ASSERT_EQ(0, ::mknod(folder.File("NULL").c_str(), S_IFCHR | 0666, makedev(1, 3)));
    ASSERT_EQ(0, ::mknod(folder.File("ZERO").c_str(), S_IFCHR | 0666, makedev(1, 5)));
    ASSERT_EQ(0, ::mkfifo(folder.File("PIPE").c_str(), 0666));
    std::filesystem::create_directory(folder.File("FOLDER"));
    folder.Write("REAL.INI", "[MIGRATED]\r\nDORVNetVolID=000007\r\n");
    const struct {
        const char* name;
        const char* target; // a link to it, or null for the node itself
        mode_t kind;
    } cases[] = {
        {"PIPE", nullptr, S_IFIFO},   {"NULL", nullptr, S_IFCHR},   {"TO-NULL", "NULL", S_IFCHR},
        {"TO-ZERO", "ZERO", S_IFCHR}, {"TO-PIPE", "PIPE", S_IFIFO}, {"FOLDER", nullptr, S_IFDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.target)
            std::filesystem::create_symlink(c.target, folder.File(c.name));
        const std::string file = folder.Api(c.name);
        char buffer[16] = "#";
        SetLastError(0);
        EXPECT_EQ(GetPrivateProfileStringA("MIGRATED", "DORVNetVolID", "000001", buffer, sizeof buffer,
                                           file.c_str()),
                  6u);
        EXPECT_STREQ(buffer, "000001");
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        SetLastError(0);
        EXPECT_FALSE(WritePrivateProfileStringA("MIGRATED", "DORVNetVolID", "000008", file.c_str()));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        struct stat info;
        ASSERT_EQ(0, ::lstat(folder.File(c.name).c_str(), &info));
        EXPECT_EQ(info.st_mode & S_IFMT, c.target ? S_IFLNK : c.kind) << "the node itself was replaced";
        ASSERT_EQ(0, ::stat(folder.File(c.name).c_str(), &info));
        EXPECT_EQ(info.st_mode & S_IFMT, c.kind) << "what the link names was replaced";
    }
    EXPECT_EQ(Others(folder, {"NULL", "ZERO", "PIPE", "FOLDER", "REAL.INI", "TO-NULL", "TO-ZERO", "TO-PIPE"}),
              std::vector<std::string>{});

    // A link to a regular file: read through, and the file it names written, the link kept.
    std::filesystem::create_symlink("REAL.INI", folder.File("TO-REAL"));
    const std::string linked = folder.Api("TO-REAL");
    char buffer[16] = "#";
    EXPECT_EQ(GetPrivateProfileStringA("MIGRATED", "DORVNetVolID", "", buffer, sizeof buffer, linked.c_str()),
              6u);
    EXPECT_STREQ(buffer, "000007");
    EXPECT_TRUE(WritePrivateProfileStringA("MIGRATED", "DORVNetVolID", "000008", linked.c_str()));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.File("TO-REAL")));
    EXPECT_EQ(folder.Read("REAL.INI"), "[MIGRATED]\r\nDORVNetVolID=000008\r\n");
}

} // namespace

namespace {

// Nodes that Windows file systems do not hold: the stand-in tells them apart, and never replaces
// one. A link is followed when opened and replaced itself when moved over.
TEST(StandinFileReplace, DevicesPipesAndLinksAreToldApartAndNeverReplaced) {
    TempFolder folder;
    // Making a device node takes privilege on linux, so without it the test stops here.
    ASSERT_EQ(0, ::mknod(folder.File("FULL").c_str(), S_IFCHR | 0666, makedev(1, 7)));
    ASSERT_EQ(0, ::mkfifo(folder.File("PIPE").c_str(), 0666));
    folder.Write("PAY.TXT", "old");
    // The target is a bare name, which is looked up in the link's own folder.
    std::filesystem::create_symlink("PAY.TXT", folder.File("LINK"));
    // Nothing named NONE.TXT is ever made, so this link can be inspected but not followed.
    std::filesystem::create_symlink("NONE.TXT", folder.File("DANGLING"));
    struct Case {
        const char* name;
        DWORD attributes;
        DWORD type; // FILE_TYPE_UNKNOWN: cannot be opened
    } cases[] = {
        {"FULL", FILE_ATTRIBUTE_DEVICE, FILE_TYPE_CHAR},
        {"PIPE", FILE_ATTRIBUTE_DEVICE, FILE_TYPE_PIPE},
        {"LINK", FILE_ATTRIBUTE_REPARSE_POINT, FILE_TYPE_DISK},
        {"DANGLING", FILE_ATTRIBUTE_REPARSE_POINT, FILE_TYPE_UNKNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The attributes describe the entry itself and not what it leads to: LINK is reported as a
        // link although its target is an ordinary file, and DANGLING has attributes although it
        // has no target.
        EXPECT_EQ(GetFileAttributesA(folder.Api(c.name).c_str()), c.attributes);
        // Opening a pipe does not wait for a writer.
        HANDLE handle = CreateFileA(folder.Api(c.name).c_str(), 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (c.type == FILE_TYPE_UNKNOWN) {
            EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
            // There is no handle to ask about or to close for the dangling link.
            continue;
        }
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetFileType(handle), c.type);
        char path[1024];
        ASSERT_GT(GetFinalPathNameByHandleA(handle, path, sizeof path, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS), 0u);
        // Opening follows a link, so the handle from LINK leads to PAY.TXT. The device and the
        // pipe are the end of their own paths and keep their names.
        const std::string target = c.type == FILE_TYPE_DISK ? "PAY.TXT" : c.name;
        // The temporary folder's path may itself run through links, so the expected path is
        // resolved too. The prefix goes before a linux path: /tmp/t/PAY.TXT comes back as
        // \\?\/tmp/t/PAY.TXT.
        EXPECT_EQ(std::string(path), "\\\\?\\" + std::filesystem::canonical(folder.File(target)).string());
        EXPECT_TRUE(CloseHandle(handle));
        // The second close must fail, which shows that the first one really gave the handle up.
        EXPECT_FALSE(CloseHandle(handle));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }

    // One source file serves all the moves below. Each refused move must leave it in place, since
    // the last move, over the link, still needs it.
    folder.Write("NEW.TMP", "new");
    for (const char* name : {"FULL", "PIPE"}) {
        SCOPED_TRACE(name);
        SetLastError(0);
        EXPECT_FALSE(MoveFileExA(folder.Api("NEW.TMP").c_str(), folder.Api(name).c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    struct stat info;
    // lstat looks at the entry without following it, so these checks show that the refused moves
    // left the very device and pipe in place.
    ASSERT_EQ(0, ::lstat(folder.File("FULL").c_str(), &info));
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    ASSERT_EQ(0, ::lstat(folder.File("PIPE").c_str(), &info));
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    // As on Windows, a file nobody may write is not replaced.
    folder.Write("LOCKED.TXT", "old");
    // The folder stays writable, so a linux rename would go through; the refusal rests on the
    // file's own permissions.
    std::filesystem::permissions(folder.File("LOCKED.TXT"), std::filesystem::perms::owner_read);
    SetLastError(0);
    EXPECT_FALSE(MoveFileExA(folder.Api("NEW.TMP").c_str(), folder.Api("LOCKED.TXT").c_str(),
                             MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(folder.Read("LOCKED.TXT"), "old");
    // As on Windows, a move over a link replaces the link, not the file it names.
    EXPECT_TRUE(MoveFileExA(folder.Api("NEW.TMP").c_str(), folder.Api("LINK").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(std::filesystem::is_symlink(folder.File("LINK")));
    // The link's name now holds the new contents as an ordinary file, while its former target
    // keeps the old ones. Had the move followed the link, PAY.TXT would read "new".
    EXPECT_EQ(folder.Read("LINK"), "new");
    EXPECT_EQ(folder.Read("PAY.TXT"), "old");
}

// Only what the component asks of CreateFileA, GetFinalPathNameByHandleA and MoveFileExA is served;
// a move to another file system fails as on Windows without MOVEFILE_COPY_ALLOWED.
TEST(StandinFileReplace, ServesOnlyWhatTheComponentAsks) {
    TempFolder folder;
    folder.Write("PAY.TXT", "old");
    SetLastError(0);
    EXPECT_EQ(CreateFileA(folder.Api("PAY.TXT").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    SetLastError(0);
    EXPECT_EQ(CreateFileA(folder.Api().c_str(), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    SetLastError(0);
    EXPECT_FALSE(MoveFileExA(folder.Api("PAY.TXT").c_str(), folder.Api("MAY.TXT").c_str(), MOVEFILE_COPY_ALLOWED));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    if (std::filesystem::exists("/dev/shm") && ::access("/dev/shm", W_OK) == 0) {
        const std::string elsewhere = "/dev/shm/dorvnet-move-" + std::to_string(::getpid());
        SetLastError(0);
        if (!MoveFileExA(folder.Api("PAY.TXT").c_str(), elsewhere.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SAME_DEVICE));
            EXPECT_EQ(folder.Read("PAY.TXT"), "old");
        } else {
            std::printf("the temporary folder and /dev/shm are one file system: no move across them\n");
            std::remove(elsewhere.c_str());
        }
    }
    SetLastError(0);
    EXPECT_FALSE(ReplaceFileA(folder.Api("MAY.TXT").c_str(), folder.Api("PAY.TXT").c_str(), nullptr,
                              REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// The replaced file keeps what protects it on linux: its permissions and its owner, with a backup
// name and without one.
TEST(StandinFileReplace, AReplacedFileKeepsItsPermissionsAndOwner) {
    TempFolder folder;
    const bool root = ::geteuid() == 0;
    for (const char* backup : {"BACKUP.TMP", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(backup ? backup : "no backup");
        folder.Write("PAY.TXT", "old");
        folder.Write("NEW.TMP", "new");
        ASSERT_EQ(0, ::chmod(folder.File("PAY.TXT").c_str(), 0600));
        ASSERT_EQ(0, ::chmod(folder.File("NEW.TMP").c_str(), 0664));
        if (root) {
            ASSERT_EQ(0, ::chown(folder.File("PAY.TXT").c_str(), 65534, 65534));
        }
        struct stat before;
        ASSERT_EQ(0, ::stat(folder.File("PAY.TXT").c_str(), &before));
        EXPECT_TRUE(ReplaceFileA(folder.Api("PAY.TXT").c_str(), folder.Api("NEW.TMP").c_str(),
                                 backup ? folder.Api(backup).c_str() : nullptr, 0, nullptr, nullptr))
            << GetLastError();
        struct stat after;
        ASSERT_EQ(0, ::stat(folder.File("PAY.TXT").c_str(), &after));
        EXPECT_EQ(folder.Read("PAY.TXT"), "new");
        EXPECT_EQ(after.st_mode & 07777, 0600u);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        if (backup) {
            EXPECT_EQ(folder.Read(backup), "old");
        }
        EXPECT_FALSE(std::filesystem::exists(folder.File("NEW.TMP")));
    }
}

// The file-failure seam: the chosen call fails with the chosen error and does nothing, every call
// is recorded with its path, and the three calls that fail part of the way leave what the system
// leaves.
TEST(StandinFileFaults, TheChosenCallFailsAloneAndEveryCallIsRecorded) {
    TempFolder folder;
    folder.Write("PAY.TXT", "old");
    const std::string created = folder.Api("NEW.TMP");
    standin::FailFileCallAt(2, ERROR_DISK_FULL);
    EXPECT_NE(GetFileAttributesA(folder.Api("PAY.TXT").c_str()), INVALID_FILE_ATTRIBUTES);
    SetLastError(0);
    EXPECT_EQ(CreateFileA(created.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_TRUE(standin::FileCallRefused());
    EXPECT_EQ(GetFileAttributesA(created.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    standin::StopFileFaults();
    EXPECT_NE(GetFileAttributesA(created.c_str()), 0u); // not recorded
    const std::vector<standin::FileCall> calls = standin::FileCallsMade();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].function + " " + calls[0].path, "GetFileAttributesA " + folder.Api("PAY.TXT"));
    EXPECT_EQ(calls[1].function + " " + calls[1].path, "CreateFileA " + created);
    EXPECT_EQ(calls[2].function + " " + calls[2].path, "GetFileAttributesA " + created);

    // A refused close closes all the same, and its handle no longer holds the file.
    const HANDLE handle = CreateFileA(created.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    standin::FailFileCallAt(1, ERROR_GEN_FAILURE);
    EXPECT_FALSE(CloseHandle(handle));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
    standin::StopFileFaults();
    EXPECT_EQ(standin::FileCallsMade().front().path, created);
    EXPECT_FALSE(CloseHandle(handle));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    // A refused write writes nothing.
    const HANDLE writing = CreateFileA(folder.Api("W.TMP").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(writing, INVALID_HANDLE_VALUE);
    standin::FailFileCallAt(1, ERROR_DISK_FULL);
    DWORD written = 99;
    EXPECT_FALSE(WriteFile(writing, "abc", 3, &written, nullptr));
    EXPECT_EQ(written, 0u);
    standin::StopFileFaults();
    EXPECT_TRUE(CloseHandle(writing));
    EXPECT_EQ(folder.Read("W.TMP"), "");

    // ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 leaves the replaced file under the backup name, as the
    // platform documents; any other error leaves both names as they were.
    struct Case {
        DWORD error;
        const char* replaced; // what PAY.TXT then holds, "" for nothing
        const char* backup;
    } cases[] = {
        {ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, "", "old"},
        {ERROR_UNABLE_TO_MOVE_REPLACEMENT, "old", ""},
        {ERROR_UNABLE_TO_REMOVE_REPLACED, "old", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        folder.Write("PAY.TXT", "old");
        folder.Write("NEW.TMP", "new");
        std::remove(folder.File("BACKUP.TMP").c_str());
        standin::FailFileCallAt(1, c.error);
        EXPECT_FALSE(ReplaceFileA(folder.Api("PAY.TXT").c_str(), folder.Api("NEW.TMP").c_str(),
                                  folder.Api("BACKUP.TMP").c_str(), 0, nullptr, nullptr));
        EXPECT_EQ(GetLastError(), c.error);
        standin::StopFileFaults();
        EXPECT_EQ(folder.Read("PAY.TXT"), c.replaced);
        EXPECT_EQ(folder.Read("BACKUP.TMP"), c.backup);
        EXPECT_EQ(folder.Read("NEW.TMP"), "new");
    }
}

} // namespace
