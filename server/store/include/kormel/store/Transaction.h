#pragma once

#include "kormel/store/Database.h"

namespace kormel::store {

// A transaction that rolls back when it leaves scope without commit.
class Transaction {
public:
    explicit Transaction(Database& database);
    // A transaction that writes only the tables of schema (Database::beginWriting).
    Transaction(Database& database, std::string_view schema);
    ~Transaction();

    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();
    void rollback();
    bool active() const { return m_active; }

private:
    Database& m_database; // observer; the database outlives the transaction
    bool m_active = false;
};

} // namespace kormel::store
