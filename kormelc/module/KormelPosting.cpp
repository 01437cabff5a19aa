// The posting shape of a document type by nature.

#include "module/KormelPosting.h"

#include <algorithm>

#include "module/KormelNatureRules.h"
#include "rt/SysUtils.h"

namespace kc {

using rt::AnsiString;

namespace {

// Short names keep each row of the shape table below compact.
constexpr TPostingSide Dr = TPostingSide::Debit;
constexpr TPostingSide Cr = TPostingSide::Credit;

TPostingLine own(TPostingSide side, std::string_view field) {
    return {side, field, TOutsideAccount::None};
}

TPostingLine outside(TPostingSide side, TOutsideAccount account) {
    return {side, {}, account};
}

} // namespace

// Debit lines come before credits in every shape. C0, C2 and C5 share one shape, and any unlisted
// nature gives no lines.
std::vector<TPostingLine> NaturePostingShape(std::string_view nature) {
    using enum TOutsideAccount;
    if (nature == "C0" || nature == "C2" || nature == "C5")
        return {outside(Dr, Asset), own(Cr, "MB006")};
    if (nature == "C1")
        return {outside(Dr, Asset), own(Dr, "MB007"), own(Cr, "MB012")};
    if (nature == "C3")
        return {outside(Dr, AccumulatedDepreciation), own(Dr, "MB006"), own(Dr, "MB014"),
                outside(Cr, Asset), own(Cr, "MB016")};
    if (nature == "C4")
        return {outside(Dr, Receivable), outside(Dr, AccumulatedDepreciation),
                own(Dr, "MB014"),        outside(Cr, Asset),
                own(Cr, "MB008"),        own(Cr, "MB015"),
                own(Cr, "MB016")};
    if (nature == "C6")
        return {outside(Dr, DepreciationExpense), outside(Cr, AccumulatedDepreciation)};
    if (nature == "CC")
        return {outside(Dr, Asset), own(Dr, "MB007"), own(Cr, "MB012"), own(Cr, "MB013")};
    if (nature == "CD")
        return {own(Dr, "MB006"), outside(Cr, ImpairmentProvision)};
    if (nature == "CE")
        return {outside(Dr, ConstructionInProgress), own(Dr, "MB007"), own(Cr, "MB012"),
                own(Cr, "MB008"), own(Cr, "MB015")};
    return {};
}

// Outside lines are always kept, but a record line is dropped when its trimmed value is blank
// unless the nature requires it. For example, CC with MB007 blank gives an Asset debit, an MB012
// credit and an MB013 credit; the last two stay even when blank.
std::vector<TPostingLine> PostingLines(std::string_view nature,
                                       const std::function<AnsiString(std::string_view)>& record) {
    const std::vector<std::string_view> required = NatureRequiredAccounts(nature);
    std::vector<TPostingLine> lines;
    for (const TPostingLine& line : NaturePostingShape(nature)) {
        const bool own = line.Outside == TOutsideAccount::None;
        if (own && rt::Trim(record(line.Field)).empty() &&
            std::find(required.begin(), required.end(), line.Field) == required.end())
            continue;
        lines.push_back(line);
    }
    return lines;
}

// Each part is trimmed and blank parts are skipped, so no double blanks appear. For example,
// sources "13" with datum '1' = "X" and '3' blank give "X".
AnsiString SummaryText(std::string_view sources, const std::function<AnsiString(char)>& datum) {
    AnsiString text;
    for (char digit : sources) {
        const AnsiString part = rt::Trim(datum(digit));
        if (part.empty())
            continue;
        if (!text.empty())
            text += ' ';
        text += part;
    }
    return text;
}

} // namespace kc
