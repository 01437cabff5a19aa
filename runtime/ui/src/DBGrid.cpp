// TDBGrid: published properties, columns, rows read for the window, and cell colours.

#include "rt/ui/DBGrids.h"

#include <algorithm>

#include "rt/SysUtils.h"
#include "rt/ui/DBCtrls.h"
#include "rt/ui/Dialogs.h"
#include "rt/ui/Forms.h"

namespace rt {

RT_REGISTER_CLASS(TColumnTitle, [](ClassBuilder<TColumnTitle>& b) {
    b.string("Caption", &TColumnTitle::Caption,
             [](TColumnTitle& t, const AnsiString& v) { t.SetCaption(v); });
    b.enumeration("Alignment", &TColumnTitle::Alignment, &TColumnTitle::SetAlignment,
                  AlignmentNames())
        .SetDefault(taLeftJustify);
})

RT_REGISTER_CLASS(TColumn, [](ClassBuilder<TColumn>& b) {
    b.string("FieldName", &TColumn::FieldName,
             [](TColumn& c, const AnsiString& v) { c.SetFieldName(v); });
    b.object("Title", &TColumn::Title);
    b.integer("Width", &TColumn::Width, &TColumn::SetWidth).SetDefault(0);
    // Columns are visible unless the stream says otherwise.
    b.boolean("Visible", &TColumn::Visible, &TColumn::SetVisible).SetDefault(1);
    b.boolean("ReadOnly", &TColumn::ReadOnly, &TColumn::SetReadOnly);
    b.enumeration("Alignment", &TColumn::Alignment, &TColumn::SetAlignment, AlignmentNames())
        .SetDefault(taLeftJustify);
    b.object("PickList", &TColumn::PickList);
})

RT_REGISTER_CLASS(TDBGridColumns)

RT_REGISTER_CLASS(TDBGrid, [](ClassBuilder<TDBGrid>& b) {
    b.object("DataSource", &TDBGrid::DataSource, &TDBGrid::SetDataSource);
    b.set("Options", &TDBGrid::Options, &TDBGrid::SetOptions,
          {"dgEditing", "dgAlwaysShowEditor", "dgTitles", "dgIndicator", "dgColumnResize",
           "dgColLines", "dgRowLines", "dgTabs", "dgRowSelect", "dgAlwaysShowSelection",
           "dgConfirmDelete", "dgCancelOnExit", "dgMultiSelect"});
    b.boolean("ReadOnly", &TDBGrid::ReadOnly, &TDBGrid::SetReadOnly);
    b.object("Columns", &TDBGrid::Columns);
    b.object("ControlType", &TDBGrid::ControlType);
    b.boolean("TitleButtons", &TDBGrid::TitleButtons, &TDBGrid::SetTitleButtons);
    b.integer("TitleColor", &TDBGrid::TitleColor, &TDBGrid::SetTitleColor);
    b.event("OnCalcCellColors", &TDBGrid::OnCalcCellColors);
    b.event("OnCalcTitleAttributes", &TDBGrid::OnCalcTitleAttributes);
    b.event("OnTitleButtonClick", &TDBGrid::OnTitleButtonClick);
    b.object("TitleImageList", &TDBGrid::TitleImageList, &TDBGrid::SetTitleImageList);
    b.event("OnCalcTitleImage", &TDBGrid::OnCalcTitleImage);
    b.event("OnDrawColumnCell", &TDBGrid::OnDrawColumnCell);
    b.event("OnColEnter", &TDBGrid::OnColEnter);
    b.event("OnColExit", &TDBGrid::OnColExit);
})

// ---- TColumn ---------------------------------------------------------------------------------

TColumn::TColumn(TCollection* collection)
    : TCollectionItem(collection), m_title(std::make_unique<TColumnTitle>()),
      m_pickList(std::make_unique<TStringList>()) {}

TColumn::~TColumn() = default;

void TColumn::changed() {
    // Each column setter goes through Changed(true); the collection's Update override below
    // answers by rebuilding the grid's layout.
    Changed(true);
}

void TColumn::SetFieldName(std::string_view v) {
    m_fieldName = AnsiString(v);
    changed();
}

void TColumn::SetWidth(int v) {
    m_width = v;
    changed();
}

void TColumn::SetVisible(bool v) {
    m_visible = v;
    changed();
}

TDBGridColumns::TDBGridColumns(TDBGrid* grid)
    : TOwnedCollection(grid, TColumn::StaticClass()), m_grid(grid) {}

void TDBGridColumns::Update(TCollectionItem*) {
    // Any column change rebuilds the whole layout, whichever item changed.
    m_grid->LayoutChanged();
}

// ---- the link --------------------------------------------------------------------------------

class TDBGrid::GridLink : public TDataLink {
public:
    // Data-link callbacks are turned into three grid reactions: structure and activation changes
    // rebuild the layout, dataset and edit-state changes re-read the rows, and scrolls or
    // single-record changes refresh the rows without a layout version bump.
    explicit GridLink(TDBGrid* grid) : m_grid(grid) {}

protected:
    void ActiveChanged() override { m_grid->LayoutChanged(); }
    void LayoutChanged() override { m_grid->LayoutChanged(); }
    void DataSetChanged() override { m_grid->dataChanged(); }
    void DataSetScrolled(int) override { m_grid->scrolled(); }
    void RecordChanged(TField*) override { m_grid->scrolled(); }
    void EditingChanged() override { m_grid->dataChanged(); }
    void UpdateData() override {
        // The in-cell editor's text is committed only while the editor is open, so a record update
        // includes what was typed.
        if (m_grid->m_editorMode)
            m_grid->CommitEditor();
    }

private:
    TDBGrid* m_grid;
};

// ---- TDBGrid ---------------------------------------------------------------------------------

TDBGrid::TDBGrid(TComponent* owner)
    : TCustomControl(owner), m_link(std::make_unique<GridLink>(this)),
      m_columns(std::make_unique<TDBGridColumns>(this)),
      m_controlType(std::make_unique<TStringList>()),
      m_titleImages(this, [this] { PeerChanged(PeerChange::State); }) {
    // The defaults are a 320 by 120 size, tab stop on, and the window colour.
    SetBounds(0, 0, 320, 120);
    SetTabStop(true);
    SetColor(clWindow);
    // Edits to the ControlType lines trigger their re-read.
    m_controlType->OnChange = TNotifyEvent::bind<&TDBGrid::controlTypeChanged>(this);
}

TDBGrid::~TDBGrid() {
    m_controlType->OnChange = {};
    // The change handler is cleared and the link detached from its source before the members are
    // destroyed.
    m_link->SetDataSource(nullptr);
}

TDataSet* TDBGrid::linkedDataSet() const {
    return m_link->Active() ? m_link->DataSet() : nullptr;
}

bool TDBGrid::editRecord() {
    return m_link->Edit();
}

bool TDBGrid::recordEditing() const {
    return m_link->Active() && m_link->Editing();
}

TDataSource* TDBGrid::DataSource() const {
    return m_link->DataSource();
}

void TDBGrid::SetDataSource(TDataSource* source) {
    // The old source's free notification is dropped before the new source registers one, so only
    // the linked source notifies the grid.
    if (m_link->DataSource())
        m_link->DataSource()->RemoveFreeNotification(this);
    m_link->SetDataSource(source);
    if (source)
        source->FreeNotification(this);
    LayoutChanged();
}

void TDBGrid::Notification(TComponent* component, TOperation operation) {
    TCustomControl::Notification(component, operation);
    // Every notification, for any component and any operation, resets the cached combo lookups to
    // nullopt, so ColumnCombo searches again.
    std::fill(m_combos.begin(), m_combos.end(), std::nullopt);
    m_titleImages.Notify(component, operation);
    if (operation == opRemove && m_link && component == m_link->DataSource()) {
        m_link->SetDataSource(nullptr);
        LayoutChanged();
    }
}

void TDBGrid::SetOptions(TDBGridOptions v) {
    // Row selection excludes cell editing: options holding both dgRowSelect and dgEditing keep
    // only dgRowSelect.
    if (v.Contains(dgRowSelect))
        v.Exclude(dgEditing);
    m_options = v;
    // Turning multi-select off drops the selected bookmarks.
    if (!v.Contains(dgMultiSelect))
        m_selected.clear();
    LayoutChanged();
}

void TDBGrid::SetTitleColor(TColor v) {
    m_titleColor = v;
    PeerChanged(PeerChange::State);
}

void TDBGrid::SetAvgCharWidth(int v) {
    // Non-positive or unchanged widths are ignored, so they cause no layout rebuild.
    if (v > 0 && v != m_avgCharWidth) {
        m_avgCharWidth = v;
        LayoutChanged();
    }
}

void TDBGrid::SetTextMetrics(int charWidth, int cellPadding,
                             std::function<int(std::string_view)> titleWidth) {
    // A non-positive charWidth keeps the old width, padding is clamped at 0, and an empty
    // titleWidth makes ColumnWidth estimate the title from its character count.
    if (charWidth > 0)
        m_avgCharWidth = charWidth;
    m_cellPadding = std::max(cellPadding, 0);
    m_titleWidth = std::move(titleWidth);
    LayoutChanged();
}

void TDBGrid::Loaded() {
    TCustomControl::Loaded();
    // The layout is rebuilt once streaming has finished.
    LayoutChanged();
}

void TDBGrid::LayoutChanged() {
    // m_reading is set while atRecordOf visits another record; link callbacks fired by that visit
    // must not clear the caches in use.
    if (m_reading)
        return;
    m_controlTypes.clear();
    m_combos.clear();
    m_shown.clear();
    TDataSet* ds = m_link->Active() ? m_link->DataSet() : nullptr;
    // m_shown holds a non-negative Columns index for each visible column; with no Columns defined
    // it holds -(field index + 1) for each visible field, so field 0 is stored as -1 and field 3
    // as -4. Once any Columns exist, dataset fields are not listed.
    if (m_columns->Count() > 0) {
        for (int i = 0; i < m_columns->Count(); ++i)
            if (m_columns->Items(i)->Visible())
                m_shown.push_back(i);
    } else if (ds) {
        for (int i = 0; i < ds->FieldCount(); ++i)
            if (ds->Fields()->Fields(i)->Visible())
                m_shown.push_back(-(i + 1));
    }
    // A width of 0 means no override, so ColumnWidth computes the width.
    m_widths.assign(m_shown.size(), 0);
    // The current column is kept within 0 to FieldCount - 1, and set to 0 when no columns are
    // shown.
    m_col = std::clamp(m_col, 0, std::max(0, FieldCount() - 1));
    m_editorMode = false;
    invalidateRows();
    // The peer can compare m_layoutVersion to tell that columns or row count changed.
    ++m_layoutVersion;
    PeerChanged(PeerChange::State);
}

TField* TDBGrid::Fields(int index) const {
    if (index < 0 || index >= FieldCount())
        return nullptr;
    TDataSet* ds = m_link->Active() ? m_link->DataSet() : nullptr;
    if (!ds)
        return nullptr;
    int s = m_shown[static_cast<std::size_t>(index)];
    // A negative entry is decoded back to the field index, which is checked again because the
    // dataset may now have fewer fields.
    if (s < 0)
        return -s - 1 < ds->FieldCount() ? ds->Fields()->Fields(-s - 1) : nullptr;
    // A column whose field name the dataset lacks yields null.
    return ds->FindField(m_columns->Items(s)->FieldName());
}

AnsiString TDBGrid::ColumnFieldName(int index) const {
    if (index < 0 || index >= FieldCount())
        return {};
    int s = m_shown[static_cast<std::size_t>(index)];
    // A defined column reports its own FieldName, even when the dataset has no such field.
    if (s >= 0)
        return m_columns->Items(s)->FieldName();
    TField* f = Fields(index);
    return f ? f->FieldName() : AnsiString();
}

AnsiString TDBGrid::ColumnTitle(int index) const {
    if (index < 0 || index >= FieldCount())
        return {};
    int s = m_shown[static_cast<std::size_t>(index)];
    // The priority is column title caption, then the field's DisplayLabel, then the field name.
    if (s >= 0 && !m_columns->Items(s)->Title()->Caption().empty())
        return m_columns->Items(s)->Title()->Caption();
    TField* f = Fields(index);
    return f ? f->DisplayLabel() : ColumnFieldName(index);
}

int TDBGrid::ColumnWidth(int index) const {
    if (index < 0 || index >= FieldCount())
        return 0;
    // The priority is a width stored in m_widths, then the column's Width, then an estimate: the
    // larger of DisplayWidth times the character width plus padding, and the title width. With
    // DisplayWidth 10, character width 7, padding 6 and title "Name": cells 76, title 4*7+4 = 32,
    // result 76. With no field, 10 characters are assumed.
    if (int w = m_widths[static_cast<std::size_t>(index)]; w > 0)
        return w;
    int s = m_shown[static_cast<std::size_t>(index)];
    if (s >= 0 && m_columns->Items(s)->Width() > 0)
        return m_columns->Items(s)->Width();
    TField* f = Fields(index);
    const AnsiString title = ColumnTitle(index);
    const int cells = (f ? f->DisplayWidth() : 10) * m_avgCharWidth + m_cellPadding;
    const int titleWidth =
        m_titleWidth ? m_titleWidth(title) : static_cast<int>(title.size()) * m_avgCharWidth + 4;
    return std::max(cells, titleWidth);
}

TAlignment TDBGrid::ColumnAlignment(int index) const {
    if (index < 0 || index >= FieldCount())
        return taLeftJustify;
    int s = m_shown[static_cast<std::size_t>(index)];
    if (s >= 0)
        return m_columns->Items(s)->Alignment();
    TField* f = Fields(index);
    return f ? f->Alignment() : taLeftJustify;
}

bool TDBGrid::ColumnReadOnly(int index) const {
    // The whole grid is read-only without dgEditing. An out-of-range index gives s = -1 and a null
    // field, so it reports read-only too.
    if (m_readOnly || !m_options.Contains(dgEditing))
        return true;
    int s = index >= 0 && index < FieldCount() ? m_shown[static_cast<std::size_t>(index)] : -1;
    if (s >= 0 && m_columns->Items(s)->ReadOnly())
        return true;
    TField* f = Fields(index);
    return !f || !f->CanModify();
}

namespace {

// The control type a line of ControlType gives the column of field name, if it names it.
bool parseControlType(const AnsiString& line, const AnsiString& name, TGridControlType& t) {
    // A line reads "field;kind;arg;arg", for example "Active;CheckBox;Y;N". Empty parts are kept,
    // and a line without ';' has one part and is rejected.
    std::vector<AnsiString> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t end = line.find(';', start);
        parts.push_back(line.substr(start, end == AnsiString::npos ? end : end - start));
        if (end == AnsiString::npos)
            break;
        start = end + 1;
    }
    // The field name is compared ignoring case. A matching line with an unknown kind still returns
    // true, leaving the default kind, so later lines for that field are skipped.
    if (parts.size() < 2 || !SameText(parts[0], name))
        return false;
    if (SameText(parts[1], "CheckBox")) {
        t.kind = TGridControlType::CheckBox;
        t.checkedValue = parts.size() > 2 ? parts[2] : AnsiString("True");
        t.uncheckedValue = parts.size() > 3 ? parts[3] : AnsiString("False");
    } else if (SameText(parts[1], "CustomEdit")) {
        t.kind = TGridControlType::CustomEdit;
        t.controlName = parts.size() > 2 ? parts[2] : AnsiString();
    }
    return true;
}

} // namespace

