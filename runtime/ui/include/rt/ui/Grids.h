#pragma once
// TStringGrid: a grid of text cells with fixed rows and columns, keyboard navigation and an
// in-place editor; cells may carry a pick list, a check box, an edit mask and an alignment
// (what the query grid needs).
//
// The editor is the grid's own state (EditorMode, EditText): keys reach it through the grid's
// key handling, so tests and the window system drive the same path.
//
// Deviations from the platform:
// - The in-place editor is not a separate control; its caret is always at the end of the
//   text (masked cells: at the next input position). Left/Right while editing do nothing.
// - A check cell's text is "1" (checked) or "0"; Space, Enter or F2 toggles it.
// - A pick-list cell is edited by choosing: Up/Down step through the list, a typed letter
//   picks the first item starting with it; other text is refused.
// - Cells are painted by the window system; OnCalcCellColors only chooses a data cell's
//   colours. OnDrawCell, range selection, sizing and moving rows or columns are not provided.

#include <map>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "rt/Alignment.h"
#include "rt/StringList.h"
#include "rt/ui/Controls.h"
#include "rt/ui/Mask.h"

namespace rt {

enum TGridOption {
    goFixedVertLine,
    goFixedHorzLine,
    goVertLine,
    goHorzLine,
    goRangeSelect,
    goDrawFocusSelected,
    goRowSizing,
    goColSizing,
    goRowMoving,
    goColMoving,
    goEditing,
    goTabs,
    goRowSelect,
    goAlwaysShowEditor,
    goThumbTracking
};
using TGridOptions = TSet<TGridOption>;

using TSelectCellEvent = TEvent<void(TObject* Sender, int ACol, int ARow, bool& CanSelect)>;
using TGetEditEvent = TEvent<void(TObject* Sender, int ACol, int ARow, AnsiString& Value)>;
using TSetEditEvent = TEvent<void(TObject* Sender, int ACol, int ARow, const AnsiString& Value)>;
using TGridCellColorsEvent =
    TEvent<void(TObject* Sender, int ACol, int ARow, TColor& Background, TColor& TextColor)>;

class TStringGrid : public TCustomControl {
    RT_CLASS(TStringGrid, TCustomControl)
public:
    explicit TStringGrid(TComponent* owner = nullptr);
    ~TStringGrid() override;

    // ---- Shape ----
    int ColCount() const { return m_colCount; }
    void SetColCount(int v);
    int RowCount() const { return m_rowCount; }
    void SetRowCount(int v);
    int FixedCols() const { return m_fixedCols; }
    // EInvalidOperation when not below ColCount.
    void SetFixedCols(int v);
    int FixedRows() const { return m_fixedRows; }
    void SetFixedRows(int v);
    int DefaultColWidth() const { return m_defaultColWidth; }
    void SetDefaultColWidth(int v);
    int DefaultRowHeight() const { return m_defaultRowHeight; }
    void SetDefaultRowHeight(int v);
    int ColWidths(int col) const;
    void SetColWidths(int col, int v);
    int RowHeights(int row) const;
    void SetRowHeights(int row, int v);
    TGridOptions Options() const { return m_options; }
    void SetOptions(TGridOptions v);

    // ---- Cells (EListError "Grid index out of range" outside the grid) ----
    AnsiString Cells(int col, int row) const;
    void SetCells(int col, int row, std::string_view v);
    TObject* Objects(int col, int row) const;
    void SetObjects(int col, int row, TObject* v);
    // The cell's editor chooses from list (nullptr: a plain cell again).
    void SetCellPickList(int col, int row, const TStrings* list);
    const TStrings* CellPickList(int col, int row) const;
    // The cell shows a check box ("1" / "0").
    void SetCellCheck(int col, int row, bool check = true);
    bool CellCheck(int col, int row) const;
    // The cell's editor uses an edit mask ("9999/99/99;1; "); "" removes it.
    void SetCellEditMask(int col, int row, std::string_view mask);
    AnsiString CellEditMask(int col, int row) const;
    void SetCellAlignment(int col, int row, TAlignment a);
    TAlignment CellAlignment(int col, int row) const;

    // ---- Current cell ----
    int Col() const { return m_col; }
    void SetCol(int v) { FocusCell(v, m_row); }
    int Row() const { return m_row; }
    void SetRow(int v) { FocusCell(m_col, v); }
    // Moves to a non-fixed cell if OnSelectCell allows; false otherwise. An open editor is
    // committed first.
    bool FocusCell(int col, int row);
    int TopRow() const { return m_topRow; }
    void SetTopRow(int v);
    int LeftCol() const { return m_leftCol; }

    // ---- Editor ----
    bool EditorMode() const { return m_editorMode; }
    // Opening reads the cell's text (OnGetEditText may change it); closing commits it.
    void SetEditorMode(bool v);
    const AnsiString& EditText() const { return m_editText; }
    // Closes the editor without storing its text.
    void CancelEdit();

    // ---- Keys ----
    bool WantsKey(Word key) const override;
    void DoKeyDown(Word& key, TShiftState shift) override;
    void DoKeyPress(char& key) override;

    // ---- From the peer ----
    void CellClickedByWindow(int col, int row);
    // The colours a data cell is painted with: the grid's Color and its font's colour, as
    // OnCalcCellColors changes them.
    void CellColors(int col, int row, TColor& background, TColor& text) const;

    TSelectCellEvent OnSelectCell;
    TGetEditEvent OnGetEditText;
    TSetEditEvent OnSetEditText;
    TGridCellColorsEvent OnCalcCellColors;

protected:
    virtual bool SelectCell(int col, int row);
    virtual AnsiString GetEditText(int col, int row);
    virtual void SetEditText(int col, int row, const AnsiString& value);
    bool CanEditShow() const;
    void Loaded() override;

private:
    struct Cell {
        AnsiString text;
        TObject* object = nullptr;
        std::unique_ptr<TStringList> pickList;
        bool check = false;
        AnsiString mask;
        TAlignment alignment = taLeftJustify;
        bool hasAlignment = false;
    };
    void checkCell(int col, int row) const;
    Cell* findCell(int col, int row) const;
    Cell& cell(int col, int row);
    void resize();
    void moveBy(int dcol, int drow);
    void tabMove(bool forward);
    void typeInto(char ch);
    void stepPick(int delta);
    void toggleCheck();
    void changed();

    int m_colCount = 5;
    int m_rowCount = 5;
    int m_fixedCols = 1;
    int m_fixedRows = 1;
    int m_defaultColWidth = 64;
    int m_defaultRowHeight = 24;
    std::map<int, int> m_colWidths;
    std::map<int, int> m_rowHeights;
    TGridOptions m_options{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect};
    // m_cells[row][col]
    std::vector<std::vector<Cell>> m_cells;
    int m_col = 1;
    int m_row = 1;
    int m_topRow = 1;
    int m_leftCol = 1;
    bool m_editorMode = false;
    AnsiString m_editText;
    int m_editCaret = 0;
};

} // namespace rt
