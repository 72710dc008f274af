// The mapping of Windows paths onto the linux file system, shared by the stand-in's file functions.
#include <testcontrols/drives.h>

#include <cctype>
#include <map>
#include <mutex>

namespace {

// Turns Windows paths into host paths through a table from drive letters to host folders.
// SetDriveRoot fills the table; HostPath sorts a path by its opening characters and sends those on
// a drive through UnderDrive, which joins the rest to the root. The mutex guards the table, and
// DriveRoot returns a copy, so joining needs no lock.
std::mutex g_drivesLock;
std::map<char, std::string> g_driveRoots;

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

std::string WithSlashes(std::string text) {
    for (char& c : text) {
        if (c == '\\')
            c = '/';
    }
    return text;
}

std::optional<std::string> DriveRoot(char letter) {
    std::lock_guard lock(g_drivesLock);
    auto found = g_driveRoots.find(static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
    if (found == g_driveRoots.end())
        return std::nullopt;
    return found->second;
}

// The root's folder followed by `rest` (the part after the drive and its separators).
std::optional<std::string> UnderDrive(char letter, const std::string& rest, bool* isDriveRoot) {
    std::optional<std::string> root = DriveRoot(letter);
    if (!root)
        return std::nullopt;
    size_t start = 0;
    while (start < rest.size() && IsSeparator(rest[start]))
        ++start;
    // Nothing but separators left means the root itself, as with "C:" or "C:\".
    if (isDriveRoot)
        *isDriveRoot = start == rest.size();
    if (start == rest.size())
        return root;
    std::string path = *root;
    // A root of "/" already ends in a slash; "/data" with "\a\b" becomes "/data/a/b".
    if (path.empty() || path.back() != '/')
        path += '/';
    return path + WithSlashes(rest.substr(start));
}

} // namespace

namespace standin {

void SetDriveRoot(char letter, const char* folder) {
    char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    std::lock_guard lock(g_drivesLock);
    if (!folder) {
        g_driveRoots.erase(drive);
        return;
    }
    std::string root = folder;
    // Stops at one character so that "/" survives.
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    g_driveRoots[drive] = root;
}

std::optional<std::string> HostPath(const char* windowsPath, bool* isDriveRoot) {
    if (isDriveRoot)
        *isDriveRoot = false;
    if (!windowsPath || !*windowsPath)
        return std::nullopt;
    std::string path = windowsPath;
    if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':')
        return UnderDrive(path[0], path.substr(2), isDriveRoot);
    // This must precede the single backslash test, or "\\server\share" would be taken for a path
    // on drive C.
    if (path.size() >= 2 && path[0] == '\\' && IsSeparator(path[1]))
        return std::nullopt;
    if (path[0] == '\\')
        return UnderDrive('C', path, isDriveRoot);
    // Relative paths, and those opening with one forward slash, use no drive root.
    return WithSlashes(path);
}

} // namespace standin
