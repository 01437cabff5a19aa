// File names and the file system with the platform's semantics (see FileUtils.h).

#include "rt/FileUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "rt/CodePage.h"

namespace rt {

namespace {

// Deleter for FilePtr, so an opened file is closed on every return path.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Walks the characters of a file name in the ACP, so that a trail byte 0x5C is not taken for '\'.
class CharWalker {
public:
    // The code page is read once here and used for the whole walk.
    explicit CharWalker(std::string_view s)
        : m_s(s), m_codePage(GetACP()), m_doubleByte(IsDoubleByteCodePage(m_codePage)) {}

    bool atEnd() const { return m_pos >= m_s.size(); }
    std::size_t pos() const { return m_pos; }
    // The byte at the current position when it is a character on its own, else 0.
    char single() const { return length() == 1 ? m_s[m_pos] : '\0'; }
    void advance() { m_pos += length(); }

private:
    // A pair counts as one character only when a lead byte is followed by a valid trail byte. A
    // lead byte at the very end is walked as a single byte.
    std::size_t length() const {
        if (m_doubleByte && m_pos + 1 < m_s.size() &&
            IsLeadByte(static_cast<unsigned char>(m_s[m_pos]), m_codePage) &&
            IsTrailByte(static_cast<unsigned char>(m_s[m_pos + 1]), m_codePage)) {
            return 2;
        }
        return 1;
    }

