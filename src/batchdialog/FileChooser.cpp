#include "batchdialog/FileChooser.h"

#include <cstring>

namespace {

// The floppy drive's root, searched without a disk in the drive, finds nothing.
constexpr char kFloppyRootPattern[] = "A:\\*.*";

bool EndsWithBackslash(const CString& path) {
    const LONG length = path.GetLength();
    // ReverseFind skips the second bytes of double-byte characters, which may look like a backslash.
    return length > 0 && path.ReverseFind('\\') == length - 1;
}

bool EqualsIgnoringCase(const char* left, const char* right) {
    for (;; ++left, ++right) {
        char l = *left;
        char r = *right;
        if (l >= 'a' && l <= 'z') {
            l = static_cast<char>(l - 'a' + 'A');
        }
        if (r >= 'a' && r <= 'z') {
            r = static_cast<char>(r - 'a' + 'A');
        }
        if (l != r) {
            return false;
        }
        if (l == '\0') {
            return true;
        }
    }
}

// Whether the file search finds anything in the directory that `pattern` searches. A pattern longer
// than the platform's path size cannot be searched: that says nothing of the directory, which is
// then taken as it is.
bool DirectoryExists(const CString& pattern) {
    if (pattern.GetLength() >= MAX_PATH) {
        return true;
    }
    WIN32_FIND_DATAA entry;
    const HANDLE search = FindFirstFileA(pattern, &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return EqualsIgnoringCase(pattern, kFloppyRootPattern);
    }
    FindClose(search);
    return true;
}

} // namespace

CString ResolveDefaultPaymentPath(const char* defaultFileName, const char* defaultDirectory) {
    const CString directory(defaultDirectory);
    const char* separator = EndsWithBackslash(directory) ? "" : "\\";
    if (DirectoryExists(directory + separator + "*.*")) {
        return directory + separator + defaultFileName;
    }

    // Built by concatenation rather than formatted, so that a long directory does not cut the
    // message short.
    const CString message =
        CString("The default payment directory (") + directory +
        ") specified does not exist.  Please correct this within configuration for the specified "
        "banking component. The root directory (C:\\) will be used in the mean time.";
    MessageBoxA(GetActiveWindow(), message, "Invalid default path", MB_OK | MB_ICONERROR);
    return CString("C:\\") + defaultFileName;
}

CSaveFileChooser::CSaveFileChooser(const char* defaultExtension, const char* initialFileName, DWORD flags,
                                   const char* filter)
    : m_defaultExtension(defaultExtension != nullptr ? defaultExtension : ""), m_filter(filter),
      m_flags(flags), m_path(new char[kLongestPath + 1]) {
    m_path[0] = '\0';
    if (initialFileName != nullptr) {
        const size_t length = strnlen(initialFileName, kLongestPath);
        std::memcpy(m_path.get(), initialFileName, length);
        m_path[length] = '\0';
    }
}

INT_PTR CSaveFileChooser::DoModal() {
    OPENFILENAMEA chooser = {};
    chooser.lStructSize = sizeof(chooser);
    chooser.hwndOwner = GetActiveWindow();
    chooser.lpstrFilter = m_filter;
    chooser.lpstrFile = m_path.get();
    chooser.nMaxFile = kLongestPath + 1;
    chooser.lpstrFileTitle = m_title;
    chooser.nMaxFileTitle = sizeof(m_title);
    // Without an extension nothing is to be added to a name typed without one.
    chooser.lpstrDefExt =
        m_defaultExtension.GetLength() != 0 ? static_cast<const char*>(m_defaultExtension) : nullptr;
    chooser.Flags = m_flags | OFN_EXPLORER | OFN_ENABLESIZING | OFN_ENABLEHOOK;
    chooser.lpfnHook = Hook;
    return GetSaveFileNameA(&chooser) ? IDOK : IDCANCEL;
}

CString CSaveFileChooser::GetPathName() const {
    return CString(m_path.get());
}

UINT_PTR CALLBACK CSaveFileChooser::Hook(HWND, UINT, WPARAM, LPARAM) {
    // Nothing of the dialog's own behaviour is changed: every message takes its default processing.
    return 0;
}
