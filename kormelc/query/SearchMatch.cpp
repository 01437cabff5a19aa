// The find dialog's matching rules and its walk over a grid's records.

#include "query/SearchMatch.h"

#include "lang/CodeTables.h"
#include "lang/LanguageTable.h"
#include "rt/CodePage.h"
#include "rt/SysUtils.h"
#include "rt/data/DataSet.h"
#include "rt/data/Field.h"
#include "rt/ui/DBGrids.h"

namespace kc {

using rt::AnsiString;

// Only the cell loses trailing blanks; the searched text keeps its blanks. The fold runs before
// upper-casing, so a fold that depends on case sees the original letters. AnsiPos gives a 1-based
// position, so a result above 0 means the text was found.
bool SearchCellMatches(std::string_view cell, std::string_view text, const TSearchMatchRule& rule) {
    AnsiString left = rt::TrimRight(cell);
    AnsiString right(text);
    if (rule.Fold) {
        left = rule.Fold(left);
        right = rule.Fold(right);
    }
    if (!rule.CaseSensitive) {
        left = rt::AnsiUpperCase(left);
        right = rt::AnsiUpperCase(right);
    }
    if (rule.WholeWords)
        return left == right;
    return rt::AnsiPos(right, left) > 0;
}

TTextFold ChineseScriptFold() {
    // The tables and the code page are captured once, when the fold is made, so a fold kept across
    // a code page change keeps the old one.
    return [tables = LanguageTables(), codePage = rt::GetACP()](std::string_view text) {
        return FoldChineseScripts(text, tables.get(), codePage);
    };
}

namespace {

// The grid column showing fieldName; -1 when none does.
int columnOf(const rt::TDBGrid& grid, std::string_view fieldName) {
    // Field names are compared without regard to case, as SameText does, and the first matching
    // column wins.
    for (int i = 0; i < grid.FieldCount(); ++i)
        if (rt::SameText(grid.ColumnFieldName(i), fieldName))
            return i;
    return -1;
}

// Re-enables the dataset's controls however the walk ends.
class TControlsQuiet {
public:
    // Disabling in the constructor and enabling in the destructor pairs the two calls on every
    // return path, a match included, and also when a move raises.
    explicit TControlsQuiet(rt::TDataSet& data) : m_data(data) { m_data.DisableControls(); }
    ~TControlsQuiet() { m_data.EnableControls(); }
    TControlsQuiet(const TControlsQuiet&) = delete;
    TControlsQuiet& operator=(const TControlsQuiet&) = delete;

private:
    rt::TDataSet& m_data;
};

} // namespace

bool SearchGridRow(rt::TDBGrid& grid, std::string_view fieldName, std::string_view text,
                   const TSearchWalk& walk, const TSearchMatchRule& rule) {
    rt::TDataSource* source = grid.DataSource();
    rt::TDataSet* data = source ? source->DataSet() : nullptr;
    if (!data || !data->Active())
        return false;
    // Pending edits are settled before the bookmark is taken, so the walk starts from a record in
    // browse mode.
    data->CheckBrowseMode();
    rt::TField* field = data->FindField(fieldName);
    if (!field)
        return false;
    const int column = columnOf(grid, fieldName);
    const TControlsQuiet quiet(*data);
    // The starting place is remembered so that a search finding nothing can return the cursor
    // there.
    const rt::TBookmark start = data->GetBookmark();
    if (walk.FromBeginning) {
        if (walk.Backward)
            data->Last();
        else
            data->First();
    } else if (walk.Backward) {
        // Without FromBeginning, the first step leaves the current record, so a repeated search
        // does not find the same record again.
        data->Prior();
    } else {
        data->Next();
    }
    // An empty dataset is already at Eof (or Bof) after First or Last, so the loop does not run
    // and the cursor goes back to the start.
    const auto atEnd = [&] { return walk.Backward ? data->Bof() : data->Eof(); };
    while (!atEnd()) {
        const AnsiString cell =
            column >= 0 ? grid.CellText(grid.CurrentRow(), column) : field->DisplayText();
        if (SearchCellMatches(cell, text, rule))
            return true;
        if (walk.Backward)
            data->Prior();
        else
            data->Next();
    }
    // The bookmark is used only if the dataset still holds it valid.
    if (data->BookmarkValid(start))
        data->GotoBookmark(start);
    return false;
}

} // namespace kc