const TGridControlType& TDBGrid::ColumnControlType(int index) const {
    // Out-of-range indexes get a shared default that is never filled.
    static const TGridControlType none;
    if (index < 0 || index >= FieldCount())
        return none;
    // Painting asks for every cell: the lines are read once per layout.
    if (m_controlTypes.size() != m_shown.size()) {
        // m_combos is resized along with the types so that ColumnCombo can index it by column.
        // LayoutChanged empties both, which forces this re-read.
        m_controlTypes.assign(m_shown.size(), TGridControlType{});
        m_combos.assign(m_shown.size(), std::nullopt);
        for (std::size_t c = 0; c < m_shown.size(); ++c) {
            const AnsiString name = ColumnFieldName(static_cast<int>(c));
            if (name.empty())
                continue;
            for (int i = 0; i < m_controlType->Count(); ++i)
                if (parseControlType(m_controlType->Strings(i), name, m_controlTypes[c]))
                    break;
        }
    }
    return m_controlTypes[static_cast<std::size_t>(index)];
}

void TDBGrid::SetSelectedIndex(int index) {
    // An out-of-range index or the current column does nothing, so no ColExit or ColEnter fires.
    if (index < 0 || index >= FieldCount() || index == m_col)
        return;
    moveCol(index);
}

void TDBGrid::SetSelectedField(TField* field) {
    // The first shown column with that field is selected; a field that is not shown changes
    // nothing.
    for (int i = 0; i < FieldCount(); ++i)
        if (Fields(i) == field) {
            SetSelectedIndex(i);
            return;
        }
}

