/*
 * Starts a private PostgreSQL server for tests and removes it afterwards. The constructor finds
 * the server binaries and makes a temporary folder, handed to the postgres user when running as
 * root. It copies the data directory from a per-user initdb cache kept behind a file lock, then
 * starts the server with pg_ctl on a loopback port, trying a new port after a failed start. Every
 * tool runs through runToolStatus, which appends the tool's output to a log in the folder so that
 * errors can quote its end. A failure during construction stops the server and deletes the folder
 * before rethrowing.
 */
#include "kormel/store/PgCluster.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

// Passed to posix_spawnp so the spawned tools inherit this process's environment, including the
// PATH used to find runuser and cp.
extern char** environ;

namespace kormel::store::testing {

namespace fs = std::filesystem;

namespace {

// How many ports start() tries before it gives up.
constexpr int kStartAttempts = 5;

bool hasTools(const fs::path& dir) {
    return fs::exists(dir / "initdb") && fs::exists(dir / "pg_ctl") && fs::exists(dir / "postgres");
}

// Where initdb, pg_ctl and postgres are: pg_config's answer, else the newest Debian version.
std::string findBinDir() {
    // Only the first output line is read; a missing pg_config or a folder without all three tools
    // falls through to the directory scan.
    if (FILE* pipe = popen("pg_config --bindir 2>/dev/null", "r")) {
        char line[4096] = {};
        const bool read = fgets(line, sizeof line, pipe) != nullptr;
        pclose(pipe);
        std::string dir = read ? line : "";
        while (!dir.empty() && (dir.back() == '\n' || dir.back() == '\r'))
            dir.pop_back();
        if (!dir.empty() && hasTools(dir))
            return dir;
    }
    std::vector<std::pair<int, fs::path>> found;
    std::error_code ec;
    // With the error code, a missing /usr/lib/postgresql yields no entries, so the scan ends in
    // the "not found" error instead of an exception from the iterator.
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        const std::string name = entry.path().filename().string();
        if (hasTools(entry.path() / "bin") && std::all_of(name.begin(), name.end(), ::isdigit))
            found.emplace_back(std::stoi(name), entry.path() / "bin");
    }
    if (found.empty())
        throw std::runtime_error(
            "PostgreSQL server binaries (initdb, pg_ctl, postgres) not found via pg_config "
            "--bindir or in /usr/lib/postgresql/*/bin: install the 'postgresql' package "
            "(scripts/install-deps.sh does)");
    // Pairs compare by version number first, so with folders 14 and 16 both holding the tools, the
    // 16 one is chosen.
    return std::max_element(found.begin(), found.end())->second.string();
}

// A port nobody listens on now; the server may still lose it to a race, so start() retries.
int freePort() {
    // Binding to port 0 lets the kernel pick a free port, which getsockname reads back. The socket
    // is then closed so the server can bind the port itself.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        throw std::runtime_error("socket() failed while looking for a free port");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    // A port of 0 here means bind or getsockname failed.
    if (port == 0)
        throw std::runtime_error("no free loopback port for the test PostgreSQL cluster");
    return port;
}

// The last 2000 characters of a log, or all of it when shorter: enough to show a tool's error
// without flooding the exception text. An unreadable file gives an empty string.
std::string tail(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    std::string all = text.str();
    return all.size() > 2000 ? all.substr(all.size() - 2000) : all;
}

// Deleters that let unique_ptr free the libpq connection and result on every path, including
// throws.
struct Finish {
    void operator()(PGconn* conn) const { PQfinish(conn); }
};
struct Clear {
    void operator()(PGresult* result) const { PQclear(result); }
};

} // namespace

// The binaries are found first, so a missing install fails before any folder exists.
PgCluster::PgCluster() : m_binDir(findBinDir()) {
    std::string pattern = (fs::temp_directory_path() / "kormel-pg-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern holds the created folder's real path
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder for the test cluster");
    m_folder = pattern;
    try {
        if (geteuid() == 0) {
            const passwd* user = getpwnam("postgres");
            if (user == nullptr)
                throw std::runtime_error("running as root and there is no 'postgres' user to "
                                         "run the test cluster as: install the 'postgresql' "
                                         "package");
            // The tools run as postgres, so they need to own the folder to write the data
            // directory and logs into it.
            if (chown(m_folder.c_str(), user->pw_uid, user->pw_gid) != 0)
                throw std::runtime_error("cannot hand " + m_folder + " to the postgres user");
            m_asPostgresUser = true;
        }
        prepareData();
        start();
    } catch (...) {
        // stop() does nothing unless start() succeeded, so this cleanup suits a failure at any
        // step.
        stop();
        std::error_code ec;
        fs::remove_all(m_folder, ec);
        throw;
    }
}

PgCluster::~PgCluster() {
    stop();
    std::error_code ec;
    fs::remove_all(m_folder, ec);
}

PgCluster& PgCluster::shared() {
    // Built on the first call and destroyed at program exit, which runs the destructor and so
    // stops the server and deletes its folder.
    static PgCluster cluster;
    return cluster;
}

// Returns the tool's exit status, or -1 when it could not be spawned or did not exit normally, for
// example when killed by a signal.
int PgCluster::runToolStatus(const std::string& program, const std::string& logName,
                             const std::initializer_list<std::string>& args) const {
    std::vector<std::string> argv;
    if (m_asPostgresUser)
        argv = {"runuser", "-u", "postgres", "--"};
    argv.push_back(program);
    argv.insert(argv.end(), args.begin(), args.end());
    // The pointers refer into argv's strings, which stay alive until the spawn below has run.
    std::vector<char*> pointers;
    for (std::string& a : argv)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);

    // The tools run in the cluster folder: root's working folder may be closed to postgres.
    const std::string log = m_folder + "/" + logName;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdin is /dev/null, its stdout is appended to the log, and its stderr goes to
    // the same log.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, m_folder.c_str());
    pid_t pid = 0;
    const int spawned =
        posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    // waitpid is retried when a signal interrupts it, so the real exit status is still collected.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void PgCluster::runTool(const std::string& program, const std::string& logName,
                        const std::initializer_list<std::string>& args) const {
    if (runToolStatus(program, logName, args) != 0)
        throw std::runtime_error("test PostgreSQL cluster: " + program + " failed:\n" +
                                 tail(m_folder + "/" + logName));
}

