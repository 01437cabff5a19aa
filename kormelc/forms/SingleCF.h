#pragma once
// TfrmSingle: the maintenance window of a program whose data is one table. A page control
// holds the detail pages, a page of user-defined fields and, last, the browse grid over
// cdsMain; save and cancel finish an edit; Ctrl+Tab and Ctrl+PageDown page through the
// details; the grid selects records, sorts by a clicked title and colours key and required
// columns; plus, asterisk and slash typed into a numeric field open the calculator on it.
//
// The layout and handlers are in SingleCF.cpp, the keys and pages in SingleKeys.cpp, the grid
// and the calculator in SingleGrid.cpp, printing and the voucher formats in SinglePrint.cpp,
// the user-defined fields (labels, values computed on a change, F2 picks) in SingleUDF.cpp.

#include <memory>
#include <string_view>
#include <vector>

#include "export/UDFFields.h"
#include "forms/BaseCF.h"
#include "rt/ui/DBGrids.h"

namespace rt {
class TDataSource;
class TPageControl;
class TPanel;
class TPopupMenu;
class TTabSheet;
} // namespace rt

namespace kc {

class IQueryFieldSource;
class TColorComponents;
class TColorQBEForm;
class TdmSingle;
struct TSingleFormHooks;
class TFDBGrid;
class TQBEForm;
class TZvBtnDBEdit;

// The first page of the page-end control search that is left out when named so (ignoring
// case): the browse page, and before it the user-defined fields' page.
inline constexpr std::string_view BrowsePageName = "TbsBrowse";
inline constexpr std::string_view UDFPageName = "TbsUDF";
// At most this many pages have an end control.
inline constexpr int MaxEndControlPages = 16;
// The colours of key and required entry controls.
inline constexpr rt::TColor KeyFieldColor = rt::RGB(0, 200, 200);
inline constexpr rt::TColor RequiredEntryColor = rt::RGB(255, 255, 175);
// The alert-log place of an initial condition the server refused.
inline constexpr std::string_view InitialConditionAlertSource = "Class BaseCF-476";

// The end control of each page of pages (see TfrmSingle::PageEndControls), in page order.
std::vector<rt::TWinControl*> FindPageEndControls(rt::TPageControl& pages);

// The calculator's value written into a field: a percent field (its edit text differs from its
// display text and ends with "%") takes the value times 100.
rt::AnsiString CalculatorFieldValue(const rt::TField& field, std::string_view value);

class TfrmSingle : public TfrmBase {
    RT_CLASS(TfrmSingle, TfrmBase)
public:
    explicit TfrmSingle(rt::TComponent* owner = nullptr);
    ~TfrmSingle() override;

    // ---- Components (the layout's) ----
    rt::TToolButton* btnOK = nullptr;
    rt::TToolButton* btnCancel = nullptr;
    rt::TMenuItem* miOK = nullptr;
    rt::TMenuItem* miCancel = nullptr;
    rt::TPanel* pnlHead = nullptr;
    rt::TPageControl* pgHead = nullptr;
    rt::TTabSheet* tbsHead1 = nullptr;
    rt::TTabSheet* tbsUDF = nullptr;
    rt::TTabSheet* tbsBrowse = nullptr;
    TFDBGrid* gdHead = nullptr;
    rt::TPopupMenu* popOpenF2Window = nullptr;
    rt::TPopupMenu* mnCondition = nullptr;
    rt::TPopupMenu* pmMultiSelect = nullptr;
    rt::TPopupMenu* pmColorCondition = nullptr;
    // The colour menu's pictures, one a condition in its colours.
    rt::TImageList* imgColorCondition = nullptr;
    rt::TPopupMenu* popPrint = nullptr;
    rt::TMenuItem* miTools = nullptr;
    rt::TMenuItem* miCacl = nullptr;
    rt::TMenuItem* miOptions = nullptr;
    rt::TMenuItem* miPreview = nullptr;
    rt::TMenuItem* miPrint = nullptr;
    rt::TMenuItem* miVoucherFormats = nullptr;
    rt::TMenuItem* miDirectPrint = nullptr;
    rt::TMenuItem* miPriewPrint = nullptr;
    rt::TMenuItem* miVoucherFormatsPrint = nullptr;
    rt::TMenuItem* miExport = nullptr;
    rt::TMenuItem* miTable2Excel = nullptr;
    rt::TMenuItem* miTable2Excel2 = nullptr;
    rt::TMenuItem* P1 = nullptr;
    rt::TMenuItem* miBBPrint = nullptr;
    rt::TMenuItem* miBBSelectAll = nullptr;
    rt::TMenuItem* miBBUnSelectAll = nullptr;
    rt::TImageList* imgSingle = nullptr;
    rt::TImageList* SortMapList = nullptr;
    // Made at run time after ToolButton6.
    rt::TToolButton* btnColorQuery = nullptr;
    rt::TToolButton* btnCalc = nullptr;
    // The query window, made when it is first needed (queryWindow()) after a showing with
    // cdsMain open.
    TQBEForm* QBEForm = nullptr;
    // The colour conditions and their filter window, while colour management is on (loaded
    // when the form is shown).
    std::unique_ptr<TColorComponents> ColorComponents;
    TColorQBEForm* ColorQBEForm = nullptr;