void TDBGrid::moveCol(int col) {
    // The editor is committed before OnColExit, so handlers see the old column on exit and the new
    // one on enter.
    if (m_editorMode)
        CommitEditor();
    OnColExit(this);
    m_col = col;
    PeerChanged(PeerChange::State);
    OnColEnter(this);
}

// ---- rows ------------------------------------------------------------------------------------

int TDBGrid::RowCount() const {
    TDataSet* ds = m_link->Active() ? m_link->DataSet() : nullptr;
    if (!ds)
        return 0;
    // An insert adds one row after the records: 5 records while inserting give 6 rows.
    return ds->RecordCount() + (ds->State() == dsInsert ? 1 : 0);
}

int TDBGrid::CurrentRow() const {
    TDataSet* ds = m_link->Active() ? m_link->DataSet() : nullptr;
    if (!ds || RowCount() == 0)
        return -1;
    // RecNo is 1-based, so row = RecNo - 1; an inserted record without a number is taken to be the
    // extra last row.
    if (ds->State() == dsInsert && ds->RecNo() <= 0)
        return RowCount() - 1;
    return ds->RecNo() - 1;
}

void TDBGrid::invalidateRows() {
    m_rowCache.clear();
    m_rowMarks.clear();
    // Marking the painted row unknown makes CellColors recompute its colours.
    if (m_paintedRow)
        m_paintedRow->row = -1;
}

