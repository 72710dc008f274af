// Initialization files over the linux file system.
#include <windows.h>
#include <winbase_profile.h>
#include <testcontrols/drives.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "file_errors.h"
#include "text_case.h"

namespace {

// Reads and writes of the process run one at a time, so that two writes never interleave.
std::mutex g_profileLock;

// One line of the file: its text and the line ending it had ("\r\n", "\n", or none at the end).
struct Line {
    std::string text;
    std::string ending;
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

using standin::SameNoCase;

// The section name of a header line "[name]", or nothing for any other line.
std::optional<std::string_view> SectionOf(const Line& line) {
    std::string_view text = Trimmed(line.text);
    if (text.empty() || text.front() != '[')
        return std::nullopt;
    text.remove_prefix(1);
    size_t close = text.find(']');
    if (close != std::string_view::npos)
        text = text.substr(0, close);
    return Trimmed(text);
}

// The key of a line inside a section: the text before the equals sign (the whole line when there
// is none); nothing for a blank line.
std::optional<std::string_view> KeyOf(const Line& line) {
    std::string_view text = line.text;
    size_t equals = text.find('=');
    std::string_view key = Trimmed(text.substr(0, equals));
    if (equals == std::string_view::npos && key.empty())
        return std::nullopt;
    return key;
}

std::string_view ValueOf(const Line& line) {
    std::string_view text = line.text;
    size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return {};
    std::string_view value = Trimmed(text.substr(equals + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

struct Profile {
    std::vector<Line> lines;
};

enum class ReadResult { Read, Missing, NoFolder, Unreadable };

// Reads the file at `hostPath` (a link to a file is followed). Only a regular file is read: a pipe
// in its place would wait for a writer, and a device such as /dev/zero would be read until memory
// ran out; Windows file systems hold neither, and the platform's functions fail for a folder or a
// device in the file's place. Opening does not wait (O_NONBLOCK), and the kind is taken from the
// node opened, so that nothing can be swapped in between a look and the open.
ReadResult ReadProfile(const std::string& hostPath, Profile& profile) {
    int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) {
            std::string folder = hostPath.substr(0, hostPath.find_last_of('/') + 1);
            struct stat info;
            bool folderExists =
                folder.empty() || (::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
            return folderExists ? ReadResult::Missing : ReadResult::NoFolder;
        }
        return errno == ENOTDIR ? ReadResult::NoFolder : ReadResult::Unreadable;
    }
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return ReadResult::Unreadable;
    }
    std::string content;
    char block[4096];
    for (;;) {
        ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            return ReadResult::Unreadable;
        }
        if (got == 0)
            break;
        content.append(block, static_cast<size_t>(got));
    }
    ::close(fd);
    size_t start = 0;
    while (start < content.size()) {
        size_t newline = content.find('\n', start);
        Line line;
        if (newline == std::string::npos) {
            line.text = content.substr(start);
            start = content.size();
        } else {
            line.text = content.substr(start, newline - start);
            line.ending = "\n";
            start = newline + 1;
        }
        if (!line.text.empty() && line.text.back() == '\r') {
            line.text.pop_back();
            line.ending.insert(0, "\r");
        }
        profile.lines.push_back(std::move(line));
    }
    return ReadResult::Read;
}

// The lines of the first section named `section`: [first, end) after its header.
struct SectionRange {
    size_t header;
    size_t first;
    size_t end;
};

std::optional<SectionRange> FindSection(const Profile& profile, std::string_view section) {
    std::string_view wanted = Trimmed(section);
    for (size_t i = 0; i < profile.lines.size(); ++i) {
        std::optional<std::string_view> name = SectionOf(profile.lines[i]);
        if (!name || !SameNoCase(*name, wanted))
            continue;
        size_t end = i + 1;
        while (end < profile.lines.size() && !SectionOf(profile.lines[end]))
            ++end;
        return SectionRange{i, i + 1, end};
    }
    return std::nullopt;
}

std::optional<size_t> FindKey(const Profile& profile, const SectionRange& range, std::string_view key) {
    std::string_view wanted = Trimmed(key);
    for (size_t i = range.first; i < range.end; ++i) {
        std::optional<std::string_view> name = KeyOf(profile.lines[i]);
        if (name && SameNoCase(*name, wanted))
            return i;
    }
    return std::nullopt;
}

// Copies `text` cut to size - 1 characters and terminated; gives the number copied.
DWORD CopyText(std::string_view text, LPSTR buffer, DWORD size) {
    size_t length = std::min<size_t>(text.size(), size - 1);
    // An empty view may have no data at all, which memcpy must not be given even for no bytes.
    if (length > 0)
        std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return static_cast<DWORD>(length);
}

using standin_files::ErrorOf;

bool WriteAll(int fd, const std::string& content) {
    size_t done = 0;
    while (done < content.size()) {
        ssize_t wrote = ::write(fd, content.data() + done, content.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            if (wrote == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(wrote);
    }
    return true;
}

// Rewrites the file at `hostPath` in place with `content`, as the platform's function does: the
// file (a link to one is followed) is emptied and written again, and a missing one is made. Nothing
// is flushed to the device. A write that fails or is cut short by the end of the process can leave
// the file torn or empty. Only a regular file is written: a pipe or a device in its place (or put
// there since it was read) is refused without being waited for or written to, and so is a file
// nobody may write (the super-user could write any).
bool RewriteFile(const std::string& hostPath, const std::string& content, DWORD& error) {
    int fd = ::open(hostPath.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        // Made only where nothing has the name: a link whose target is missing is not followed.
        fd = ::open(hostPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    }
    if (fd < 0) {
        error = errno == EEXIST || errno == ENXIO ? ERROR_ACCESS_DENIED : ErrorOf(errno);
        return false;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || (info.st_mode & 0222) == 0) {
        ::close(fd);
        error = ERROR_ACCESS_DENIED;
        return false;
    }
    bool written = ::ftruncate(fd, 0) == 0 && WriteAll(fd, content);
    int writeError = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        writeError = errno;
    }
    if (!written) {
        error = ErrorOf(writeError);
        return false;
    }
    return true;
}

std::string ContentOf(const Profile& profile) {
    std::string content;
    for (const Line& line : profile.lines)
        content += line.text + line.ending;
    return content;
}

// Inserts `line` at `position`, giving an unterminated line before it an ending of its own. The last
// line of a file that ends in a lone carriage return counts as unterminated: a line written after it
// would otherwise run on as part of it when the file is read again.
void InsertLine(Profile& profile, size_t position, std::string text) {
    if (position > 0 && profile.lines[position - 1].ending.find('\n') == std::string::npos)
        profile.lines[position - 1].ending = "\r\n";
    profile.lines.insert(profile.lines.begin() + static_cast<std::ptrdiff_t>(position),
                         Line{std::move(text), "\r\n"});
}

} // namespace

DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                      LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) {
    if (!lpReturnedString || nSize == 0)
        return 0;
    // The lists of sections and keys that null names ask for are not provided (nothing lists them).
    if (!lpAppName || !lpKeyName) {
        lpReturnedString[0] = '\0';
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Profile profile;
    std::optional<std::string> hostPath = lpFileName ? standin::HostPath(lpFileName) : std::nullopt;
    {
        std::lock_guard lock(g_profileLock);
        ReadResult read = hostPath ? ReadProfile(*hostPath, profile) : ReadResult::NoFolder;
        if (read == ReadResult::Missing)
            SetLastError(ERROR_FILE_NOT_FOUND);
        else if (read == ReadResult::NoFolder)
            SetLastError(ERROR_PATH_NOT_FOUND);
        else if (read == ReadResult::Unreadable)
            SetLastError(ERROR_ACCESS_DENIED);
    }

    if (std::optional<SectionRange> section = FindSection(profile, lpAppName)) {
        if (std::optional<size_t> key = FindKey(profile, *section, lpKeyName))
            return CopyText(ValueOf(profile.lines[*key]), lpReturnedString, nSize);
    }
    std::string_view fallback = lpDefault ? lpDefault : "";
    while (!fallback.empty() && fallback.back() == ' ')
        fallback.remove_suffix(1);
    return CopyText(fallback, lpReturnedString, nSize);
}

BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                       LPCSTR lpFileName) {
    // Deleting a key or a section (a null value or key) and flushing (all null) are not provided:
    // nothing deletes, and nothing is kept in memory to flush.
    if (!lpAppName || !lpKeyName || !lpString || !lpFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::optional<std::string> hostPath = standin::HostPath(lpFileName);
    if (!hostPath) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    std::lock_guard lock(g_profileLock);
    Profile profile;
    ReadResult read = ReadProfile(*hostPath, profile);
    if (read == ReadResult::NoFolder) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (read == ReadResult::Unreadable) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }

    std::optional<SectionRange> section = FindSection(profile, lpAppName);
    if (!section) {
        InsertLine(profile, profile.lines.size(), std::string("[") + lpAppName + "]");
        InsertLine(profile, profile.lines.size(), std::string(lpKeyName) + "=" + lpString);
    } else if (std::optional<size_t> key = FindKey(profile, *section, lpKeyName)) {
        // The key keeps the spelling it has in the file.
        Line& line = profile.lines[*key];
        line.text = std::string(*KeyOf(line)) + "=" + lpString;
    } else {
        size_t after = section->end;
        while (after > section->first && Trimmed(profile.lines[after - 1].text).empty())
            --after;
        InsertLine(profile, after, std::string(lpKeyName) + "=" + lpString);
    }

    DWORD error = ERROR_SUCCESS;
    if (!RewriteFile(*hostPath, ContentOf(profile), error)) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}
