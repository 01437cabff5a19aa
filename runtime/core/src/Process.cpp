// The process and its modules: module file names and starting programs like the platform's shell.

#include "rt/FileUtils.h"
#include "rt/Log.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rt {

namespace {

// Value the platform's ShellExecute returns on success (any value above 32 means success).
constexpr Integer kShellOk = 42;
constexpr Integer kErrorFileNotFound = 2;
constexpr Integer kErrorPathNotFound = 3;
constexpr Integer kErrorAccessDenied = 5;
constexpr Integer kErrorOutOfMemory = 8;
constexpr Integer kErrorBadFormat = 11;
constexpr Integer kErrorNoAssociation = 31;

AnsiString executablePath() {
    std::vector<char> buffer(256);
    while (true) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) {
            return {};
        }
        if (static_cast<std::size_t>(n) < buffer.size()) {
            return AnsiString(buffer.data(), static_cast<std::size_t>(n));
        }
        buffer.resize(buffer.size() * 2);
    }
}

// "http:...", "mailto:..." — a scheme of two or more characters, so "C:\x" is no URL.
bool isUrl(std::string_view s) {
    const std::size_t colon = s.find(':');
    if (colon == std::string_view::npos || colon < 2) {
        return false;
    }
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = s[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!letter && !(i > 0 && other)) {
            return false;
        }
    }
    return true;
}

// Splits a parameter text at blanks; "double quotes" group blanks into one argument.
std::vector<std::string> splitParams(std::string_view params) {
    std::vector<std::string> args;
    std::string current;
    bool inQuotes = false;
    bool pending = false;
    for (char c : params) {
        if (c == '"') {
            inQuotes = !inQuotes;
            pending = true;
        } else if ((c == ' ' || c == '\t') && !inQuotes) {
            if (pending) {
                args.push_back(std::move(current));
                current.clear();
                pending = false;
            }
        } else {
            current.push_back(c);
            pending = true;
        }
    }
    if (pending) {
        args.push_back(std::move(current));
    }
    return args;
}

// Full path of program found on $PATH, "" when absent.
std::string findOnPath(std::string_view program) {
    const char* pathEnv = std::getenv("PATH");
    const std::string_view path = pathEnv != nullptr ? pathEnv : "/usr/local/bin:/usr/bin:/bin";
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t colon = path.find(':', start);
        if (colon == std::string_view::npos) {
            colon = path.size();
        }
        std::string dir(path.substr(start, colon - start));
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + std::string(program);
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = colon + 1;
    }
    return {};
}

void writeAll(int fd, const void* data, std::size_t size) {
    while (::write(fd, data, size) < 0 && errno == EINTR) {
    }
}

// Starts args[0] with args in a new session and does not wait for it (a middle process exits at
// once, so no zombie is left). Returns 0 when the program was started, else the errno of the
// failing step.
int spawnDetached(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);

    // The program's start is reported through a close-on-exec pipe: end of file means exec
    // succeeded, an int is the errno of the failure.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        return errno;
    }
    const pid_t middle = ::fork();
    if (middle < 0) {
        const int err = errno;
        ::close(report[0]);
        ::close(report[1]);
        return err;
    }
    if (middle == 0) {
        // Only async-signal-safe calls from here on.
        ::close(report[0]);
        ::setsid();
        const pid_t program = ::fork();
        if (program != 0) {
            if (program < 0) {
                const int err = errno;
                writeAll(report[1], &err, sizeof(err));
            }
            ::_exit(0);
        }
        const int devNull = ::open("/dev/null", O_RDWR);
        if (devNull >= 0) {
            ::dup2(devNull, STDIN_FILENO);
            ::dup2(devNull, STDOUT_FILENO);
            if (devNull > STDERR_FILENO) {
                ::close(devNull);
            }
        }
        ::execv(argv[0], argv.data());
        const int err = errno;
        writeAll(report[1], &err, sizeof(err));
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    int childError = 0;
    ssize_t n = 0;
    while ((n = ::read(report[0], &childError, sizeof(childError))) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    return n == static_cast<ssize_t>(sizeof(childError)) ? childError : 0;
}

Integer shellErrorOf(int err) {
    switch (err) {
    case 0:
        return kShellOk;
    case ENOENT:
        return kErrorFileNotFound;
    case ENOTDIR:
        return kErrorPathNotFound;
    case EACCES:
    case EPERM:
        return kErrorAccessDenied;
    case ENOEXEC:
        return kErrorBadFormat;
    case ENOMEM:
    case EAGAIN:
        return kErrorOutOfMemory;
    default:
        return kErrorNoAssociation;
    }
}

Integer shellOpen(std::string_view file, std::string_view params) {
    std::vector<std::string> args;
    if (isUrl(file)) {
        args = {std::string(), std::string(file)};
    } else {
        const std::string path = ToOsPath(file);
        struct stat st {};
        if (path.empty() || ::stat(path.c_str(), &st) != 0) {
            return path.empty() ? kErrorFileNotFound : shellErrorOf(errno);
        }
        if (S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0) {
            args.push_back(path);
            for (std::string& p : splitParams(params)) {
                args.push_back(std::move(p));
            }
            return shellErrorOf(spawnDetached(args));
        }
        args = {std::string(), path};
    }
    args[0] = findOnPath("xdg-open");
    if (args[0].empty()) {
        return kErrorNoAssociation;
    }
    return shellErrorOf(spawnDetached(args));
}

} // namespace

AnsiString GetModuleFileName(const void* addressInModule) {
    if (addressInModule == nullptr) {
        return executablePath();
    }
    Dl_info info{};
    link_map* map = nullptr;
    // The loaded object holding the address, found without the symbol search of dladdr; an
    // address it does not place is left to dladdr.
    dl_find_object found{};
    if (::_dl_find_object(const_cast<void*>(addressInModule), &found) == 0 &&
        found.dlfo_link_map != nullptr) {
        map = found.dlfo_link_map;
    } else if (::dladdr1(addressInModule, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) ==
               0) {
        return {};
    }
    // The main program's entry in the link map has an empty name.
    if (map != nullptr && (map->l_name == nullptr || *map->l_name == '\0')) {
        return executablePath();
    }
    const char* name = map != nullptr ? map->l_name : info.dli_fname;
    if (name == nullptr || *name == '\0') {
        return {};
    }
    return ExpandFileName(name);
}

Integer ShellExecute(std::string_view verb, std::string_view file, std::string_view params) {
    std::string lowered(verb);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    if (lowered.empty() || lowered == "open") {
        return shellOpen(file, params);
    }
    if (lowered == "properties") {
        // The desktop has no properties dialog to hand a file to (rt/ui/FileProperties.h
        // shows one of ours).
        LogRuntime.Write("ShellExecute: no properties window for " + std::string(file));
        return kErrorNoAssociation;
    }
    return kErrorNoAssociation;
}

} // namespace rt
