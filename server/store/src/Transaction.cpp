#include "kormel/store/Transaction.h"

#include <string>

#include "rt/Log.h"

namespace kormel::store {

Transaction::Transaction(Database& database) : m_database(database) {
    m_database.begin();
    m_active = true;
}

Transaction::Transaction(Database& database, std::string_view schema) : m_database(database) {
    m_database.beginWriting(schema);
    m_active = true;
}

Transaction::~Transaction() {
    if (!m_active)
        return;
    try {
        m_database.rollback();
    } catch (const StoreError& e) {
        // A broken connection has already lost the transaction; nothing more to undo.
        rt::LogServer.Write(std::string("rollback in Transaction's destructor failed: ") +
                            e.what());
    }
}

void Transaction::commit() {
    if (!m_active)
        throw StoreError(m_database.backend(), ErrorKind::Usage, "",
                         "commit of a finished transaction", "");
    m_active = false; // a failed commit leaves nothing to roll back
    m_database.commit();
}

void Transaction::rollback() {
    if (!m_active)
        return;
    m_active = false;
    m_database.rollback();
}

} // namespace kormel::store
