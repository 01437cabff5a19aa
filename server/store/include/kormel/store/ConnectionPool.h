#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "kormel/store/Database.h"
#include "kormel/store/StoreConfig.h"

namespace kormel::store {

// Connections that sessions handed back, kept for the next session of the same store and
// company so it need not open and attach again. A kept connection holds one company's schema at
// most and is given only to a session of that company (or to one that attaches its company
// itself). Thread-safe: sessions take and hand back from their own threads; a connection is in
// one session's hands or in the pool, never both.
class ConnectionPool {
public:
    // Idle connections kept per store and company, and in all.
    ConnectionPool(std::size_t perKey, std::size_t total);
    ~ConnectionPool();
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    // The server's pool.
    static std::shared_ptr<ConnectionPool> shared();

    // A connection to the store with the company's schema attached (an empty company: none),
    // under the config's limits: a kept one of that company, else a kept one without a company
    // that the caller attaches its company to, else a new one. A company name that is not
    // valid counts as none.
    std::unique_ptr<Database> take(const StoreConfig& config, std::string_view company);
    // Keeps a connection for the next session of its store and company when it can be made
    // clean (Database::recycle); closes it otherwise or when the pool is full.
    void giveBack(const StoreConfig& config, std::unique_ptr<Database> db);
    // Closes every kept connection (at server shutdown).
    void closeIdle();
    std::size_t idle() const;

private:
    struct Kept {
        std::string key;
        std::unique_ptr<Database> db;
    };
    static std::string keyOf(const StoreConfig& config, std::string_view companySchema);
    // The kept connection of the key, taken out of the pool; null when none.
    std::unique_ptr<Database> takeKept(const std::string& key);

    std::size_t m_perKey;
    std::size_t m_total;
    mutable std::mutex m_lock;
    // Most recently given back last.
    std::list<Kept> m_idle;
};

// One session's connection: taken from a pool when first used and handed back when the
// session ends. Move-only.
class PooledConnection {
public:
    PooledConnection() = default;
    PooledConnection(std::shared_ptr<ConnectionPool> pool, StoreConfig config);
    ~PooledConnection();
    PooledConnection(PooledConnection&&) noexcept = default;
    PooledConnection& operator=(PooledConnection&& other) noexcept;

    // The connection; takes one without a company when none is held yet. Const as a pointer's
    // dereference is: the connection is not part of the holder's value.
    Database& operator*() const;
    Database* operator->() const { return &**this; }

    // Makes the connection one that holds no company but this one: one holding another
    // company's schema goes back to the pool and a connection of this company takes its place.
    // Call between statements only (no transaction open, nothing read from it kept).
    void forCompany(std::string_view company);

private:
    void release();

    std::shared_ptr<ConnectionPool> m_pool;
    StoreConfig m_config;
    // Taken on first use, so mutable.
    mutable std::unique_ptr<Database> m_db;
};

} // namespace kormel::store
