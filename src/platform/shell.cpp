// The shell's special folders and path joining.
#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <testcontrols/drives.h>
#include <testcontrols/shell_folders.h>

#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Answers the shell's query for the common application data folder and joins Windows paths.
// SetCommonAppDataFolder stores the folder that SHGetFolderPathA reads later, both under this
// lock; until one is set, the query fails. The host path serves only to check or make the
// directory, and the caller gets the Windows path. PathAppendA shares no state with them and works
// on text alone.
std::mutex g_foldersLock;
std::optional<std::string> g_commonAppData;

bool IsDirectory(const std::string& hostPath) {
    struct stat info;
    return ::stat(hostPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Makes the folder and the folders above it that are missing.
bool MakeDirectories(const std::string& hostPath) {
    if (hostPath.empty() || IsDirectory(hostPath))
        return true;
    size_t slash = hostPath.find_last_of('/');
    // Parents come first because mkdir makes one level only: for "/a/b" this makes "/a", then
    // "/a/b". The test slash > 0 ends the recursion at the root.
    if (slash != std::string::npos && slash > 0 && !MakeDirectories(hostPath.substr(0, slash)))
        return false;
    // mkdir also fails when something else made the folder since the check above, so a second look
    // decides.
    return ::mkdir(hostPath.c_str(), 0777) == 0 || IsDirectory(hostPath);
}

bool IsDriveSpec(const std::string& text) {
    return text.size() >= 2 && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z')) &&
           text[1] == ':';
}

// Drops "." parts, lets ".." take the part before it away (never past the root) and keeps
// everything else, doubled backslashes and a trailing one included.
std::string Canonical(const std::string& path) {
    // The root is the part that ".." cannot remove: 3 characters for "C:\a", 2 for "C:a", 1 for
    // "\a", 0 for "a".
    size_t rootLength = 0;
    if (IsDriveSpec(path))
        rootLength = 2;
    if (rootLength < path.size() && path[rootLength] == '\\')
        ++rootLength;
    std::string root = path.substr(0, rootLength);
    std::vector<std::string> parts;
    size_t start = rootLength;
    // The test is <= so that a path ending in a backslash yields a last empty part, which puts
    // that backslash back when the parts are joined.
    while (start <= path.size()) {
        size_t end = path.find('\\', start);
        if (end == std::string::npos)
            end = path.size();
        parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    std::vector<std::string> kept;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        bool last = i + 1 == parts.size();
        if (part == "." || part == "..") {
            if (part == ".." && !kept.empty())
                kept.pop_back();
            // The separator after a dropped part goes with it; a trailing one stays.
            if (last)
                kept.emplace_back();
            continue;
        }
        kept.push_back(part);
    }
    std::string result = root;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i > 0)
            result += '\\';
        result += kept[i];
    }
    return result;
}

} // namespace

namespace standin {

void SetCommonAppDataFolder(const char* folder) {
    std::lock_guard lock(g_foldersLock);
    if (folder)
        g_commonAppData = folder;
    else
        g_commonAppData.reset();
}

} // namespace standin

HRESULT STDAPICALLTYPE SHGetFolderPathA(HWND, int csidl, HANDLE, DWORD dwFlags, LPSTR pszPath) {
    if (!pszPath)
        return E_INVALIDARG;
    // Emptied first, so the failures below and S_FALSE leave an empty text rather than old
    // contents.
    pszPath[0] = '\0';
    if ((csidl & ~CSIDL_FLAG_MASK) != CSIDL_COMMON_APPDATA)
        return E_INVALIDARG;
    if (dwFlags != SHGFP_TYPE_CURRENT && dwFlags != SHGFP_TYPE_DEFAULT)
        return E_INVALIDARG;
    // Copied out so that the lock is not held during the file system calls below.
    std::string folder;
    {
        std::lock_guard lock(g_foldersLock);
        if (!g_commonAppData)
            return E_FAIL;
        folder = *g_commonAppData;
    }
    // The shell gives folders without their trailing separator (a drive's root keeps its own).
    while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/') &&
           !(folder.size() == 3 && IsDriveSpec(folder)))
        folder.pop_back();
    if (folder.empty() || folder.size() >= MAX_PATH)
        return E_FAIL;
    if (!(csidl & CSIDL_FLAG_DONT_VERIFY)) {
        std::optional<std::string> host = standin::HostPath(folder.c_str());
        if (!host)
            return E_FAIL;
        if ((csidl & CSIDL_FLAG_CREATE) && !MakeDirectories(*host))
            return E_FAIL;
        if (!IsDirectory(*host))
            return S_FALSE;
    }
    std::memcpy(pszPath, folder.c_str(), folder.size() + 1);
    return S_OK;
}

BOOL WINAPI PathAppendA(LPSTR pszPath, LPCSTR pszMore) {
    if (!pszPath || !pszMore)
        return FALSE;
    std::string base(pszPath, ::strnlen(pszPath, MAX_PATH));
    std::string more = pszMore;
    std::string joined;
    // A second path with a drive replaces the first: "C:\a" and "D:\b" give "D:\b".
    if (IsDriveSpec(more)) {
        joined = more;
    } else {
        size_t skip = 0;
        // Leading backslashes go, so "C:\a" and "\b" give "C:\a\b" and not a path from the root.
        while (skip < more.size() && more[skip] == '\\')
            ++skip;
        more.erase(0, skip);
        if (more.empty())
            joined = base;
        else if (base.empty())
            joined = more;
        else
            joined = base + (base.back() == '\\' ? "" : "\\") + more;
    }
    std::string result = Canonical(joined);
    if (result.size() >= MAX_PATH) {
        pszPath[0] = '\0';
        return FALSE;
    }
    std::memcpy(pszPath, result.c_str(), result.size() + 1);
    return TRUE;
}