// initdb takes most of a cluster's start-up, so its output is made once per machine, user and
// server version and kept in the temporary folder; each cluster starts from a copy of it.
void PgCluster::prepareData() {
    // The cache is keyed by user id and a hash of the binary folder, so different users or server
    // installs never share one.
    const fs::path cache =
        fs::temp_directory_path() / ("kormel-pg-template-" + std::to_string(geteuid()) + "-" +
                                     std::to_string(std::hash<std::string>{}(m_binDir)));
    const std::string lockPath = cache.string() + ".lock";
    const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // The exclusive lock makes concurrent test processes wait while one builds the cache, and
    // keeps any process from copying a half-built one. Unlock releases it when the descriptor
    // closes at the end of this function.
    if (lock < 0 || flock(lock, LOCK_EX) != 0) {
        if (lock >= 0)
            ::close(lock);
        throw std::runtime_error("cannot lock " + lockPath);
    }
    struct Unlock {
        int fd;
        ~Unlock() { ::close(fd); }
    } unlock{lock};
    // PG_VERSION marks a finished cache. initdb writes into a ".building" folder that is renamed
    // only on success, so an interrupted run leaves nothing at the cache's name; leftovers from
    // one are removed first.
    if (!fs::exists(cache / "PG_VERSION")) {
        const std::string building = cache.string() + ".building";
        std::error_code ec;
        fs::remove_all(building, ec);
        fs::remove_all(cache, ec);
        runTool(m_binDir + "/initdb", "initdb.log",
                {"-D", building, "-A", "trust", "-U", "kormel", "--encoding=UTF8", "--locale=C",
                 "--no-sync"});
        fs::rename(building, cache);
    }
    // cp -a keeps the owner and permissions of the copied files, which the server checks on its
    // data directory.
    runTool("cp", "copy.log", {"-a", cache.string(), m_folder + "/data"});
}

void PgCluster::start() {
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        // Each attempt takes a new port, because the last one may have been taken between
        // freePort() and the server's bind.
        m_port = freePort();
        // -k puts the server's Unix socket in the cluster folder. The three settings drop
        // durability to make the server faster for tests.
        const std::string options = "-c listen_addresses=127.0.0.1 -p " + std::to_string(m_port) +
                                    " -k " + m_folder +
                                    " -c fsync=off -c synchronous_commit=off"
                                    " -c full_page_writes=off";
        // -w makes pg_ctl wait, up to the 30 seconds given by -t, until the server accepts
        // connections, so a zero status means it is ready.
        if (runToolStatus(m_binDir + "/pg_ctl", "pg_ctl.log",
                          {"-D", m_folder + "/data", "-l", m_folder + "/server.log", "-w", "-t",
                           "30", "-o", options, "start"}) == 0) {
            m_running = true;
            return;
        }
    }
    throw std::runtime_error("test PostgreSQL cluster did not start:\n" +
                             tail(m_folder + "/server.log"));
}

void PgCluster::stop() noexcept {
    if (!m_running)
        return;
    // The flag is cleared first, so a second call, as from the destructor after a failed
    // constructor, does nothing.
    m_running = false;
    try {
        // Immediate mode stops the server at once without a clean shutdown, which is enough for a
        // cluster that is deleted next.
        runToolStatus(m_binDir + "/pg_ctl", "pg_ctl.log",
                      {"-D", m_folder + "/data", "-m", "immediate", "stop"});
    } catch (...) {
        // Nothing more can be done for a server that will not stop; the folder still goes.
    }
}

std::string PgCluster::connectionString(const std::string& database) const {
    // No password is needed: initdb was run with -A trust and -U kormel.
    return "host=127.0.0.1 port=" + std::to_string(m_port) + " user=kormel dbname=" + database +
           " connect_timeout=10";
}

std::string PgCluster::createDatabase() {
    // Names come from a per-object counter, so this cluster's databases are test_1, test_2 and so
    // on.
    const std::string name = "test_" + std::to_string(++m_databases);
    std::unique_ptr<PGconn, Finish> conn(PQconnectdb(connectionString().c_str()));
    if (PQstatus(conn.get()) != CONNECTION_OK)
        throw std::runtime_error("cannot reach the test cluster: " +
                                 std::string(PQerrorMessage(conn.get())));
    std::unique_ptr<PGresult, Clear> result(
        PQexec(conn.get(), ("CREATE DATABASE " + name + " TEMPLATE template0").c_str()));
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK)
        throw std::runtime_error("cannot create test database " + name + ": " +
                                 PQresultErrorMessage(result.get()));
    return connectionString(name);
}

} // namespace kormel::store::testing
