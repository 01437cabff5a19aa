#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace kormel::store::testing {

// A throwaway PostgreSQL cluster for tests: initdb into a temporary folder, a server on a free
// loopback port with durability switched off, stopped and deleted when the object goes. As
// root, the server binaries run as the "postgres" system user (PostgreSQL refuses root).
// Missing binaries or a failed start throw std::runtime_error saying what to install or what
// the server logged, so PostgreSQL tests fail instead of passing silently.
class PgCluster {
public:
    PgCluster();
    ~PgCluster();
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    // The cluster of this test process, started on first use and stopped at exit.
    static PgCluster& shared();

    int port() const { return m_port; }

    // A libpq connection string for a database of this cluster as the superuser "kormel".
    std::string connectionString(const std::string& database = "postgres") const;

    // Creates a new empty database with a name unique in this cluster and returns its
    // connection string; each test takes its own so tests never see each other's tables.
    std::string createDatabase();

private:
    std::string m_binDir;
    std::string m_folder;
    int m_port = 0;
    bool m_running = false;
    bool m_asPostgresUser = false;
    std::uint64_t m_databases = 0;

    // Runs a program (as the postgres user when root) in the cluster folder, output to a log.
    void runTool(const std::string& program, const std::string& logName,
                 const std::initializer_list<std::string>& args) const;
    int runToolStatus(const std::string& program, const std::string& logName,
                      const std::initializer_list<std::string>& args) const;
    void prepareData();
    void start();
    void stop() noexcept;
};

} // namespace kormel::store::testing