void TDBGrid::readRow(int row) {
    if (m_link->DataSet()->State() != dsBrowse)
        return; // moving would post the edit: keep the cached text
    // Reading is not a scroll: no events, no data links told, Eof kept.
    atRecordOf(row, [&] { keepRowTexts(row); });
}

void TDBGrid::keepRowTexts(int row) {
    std::vector<AnsiString> texts(m_shown.size());
    // The bookmark is kept so that cellHighlighted can test multi-selection for rows other than
    // the current one.
    m_rowMarks[row] = m_link->DataSet()->GetBookmark();
    for (std::size_t c = 0; c < texts.size(); ++c)
        if (TField* f = Fields(static_cast<int>(c)))
            texts[c] = f->DisplayText();
    m_rowCache[row] = std::move(texts);
}

TDBComboBox* TDBGrid::ColumnCombo(int col) const {
    const TGridControlType& t = ColumnControlType(col);
    // Only CustomEdit columns look up a control, and only when the grid has an owner.
    if (t.kind != TGridControlType::CustomEdit || !Owner())
        return nullptr;
    // Looked up once; the owner's insertions and removals, and a rename, make it look again.
    std::optional<TDBComboBox*>& combo = m_combos[static_cast<std::size_t>(col)];
    // A cached null stays until Notification resets the entry; a non-combo component with that
    // name also caches null through dynamic_cast.
    if (!combo || (*combo && !SameText((*combo)->Name(), t.controlName)))
        combo = dynamic_cast<TDBComboBox*>(Owner()->FindComponent(t.controlName));
    return *combo;
}

