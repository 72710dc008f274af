// Where the payment file goes: the initial file name made from the configured default payment
// directory, and the save-file chooser in which the user picks the file.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include <memory>

#include "support/CString.h"

// The chooser's initial file name: `defaultDirectory`, a backslash unless it ends with one, and
// `defaultFileName`. A directory in which the file search finds nothing counts as missing: the user
// is told, in a message box owned by the active window, and the initial file name is "C:\" followed
// by the file name. The floppy drive's root "A:\" (any case) is accepted without a search result,
// as it may have no disk in it. A directory too long for the search pattern (MAX_PATH characters
// with its "\*.*") cannot be searched: it is not called missing, and the initial file name is made
// from it whole (a payment file there is then refused with the path's length as the reason).
CString ResolveDefaultPaymentPath(const char* defaultFileName, const char* defaultDirectory);

// The platform's save-file dialog, in the way the export uses it.
class CSaveFileChooser {
public:
    // `defaultExtension`: up to 3 characters without the dot, added to a name typed without an
    // extension; empty for none. `initialFileName`: given whole, up to kLongestPath characters (a
    // longer one is cut to that). `flags`: the caller's
    // OFN_ options, to which the chooser adds its own (Explorer style, resizable, with a hook).
    // `filter`: description and pattern pairs, each part ended by a zero character and the list by
    // two; it must stay valid while the chooser runs.
    CSaveFileChooser(const char* defaultExtension, const char* initialFileName, DWORD flags,
                     const char* filter);
    CSaveFileChooser(const CSaveFileChooser&) = delete;
    CSaveFileChooser& operator=(const CSaveFileChooser&) = delete;

    // Runs the chooser, owned by the active window at the time of the call. Gives IDOK (1) when the
    // user chose a file and IDCANCEL (2) when the user cancelled or the chooser failed.
    INT_PTR DoModal();

    // The chosen full path, after DoModal gave IDOK: whole, however long (up to kLongestPath
    // characters), so that a path the platform's files cannot take is told to the user as it was
    // chosen instead of being taken for a cancel.
    CString GetPathName() const;

    // The longest path the chooser gives: the longest the platform knows.
    static constexpr DWORD kLongestPath = 32767;

private:
    static UINT_PTR CALLBACK Hook(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    CString m_defaultExtension;
    const char* m_filter;
    DWORD m_flags;
    // kLongestPath characters and the terminator.
    std::unique_ptr<char[]> m_path;
    char m_title[256] = {};
};
