#pragma once
// TQBEForm: the modal window in which the user sets the condition, the sort order and the row
// limit of the maintenance form's next fetch, and keeps named conditions on the server.
// Page 0 builds the condition in a grid (one field, operator, value and logic a row); page 1
// holds condition lines in a memo and the sort fields; the left panel lists the saved
// conditions. The texts themselves come from GridCondition and AdvancedCondition.
//
// The layout and the operations the maintenance form calls are in QBEForm.cpp, the grid in
// QBEGrid.cpp, the advanced pages and the sort lists in QBEAdvanced.cpp, the hint for items cut
// off in QBEItemHint.cpp and the saved conditions in QBESaved.cpp.

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "forms/ZVForm.h"
#include "query/FieldCatalogue.h"
#include "query/GridCondition.h"
#include "query/SavedConditionText.h"
#include "rt/StringList.h"
#include "rt/ui/Grids.h"
#include "rt/ui/ListView.h"

namespace rt {
class TBitBtn;
class TClientDataSet;
class TDataSet;
class TDataSource;
class TCheckBox;
class TComboBox;
class TDBCheckBox;
class TDBComboBox;
class TLabel;
class TListBox;
class TMemo;
class TMenuItem;
class TPageControl;
class TPanel;
class TPopupMenu;
class TRadioGroup;
class TSpeedButton;
class TTabSheet;
class TToolBar;
class TToolButton;
} // namespace rt

namespace kc {

class TBrokers;
class TdmRadical;
class TZvComboBox;

// The message lines of the window (moMsgLNG), by index.
enum class QBEMessage {
    EmptyValue = 0,
    SaveFailed = 1,
    NameColumn = 2,
    DateColumn = 3,
    OpenFailed = 4,
    ConfirmDelete = 5,
    BadDate = 6,
    BadYearMonth = 7,
    BlankName = 8,
    LongName = 9,
    NameExists = 10,
    RenameFailed = 11,
};

// The default message lines (language key moMsgLngLines of TQBEForm replaces them).
const std::vector<rt::AnsiString>& DefaultQBEMessages();

// The row limit the box text gives: the number, 500 when it is none.
int TopRowsOf(std::string_view text);

// The names of a comma-separated key field list, trimmed, blanks left out.
std::vector<rt::AnsiString> SplitKeyFields(std::string_view keyFields);

// A label padded with blanks to the field box's width: 14 under code pages 936 and 950, else 22.
int QBELabelWidth(std::string_view uiCodePage);

// A date typed into a grid cell as stored ("YYYYMMDD"), when it is a date between 17530101 and
// 99991231; "" otherwise.
rt::AnsiString CheckedGridDate(std::string_view typed, const QueryDateSettings& dates);
// A year and month typed into a grid cell as stored ("YYYYMM"), when its month is 1 to 12; ""
// otherwise.
rt::AnsiString CheckedGridYearMonth(std::string_view typed, const QueryDateSettings& dates);

// A numeric grid cell keeps only a text that reads as a number (or nothing).
bool IsGridNumberText(std::string_view text);

// What the window uses of the maintenance form that owns it.
struct TQBELinks {
    const IQueryFieldSource* fields = nullptr;
    // The data module: the application server, cdsSaveCondition, the date masks and settings.
    TdmRadical* module = nullptr;
    // The login's user and program, and the condition-name check.
    TBrokers* brokers = nullptr;
    // The server's SQL type; 0 has a row limit.
    int sqlType = 0;
    // The saved conditions changed (saved, deleted): the owner rebuilds its menu.
    std::function<void()> conditionsChanged;
    // A saved condition was renamed.
    std::function<void(std::string_view oldName, std::string_view newName)> conditionRenamed;
};

// The detail table of a master-detail program: its conditions go on page 2 and count the
// detail rows of each main row (no form of this module has one).
struct TQBEDetail {
    rt::TDataSet* dataSet = nullptr;
    rt::AnsiString tableName;
    // Comma-separated, pairing the main key fields in order.
    rt::AnsiString keyFields;
    rt::AnsiString selectList;
    // The database the detail table is qualified with ("" when the form writes bare names).
    rt::AnsiString companyDB;
};

class TQBEForm : public TZVForm {
    RT_CLASS(TQBEForm, TZVForm)
public:
    explicit TQBEForm(rt::TComponent* owner = nullptr);
    ~TQBEForm() override;