    // ---- State ----
    // The controls focused after add and after edit (the concrete form sets them).
    rt::TWinControl* FirstAddControl = nullptr;
    rt::TWinControl* FirstEditControl = nullptr;
    // The end control of each detail page and the last of them (LoadRights).
    std::vector<rt::TWinControl*> PageEndControls;
    rt::TWinControl* LastControl = nullptr;
    // The cdsMain field whose date the automatic key numbers carry ("" for today's date).
    rt::AnsiString NumberDateField;
    // The settings IsColorManage and FastInputEnabled (ApplyFieldRights).
    bool IsColorManage = false;
    bool FastInput = true;
    // The caller's initial condition was applied when the window was shown.
    bool OpenedWithCondition = false;
    // The window closes at the end of its showing (set by the import).
    bool CloseAfterShow = false;
    // The upper-cased fields of cdsMain whose grid cells link to another program.
    std::vector<rt::AnsiString> LinkFields;
    // The mouse is over a link cell with Ctrl held.
    bool LinkArmed = false;
    // The user-defined fields computed when a field they depend on changes, hooked to those
    // fields for the window's lifetime (LoadRights).
    TUDFFields UDFRules;
    // The site labels at least one user-defined field: the page of user-defined fields shows.
    bool HasUDFLabels = false;

    // The data module as the single-table data module; nullptr without one.
    TdmSingle* SingleModule() const;
    bool FastInputEnabled() const override { return FastInput; }

    // ---- Virtual operations ----
    // The page-change handler (the page access rules).
    virtual void pgHeadChange(rt::TObject* Sender);
    virtual void RefreshBatchActions();
    // The next automatic key number of cdsMain from the server, numbered within the date of
    // NumberDateField (a date field as YYYYMMDD, a text field's compact date and without one
    // today, both in the SYS001 layout); "unknown" after showing E/000033 when it cannot be had.
    virtual void NextKeyNumber(rt::AnsiString& number);
    // Runs the calculator on control (see CalculatorFieldValue); nullptr shows it empty.
    virtual void Calculate(rt::TWinControl* control);
    // The cdsMain field whose value the default voucher format is kept under; "" for the data
    // module's first key field.
    virtual rt::AnsiString DefaultFormatKeyField() const { return {}; }
    // Refetches cdsMain with the selected colour conditions of the grid joined to the last
    // query's condition; on failure E/000032 and the previous condition again.
    virtual void ColorFilter();
    // Fills menu with the print formats of the report (when forced or empty) and ticks this
    // machine's default for the current record.
    virtual void FillVoucherFormats(rt::TMenuItem* menu, bool force);
    // Reads the user-defined fields that depend on fields of the record and hooks those fields.
    virtual void LoadUDFRules();
    // A hooked field changed: its own former handler runs, then every user-defined field that
    // depends on it is computed anew by the server.
    virtual void UDFFieldChange(rt::TField* Sender);
    // Writes text into a user-defined field as computed values are written; a text the field
    // cannot take shows the "sUDFError" message.
    virtual void WriteUDFValue(rt::TField* field, std::string_view text);
    // The F2 button hints of the user-defined fields' edits: the configured pick's name, else
    // the common phrases.
    void LabelUDFButtons();

