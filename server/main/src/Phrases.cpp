// GetPhrases of "KormelServer.Services": the common phrases the host's phrase window lists.

#include <exception>
#include <string>

#include "StoreUtil.h"
#include "TextUtil.h"
#include "VariantRows.h"
#include "kormel/app/CodeBorder.h"
#include "kormel/services/KormelServices.h"
#include "kormel/store/Database.h"
#include "rt/Exceptions.h"

namespace kormel::services {

rt::Variant TKormelServices::GetPhrases(std::vector<rt::Variant>& args) {
    try {
        app::CodeBorder ascii(936);
        const std::string user = args.empty() ? std::string() : storeText(args[0], ascii);
        const std::string company = args.size() < 2 ? std::string() : storeText(args[1], ascii);
        // Phrases are personal: a session reads its own user's only.
        if (!m_identity.trusted) {
            if (!trimBlanks(user).empty() &&
                upperAscii(trimBlanks(user)) != upperAscii(m_identity.user))
                throw ServiceError("user " + user + " is not the user of this session");
        } else if (trimBlanks(user).empty() || trimBlanks(company).empty()) {
            throw ServiceError("GetPhrases needs the user and the company");
        }
        const SessionIdentity& identity = servicesFor(company, user).identity();
        // The user's own phrases first, then the company's, then those of every company.
        const std::string sql =
            "SELECT \"PH004\" FROM " + systemTable("PHRASES") +
            " WHERE (\"PH001\" = " + placeholder(*m_db, 1) +
            " OR \"PH001\" = '') AND (UPPER(\"PH002\") = " + placeholder(*m_db, 2) +
            " OR \"PH002\" = '') ORDER BY \"PH002\" DESC, \"PH001\" DESC, \"PH003\"";
        const store::ResultSet rs =
            m_db->query(sql, {identity.company.id, upperAscii(trimBlanks(identity.user))});
        if (rs.rows.empty())
            return rt::Variant();
        app::CodeBorder border(identity.company.codePage);
        std::vector<rt::Variant> phrases;
        for (const auto& row : rs.rows)
            phrases.emplace_back(rt::AnsiString(border.toClient(valueText(row[0]))));
        return rt::VarArrayOf(phrases);
    } catch (const rt::Exception&) {
        throw;
    } catch (const std::exception& e) {
        app::CodeBorder border(m_identity.company.codePage);
        throw rt::EOleException(rt::AnsiString(border.toClient(e.what())), rt::E_UNEXPECTED,
                                "KormelServer.Services");
    }
}

} // namespace kormel::services