    // ---- Components (the layout's) ----
    rt::TPanel* Panel2 = nullptr;
    TZvComboBox* cbTopRow = nullptr;
    rt::TPanel* pnlCondition = nullptr;
    rt::TLabel* lblCondition = nullptr;
    rt::TToolBar* ToolBar1 = nullptr;
    rt::TToolButton* btnInsert = nullptr;
    rt::TToolButton* btnOpen = nullptr;
    rt::TToolButton* btnDelete = nullptr;
    rt::TToolButton* ToolButton1 = nullptr;
    rt::TPopupMenu* mnList = nullptr;
    rt::TMenuItem* miViewIcon = nullptr;
    rt::TMenuItem* miViewSmallIcon = nullptr;
    rt::TMenuItem* miViewList = nullptr;
    rt::TMenuItem* miViewReport = nullptr;
    rt::TListView* lstCondition = nullptr;
    rt::TPageControl* ExtPageControl1 = nullptr;
    rt::TTabSheet* TabSheet1 = nullptr;
    rt::TTabSheet* TabSheet2 = nullptr;
    rt::TTabSheet* TabSheet3 = nullptr;
    rt::TStringGrid* sg1 = nullptr;
    rt::TMemo* moMsgLNG = nullptr;
    rt::TComboBox* cboField = nullptr;
    rt::TComboBox* CbOperator = nullptr;
    rt::TDBComboBox* cboValue = nullptr;
    rt::TDBCheckBox* ckbValue = nullptr;
    rt::TBitBtn* BBClear = nullptr;
    rt::TBitBtn* BbAssign = nullptr;
    rt::TRadioGroup* rgLogic = nullptr;
    rt::TMemo* Memo1 = nullptr;
    rt::TCheckBox* chkBody = nullptr;
    // The hint over a field or sort item cut off by its list: the whole text.
    rt::TPanel* pnlItemHint = nullptr;
    rt::TLabel* lblItemHint = nullptr;
    rt::TListBox* ListBox1 = nullptr;
    rt::TListView* ListBox2 = nullptr;
    rt::TSpeedButton* SpeedButton1 = nullptr;
    rt::TSpeedButton* SpeedButton2 = nullptr;
    rt::TComboBox* cboField2 = nullptr;
    rt::TComboBox* CbOperator2 = nullptr;
    rt::TDBComboBox* cboValue2 = nullptr;
    rt::TDBCheckBox* ckbValue2 = nullptr;
    rt::TBitBtn* BBClear2 = nullptr;
    rt::TBitBtn* BbAssign2 = nullptr;
    rt::TRadioGroup* rgLogic2 = nullptr;
    rt::TMemo* Memo2 = nullptr;
    rt::TPanel* Panel1 = nullptr;
    rt::TBitBtn* BBOK = nullptr;
    rt::TBitBtn* BBCancel = nullptr;
    rt::TClientDataSet* cdsTemp = nullptr;
    rt::TDataSource* dsTemp = nullptr;
    rt::TClientDataSet* cdsTemp2 = nullptr;
    rt::TDataSource* dsTemp2 = nullptr;

    // ---- Links to the owner ----
    TQBELinks Links;

    // ---- The operations the maintenance form calls ----
    // Stores the inputs, fills the field lists and the catalogue, loads the saved conditions,
    // translates the window once and fills the key rows.
    void Setup(rt::TDataSet* mainDataSet, std::string_view tableName, bool hideTopRows,
               std::string_view selectList, std::string_view keyFields);
    // Gives the window a detail table (after Setup): the detail option shows, and ticked, the
    // conditions of page 2 count the detail rows. A detail without a dataset takes it away.
    void SetupDetail(const TQBEDetail& detail);
    // Shows the window; on OK the WHERE text (converted for the database) and the ORDER BY
    // text (the key fields when no sort field was chosen). False when not confirmed.
    bool Execute(rt::AnsiString& where, rt::AnsiString& order);
    // The texts of the current contents without showing the window.
    void RunCondition(rt::AnsiString& where, rt::AnsiString& order);
    // The WHERE text of the last DoCondition, unconverted.
    rt::AnsiString GetCondition() const;
    int GetTopRows() const;
    void SetTopRows(int rows);
    // Restores the window from a saved condition text; false when the text could not be read
    // to its end (what was read stays).
    bool ApplySavedCondition(int page, std::string_view text);
    // Encodes the current page and saves it under name; false on any failure.
    bool SaveCondition(std::string_view name, bool replace);
    // Fills the saved-condition list from the server.
    void LoadConditionList();
    // Builds the texts from the active page.
    void DoCondition();

