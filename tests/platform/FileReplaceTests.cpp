// Putting a new file in place of an old one, on every target, as the payment export does it: what a
// path names, a new temporary file beside it written and flushed to the disk, the replacement of
// the old file or the move to a new name, and removing the temporary file.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "common/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Removes the write permission of owner, group and others and leaves the rest alone. On Windows a
// file without write permission is one with the read-only attribute, so the same call prepares the
// file on each target.
void MakeReadOnly(const fs::path& file) {
    fs::permissions(file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

TEST(GetFileAttributesA, TellsFilesFoldersAndWhatIsMissing) {
    TempFolder folder;
    folder.Write("PAY.TXT", "old");
    folder.Write("LOCKED.TXT", "old");
    MakeReadOnly(folder.File("LOCKED.TXT"));
    fs::create_directory(folder.File("SUB"));

    DWORD file = GetFileAttributesA(folder.Api("PAY.TXT").c_str());
    ASSERT_NE(file, INVALID_FILE_ATTRIBUTES);
    // Only these two bits are tested, because a plain file may carry others, such as the archive
    // attribute.
    EXPECT_EQ(file & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY), 0u);
    DWORD locked = GetFileAttributesA(folder.Api("LOCKED.TXT").c_str());
    ASSERT_NE(locked, INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(locked & FILE_ATTRIBUTE_READONLY, 0u);
    DWORD sub = GetFileAttributesA(folder.Api("SUB").c_str());
    ASSERT_NE(sub, INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(sub & FILE_ATTRIBUTE_DIRECTORY, 0u);

    // The last error is cleared before each call that should fail, so a code left by an earlier
    // call cannot satisfy the check.
    SetLastError(0);
    EXPECT_EQ(GetFileAttributesA(folder.Api("NONE.TXT").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    SetLastError(0);
    // Here the folder on the way is missing, not just the last name, and the error code tells the
    // two apart.
    EXPECT_EQ(GetFileAttributesA(folder.Api("NONE\\PAY.TXT").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // Windows does not delete a read-only file, so the owner's write permission is put back before
    // the temporary folder goes out of scope.
    fs::permissions(folder.File("LOCKED.TXT"), fs::perms::owner_write, fs::perm_options::add);
}

TEST(CreateFileA, OpensWhatAPathNamesForItsKindAndFinalPath) {
    TempFolder folder;
    folder.Write("PAY.TXT", "old");
    fs::create_directory(folder.File("SUB"));
    for (const char* name : {"PAY.TXT", "SUB"}) {
        SCOPED_TRACE(name);
        // Access 0 asks only to query the object, not to read or write it.
        // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileA open a folder on Windows; without it
        // the SUB case would fail.
        HANDLE handle = CreateFileA(folder.Api(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE) << GetLastError();
        EXPECT_EQ(GetFileType(handle), static_cast<DWORD>(FILE_TYPE_DISK));
        char path[1024];
        DWORD length = GetFinalPathNameByHandleA(handle, path, sizeof path, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        // The path must be longer than the four-character prefix checked below. The next check
        // makes sure it fitted, because a return value of the buffer's size or more means that no
        // path was stored.
        ASSERT_GT(length, 4u);
        ASSERT_LT(length, sizeof path);
        EXPECT_EQ(std::strlen(path), length);
        EXPECT_EQ(std::string(path, 4), "\\\\?\\");
        // The separator is part of the tail so that a longer name with the same ending does not
        // pass. For SUB the tail has 4 characters: the last 3 of the path must be the name, and
        // the one before them a separator.
        const std::string tail = std::string("\\") + name;
        const std::string final(path);
        // The final path ends with the name (either separator, as the platform writes it).
        EXPECT_TRUE(final.size() > tail.size() &&
                    final.compare(final.size() - tail.size() + 1, tail.size() - 1, name) == 0 &&
                    (final[final.size() - tail.size()] == '\\' || final[final.size() - tail.size()] == '/'))
            << final;
        // A buffer too small gives the size needed (Windows counts the terminator, Wine does not)
        // and no path.
        char small[4];
        // The path was just shown to be longer than 4 characters, so it cannot fit this buffer.
        EXPECT_GE(GetFinalPathNameByHandleA(handle, small, sizeof small, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS),
                  length);
        EXPECT_TRUE(CloseHandle(handle));
    }
    SetLastError(0);
    EXPECT_EQ(CreateFileA(folder.Api("NONE.TXT").c_str(), 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// A new file of the caller's own: made only where nothing has the name, written and flushed to the
// disk through its handle, and, while that handle (which does not share deletion) is open, neither
// moved, replaced nor removed.
TEST(CreateFileA, MakesANewFileOnlyWhereNothingHasTheNameAndHoldsItWhileOpen) {
    TempFolder folder;
    folder.Write("PAY.TXT", "old");
    const std::string name = folder.Api("NEW.TMP");
    const HANDLE file =
        CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, "new\r\n", 5, &written, nullptr)) << GetLastError();
    EXPECT_EQ(written, 5u);
    EXPECT_TRUE(FlushFileBuffers(file)) << GetLastError();
    struct Refusal {
        const char* name;
        std::function<BOOL()> call;
    } refusals[] = {
        {"a move", [&] { return MoveFileExA(name.c_str(), folder.Api("MAY.TXT").c_str(), MOVEFILE_WRITE_THROUGH); }},
        {"a move over a file",
         [&] {
             return MoveFileExA(name.c_str(), folder.Api("PAY.TXT").c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
         }},
        {"a replacement",
         [&] { return ReplaceFileA(folder.Api("PAY.TXT").c_str(), name.c_str(), nullptr, 0, nullptr, nullptr); }},
        {"a removal", [&] { return DeleteFileA(name.c_str()); }},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        SetLastError(0);
        EXPECT_FALSE(refusal.call());
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(folder.Read("NEW.TMP"), "new\r\n");
    EXPECT_EQ(folder.Read("PAY.TXT"), "old");
    EXPECT_FALSE(fs::exists(folder.File("MAY.TXT")));

    struct Case {
        const char* name;
        DWORD error;
    } refused[] = {
        {"NEW.TMP", ERROR_FILE_EXISTS},
        {"PAY.TXT", ERROR_FILE_EXISTS},
        {"NONE\\NEW.TMP", ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        EXPECT_EQ(CreateFileA(folder.Api(c.name).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr),
                  INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(folder.Read("PAY.TXT"), "old");

    // Flushing needs a handle opened for writing.
    const HANDLE reading = CreateFileA(folder.Api("PAY.TXT").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reading, INVALID_HANDLE_VALUE) << GetLastError();
    SetLastError(0);
    EXPECT_FALSE(FlushFileBuffers(reading));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(CloseHandle(reading));
}

// An existing file opened for writing, to flush what was written to it by name: the file is not
// changed by the opening, the flush succeeds; a missing file is not made.
TEST(CreateFileA, OpensAnExistingFileForWritingWithoutChangingIt) {
    TempFolder folder;
    folder.Write("SET.TMP", "[MIGRATED]\r\n");
    const HANDLE file = CreateFileA(folder.Api("SET.TMP").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
    EXPECT_TRUE(FlushFileBuffers(file)) << GetLastError();
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(folder.Read("SET.TMP"), "[MIGRATED]\r\n");
    SetLastError(0);
    EXPECT_EQ(CreateFileA(folder.Api("NONE.TMP").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(fs::exists(folder.File("NONE.TMP")));
}

// The C run-time's stream over such a handle writes the bytes as given (no line ends added) and
// closes the handle with the stream.
TEST(CreateFileA, AStreamOverTheHandleWritesBytesAsGivenAndClosesIt) {
    TempFolder folder;
    const std::string name = folder.Api("NEW.TMP");
    const HANDLE file =
        CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
    ASSERT_NE(descriptor, -1);
    FILE* stream = _fdopen(descriptor, "wb");
    ASSERT_NE(stream, nullptr);
    const char bytes[] = "VOL1\r\nHDR1\n\x1A\x00" "end";
    ASSERT_EQ(std::fwrite(bytes, 1, sizeof bytes - 1, stream), sizeof bytes - 1);
    ASSERT_EQ(std::fflush(stream), 0);
    EXPECT_TRUE(FlushFileBuffers(file)) << GetLastError();
    ASSERT_EQ(std::fclose(stream), 0);
    EXPECT_EQ(folder.Read("NEW.TMP"), std::string(bytes, sizeof bytes - 1));
    // Closed with the stream: the file may be moved now.
    EXPECT_TRUE(MoveFileExA(name.c_str(), folder.Api("PAY.TXT").c_str(), MOVEFILE_WRITE_THROUGH)) << GetLastError();
}

// The replaced file's name gets the replacement's bytes; with a backup name the old file goes
// there (taking the name from an empty file that held it), without one it is gone. Full paths, as
// Wine requires.
TEST(ReplaceFileA, PutsTheReplacementInPlaceAndTheOldFileUnderTheBackupName) {
    TempFolder folder;
    folder.Write("PAY.TXT", "old");
    folder.Write("NEW.TMP", "new");
    folder.Write("BACKUP.TMP", "");
    EXPECT_TRUE(ReplaceFileA(folder.Api("PAY.TXT").c_str(), folder.Api("NEW.TMP").c_str(),
                             folder.Api("BACKUP.TMP").c_str(), 0, nullptr, nullptr))
        << GetLastError();
    EXPECT_EQ(folder.Read("PAY.TXT"), "new");
    EXPECT_EQ(folder.Read("BACKUP.TMP"), "old");
    EXPECT_FALSE(fs::exists(folder.File("NEW.TMP")));

    folder.Write("NEWER.TMP", "newer");
    EXPECT_TRUE(ReplaceFileA(folder.Api("PAY.TXT").c_str(), folder.Api("NEWER.TMP").c_str(), nullptr, 0, nullptr,
                             nullptr))
        << GetLastError();
    EXPECT_EQ(folder.Read("PAY.TXT"), "newer");
    EXPECT_FALSE(fs::exists(folder.File("NEWER.TMP")));

    // What is to be replaced must be there; the replacement too.
    folder.Write("NEW.TMP", "new");
    SetLastError(0);
    EXPECT_FALSE(ReplaceFileA(folder.Api("NONE.TXT").c_str(), folder.Api("NEW.TMP").c_str(), nullptr, 0, nullptr,
                              nullptr));
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(folder.Read("NEW.TMP"), "new");
    EXPECT_FALSE(fs::exists(folder.File("NONE.TXT")));
    SetLastError(0);
    EXPECT_FALSE(ReplaceFileA(folder.Api("PAY.TXT").c_str(), folder.Api("NONE.TMP").c_str(), nullptr, 0, nullptr,
                              nullptr));
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(folder.Read("PAY.TXT"), "newer");
}

// Windows also refuses to replace a read-only file; Wine replaces it, so that case is the
// stand-in's own test (the component does not rely on the move for it).
TEST(MoveFileExA, ReplacesAFileInOneStepButNeverAFolder) {
    TempFolder folder;
    // The first flag permits taking over an existing name. The second makes the call return only
    // once the move has been written to disk.
    const DWORD replace = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    folder.Write("NEW.TMP", "new");
    folder.Write("PAY.TXT", "old");
    EXPECT_TRUE(MoveFileExA(folder.Api("NEW.TMP").c_str(), folder.Api("PAY.TXT").c_str(), replace))
        << GetLastError();
    EXPECT_EQ(folder.Read("PAY.TXT"), "new");
    // The temporary name must be gone: this was a move, not a copy.
    EXPECT_FALSE(fs::exists(folder.File("NEW.TMP")));

    // To a name that is free, with or without the flag.
    folder.Write("NEW.TMP", "newer");
    EXPECT_TRUE(MoveFileExA(folder.Api("NEW.TMP").c_str(), folder.Api("MAY.TXT").c_str(), MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(folder.Read("MAY.TXT"), "newer");

    // The two refusals have different causes: the first leaves out the replace flag for a name
    // that is taken, the second has the flag but aims at a folder.
    struct Case {
        const char* name;
        DWORD flags;
        DWORD error;
    } refused[] = {
        {"PAY.TXT", MOVEFILE_WRITE_THROUGH, ERROR_ALREADY_EXISTS},
        {"SUB", replace, ERROR_ACCESS_DENIED},
    };
    fs::create_directory(folder.File("SUB"));
    // The moves above used up NEW.TMP, so it is written again to give the refused moves a source
    // that exists.
    folder.Write("NEW.TMP", "new");
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        EXPECT_FALSE(MoveFileExA(folder.Api("NEW.TMP").c_str(), folder.Api(c.name).c_str(), c.flags));
        EXPECT_EQ(GetLastError(), c.error);
        // A refused move leaves its source untouched, which also lets the next case use the same
        // file.
        EXPECT_EQ(folder.Read("NEW.TMP"), "new");
    }
    EXPECT_EQ(folder.Read("PAY.TXT"), "new");
    EXPECT_TRUE(fs::is_directory(folder.File("SUB")));

    SetLastError(0);
    // The destination exists and may be replaced, so the error can only come from the missing
    // source.
    EXPECT_FALSE(MoveFileExA(folder.Api("NONE.TMP").c_str(), folder.Api("PAY.TXT").c_str(), replace));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(DeleteFileA, RemovesAFileOnly) {
    TempFolder folder;
    folder.Write("NEW.TMP", "new");
    fs::create_directory(folder.File("SUB"));
    EXPECT_TRUE(DeleteFileA(folder.Api("NEW.TMP").c_str()));
    EXPECT_FALSE(fs::exists(folder.File("NEW.TMP")));
    SetLastError(0);
    // The same name again, now that the file is gone: a second delete fails and does not count as
    // done.
    EXPECT_FALSE(DeleteFileA(folder.Api("NEW.TMP").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    SetLastError(0);
    // A folder is refused with another code than a missing file and stays where it is, even when
    // empty.
    EXPECT_FALSE(DeleteFileA(folder.Api("SUB").c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(fs::is_directory(folder.File("SUB")));
}

} // namespace
