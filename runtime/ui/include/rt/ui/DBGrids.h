#pragma once
// TDBGrid: a grid over the records of a data source's dataset. Rows are the dataset's records
// in view order, columns its visible fields (or an explicit Columns collection). The current
// row is the dataset's current record both ways; keys and clicks drive the dataset.
//
// The grid reads only the rows the window shows, by record number, and caches their texts
// until the dataset changes.
//
// Deviations from the platform:
// - Reading a row other than the current one moves the cursor with the controls disabled and
//   BeforeScroll/AfterScroll detached, then returns; rows are only read while browsing (other
//   rows show their cached text while the dataset edits).
// - The in-place editor is drawn in the cell by the grid itself: typing appends to the cell's
//   edit text, Backspace removes the last character, Enter writes it through the field's
//   SetText and posts the record, Escape drops it (and, outside the cell editor, cancels the
//   record's edit).
// - ControlType "FIELD;CustomEdit;comboName": the cell shows the display text the named
//   TDBComboBox (a component of the grid's owner) gives the code, and its editor chooses
//   through that combo's items: it opens on the display text, Up/Down step through the
//   items, and committing stores the code of the item whose display text it holds. With a
//   drop-down-list combo a typed character picks the next item starting with it (other text
//   cannot be entered); with a drop-down combo text that names no item is stored as typed.
//   Without that combo the cell shows and edits the raw code.
// - Title images (TitleImageList, OnCalcTitleImage) go where the attributes say: Margin
//   pixels from the title's left or right edge, or centred; a caption beside an image keeps
//   clear of it.
// - Ctrl+Delete asks MessageDlg("Delete record?", mtConfirmation, [mbYes, mbNo]).
// - Painting: the window draws each cell itself, then the grid draws over it in
//   DrawColumnCell (the platform's OnDrawColumnCell comes after the default drawing there
//   too); after the window painted, DrawEmptyArea may draw the area below the last row.
//   Canvas() exists only while the window paints.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "rt/Collection.h"
#include "rt/StringList.h"
#include "rt/data/DataSource.h"
#include "rt/ui/Canvas.h"
#include "rt/ui/Controls.h"
#include "rt/ui/ImgList.h"
#include "rt/ui/StdCtrls.h"

namespace rt {

class TDBGrid;

enum TDBGridOption {
    dgEditing,
    dgAlwaysShowEditor,
    dgTitles,
    dgIndicator,
    dgColumnResize,
    dgColLines,
    dgRowLines,
    dgTabs,
    dgRowSelect,
    dgAlwaysShowSelection,
    dgConfirmDelete,
    dgCancelOnExit,
    dgMultiSelect
};
using TDBGridOptions = TSet<TDBGridOption>;

enum TGridDrawStateItem { gdSelected, gdFocused, gdFixed };
using TGridDrawState = TSet<TGridDrawStateItem>;

class TColumnTitle : public TPersistent {
    RT_CLASS(TColumnTitle, TPersistent)
public:
    const AnsiString& Caption() const { return m_caption; }
    void SetCaption(std::string_view v) { m_caption = AnsiString(v); }
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment v) { m_alignment = v; }

private:
    AnsiString m_caption;
    TAlignment m_alignment = taLeftJustify;
};

class TColumn : public TCollectionItem {
    RT_CLASS(TColumn, TCollectionItem)
public:
    explicit TColumn(TCollection* collection);
    ~TColumn() override;

    const AnsiString& FieldName() const { return m_fieldName; }
    void SetFieldName(std::string_view v);
    TColumnTitle* Title() const { return m_title.get(); }
    // 0: the field's DisplayWidth in characters of the grid's font.
    int Width() const { return m_width; }
    void SetWidth(int v);
    bool Visible() const { return m_visible; }
    void SetVisible(bool v);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool v) { m_readOnly = v; }
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment v) { m_alignment = v; }
    TStrings* PickList() const { return m_pickList.get(); }
    AnsiString DisplayName() const override { return m_fieldName; }

private:
    void changed();
    AnsiString m_fieldName;
    std::unique_ptr<TColumnTitle> m_title;
    int m_width = 0;
    bool m_visible = true;
    bool m_readOnly = false;
    TAlignment m_alignment = taLeftJustify;
    std::unique_ptr<TStringList> m_pickList;
};

class TDBGridColumns : public TOwnedCollection {
    RT_CLASS(TDBGridColumns, TOwnedCollection)
public:
    explicit TDBGridColumns(TDBGrid* grid);
    TColumn* Items(int index) const { return static_cast<TColumn*>(TCollection::Items(index)); }
    TColumn* Add() { return static_cast<TColumn*>(TCollection::Add()); }

protected:
    void Update(TCollectionItem* item) override;

private:
    TDBGrid* m_grid;
};