    // ---- Results ----
    const rt::AnsiString& MainWhere() const { return m_mainWhere; }
    const rt::AnsiString& OrderBy() const { return m_orderBy; }
    // Why the last ApplySavedCondition stopped ("" when it read everything).
    const rt::AnsiString& LastRestoreError() const { return m_restoreError; }

    // The grid's data rows as GridCondition reads them (check cells as "Y"/"N").
    std::vector<GridRow> GridRows() const;
    const TRecordInfoList& Catalogue() const { return m_catalogue; }
    // The message line index (the language text's, else the default).
    rt::AnsiString Message(QBEMessage index) const;

    // ---- Handlers (published) ----
    void FormCreate(rt::TObject* Sender) override;
    void FormShow(rt::TObject* Sender) override;
    void FormActivate(rt::TObject* Sender);
    void FormKeyPress(rt::TObject* Sender, char& Key);
    void ExtPageControl1Change(rt::TObject* Sender);
    void BBOKClick(rt::TObject* Sender);
    void cbTopRowKeyPress(rt::TObject* Sender, char& Key);
    // Page 0 (QBEGrid.cpp).
    void sg1SelectCell(rt::TObject* Sender, int ACol, int ARow, bool& CanSelect);
    void sg1SetEditText(rt::TObject* Sender, int ACol, int ARow, const rt::AnsiString& Value);
    void sg1KeyDown(rt::TObject* Sender, rt::Word& Key, rt::TShiftState Shift);
    void sg1KeyPress(rt::TObject* Sender, char& Key);
    void sg1CalcCellColors(rt::TObject* Sender, int ACol, int ARow, rt::TColor& Background,
                           rt::TColor& TextColor);
    // Page 1 (QBEAdvanced.cpp).
    void cboFieldChange(rt::TObject* Sender);
    void BbAssignClick(rt::TObject* Sender);
    void BBClearClick(rt::TObject* Sender);
    void Memo1Change(rt::TObject* Sender);
    void ForFloatKeyPress(rt::TObject* Sender, char& Key);
    void chkBodyClick(rt::TObject* Sender);
    // Page 2, the detail table's conditions.
    void cboField2Change(rt::TObject* Sender);
    void BbAssign2Click(rt::TObject* Sender);
    void BBClear2Click(rt::TObject* Sender);
    void Memo2Change(rt::TObject* Sender);
    void ListBox1DblClick(rt::TObject* Sender);
    // The mouse over a field or sort item: an item its list cuts off gets the hint with its
    // whole text; over the page's background (or on closing) the hint goes.
    void ListBox1MouseMove(rt::TObject* Sender, rt::TShiftState Shift, int X, int Y);
    void TabSheet2MouseMove(rt::TObject* Sender, rt::TShiftState Shift, int X, int Y);
    void FormClose(rt::TObject* Sender, rt::TCloseAction& Action);
    // A click on the hint takes it away and chooses the item under it.
    void pnlItemHintMouseDown(rt::TObject* Sender, rt::TMouseButton Button, rt::TShiftState Shift,
                              int X, int Y);
    void ListBox2DblClick(rt::TObject* Sender);
    void ListBox2KeyDown(rt::TObject* Sender, rt::Word& Key, rt::TShiftState Shift);
    // Dragging inside the sort list: the button goes down on an item and up where it goes.
    void ListBox2MouseDown(rt::TObject* Sender, rt::TMouseButton Button, rt::TShiftState Shift,
                           int X, int Y);
    void ListBox2MouseUp(rt::TObject* Sender, rt::TMouseButton Button, rt::TShiftState Shift, int X,
                         int Y);
    // Only the sort list's own items may be dropped on it.
    void ListBox2DragOver(rt::TObject* Sender, rt::TObject* Source, int X, int Y, bool& Accept);
    // The dragged item goes to the item under X, Y, or last when dropped below the items.
    void ListBox2DragDrop(rt::TObject* Sender, rt::TObject* Source, int X, int Y);
    // The saved conditions (QBESaved.cpp).
    void btnInsertClick(rt::TObject* Sender);
    void btnOpenClick(rt::TObject* Sender);
    void btnDeleteClick(rt::TObject* Sender);
    void lstConditionEdited(rt::TObject* Sender, rt::TListItem* Item, rt::AnsiString& S);
    void ToolButton1Click(rt::TObject* Sender);
    void ViewIconExecute(rt::TObject* Sender);
    void ViewSmallIconExecute(rt::TObject* Sender);
    void ViewListExecute(rt::TObject* Sender);
    void ViewReportExecute(rt::TObject* Sender);

