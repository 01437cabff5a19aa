#pragma once

#include "kormel/store/Database.h"

namespace kormel::store {

// A transaction that rolls back when it leaves scope without commit.
class Transaction {
public:
    explicit Transaction(Database& database);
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