using TCalcCellColorsEvent = TEvent<void(TObject* Sender, TField* Field, TGridDrawState State,
                                         bool Highlight, TFont* AFont, TColor& ABrush)>;
using TCalcTitleAttributesEvent = TEvent<void(TObject* Sender, AnsiString AFieldName, TFont* AFont,
                                              TAlignment& ATitleAlignment, TColor& ATitleColor)>;
using TTitleButtonClickEvent = TEvent<void(TObject* Sender, AnsiString AFieldName)>;
using TDrawColumnCellEvent = TEvent<void(TObject* Sender, const TRect& Rect, int DataCol,
                                         TColumn* Column, TGridDrawState State)>;

// What OnCalcTitleImage decides for a column title: the image of the grid's TitleImageList
// (-1: none) and where it goes.
struct TTitleImageAttributes {
    int ImageIndex = -1;
    TAlignment Alignment = taLeftJustify;
    int Margin = 2;
};
using TCalcTitleImageEvent =
    TEvent<void(TObject* Sender, TField* Field, TTitleImageAttributes& TitleImageAttributes)>;

class TDBComboBox;

using TGridCellClickEvent = TEvent<void(TObject* Sender, TShiftState Shift)>;
// The mouse is over data cell (Row, Col) of the grid's rows and shown columns, both -1 when it
// is over no data cell; Shift holds the keys held down.
using TGridCellHoverEvent = TEvent<void(TObject* Sender, int Row, int Col, TShiftState Shift)>;

// The area below the last row as the window laid it out, in the grid's client coordinates.
struct TGridEmptyArea {
    // From the bottom of the last row (its rule included) to the bottom of the client area,
    // across the fixed and the data columns.
    TRect Rect;
    // The right edge of the fixed (indicator) column; Rect.Left without one.
    int FixedRight = 0;
    // Left and right edges of each shown column, rule included (Top and Bottom are Rect's).
    std::vector<TRect> Columns;
    // Height of a row without its rule (the first data row's, or the default one).
    int RowHeight = 0;
    // Width of the rule below each row and right of each column (0 without rules).
    int LineWidth = 0;
    TColor LineColor = clSilver;
};

// How a column's cells are shown and edited (from the ControlType lines).
struct TGridControlType {
    enum Kind { Text, CheckBox, CustomEdit } kind = Text;
    AnsiString checkedValue;   // CheckBox
    AnsiString uncheckedValue; // CheckBox
    AnsiString controlName;    // CustomEdit
};

class TDBGrid : public TCustomControl {
    RT_CLASS(TDBGrid, TCustomControl)
public:
    explicit TDBGrid(TComponent* owner = nullptr);
    ~TDBGrid() override;