    std::string_view m_s;
    Cardinal m_codePage;
    bool m_doubleByte;
    std::size_t m_pos = 0;
};

// pos is npos when no delimiter was found.
struct Delimiter {
    std::size_t pos = std::string_view::npos;
    // Whether the character before it is itself one of the delimiters.
    bool afterDelimiter = false;
};

// The last single-byte character of s that is one of delimiters.
Delimiter lastDelimiter(std::string_view s, std::string_view delimiters) {
    // Keeps the last match and whether its predecessor was also a delimiter. For "C:\" that is '\'
    // at 2 with afterDelimiter true, which ExtractFileDir uses.
    Delimiter found;
    bool previousIsDelimiter = false;
    for (CharWalker w(s); !w.atEnd(); w.advance()) {
        const char c = w.single();
        const bool isDelimiter = c != '\0' && delimiters.find(c) != std::string_view::npos;
        if (isDelimiter) {
            found = Delimiter{w.pos(), previousIsDelimiter};
        }
        previousIsDelimiter = isDelimiter;
    }
    return found;
}

// ':' counts so that a drive prefix such as "C:" splits off like a directory.
constexpr std::string_view kPathDelimiters = "\\/:";
// Path delimiters are included so that a dot in a directory name is not taken for an extension: in
// "dir.x\f" the last match is '\'.
constexpr std::string_view kExtDelimiters = ".\\/:";

// An empty path fails without calling stat.
bool statPath(std::string_view path, struct stat& st) {
    const std::string os = ToOsPath(path);
    return !os.empty() && ::stat(os.c_str(), &st) == 0;
}

bool isDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

// Only single-byte backslashes are replaced. The length is unchanged, so positions in out match
// those in path.
std::string ToOsPath(std::string_view path) {
    std::string out(path);
    for (CharWalker w(path); !w.atEnd(); w.advance()) {
        if (w.single() == '\\') {
            out[w.pos()] = '/';
        }
    }
    return out;
}

bool FileExists(std::string_view path) {
    struct stat st {};
    // stat follows symbolic links, and anything that is not a directory counts as a file.
    return statPath(path, st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(std::string_view path) {
    struct stat st {};
    return statPath(path, st) && S_ISDIR(st.st_mode);
}

bool ForceDirectories(std::string_view dir) {
    std::string os = ToOsPath(dir);
    // Trailing slashes are dropped, but a lone "/" is kept.
    while (os.size() > 1 && os.back() == '/') {
        os.pop_back();
    }
    if (os.empty()) {
        return false;
    }
    // Create each level from the top; a level that exists already is fine.
    for (std::size_t slash = os.find('/', 1);; slash = os.find('/', slash + 1)) {
        const std::string level = os.substr(0, slash);
        if (::mkdir(level.c_str(), 0777) != 0 && errno != EEXIST) {
            break;
        }
        if (slash == std::string::npos) {
            break;
        }
    }
    // The result comes from DirectoryExists, so a file already at the path gives false.
    return DirectoryExists(os);
}

bool CreateDir(std::string_view dir) {
    const std::string os = ToOsPath(dir);
    // Creates one level only, with the mode filtered by the process umask.
    return !os.empty() && ::mkdir(os.c_str(), 0777) == 0;
}

bool RemoveDir(std::string_view dir) {
    const std::string os = ToOsPath(dir);
    return !os.empty() && ::rmdir(os.c_str()) == 0;
}

bool DeleteFile(std::string_view path) {
    const std::string os = ToOsPath(path);
    return !os.empty() && ::unlink(os.c_str()) == 0;
}

bool RenameFile(std::string_view oldName, std::string_view newName) {
    const std::string from = ToOsPath(oldName);
    const std::string to = ToOsPath(newName);
    if (from.empty() || to.empty()) {
        return false;
    }
    // With RENAME_NOREPLACE an existing target fails with EEXIST and ends in false below.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // The file system cannot refuse to replace by itself: check first.
    struct stat st {};
    // lstat, so a target that is a dangling symbolic link still counts as existing.
    if (::lstat(to.c_str(), &st) == 0) {
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

std::optional<AnsiString> ReadFileBytes(std::string_view path) {
    FilePtr file(std::fopen(ToOsPath(path).c_str(), "rb"));
    if (!file) {
        return std::nullopt;
    }
    AnsiString bytes;
    char buffer[65536];
    std::size_t n;
    // Reads 64 KiB chunks until fread returns 0, at end of file or on error.
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        bytes.append(buffer, n);
    }
    if (std::ferror(file.get())) {
        // errno is saved across the fclose, so the caller sees the read error.
        const int error = errno;
        file.reset();
        errno = error;
        return std::nullopt;
    }
    return bytes;
}

TFileWrite WriteFileBytes(std::string_view path, std::string_view bytes) {
    // "wb" truncates an existing file. NotCreated means the open failed; NotWritten means a short
    // write or a failed close.
    FilePtr file(std::fopen(ToOsPath(path).c_str(), "wb"));
    if (!file) {
        return TFileWrite::NotCreated;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    // The close flushes the buffer: a full disk may show only here.
    if (std::fclose(file.release()) != 0 || !written) {
        return TFileWrite::NotWritten;
    }
    return TFileWrite::Written;
}

bool IsPathDelimiter(std::string_view s, int index) {
    // index is 1-based; 0 or past the end gives false. ByteType rejects a '\' that is the trail
    // byte of a double-byte character.
    if (index < 1 || static_cast<std::size_t>(index) > s.size()) {
        return false;
    }
    const char c = s[static_cast<std::size_t>(index - 1)];
    return (c == '\\' || c == '/') && ByteType(s, index) == mbSingleByte;
}

AnsiString ExtractFilePath(std::string_view fileName) {
    const Delimiter d = lastDelimiter(fileName, kPathDelimiters);
    // Keeps the delimiter: "C:\dir\f.txt" gives "C:\dir\".
    return d.pos == std::string_view::npos ? AnsiString()
                                           : AnsiString(fileName.substr(0, d.pos + 1));
}

AnsiString ExtractFileDir(std::string_view fileName) {
    const Delimiter d = lastDelimiter(fileName, kPathDelimiters);
    if (d.pos == std::string_view::npos) {
        return {};
    }
    std::size_t length = d.pos + 1;
    // Drops the trailing delimiter unless it is ':', at position 0, or right after another
    // delimiter. So "C:\dir\f" gives "C:\dir", "C:\f" gives "C:\", "\f" gives "\" and "C:f" gives
    // "C:".
    if (d.pos > 0 && fileName[d.pos] != ':' && !d.afterDelimiter) {
        --length;
    }
    return AnsiString(fileName.substr(0, length));
}

AnsiString ExtractFileName(std::string_view fileName) {
    const Delimiter d = lastDelimiter(fileName, kPathDelimiters);
    // The whole name when there is no delimiter.
    return AnsiString(d.pos == std::string_view::npos ? fileName : fileName.substr(d.pos + 1));
}

AnsiString ExtractFileExt(std::string_view fileName) {
    const Delimiter d = lastDelimiter(fileName, kExtDelimiters);
    // The extension includes its dot: "a.b.txt" gives ".txt", and "dir.x\f" gives "".
    if (d.pos == std::string_view::npos || fileName[d.pos] != '.') {
        return {};
    }
    return AnsiString(fileName.substr(d.pos));
}

AnsiString ChangeFileExt(std::string_view fileName, std::string_view extension) {
    const Delimiter d = lastDelimiter(fileName, kExtDelimiters);
    const std::size_t end =
        d.pos == std::string_view::npos || fileName[d.pos] != '.' ? fileName.size() : d.pos;
    AnsiString out(fileName.substr(0, end));
    // The extension is appended as given, so the caller supplies the dot: "a.txt" with ".bak"
    // gives "a.bak".
    out.append(extension);
    return out;
}

AnsiString IncludeTrailingBackslash(std::string_view path) {
    AnsiString out(path);
    // An empty path becomes "\", since IsPathDelimiter rejects index 0.
    if (!IsPathDelimiter(path, static_cast<int>(path.size()))) {
        out.push_back('\\');
    }
    return out;
}

AnsiString ExcludeTrailingBackslash(std::string_view path) {
    AnsiString out(path);
    // Removes at most one delimiter.
    if (IsPathDelimiter(path, static_cast<int>(path.size()))) {
        out.pop_back();
    }
    return out;
}

bool IsAbsolutePath(std::string_view path) {
    if (path.empty()) {
        return false;
    }
    return path[0] == '/' || path[0] == '\\' ||
           (path.size() >= 2 && isDriveLetter(path[0]) && path[1] == ':');
}

AnsiString ExpandFileName(std::string_view fileName) {
    if (fileName.empty()) {
        return {};
    }
    std::string path = ToOsPath(fileName);
    std::string root = "/";
    // A drive prefix becomes the root "C:/", and "C:rel" is taken as rooted there. Other relative
    // names are joined to the current directory.
    if (path.size() >= 2 && isDriveLetter(path[0]) && path[1] == ':') {
        root = path.substr(0, 2) + "/";
        path.erase(0, 2);
    } else if (path[0] != '/') {
        path = GetCurrentDir() + "/" + path;
    }
    const bool trailingSlash = path.size() > 1 && path.back() == '/';
    std::vector<std::string_view> parts;
    const std::string_view view(path);
    // start <= size so the part after the last slash is also read. Empty parts from "//" and "."
    // are dropped, and ".." never climbs above the root. With cwd "/home/u", "a/../b/./c/" gives
    // "/home/u/b/c/".
    for (std::size_t start = 0; start <= view.size();) {
        std::size_t slash = view.find('/', start);
        if (slash == std::string_view::npos) {
            slash = view.size();
        }
        const std::string_view part = view.substr(start, slash - start);
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = slash + 1;
    }
    AnsiString out = root;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            out.push_back('/');
        }
        out.append(parts[i]);
    }
    // A trailing slash on the input is kept unless the result is the root itself.
    if (trailingSlash && !parts.empty()) {
        out.push_back('/');
    }
    return out;
}

AnsiString GetCurrentDir() {
    std::vector<char> buffer(256);
    // The buffer doubles while getcwd reports ERANGE. Any other error gives an empty string.
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
    return AnsiString(buffer.data());
}

bool SetCurrentDir(std::string_view dir) {
    const std::string os = ToOsPath(dir);
    return !os.empty() && ::chdir(os.c_str()) == 0;
}

AnsiString GetTempPath() {
    AnsiString dir = "/tmp";
    // TMPDIR is used when set and non-empty, else "/tmp". The result always ends with '/'.
    if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && *tmp != '\0') {
        dir = tmp;
    }
    if (dir.back() != '/') {
        dir.push_back('/');
    }
    return dir;
}

AnsiString GetUserName() {
    // sysconf can return -1, and then 16384 bytes are used.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* result = nullptr;
    // Looks up the effective user; failing that it tries $USER, then returns empty.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &result) == 0 &&
        result != nullptr && result->pw_name != nullptr && *result->pw_name != '\0') {
        return AnsiString(result->pw_name);
    }
    if (const char* user = std::getenv("USER"); user != nullptr) {
        return AnsiString(user);
    }
    return {};
}

} // namespace rt