AnsiString TDBGrid::shownText(int col, const AnsiString& text) const {
    // Stored codes are shown through the combo's display text.
    if (TDBComboBox* combo = ColumnCombo(col))
        return combo->DisplayOfCode(text);
    return text;
}

int TDBGrid::TitleImage(int col, TTitleImageAttributes& attributes) {
    // Attributes start from defaults on every call; an ImageIndex set by the handler past the
    // list's end becomes -1.
    attributes = TTitleImageAttributes{};
    if (!m_titleImages.Get() || col < 0 || col >= FieldCount())
        return -1;
    OnCalcTitleImage(this, Fields(col), attributes);
    if (attributes.ImageIndex >= m_titleImages.Get()->Count())
        attributes.ImageIndex = -1;
    return attributes.ImageIndex;
}

AnsiString TDBGrid::CellText(int row, int col) {
    if (col < 0 || col >= FieldCount() || row < 0 || row >= RowCount())
        return {};
    // The current row is read live from the fields, and the cell being edited shows the editor's
    // text.
    if (row == CurrentRow()) {
        if (m_editorMode && col == m_col)
            return m_editText;
        TField* f = Fields(col);
        return f ? shownText(col, f->DisplayText()) : AnsiString();
    }
    auto it = m_rowCache.find(row);
    // Other rows come from the cache. readRow stores nothing outside browse state, so such rows
    // show empty until the cache is filled.
    if (it == m_rowCache.end()) {
        readRow(row);
        it = m_rowCache.find(row);
        if (it == m_rowCache.end())
            return {};
    }
    return shownText(col, it->second[static_cast<std::size_t>(col)]);
}

