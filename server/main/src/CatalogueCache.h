#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "kormel/services/Catalogue.h"
#include "kormel/sql/FrontEnd.h"
#include "kormel/store/Database.h"

namespace kormel::services {

// What the catalogue services of one session keep between calls, so a call repeats neither the
// read of its catalogue entry nor the parse, check and render of its query:
// - entries of QRYCAT, kept while the store's change stamp of the system schema stays the same;
//   a backend without a cheap stamp reads the entry on every call, and the entry it read last
//   (unverified) lets the caller send the entry's query together with that read;
// - translations of bound catalogue texts, by exact text, under one policy and target: the
//   owner calls resetTranslations() whenever its policy or target changes.
class CatalogueCache {
public:
    // The entry of service/key (compared ignoring ASCII case), or nothing; the reference
    // holds until the next call.
    const CatalogueEntry* entry(store::Database& db, std::string_view service,
                                std::string_view key);

    // The entry of service/key as last read on a backend without a change stamp, not known to
    // be current; nothing when there is none (or the backend has a stamp).
    const CatalogueEntry* unverified(std::string_view service, std::string_view key) const;
    // Keeps an entry just read (nothing: no such entry) on a backend without a change stamp,
    // and answers it.
    const CatalogueEntry* keep(std::string_view service, std::string_view key,
                               std::optional<CatalogueEntry> entry);

    // The translation of text under policy and target.
    const sql::Translation& translate(std::string_view text, const sql::Policy& policy,
                                      const sql::RenderTarget& target);
    void resetTranslations() { m_translations.clear(); }

    // Off: every call reads and translates again (the simple path, for comparison).
    void setEnabled(bool enabled);

private:
    struct Kept {
        std::optional<CatalogueEntry> entry;     // nothing: no such entry when read
        std::optional<store::ChangeStamp> stamp; // nothing: unverified
    };

    static std::string nameOf(std::string_view service, std::string_view key);
    Kept& put(std::string name, Kept kept);

    bool m_enabled = true;
    std::map<std::string, Kept, std::less<>> m_entries; // by upper-case "SERVICE\nKEY"
    std::map<std::string, sql::Translation, std::less<>> m_translations;
    std::optional<CatalogueEntry> m_uncached; // read with the cache off
    sql::Translation m_uncachedTranslation;
};

} // namespace kormel::services