    // ---- Overrides ----
    void FormCreate(rt::TObject* Sender) override;
    void LoadRights() override;
    void BindUserFields() override;
    void ApplyFieldRights() override;
    void AfterShow() override;
    // F2 on a user-defined field's edit opens its pick (see pickUDF).
    void OpenF2Window(rt::Word& key, rt::TWinControl* control) override;
    bool DoAdd(bool flag) override;
    bool DoEdit() override;
    bool DoSave() override;
    // Shows the query window with the row limit SYS151 and, when confirmed, queries cdsMain.
    bool DoQuery() override;
    bool DoCancel(bool ask) override;
    bool CheckRequired(rt::TDataSet* dataSet) override;
    void ShowState(int state) override;
    void RefreshActionStates() override;
    void FormKeyDown(rt::TObject* Sender, rt::Word& Key, rt::TShiftState Shift) override;
    void FormKeyPress(rt::TObject* Sender, char& Key) override;
    void FormResize(rt::TObject* Sender) override;
    void FormClose(rt::TObject* Sender, rt::TCloseAction& Action) override;
    // Closes the window when the import asked for it, then loads the link fields.
    void FormShow(rt::TObject* Sender) override;
    // Also removes the deleted record's attachments (table ATTACH).
    bool DoDelete(bool ask) override;

    // ---- Services ----
    // What the open mode asks for once the window is shown: 1 add, 3 edit, 5 print, 7 and 8
    // add or edit with OpenModeParam as the new records' values and close after the save,
    // 11 import importText.
    void RunOpenMode(const rt::AnsiString& importText);
    // Adds and saves one record per record of the import document (see ImportDocument.h);
    // the window closes after its showing, also when a record fails, which raises
    // EImportDocument naming the row (the records before it stay saved).
    void ImportXml(std::string_view text);
    // Reads the fields of this program that link to others (program-link table).
    void LoadLinkFields();
    bool IsLinkField(std::string_view name) const;
    // The cell of field shows a link: browse mode, a link field, text in the cell.
    bool IsLinkCell(rt::TField* field) const;
    // Opens the program the current cell of grid links to, filtered to the record's values.
    void OpenLink(rt::TDBGrid* grid, rt::TDataSet* dataSet);
    // Ctrl+click on a link cell follows the link.
    void gdHeadCellClick(rt::TObject* Sender, rt::TShiftState Shift);
    // Over a link cell in browse mode the grid's hint says how to follow it, and with Ctrl held
    // the cursor is the hand (the link armed); elsewhere no hint and the arrow.
    void gdHeadCellHover(rt::TObject* Sender, int Row, int Col, rt::TShiftState Shift);
    // Releasing a key disarms the link.
    void gdHeadKeyUp(rt::TObject* Sender, rt::Word& Key, rt::TShiftState Shift);
    // The grid's hint over a link cell (translatable sGridHint).
    rt::AnsiString LinkHint() const;

