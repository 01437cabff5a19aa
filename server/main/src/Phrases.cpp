// GetPhrases of "KormelServer.Services": the common phrases the host's phrase window lists.

#include <string>

#include "Guarded.h"
#include "StoreUtil.h"
#include "TextUtil.h"
#include "VariantRows.h"
#include "kormel/app/CodeBorder.h"
#include "kormel/services/KormelServices.h"
#include "kormel/store/Database.h"
#include "rt/Exceptions.h"

namespace kormel::services {

rt::Variant TKormelServices::GetPhrases(std::vector<rt::Variant>& args) {
    return guarded(m_identity.company.codePage, [&] {
        // Phrases are personal: a session reads its own user's only.
        const SessionIdentity& identity = servicesForUserCall(args, "GetPhrases").identity();
        // The user's own phrases first, then the company's, then those of every company.
        const std::string sql =
            "SELECT \"PH004\" FROM " + systemTable("PHRASES") +
            " WHERE (\"PH001\" = " + placeholder(*m_db, 1) +
            " OR \"PH001\" = '') AND (\"PH002\" = " + placeholder(*m_db, 2) +
            " OR \"PH002\" = '') ORDER BY \"PH002\" DESC, \"PH001\" DESC, \"PH003\"";
        const store::ResultSet rs =
            m_db->query(sql, {identity.company.id, std::string(trimBlanks(identity.user))});
        if (rs.rows.empty())
            return rt::Variant();
        app::CodeBorder border(identity.company.codePage);
        std::vector<rt::Variant> phrases;
        for (const auto& row : rs.rows)
            phrases.emplace_back(rt::AnsiString(border.toClient(valueText(row[0]))));
        return rt::VarArrayOf(phrases);
    });
}

} // namespace kormel::services
