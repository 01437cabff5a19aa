#include "kormel/store/ConnectionPool.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "rt/Log.h"

namespace kormel::store {

namespace {

// A few connections per store and company serve sessions opened one after another, and those
// of a handful of users at once; the rest are opened when needed.
constexpr std::size_t kSharedPerKey = 4;
constexpr std::size_t kSharedTotal = 16;

// The company schema a name stands for; empty when the name is none or not valid.
std::string schemaOf(std::string_view company) {
    return Database::isCompanyName(company) ? Database::companySchema(company) : std::string();
}

} // namespace

ConnectionPool::ConnectionPool(std::size_t perKey, std::size_t total)
    : m_perKey(perKey), m_total(total) {}

ConnectionPool::~ConnectionPool() = default;

std::shared_ptr<ConnectionPool> ConnectionPool::shared() {
    // Sessions hold it too, so it outlives any session that ends while the process exits.
    static const std::shared_ptr<ConnectionPool> pool =
        std::make_shared<ConnectionPool>(kSharedPerKey, kSharedTotal);
    return pool;
}

std::string ConnectionPool::keyOf(const StoreConfig& config, std::string_view companySchema) {
    std::string key = config.backend == Backend::Sqlite ? "sqlite\n" : "postgres\n";
    key += config.folder;
    key += '\n';
    key += config.connection;
    key += '\n';
    key += std::to_string(config.busyTimeoutMs);
    key += '\n';
    key += companySchema;
    return key;
}

std::unique_ptr<Database> ConnectionPool::takeKept(const std::string& key) {
    std::lock_guard guard(m_lock);
    // The most recently given back first: its pages are the likeliest to be cached still.
    for (auto it = m_idle.rbegin(); it != m_idle.rend(); ++it) {
        if (it->key != key)
            continue;
        std::unique_ptr<Database> db = std::move(it->db);
        m_idle.erase(std::next(it).base());
        return db;
    }
    return nullptr;
}

std::unique_ptr<Database> ConnectionPool::take(const StoreConfig& config,
                                               std::string_view company) {
    const std::string schema = schemaOf(company);
    std::vector<std::string> keys{keyOf(config, schema)};
    if (!schema.empty())
        keys.push_back(keyOf(config, ""));
    for (const std::string& key : keys) {
        while (std::unique_ptr<Database> db = takeKept(key)) {
            // A file replaced or removed while the connection waited: it would read the old one.
            if (!db->filesCurrent())
                continue;
            db->setLimits(config.limits);
            return db;
        }
    }
    return Database::open(config);
}

void ConnectionPool::giveBack(const StoreConfig& config, std::unique_ptr<Database> db) {
    if (!db)
        return;
    bool clean = false;
    try {
        clean = db->recycle();
    } catch (const std::exception& e) {
        rt::LogServer.Write(std::string("a connection handed back could not be readied for reuse "
                                        "and is closed: ") +
                            e.what());
    }
    const std::vector<std::string> companies = db->companySchemas();
    // One company per kept connection, so none ever reaches a session of another.
    if (!clean || companies.size() > 1)
        return;
    std::string key = keyOf(config, companies.empty() ? std::string() : companies.front());
    // Closed after the lock is let go: closing may checkpoint the write-ahead log.
    std::unique_ptr<Database> closed;
    std::lock_guard guard(m_lock);
    const auto same = static_cast<std::size_t>(
        std::count_if(m_idle.begin(), m_idle.end(), [&](const Kept& k) { return k.key == key; }));
    if (same >= m_perKey) {
        closed = std::move(db);
        return;
    }
    m_idle.push_back(Kept{std::move(key), std::move(db)});
    if (m_idle.size() > m_total) {
        closed = std::move(m_idle.front().db);
        m_idle.pop_front();
    }
}

void ConnectionPool::closeIdle() {
    std::list<Kept> closed;
    std::lock_guard guard(m_lock);
    closed.swap(m_idle);
}

std::size_t ConnectionPool::idle() const {
    std::lock_guard guard(m_lock);
    return m_idle.size();
}

PooledConnection::PooledConnection(std::shared_ptr<ConnectionPool> pool, StoreConfig config)
    : m_pool(std::move(pool)), m_config(std::move(config)) {}

PooledConnection::~PooledConnection() {
    release();
}

PooledConnection& PooledConnection::operator=(PooledConnection&& other) noexcept {
    if (this != &other) {
        release();
        m_pool = std::move(other.m_pool);
        m_config = std::move(other.m_config);
        m_db = std::move(other.m_db);
    }
    return *this;
}

void PooledConnection::release() {
    if (m_db && m_pool)
        m_pool->giveBack(m_config, std::move(m_db));
    m_db.reset();
}

Database& PooledConnection::operator*() const {
    if (!m_db)
        m_db = m_pool ? m_pool->take(m_config, {}) : Database::open(m_config);
    return *m_db;
}

void PooledConnection::forCompany(std::string_view company) {
    if (m_db) {
        const std::vector<std::string> held = m_db->companySchemas();
        if (held.empty() || (held.size() == 1 && held.front() == schemaOf(company)))
            return;
        release();
    }
    m_db = m_pool ? m_pool->take(m_config, company) : Database::open(m_config);
}

} // namespace kormel::store