    // ---- Sort list (QBEAdvanced.cpp) ----
    // Appends the source item unless it is listed; false when it was.
    bool AddSortItem(std::string_view item, bool descending);
    // Moves the chosen sort item one place up (-1) or down (1).
    void MoveSortItem(int delta);
    // Moves sort item from to index to (the items between shift by one); it stays chosen.
    void MoveSortItemTo(int from, int to);

    static std::string_view Layout();

private:
    void bindComponents();
    void showMessage(QBEMessage index) const;
    void setPage(int page);
    void translateOnce();
    // ---- Grid ----
    void prepareRow(int row);
    void fieldChosen(int row);
    void fillKeyRows(std::string_view keyFields);
    bool canAddRow() const;
    void addRow();
    // Deletes the rows without a field (keeping row 1); true when any went.
    bool dropEmptyRows();
    void deleteRow(int row);
    void clearRows();
    // Checks the value cell of row; false (after the message) when it holds a bad date.
    bool validateValueCell(int row);
    const TRecordInfo* rowEntry(int row) const;
    // ---- Advanced ----
    // The boxes of one advanced page and the table its lines are written for.
    struct AdvancedEditor {
        rt::TComboBox* field;
        rt::TComboBox* op;
        rt::TDBComboBox* value;
        rt::TDBCheckBox* check;
        rt::TRadioGroup* logic;
        rt::TMemo* memo;
        rt::TClientDataSet* scratch;
        rt::TDataSet* dataSet;
        const rt::AnsiString& tableName;
        const rt::AnsiString& selectList;
        const std::vector<rt::AnsiString>& items;
        const std::vector<rt::AnsiString>& names;
    };
    AdvancedEditor mainEditor();
    AdvancedEditor detailEditor();
    void fillFieldLists();
    void fillEditorFields(const AdvancedEditor& editor);
    void editorFieldChanged(const AdvancedEditor& editor);
    void editorAssign(const AdvancedEditor& editor);
    void refreshLogicGroup();
    void hideItemHint();
    // ---- Saved ----
    SavedCondition currentCondition() const;
    rt::AnsiString conditionNameAt(const rt::TListItem* item) const;
    void setViewStyle(rt::TViewStyle style);

    rt::TDataSet* m_mainDataSet = nullptr;
    rt::AnsiString m_tableName;
    rt::AnsiString m_selectList;
    rt::AnsiString m_keyFields;
    TRecordInfoList m_catalogue;
    std::vector<rt::AnsiString> m_fieldItems;
    std::vector<rt::AnsiString> m_fieldNames;
    std::unique_ptr<rt::TStringList> m_fieldPick;
    std::unique_ptr<rt::TStringList> m_operatorPick;
    std::unique_ptr<rt::TStringList> m_logicPick;
    // Per value cell: its pick list (owned here, the grid only points at it).
    std::vector<std::unique_ptr<rt::TStringList>> m_valuePicks;
    rt::AnsiString m_operators;
    std::vector<rt::AnsiString> m_messages;
    rt::AnsiString m_mainWhere;
    rt::AnsiString m_detailWhere;
    rt::AnsiString m_combinedWhere;
    rt::AnsiString m_orderBy;
    rt::AnsiString m_restoreError;
    // The field chosen last in the grid and whether the grid takes only numbers.
    rt::AnsiString m_lastField;
    bool m_numericEntry = false;
    bool m_translated = false;
    bool m_activated = false;
    int m_labelWidth = 14;
    int m_page = 0;
    bool m_restoring = false;
    TQBEDetail m_detail;
    std::vector<rt::AnsiString> m_detailItems;
    std::vector<rt::AnsiString> m_detailNames;
    // The list and item the hint shows (nullptr: none shown).
    rt::TWinControl* m_hintList = nullptr;
    int m_hintItem = -1;
    // The sort item the mouse button went down on (-1: no drag).
    int m_dragFrom = -1;
};

} // namespace kc