    // ---- published ----
    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);
    TDBGridOptions Options() const { return m_options; }
    void SetOptions(TDBGridOptions v);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool v) { m_readOnly = v; }
    TDBGridColumns* Columns() const { return m_columns.get(); }
    // Lines "FIELD;CheckBox;checked;unchecked" or "FIELD;CustomEdit;controlName".
    TStrings* ControlType() const { return m_controlType.get(); }
    bool TitleButtons() const { return m_titleButtons; }
    void SetTitleButtons(bool v) { m_titleButtons = v; }
    TColor TitleColor() const { return m_titleColor; }
    void SetTitleColor(TColor v);
    TCustomImageList* TitleImageList() const { return m_titleImages.Get(); }
    void SetTitleImageList(TCustomImageList* v) { m_titleImages.Set(v); }

    TCalcCellColorsEvent OnCalcCellColors;
    TCalcTitleAttributesEvent OnCalcTitleAttributes;
    TTitleButtonClickEvent OnTitleButtonClick;
    TCalcTitleImageEvent OnCalcTitleImage;
    TDrawColumnCellEvent OnDrawColumnCell;
    TNotifyEvent OnColEnter;
    TNotifyEvent OnColExit;
    // A data cell was clicked, after the grid moved to it; Shift holds the keys held down.
    TGridCellClickEvent OnCellClick;
    TGridCellHoverEvent OnCellHover;

    // ---- columns ----
    // The shown columns: the explicit visible Columns, else the dataset's visible fields.
    int FieldCount() const { return static_cast<int>(m_shown.size()); }
    // The field of shown column index (nullptr when the column's field does not exist).
    TField* Fields(int index) const;
    AnsiString ColumnFieldName(int index) const;
    AnsiString ColumnTitle(int index) const;
    int ColumnWidth(int index) const;
    TAlignment ColumnAlignment(int index) const;
    bool ColumnReadOnly(int index) const;
    // The column's line of ControlType (kind Text when none names it or out of range).
    const TGridControlType& ColumnControlType(int index) const;
    int SelectedIndex() const { return m_col; }
    void SetSelectedIndex(int index);
    TField* SelectedField() const { return Fields(m_col); }
    void SetSelectedField(TField* field);

    // ---- rows ----
    int RowCount() const;
    // The row of the dataset's current record (-1 when none).
    int CurrentRow() const;
    // The text shown in a cell (the edit text while the cell editor is open).
    AnsiString CellText(int row, int col);
    // Checked state of a CheckBox column's cell: cbChecked, cbUnchecked or cbGrayed.
    TCheckBoxState CellCheckState(int row, int col);
    // Runs the colour events for a cell: brush and font come back as painted.
    void CellColors(int row, int col, TFont* font, TColor& brush);
    void TitleAttributes(int col, TFont* font, TAlignment& alignment, TColor& color);
    // Asks OnCalcTitleImage (with a TitleImageList) for the image of a column's title;
    // returns its index (-1: none).
    int TitleImage(int col, TTitleImageAttributes& attributes);
    // The combo a CustomEdit column edits through (nullptr for other columns or when the
    // named combo does not exist).
    TDBComboBox* ColumnCombo(int col) const;
    // The average character width the window system measured for the font.
    int AvgCharWidth() const { return m_avgCharWidth; }
    void SetAvgCharWidth(int v);
    // How the window system measures a column: the width of one of DisplayWidth's characters
    // (a digit of the cells' font), the room a cell takes around its text, and the width a
    // title needs (its text in the titles' font with the title's margins). A column is as wide
    // as the larger of DisplayWidth characters and its title.
    void SetTextMetrics(int charWidth, int cellPadding,
                        std::function<int(std::string_view)> titleWidth);

    // ---- painting ----
    // The canvas of the paint in progress (nullptr outside painting).
    TCanvas* Canvas() const { return m_canvas; }
    // The window drew data cell (row, col) in rect (rules excluded): the grid draws over it.
    void DrawCellByWindow(TCanvas& canvas, int row, int col, const TRect& rect);
    // Whether DrawCellByWindow draws anything in column col: where it does not, the window
    // skips the call and the canvas it would make for it.
    bool DrawsOverCell(int col) const {
        return col >= 0 && col < FieldCount() && DrawsColumnCell(col);
    }
    // The window painted the grid: the grid draws the area below the last row.
    void DrawEmptyAreaByWindow(TCanvas& canvas, const TGridEmptyArea& area);
    // The window starts (true) or ends (false) painting the cells. While it paints, the colour
    // events of a row other than the current one run for all its cells in one visit of its
    // record, and the cells take their colours from there.
    void PaintingByWindow(bool painting);

    // ---- editing ----
    bool EditorMode() const { return m_editorMode; }
    // Opens the cell editor on the current cell (false when the cell cannot be edited).
    bool ShowEditor();
    const AnsiString& EditText() const { return m_editText; }
    // Writes the cell editor's text into the field and closes the editor.
    void CommitEditor();
    void HideEditor();
    // Toggles a CheckBox cell of the current row.
    void ToggleCheck(int col);

    // ---- multi-select ----
    const std::vector<TBookmark>& SelectedRows() const { return m_selected; }
    int SelectedCount() const { return static_cast<int>(m_selected.size()); }
    bool RowSelected(TBookmark bookmark) const;
    void ToggleCurrentRowSelected();
    void UnselectAll();

    // ---- from the window ----
    void CellClickedByWindow(int row, int col, TShiftState shift);
    void TitleClickedByWindow(int col);
    // The mouse moved over data cell (row, col), or (-1, -1) off the data cells.
    void CellHoveredByWindow(int row, int col, TShiftState shift);
    void ColumnResizedByWindow(int col, int width);
    // A press in the area below the last row, over shown column col.
    void EmptyAreaClickedByWindow(int col, TShiftState shift) { EmptyAreaClicked(col, shift); }
    // What changed since the window last looked (the peer resets its model on a layout
    // change and repaints on a data change).
    int LayoutVersion() const { return m_layoutVersion; }

    bool WantsKey(Word key) const override;
    void DoKeyDown(Word& key, TShiftState shift) override;
    void DoKeyPress(char& key) override;
    void DoExit() override;

    void Loaded() override;
    // Rebuilds the shown columns (after Columns or the fields changed).
    void LayoutChanged();