    // ---- Handlers (published) ----
    void miOKClick(rt::TObject* Sender);
    void miCancelClick(rt::TObject* Sender);
    void pgHeadChanging(rt::TObject* Sender, bool& AllowChange);
    void gdHeadColEnter(rt::TObject* Sender);
    void gdHeadDblClick(rt::TObject* Sender);
    void gdHeadKeyDown(rt::TObject* Sender, rt::Word& Key, rt::TShiftState Shift);
    void gdHeadTitleButtonClick(rt::TObject* Sender, rt::AnsiString AFieldName);
    void gdHeadCalcTitleImage(rt::TObject* Sender, rt::TField* Field,
                              rt::TTitleImageAttributes& TitleImageAttributes);
    void gdHeadCalcTitleAttributes(rt::TObject* Sender, rt::AnsiString AFieldName, rt::TFont* AFont,
                                   rt::TAlignment& ATitleAlignment, rt::TColor& ATitleColor);
    void gdHeadCalcCellColors(rt::TObject* Sender, rt::TField* Field, rt::TGridDrawState State,
                              bool Highlight, rt::TFont* AFont, rt::TColor& ABrush);
    void btnCalcClick(rt::TObject* Sender);
    void btnColorQueryClick(rt::TObject* Sender);
    // A condition of pmColorCondition: filters by it alone.
    void mnuColorClick(rt::TObject* Sender);
    void miOptionsClick(rt::TObject* Sender);
    void miSelectAllClick(rt::TObject* Sender);
    void miUnSelectAllClick(rt::TObject* Sender);
    void miPrintClick(rt::TObject* Sender);
    void miPreviewClick(rt::TObject* Sender);
    void P1Click(rt::TObject* Sender);
    void miBBPrintClick(rt::TObject* Sender);
    // The voucher format menus, filled when their menu opens.
    void MenuItem1Click(rt::TObject* Sender);
    void popPrintPopup(rt::TObject* Sender);
    // A format item: asks, then makes it this machine's default format or no longer.
    void MenuItemVoucherFormatClick(rt::TObject* Sender);
    // A saved condition of btnQuery's menu: queries cdsMain with it.
    void mnConditionClick(rt::TObject* Sender);

    // Rebuilds btnQuery's menu of saved conditions (a plain button without any).
    void BuildConditionMenu();

    // The export menu: the rows to the spreadsheet program with formats, and to a plain file.
    void miTable2ExcelClick(rt::TObject* Sender);
    void miTable2Excel2Click(rt::TObject* Sender);

    // A preview runs (miPreviewClick).
    bool Previewing() const { return m_preview; }

    static std::string_view Layout();

protected:
    // Shows page as the user would: the page access rules apply.
    void selectPage(rt::TTabSheet* page);
    // The next (forward) or previous page of the Ctrl+Tab keys, with the edit-mode rules.
    rt::TTabSheet* pageAfter(bool forward) const;

private:
    void bindComponents();
    void installSingleHooks();
    void addRunTimeButtons();
    // Opens cdsMain with the caller's initial condition (SetQueryCondition), once.
    void applyInitialCondition();
    // Fills the key and required colours of the entry controls.
    void colourEntryControls();
    bool isSelectionColumn() const;
    void toggleSelection();
    // The current record's value of the default-format key field.
    rt::AnsiString defaultFormatKey() const;

    // Makes the query window (once) and sets it up on cdsMain.
    void setupQueryWindow();
    // The query window, set up first when a showing left it due; null when there is none.
    TQBEForm* queryWindow();
    void setupQueryWindowOn(TdmSingle& module);
    // Queries cdsMain with the query window's texts and row limit; false (after telling the
    // user) when the server refused.
    bool runQuery(std::string_view where, std::string_view order);
    void showBrowsePage();
    // The pick of a user-defined field's edit: the pick list the user's settings name for it
    // (DataSource, query RefFileID, value column F2Field), else the common phrases.
    void pickUDF(TZvBtnDBEdit* edit);

    // Colour conditions (SingleColorManage.cpp).
    void loadColorManage();
    void installColourHooks(TSingleFormHooks& hooks);
    void colourCell(rt::TField* field, rt::TFont* font, rt::TColor& brush);
    // The colour condition's message of the grid's row row ("" without colours or message).
    rt::AnsiString colourRowHint(int row);
    // The WHERE text the last colour filter sent, and the query condition it narrowed.
    rt::AnsiString m_colorWhere;
    rt::AnsiString m_colorBaseWhere;

    rt::TTabSheet* m_previousPage = nullptr;
    bool m_preview = false;
    // A change pass of the user-defined fields runs (its own writes start none).
    bool m_udfPassRunning = false;
    std::unique_ptr<IQueryFieldSource> m_queryFields;
    // A showing found cdsMain open: the query window is set up when first needed, as
    // setting it up on every opening would cost each window the query window's making.
    bool m_queryWindowDue = false;
};

} // namespace kc
