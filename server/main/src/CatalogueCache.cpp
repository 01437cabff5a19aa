#include "CatalogueCache.h"

#include "TextUtil.h"

namespace kormel::services {

namespace {
// Bounds what one session keeps; a session that outgrows it starts over.
constexpr std::size_t kMaxEntries = 256;
constexpr std::size_t kMaxTranslations = 256;
// Longer bound texts (the caller's values are in them) are translated on every call, so what a
// session keeps stays small however large the values it sends.
constexpr std::size_t kMaxKeptText = 4096;
} // namespace

void CatalogueCache::setEnabled(bool enabled) {
    m_enabled = enabled;
    m_entries.clear();
    m_translations.clear();
}

std::string CatalogueCache::nameOf(std::string_view service, std::string_view key) {
    std::string name = upperAscii(trimBlanks(service));
    name += '\n';
    name += upperAscii(trimBlanks(key));
    return name;
}

CatalogueCache::Kept& CatalogueCache::put(std::string name, Kept kept) {
    auto found = m_entries.find(name);
    if (found != m_entries.end()) {
        found->second = std::move(kept);
        return found->second;
    }
    if (m_entries.size() >= kMaxEntries)
        m_entries.clear();
    return m_entries.emplace(std::move(name), std::move(kept)).first->second;
}

const CatalogueEntry* CatalogueCache::entry(store::Database& db, std::string_view service,
                                            std::string_view key) {
    if (!m_enabled) {
        m_uncached = findCatalogueEntry(db, service, key);
        return m_uncached ? &*m_uncached : nullptr;
    }
    // The stamp is taken before the read: a change committed in between moves the next stamp,
    // so the entry is read again then.
    const std::optional<store::ChangeStamp> stamp = db.changeStamp(store::Database::systemSchema);
    std::string name = nameOf(service, key);
    if (stamp) {
        const auto found = m_entries.find(name);
        if (found != m_entries.end() && found->second.stamp == stamp)
            return found->second.entry ? &*found->second.entry : nullptr;
    }
    Kept& kept = put(std::move(name), Kept{findCatalogueEntry(db, service, key), stamp});
    return kept.entry ? &*kept.entry : nullptr;
}

const CatalogueEntry* CatalogueCache::unverified(std::string_view service,
                                                 std::string_view key) const {
    if (!m_enabled)
        return nullptr;
    const auto found = m_entries.find(nameOf(service, key));
    if (found == m_entries.end() || found->second.stamp || !found->second.entry)
        return nullptr;
    return &*found->second.entry;
}

const CatalogueEntry* CatalogueCache::keep(std::string_view service, std::string_view key,
                                           std::optional<CatalogueEntry> entry) {
    Kept& kept = put(nameOf(service, key), Kept{std::move(entry), std::nullopt});
    return kept.entry ? &*kept.entry : nullptr;
}

const sql::Translation& CatalogueCache::translate(std::string_view text, const sql::Policy& policy,
                                                  const sql::RenderTarget& target) {
    if (!m_enabled || text.size() > kMaxKeptText) {
        m_uncachedTranslation = sql::translateStatement(text, policy, target);
        return m_uncachedTranslation;
    }
    if (auto found = m_translations.find(text); found != m_translations.end())
        return found->second;
    if (m_translations.size() >= kMaxTranslations)
        m_translations.clear();
    return m_translations.emplace(std::string(text), sql::translateStatement(text, policy, target))
        .first->second;
}

} // namespace kormel::services
