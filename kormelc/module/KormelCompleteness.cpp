// The completeness check of saved document types.

#include "module/KormelCompleteness.h"

#include <algorithm>
#include <iterator>

#include "data/Brokers.h"
#include "module/KormelNatureRules.h"
#include "rt/Exceptions.h"
#include "rt/SysUtils.h"
#include "rt/VariantItems.h"

namespace kc {

using rt::AnsiString;
using rt::Variant;

// The nature is trimmed before it is looked up. Missing follows the order of
// NatureRequiredAccounts, and Unused follows KormelAccountFields. An unknown nature skips both
// lists but is still reported, so nullopt means a known nature with nothing missing and nothing
// unused.
std::optional<TTypeFinding> CheckTypeAccounts(const TRecordText& record) {
    TTypeFinding finding;
    finding.Nature = rt::Trim(record("MB001"));
    finding.Type = record("MB002");
    finding.TypeName = record("MB002C");
    finding.UnknownNature = !IsDocumentNature(finding.Nature);
    // A field that holds only spaces counts as empty.
    const auto filled = [&record](std::string_view field) {
        return !rt::Trim(record(field)).empty();
    };
    if (!finding.UnknownNature) {
        for (std::string_view field : NatureRequiredAccounts(finding.Nature))
            if (!filled(field))
                finding.Missing.push_back(field);
        for (std::string_view field : KormelAccountFields)
            if (filled(field) && !NatureUsesAccount(finding.Nature, field))
                finding.Unused.push_back(field);
    }
    if (!finding.UnknownNature && finding.Missing.empty() && finding.Unused.empty())
        return std::nullopt;
    return finding;
}

// The record lambda finds a field's column by its position in SavedTypeColumns: "MB006" is index
// 3, so it reads row[3]. A field outside that list reads as "".
std::vector<TTypeFinding> FindIncompleteTypes(const Variant& rows) {
    constexpr int columns = static_cast<int>(std::size(SavedTypeColumns));
    std::vector<TTypeFinding> findings;
    for (const std::vector<Variant>& row : rt::VarTableRows(rows, columns)) {
        const auto record = [&row](std::string_view field) {
            const auto* found =
                std::find(std::begin(SavedTypeColumns), std::end(SavedTypeColumns), field);
            if (found == std::end(SavedTypeColumns))
                return AnsiString();
            return rt::VarToStr(
                row[static_cast<std::size_t>(found - std::begin(SavedTypeColumns))]);
        };
        if (std::optional<TTypeFinding> finding = CheckTypeAccounts(record))
            findings.push_back(std::move(*finding));
    }
    return findings;
}

// The query is sent with an empty parameter array. If it returns false and rows is still non-empty
// (the "?" marker or anything else), the call raises. If it returns false and rows is Empty, that
// Empty is passed on as the answer.
std::vector<TTypeFinding> ReadIncompleteTypes(TBrokers& brokers) {
    // A refused or failed call leaves the marker where an empty answer leaves Empty.
    const Variant unanswered(AnsiString("?"));
    Variant rows = unanswered;
    const bool found = brokers.QueryData(SavedTypesService, SavedTypesKey, rows,
                                         rt::VarArrayOf(std::span<const Variant>()));
    if (!found && !rt::VarIsEmpty(rows))
        throw rt::Exception("The saved document types cannot be read from the server");
    return FindIncompleteTypes(rows);
}

} // namespace kc