TCheckBoxState TDBGrid::CellCheckState(int row, int col) {
    // The text is read before the kind is checked. Columns that are not check boxes are grayed,
    // and the checked list is tested first.
    TGridControlType t = ColumnControlType(col);
    AnsiString text = CellText(row, col);
    if (t.kind != TGridControlType::CheckBox)
        return cbGrayed;
    if (MatchesValueList(text, t.checkedValue))
        return cbChecked;
    if (MatchesValueList(text, t.uncheckedValue))
        return cbUnchecked;
    return cbGrayed;
}

TGridDrawState TDBGrid::cellState(int row, int col) const {
    bool current = row == CurrentRow();
    TGridDrawState state;
    // Selected covers the current cell, or the whole current row with dgRowSelect; focused needs
    // the current cell and a focused grid.
    if (current && (col == m_col || m_options.Contains(dgRowSelect)))
        state.Include(gdSelected);
    if (current && col == m_col && Focused())
        state.Include(gdFocused);
    return state;
}

bool TDBGrid::cellHighlighted(int row, TGridDrawState state) const {
    // row < RecordCount excludes the extra insert row. Other rows' bookmarks are known only once
    // their texts were read, so an unread selected row is not highlighted.
    bool highlight =
        state.Contains(gdSelected) && (Focused() || m_options.Contains(dgAlwaysShowSelection));
    TDataSet* ds = m_link->DataSet();
    if (m_options.Contains(dgMultiSelect) && ds && row >= 0 && row < ds->RecordCount()) {
        // Another row's bookmark is known once its texts were read.
        auto mark = m_rowMarks.find(row);
        TBookmark b = row == CurrentRow() ? ds->GetBookmark()
                                          : (mark != m_rowMarks.end() ? mark->second : TBookmark{});
        if (b && RowSelected(b))
            highlight = true;
    }
    return highlight;
}

void TDBGrid::atRecordOf(int row, const std::function<void()>& fn) {
    TDataSet* ds = m_link->DataSet();
    // The function runs directly for the current row, without a dataset, or outside browse state.
    if (row == CurrentRow() || !ds || ds->State() != dsBrowse) {
        fn();
        return;
    }
    // A visit, not a move: painting a row leaves Eof (the Last command fetches the next packet
    // only at Eof) and the other controls on the current record alone.
    m_reading = true;
    try {
        ds->VisitRecord(row + 1, fn);
    } catch (...) {
        m_reading = false;
        throw;
    }
    m_reading = false;
}

void TDBGrid::baseCellColors(int row, int col, TFont* font, TColor& brush, TGridDrawState& state,
                             bool& highlight) {
    state = cellState(row, col);
    highlight = cellHighlighted(row, state);
    brush = highlight ? clHighlight : Color();
    font->Assign(Font());
    if (highlight)
        font->SetColor(clHighlightText);
    CalcCellColors(row, Fields(col), state, highlight, font, brush);
}

