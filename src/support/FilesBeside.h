// Files of one's own beside a file that is to be replaced: new files under names made here (a prefix
// of three letters, four hexadecimal digits and ".TMP", as PAY01A7.TMP), and the replacement of the
// file by one of them, keeping what protects the replaced file.
//
// The names are made here rather than by the system's own temporary names, so that no limit of a
// platform's on the folder's length can leave a cut name or a stray file behind. Each is taken with
// CREATE_NEW and the next number is tried while a name is taken, so that two processes (or two
// files of one) never share a name, and nothing of anybody else's is ever overwritten.
#pragma once

#include <windows.h>

#include "support/CString.h"

// The longest path the platform's calls take without the long-path prefix: MAX_PATH characters with
// the terminator.
constexpr LONG kLongestPath = MAX_PATH - 1;

// The error of the system call that just failed; `otherwise` where it left none.
DWORD LastErrorOr(DWORD otherwise);

// The folder part of `path` with its last separator ("C:\PAY\" of "C:\PAY\MAY.TXT"), or the current
// folder ".\" when the path has none.
CString FolderOf(const CString& path);

// Where the file that stands at `path` (whose attributes the caller has just read) really is, for a
// replacement: the file itself, or the file a link at `path` leads to, so that the link stays and
// the file it names is replaced. Gives ERROR_SUCCESS and the file's full path in `target`;
// ERROR_ACCESS_DENIED for what is no file to replace (a folder or a link to one, a device, a pipe,
// a read-only file, which its owner protected); ERROR_FILENAME_EXCED_RANGE for a file whose path
// is longer than the platform's calls take; otherwise the system's reason (a link to nothing).
DWORD FindFileToReplace(const CString& path, DWORD attributes, CString& target);

class CFilesBeside {
public:
    // The count of the characters a name takes in its folder.
    static constexpr LONG kNameLength = 11;

    // Names begin with `prefix`, three letters (the text must outlive the object).
    explicit CFilesBeside(const char* prefix) : m_prefix(prefix) {}

    // Makes a new, empty file under a name of its own in `folder` (which ends in its separator).
    // Gives its handle, open for writing and shared for reading only (while it is open nobody moves
    // or removes it), and its full name; or INVALID_HANDLE_VALUE, an empty name and `error`, the
    // system's reason (ERROR_FILENAME_EXCED_RANGE when the folder leaves no room for the name).
    // `name` holds the name from before the file is made, so a caller that removes its file by
    // `name` when cut short (a failed allocation) leaves nothing behind.
    HANDLE Create(const CString& folder, CString& name, DWORD& error);

    // Puts the file `replacement` in place of the file `target` (full paths, one folder) with the
    // platform's replacement, which keeps the replaced file's attributes and access control list
    // (a file moved there would take only those the folder gives a new one). The old file waits
    // under a name of its own while the new one takes its place and is put back where the
    // replacement fails half way: without a backup the platform may leave no file at `target`.
    // Gives true when the replacement is in place; otherwise `error` says why, the file at `target`
    // is the old one (after a double fault, a failed replacement that could not be put back, it
    // keeps its bytes under the backup name), and `replacement` is the caller's to remove.
    bool Replace(const CString& target, const CString& replacement, DWORD& error);

private:
    const char* m_prefix;
    // The number of the next name to try, 1 to 0xFFFF; 0 until the first is chosen.
    UINT m_nextNumber = 0;
};
