// The link rows and the condition a link hands to the linked program.

#include "forms/ProgramLink.h"

#include "rt/SysUtils.h"
#include "rt/VariantItems.h"

namespace kc {

using rt::AnsiString;

namespace {

// The text of a value inside a literal: its quotes doubled.
AnsiString literal(std::string_view value) {
    // Doubling is what keeps a value inside the quotes the callers put around it: ab'c becomes
    // ab''c, so the literal still ends at the caller's closing quote.
    return rt::StringReplace(AnsiString(value), "'", "''", rt::rfReplaceAll);
}

} // namespace

std::vector<TProgramLink> ProgramLinksOf(const rt::Variant& rows) {
    std::vector<TProgramLink> links;
    // Each row is read as ten columns in the order of ProgramLinkColumns, and the fields of
    // TProgramLink are filled by position, so the two lists must stay in the same order.
    for (const std::vector<rt::Variant>& row : rt::VarTableRows(rows, 10)) {
        auto text = [&](int i) { return rt::VarToStr(row[static_cast<std::size_t>(i)]); };
        links.push_back({text(0), text(1), text(2), text(3), text(4), text(5), text(6), text(7),
                         text(8), text(9)});
    }
    return links;
}

const TProgramLink* ChooseProgramLink(const std::vector<TProgramLink>& links,
                                      const AnsiString& discriminatorValue) {
    if (links.empty())
        return nullptr;
    // A blank discriminator on the first row decides alone: that row is taken whatever
    // discriminatorValue is, and the other rows are not looked at.
    if (rt::Trim(links.front().Discriminator).empty())
        return &links.front();
    for (const TProgramLink& link : links) {
        const AnsiString value = rt::Trim(link.Value);
        // The match is exact against the untrimmed discriminatorValue, and rows with a blank value
        // are skipped, so an empty discriminatorValue never matches.
        if (!value.empty() && value == discriminatorValue)
            return &link;
    }
    return nullptr;
}

AnsiString ProgramLinkCondition(const TProgramLink& link, std::string_view a, std::string_view b,
                                int dialect) {
    const bool sameSource = rt::SameText(link.Source1, link.Source2);
    const bool sameTarget = rt::SameText(link.Target1, link.Target2);
    const AnsiString& t1 = link.Target1;
    const AnsiString& t2 = link.Target2;
    const AnsiString& sep = link.Separator;
    if (sameSource && sameTarget) {
        if (a.empty())
            return {};
        return t1 + "='" + literal(a) + "'";
    }
    if (!sameSource && !sameTarget) {
        if (a.empty() && b.empty())
            return {};
        return t1 + "='" + literal(a) + "' and " + t2 + "='" + literal(b) + "'";
    }
    // Two source fields, one target: the values are joined by the separator, e.g. a "A1", b "07",
    // separator "-" give T1='A1-07'.
    if (!sameSource) {
        if (a.empty() && b.empty())
            return {};
        return t1 + "='" + literal(a) + literal(sep) + literal(b) + "'";
    }
    // One source value split over two target fields.
    if (!sep.empty()) {
        // Only the first separator splits: a "A1-07" with "-" gives a1 "A1" and a2 "07". Dialect 0
        // then compares SUBSTRING(T1,1,2)+'-'+SUBSTRING(T2,1,2) and the other dialect T1||'-'||T2,
        // both with 'A1-07'.
        const std::size_t at = a.find(std::string_view(sep));
        const std::string_view a1 = at == std::string_view::npos ? a : a.substr(0, at);
        const std::string_view a2 =
            at == std::string_view::npos ? std::string_view() : a.substr(at + sep.size());
        if (a1.empty() && a2.empty())
            return {};
        const AnsiString value = "='" + literal(a1) + literal(sep) + literal(a2) + "'";
        if (dialect == 0)
            return "SUBSTRING(" + t1 + ",1," + rt::IntToStr(static_cast<int>(a1.size())) + ")+'" +
                   literal(sep) + "'+SUBSTRING(" + t2 + ",1," +
                   rt::IntToStr(static_cast<int>(a2.size())) + ")" + value;
        return t1 + "||'" + literal(sep) + "'||" + t2 + value;
    }
    if (a.empty())
        return {};
    // Without a separator the two target fields are compared concatenated, with at most the first
    // 15 characters of a.
    return (dialect == 0 ? t1 + t2 : t1 + "||" + t2) + "='" + literal(a.substr(0, 15)) + "'";
}

} // namespace kc