void TDBGrid::CellColors(int row, int col, TFont* font, TColor& brush) {
    // Per-row caching applies only while the window paints, a handler is assigned and the row is
    // not current. A column outside the cached fonts falls through to the per-cell path.
    const bool visits = Assigned(OnCalcCellColors) && row != CurrentRow();
    if (m_paintedRow && visits && col >= 0 && col < FieldCount()) {
        // A visit of a record costs as much as many cells' colours: one a row while painting.
        if (m_paintedRow->row != row)
            colorRow(*m_paintedRow, row);
        const auto c = static_cast<std::size_t>(col);
        if (c < m_paintedRow->fonts.size()) {
            font->Assign(m_paintedRow->fonts[c].get());
            brush = m_paintedRow->brushes[c];
            return;
        }
    }
    TGridDrawState state;
    bool highlight = false;
    baseCellColors(row, col, font, brush, state, highlight);
    if (!Assigned(OnCalcCellColors))
        return;
    // The handler sees the cell's record as the current one.
    TField* field = Fields(col);
    // The field is taken before the visit and passed to the handler at the cell's record.
    atRecordOf(row, [&] { OnCalcCellColors(this, field, state, highlight, font, brush); });
}

void TDBGrid::colorRow(PaintedRow& painted, int row) {
    const auto count = static_cast<std::size_t>(FieldCount());
    // Marked unknown first: a handler that throws leaves no half-coloured row behind.
    painted.row = -1;
    painted.brushes.resize(count);
    while (painted.fonts.size() < count)
        painted.fonts.push_back(std::make_unique<TFont>());
    // At another row's record (not the current one, no edit in progress).
    const TDataSet* ds = m_link->DataSet();
    const bool visiting = ds && row != CurrentRow() && ds->State() == dsBrowse;
    // The cells' own states and colours before the visit: during it the visited record is the
    // dataset's current one, and the row would count as the grid's current row.
    std::vector<TGridDrawState> states(count);
    std::vector<char> highlights(count, 0);
    for (std::size_t c = 0; c < count; ++c) {
        bool highlight = false;
        baseCellColors(row, static_cast<int>(c), painted.fonts[c].get(), painted.brushes[c],
                       states[c], highlight);
        highlights[c] = highlight ? 1 : 0;
    }
    atRecordOf(row, [&] {
        for (std::size_t c = 0; c < count; ++c)
            OnCalcCellColors(this, Fields(static_cast<int>(c)), states[c], highlights[c] != 0,
                             painted.fonts[c].get(), painted.brushes[c]);
        // The cells' texts are read at the same visit, once: the row is painted next.
        if (visiting && m_rowCache.find(row) == m_rowCache.end())
            keepRowTexts(row);
    });
    // The row is recorded only after every cell was coloured.
    painted.row = row;
}

void TDBGrid::PaintingByWindow(bool painting) {
    // Each painting pass starts with an empty cache; after painting, CellColors works one cell at
    // a time.
    if (painting)
        m_paintedRow = std::make_unique<PaintedRow>();
    else
        m_paintedRow.reset();
}

void TDBGrid::TitleAttributes(int col, TFont* font, TAlignment& alignment, TColor& color) {
    font->Assign(Font());
    alignment = taLeftJustify;
    // The column's title alignment applies only to defined columns; the handler may still change
    // font, alignment and colour.
    int s = col >= 0 && col < FieldCount() ? m_shown[static_cast<std::size_t>(col)] : -1;
    if (s >= 0)
        alignment = m_columns->Items(s)->Title()->Alignment();
    color = m_titleColor;
    OnCalcTitleAttributes(this, ColumnFieldName(col), font, alignment, color);
}

void TDBGrid::dataChanged() {
    // Calls made during a record visit are ignored, like LayoutChanged and scrolled.
    if (m_reading)
        return;
    invalidateRows();
    ++m_layoutVersion; // the row count may have changed
    PeerChanged(PeerChange::State);
}

void TDBGrid::scrolled() {
    if (m_reading)
        return;
    // A scroll closes the in-cell editor and drops the cached rows, without a layout version bump.
    if (m_editorMode)
        m_editorMode = false;
    invalidateRows();
    PeerChanged(PeerChange::State);
}

} // namespace rt
