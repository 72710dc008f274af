// The file search over the linux file system.
#include <windows.h>
#include <fileapi.h>
#include <testcontrols/drives.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// A search is a snapshot: FindFirstFileA reads the folder, filters and sorts it and stores each
// matching entry here, so later changes on disk do not show. The handle given out is the address
// of this object, and it counts as valid while it is in g_searches. FindNextFileA moves next
// through the entries, and FindClose removes and deletes the object.
struct Search {
    std::vector<WIN32_FIND_DATAA> entries;
    size_t next = 0;
};

// Guards the set and also the position inside each search; FindNextFileA and FindClose hold it
// throughout, so a search cannot be deleted while another thread reads from it.
std::mutex g_searchesLock;
std::set<Search*> g_searches;

// The cast matters for bytes above 0x7F: std::tolower is undefined for negative values other than
// EOF.
char Folded(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// '*' any run of characters, '?' any one; case does not count.
bool Matches(const char* name, const char* pattern) {
    // These remember the last '*' and where its run began. On a mismatch the run grows by one
    // character and matching resumes after the star. With "abab" and "*ab", the first "ab" uses up
    // the pattern too early, the run grows to "a", then to "ab", and the second "ab" matches. Only
    // the last star needs to be retried.
    const char* starName = nullptr;
    const char* starPattern = nullptr;
    while (*name) {
        if (*pattern == '*') {
            starPattern = ++pattern;
            starName = name;
        } else if (*pattern == '?' || (*pattern && Folded(*pattern) == Folded(*name))) {
            ++pattern;
            ++name;
        } else if (starPattern) {
            pattern = starPattern;
            name = ++starName;
        } else {
            return false;
        }
    }
    // The name is used up, so only stars, which match an empty run, may remain: "ab" fits "ab*"
    // but not "ab?".
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

// A pattern ending in ".*" also matches a name without an extension, as "*.*" matches everything.
bool NameMatches(const std::string& name, const std::string& pattern) {
    if (Matches(name.c_str(), pattern.c_str()))
        return true;
    // "Makefile" fails against "make*.*" for want of a dot, then matches the shortened "make*".
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0)
        return Matches(name.c_str(), pattern.substr(0, pattern.size() - 2).c_str());
    return false;
}

bool LessNoCase(const std::string& left, const std::string& right) {
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(),
                                        [](char a, char b) { return Folded(a) < Folded(b); });
}

FILETIME FileTimeOf(const struct timespec& time) {
    // 100-nanosecond intervals from 1601 to 1970.
    const int64_t epochOffset = 116444736000000000LL;
    // A time of 1 second and 500 nanoseconds after 1970 adds 10000005 to the offset; what is below
    // 100 nanoseconds is dropped.
    int64_t ticks = static_cast<int64_t>(time.tv_sec) * 10000000LL + time.tv_nsec / 100 + epochOffset;
    // A time before 1601 becomes zero; as an unsigned value it would turn into a date far in the
    // future.
    if (ticks < 0)
        ticks = 0;
    FILETIME result;
    result.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) & 0xFFFFFFFFu);
    result.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
    return result;
}

WIN32_FIND_DATAA EntryOf(const std::string& name, const struct stat& info) {
    WIN32_FIND_DATAA entry;
    // Clearing first leaves the size of a folder at zero and ends the name copied below with a
    // null.
    std::memset(&entry, 0, sizeof entry);
    if (S_ISDIR(info.st_mode)) {
        entry.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
    } else {
        entry.dwFileAttributes = FILE_ATTRIBUTE_ARCHIVE;
        // Read-only means that no one has a write bit: 0444 is, 0644 is not.
        if ((info.st_mode & 0222) == 0)
            entry.dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
        uint64_t size = static_cast<uint64_t>(info.st_size);
        // A file of 5368709120 bytes gives a high half of 1 and a low half of 1073741824.
        entry.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
        entry.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    }
    // struct stat has no creation time, so the modification time serves for both.
    entry.ftCreationTime = FileTimeOf(info.st_mtim);
    entry.ftLastAccessTime = FileTimeOf(info.st_atim);
    entry.ftLastWriteTime = FileTimeOf(info.st_mtim);
    size_t length = std::min(name.size(), sizeof entry.cFileName - 1);
    std::memcpy(entry.cFileName, name.data(), length);
    return entry;
}

// A link is described by its target; a link whose target is missing is still listed, as itself.
// Both calls fail when the entry has gone since the folder was read, and it is then left out.
bool StatOf(const std::string& path, struct stat& info) {
    return ::stat(path.c_str(), &info) == 0 || ::lstat(path.c_str(), &info) == 0;
}

// The handle is only compared with the set, not dereferenced, so any value may be tested. The
// caller must hold g_searchesLock.
bool IsSearch(HANDLE handle) {
    return g_searches.count(static_cast<Search*>(handle)) != 0;
}

} // namespace

HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
    if (!lpFileName || !lpFindFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string path = lpFileName;
    size_t split = path.find_last_of("\\/");
    std::string folder;
    std::string pattern;
    // "C:\data\*.txt" splits into "C:\data\" and "*.txt", and "C:*.txt" into "C:" and "*.txt".
    // Wildcards count only in the last part.
    if (split != std::string::npos) {
        folder = path.substr(0, split + 1);
        pattern = path.substr(split + 1);
    } else if (path.size() >= 2 && path[1] == ':') {
        folder = path.substr(0, 2);
        pattern = path.substr(2);
    } else {
        pattern = path;
    }
    // A path that ends in a separator names nothing to look for.
    if (pattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    bool isDriveRoot = false;
    std::optional<std::string> hostFolder =
        folder.empty() ? std::optional<std::string>(".") : standin::HostPath(folder.c_str(), &isDriveRoot);
    DIR* directory = hostFolder ? ::opendir(hostFolder->c_str()) : nullptr;
    if (!directory) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::vector<std::string> names;
    while (struct dirent* found = ::readdir(directory)) {
        std::string name = found->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(directory);
    // Sorting comes before "." and ".." are put in front, since a name such as "!a" would
    // otherwise sort ahead of them.
    std::sort(names.begin(), names.end(), LessNoCase);
    // A drive's root has no entries for itself and its parent; every other folder has.
    if (!isDriveRoot)
        names.insert(names.begin(), {".", ".."});

    auto search = std::make_unique<Search>();
    std::string base = *hostFolder;
    if (base.back() != '/')
        base += '/';
    // The two dot entries go through the pattern as well: "*" finds them, "*.txt" does not.
    for (const std::string& name : names) {
        struct stat info;
        if (NameMatches(name, pattern) && StatOf(base + name, info))
            search->entries.push_back(EntryOf(name, info));
    }
    if (search->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *lpFindFileData = search->entries[0];
    search->next = 1;
    std::lock_guard lock(g_searchesLock);
    // The search is registered while the unique_ptr still owns it, so it is freed if the insertion
    // throws.
    g_searches.insert(search.get());
    return search.release();
}

BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
    std::lock_guard lock(g_searchesLock);
    if (!IsSearch(hFindFile)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!lpFindFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Search* search = static_cast<Search*>(hFindFile);
    // The position stays at the end, so further calls give the same error.
    if (search->next >= search->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *lpFindFileData = search->entries[search->next++];
    return TRUE;
}

BOOL WINAPI FindClose(HANDLE hFindFile) {
    std::lock_guard lock(g_searchesLock);
    if (!IsSearch(hFindFile)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Search* search = static_cast<Search*>(hFindFile);
    // Erasing and deleting under one lock leaves no pointer to a deleted search in the set.
    g_searches.erase(search);
    delete search;
    return TRUE;
}