protected:
    void Notification(TComponent* component, TOperation operation) override;
    // The grid's own colouring of a data cell in row, run before OnCalcCellColors (which may
    // still change it); the dataset's cursor stays where it is.
    virtual void CalcCellColors(int /*row*/, TField* /*field*/, TGridDrawState /*state*/,
                                bool /*highlight*/, TFont* /*font*/, TColor& /*brush*/) {}
    // A press below the last row over shown column col; the grid does nothing with it.
    virtual void EmptyAreaClicked(int /*col*/, TShiftState /*shift*/) {}
    // Draws over data cell (row, dataCol) after the window drew it; the canvas's brush and
    // font hold the cell's colours. Runs OnDrawColumnCell with the row's record as the
    // current one. column is nullptr for a column of the dataset's own fields.
    virtual void DrawColumnCell(int row, const TRect& rect, int dataCol, TColumn* column,
                                TGridDrawState state);
    // Whether DrawColumnCell draws in column dataCol; the window skips the step, and working
    // out the cell's colours for it, where it does not.
    virtual bool DrawsColumnCell(int /*dataCol*/) const { return Assigned(OnDrawColumnCell); }
    // Draws on Canvas() below the last row after the window painted; nothing by default.
    virtual void DrawEmptyArea(const TGridEmptyArea& /*area*/) {}

private:
    class GridLink;
    friend class GridLink;
    // The open dataset behind the data source, or nullptr.
    TDataSet* linkedDataSet() const;
    // Puts the record into edit mode through the data source's AutoEdit; true when editing.
    bool editRecord();
    bool recordEditing() const;
    void dataChanged();
    void controlTypeChanged(TObject*) { LayoutChanged(); }
    void scrolled();
    bool canEditCell(int col) const;
    void moveCol(int col);
    void moveRow(int distance);
    void deleteRecord();
    void readRow(int row);
    // Keeps the texts and the bookmark of row, read at its record.
    void keepRowTexts(int row);
    // The state a cell is drawn in, and whether it shows highlighted.
    TGridDrawState cellState(int row, int col) const;
    bool cellHighlighted(int row, TGridDrawState state) const;
    // Runs fn with row's record as the dataset's current one, without scroll events, and
    // returns to the current record.
    void atRecordOf(int row, const std::function<void()>& fn);
    // A cell's colours before OnCalcCellColors; state and highlight as the event sees them.
    void baseCellColors(int row, int col, TFont* font, TColor& brush, TGridDrawState& state,
                        bool& highlight);
    // The colours of every cell of row, worked out in one visit of its record.
    struct PaintedRow {
        int row = -1;
        std::vector<std::unique_ptr<TFont>> fonts;
        std::vector<TColor> brushes;
    };
    void colorRow(PaintedRow& painted, int row);
    void invalidateRows();
    AnsiString shownText(int col, const AnsiString& text) const;

    // Steps the editor of a combo column through its items.
    void stepComboEditor(int delta);
    void typeIntoComboEditor(char key);

    std::unique_ptr<GridLink> m_link;
    std::unique_ptr<TDBGridColumns> m_columns;
    std::unique_ptr<TStringList> m_controlType;
    TDBGridOptions m_options{dgEditing,  dgTitles, dgIndicator,     dgColumnResize, dgColLines,
                             dgRowLines, dgTabs,   dgConfirmDelete, dgCancelOnExit};
    bool m_readOnly = false;
    bool m_titleButtons = false;
    TColor m_titleColor = clBtnFace;
    int m_avgCharWidth = 7;
    int m_cellPadding = 4;
    std::function<int(std::string_view)> m_titleWidth;
    // Shown columns: index into Columns, or -(field index + 1) for a default column.
    std::vector<int> m_shown;
    std::vector<int> m_widths;
    int m_col = 0;
    bool m_editorMode = false;
    AnsiString m_editText;
    std::vector<TBookmark> m_selected;
    std::map<int, std::vector<AnsiString>> m_rowCache;
    std::map<int, TBookmark> m_rowMarks;
    bool m_reading = false;
    int m_layoutVersion = 0;
    TImageListRef m_titleImages;
    TCanvas* m_canvas = nullptr;
    // The row last coloured in the paint in progress (nullptr outside painting).
    std::unique_ptr<PaintedRow> m_paintedRow;
    // Per shown column, worked out on first use after a layout change: its control type and
    // the combo of a CustomEdit column (nullopt: not looked up yet).
    mutable std::vector<TGridControlType> m_controlTypes;
    mutable std::vector<std::optional<TDBComboBox*>> m_combos;
};

} // namespace rt
