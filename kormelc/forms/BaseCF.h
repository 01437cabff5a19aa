#pragma once
// TfrmBase: the maintenance window every data-entry program shares. Its menu and tool bar carry
// add, query, edit, delete, print, the four moves and exit; its mode machine (browse, edit,
// add) decides which of them is enabled from the state of the data module's cdsMain, the
// user's rights and the controller's action mask; it checks the required fields before a post
// and applies the per-record rights of records created by other users or groups.
//
// The layout's handlers are in BaseCF.cpp, the rights in BaseRights.cpp, the required fields
// in BaseRequired.cpp, the data operations (open, colours, views, settings) in BaseData.cpp
// and the quick find in BaseSearch.cpp.

#include <memory>
#include <string_view>

#include "data/BaseCD.h"
#include "forms/RadicalCF.h"
#include "lib/LayoutText.h"

namespace rt {
class TClientDataSet;
class TDataSet;
class TMainMenu;
class TMenuItem;
class TStatusBar;
class TToolBar;
class TToolButton;
class TImageList;
} // namespace rt

namespace kc {

class TMT_Doc;
class TZvUserIntl;
class TzvSearchDialog;

// The dataset state codes ShowState takes.
inline constexpr int StateBrowse = 1;
inline constexpr int StateEdit = 2;
inline constexpr int StateInsert = 3;

// The alert log source of a failed delete.
inline constexpr std::string_view DeleteAlertSource = "BaseCF-484";

// Merges a list of required-field entries ("dataset:F1,F2;other:F3") into current: entries
// with an empty dataset name or field list are dropped; an entry whose dataset (ignoring case)
// is already listed replaces the earlier one, carrying its fields first and the new ones after,
// duplicates dropped in first-seen order; entries are joined by ";" with no trailing one.
rt::AnsiString MergeRequiredFields(std::string_view current, std::string_view added);

// Applies an EX_POWER text ("name=Y;name=N"): the named component of form that publishes
// Enabled is enabled for "Y" and disabled for anything else; empty items are skipped.
void ApplyExPower(rt::TComponent& form, std::string_view exPower);

// The action rights the window derives from UserPowers.
struct TActionRights {
    bool Add = false;
    bool Query = false;
    bool Edit = false;
    bool Delete = false;
    bool Print = false;
    // Rights kept for descendants.
    bool R32 = false, R33 = false, R34 = false, R35 = false;
    bool R40 = false, R41 = false, R43 = false, R44 = false, R45 = false;
};

// A user setting read through GetUserDefine: the answer's XML text gives true when its
// document element has a child element named setting with text "True", false when the element
// holds another text, defaultValue when the text or the element is missing or unreadable.
bool UserDefineFlag(std::string_view xml, std::string_view setting, bool defaultValue);

class TfrmBase : public TfrmRadical {
    RT_CLASS(TfrmBase, TfrmRadical)
public:
    explicit TfrmBase(rt::TComponent* owner = nullptr);
    ~TfrmBase() override;

    // ---- Components (the layout's) ----
    rt::TMainMenu* MainMenu1 = nullptr;
    rt::TMenuItem* MenuItem1 = nullptr;
    rt::TMenuItem* miAdd = nullptr;
    rt::TMenuItem* miQuery = nullptr;
    rt::TMenuItem* miEdit = nullptr;
    rt::TMenuItem* miDelete = nullptr;
    rt::TMenuItem* miViewItem = nullptr;
    rt::TMenuItem* miFirst = nullptr;
    rt::TMenuItem* miPrior = nullptr;
    rt::TMenuItem* miNext = nullptr;
    rt::TMenuItem* miLast = nullptr;
    rt::TMenuItem* NG = nullptr;
    rt::TMenuItem* MenuItem11 = nullptr;
    rt::TMenuItem* miToolBar = nullptr;
    rt::TMenuItem* miManager = nullptr;
    rt::TMenuItem* mnSearch = nullptr;
    rt::TMenuItem* MenuItem16 = nullptr;
    rt::TMenuItem* miExit = nullptr;
    rt::TToolBar* ToolBar1 = nullptr;
    rt::TToolButton* btnAdd = nullptr;
    rt::TToolButton* btnQuery = nullptr;
    rt::TToolButton* btnEdit = nullptr;
    rt::TToolButton* btnDelete = nullptr;
    rt::TToolButton* btnPrint = nullptr;
    rt::TToolButton* btnFirst = nullptr;
    rt::TToolButton* btnPrior = nullptr;
    rt::TToolButton* btnNext = nullptr;
    rt::TToolButton* btnLast = nullptr;
    rt::TToolButton* btnReFresh = nullptr;
    rt::TToolButton* ToolButton6 = nullptr;
    rt::TImageList* ImageList1 = nullptr;
    rt::TStatusBar* Status = nullptr;
    // The quick find over a grid (Ctrl+F) and its texts.
    TZvUserIntl* ZvUserIntl1 = nullptr;
    TzvSearchDialog* zvSearchDialog1 = nullptr;

    // ---- State ----
    // "dataset:F1,F2;other:F3": the fields that must not be empty when saving.
    rt::AnsiString RequiredFields;
    // 0 browse, 1 edit, 2 add.
    int FormMode = 0;
    // Open modes 7 and 8: the form closes after a save.
    bool CloseAfterSave = false;
    // The user input settings (LoadUserInputSettings).
    bool IsFocusPageOne = true;
    bool IsKeepOnAdd = true;
    // The condition and order of the last query of cdsMain.
    rt::AnsiString LastWhere;
    rt::AnsiString LastOrder;
    // Why the last OpenMain could not open its dataset ("" when it opened).
    rt::AnsiString LastQueryFailure;
    // The action rights (RightsChanged, RecordChanged).
    TActionRights ActionRights;

    // The data module as the maintenance data module; nullptr without one.
    TdmBase* BaseModule() const;
    // The data module's main dataset; nullptr without a data module.
    rt::TClientDataSet* MainDataSet() const;
    // The user's per-form settings document, read from the server on first use.
    const TMT_Doc* SettingsDocument();
    TFormMode Mode() const { return static_cast<TFormMode>(FormMode); }

    // ---- Virtual operations ----
    // Starts a new record; flag clears the carried-over values. True when it started.
    virtual bool DoAdd(bool flag);
    virtual bool DoEdit();
    virtual bool DoDelete(bool ask);
    // The query window; here nothing.
    virtual bool DoQuery() { return true; }
    // Prints the current record; the base prints nothing.
    virtual bool DoPrint() { return true; }
    // Saves the record; the single-table form implements it.
    virtual bool DoSave() { return false; }
    // Leaves edit or add mode; ask asks first when something changed. True when it left.
    virtual bool DoCancel(bool ask);
    void DoExit() override;
    virtual void ViewDocument() {}
    // Derives the action rights from UserPowers, then refreshes the actions.
    virtual void RightsChanged();
    // Runs the query window's condition.
    virtual void ApplyQuery() {}
    // Asked by DoCancel when the user declined after a failed save: true keeps the changes.
    virtual bool KeepChangesAfterFailedSave() { return false; }
    // The check before a post of dataSet; false refuses the post.
    virtual bool CheckRequired(rt::TDataSet* dataSet);
    // Shows the state (StateBrowse, StateEdit, StateInsert), then refreshes the actions.
    virtual void ShowState(int state);
    // Per-record rights and the record counter after a move in dataSet.
    virtual void RecordChanged(rt::TDataSet* dataSet);
    virtual void SaveView();
    virtual void LoadView();
    // The condition a query finally runs with; unchanged here.
    virtual rt::AnsiString FilterWhere(std::string_view where) { return rt::AnsiString(where); }
    // Opens the colour rows with the condition; false on any failure.
    virtual bool QueryColors(std::string_view where, std::string_view order);
    // Opens the colour rows of the current record (its key values).
    virtual bool QueryColorsForCurrent();
    // Runs after the colour rows were fetched.
    virtual void AfterQueryColors() {}
    // Opens dataSet with where and order (for cdsMain remembering them and fetching colours).
    virtual void OpenMain(rt::TClientDataSet* dataSet, std::string_view where,
                          std::string_view order);

    // Stores the mode and shows the matching state.
    void SetMode(int mode);
    // Reads IsFocusPageOne and IsKeepOnAdd through the counter's GetUserDefine.
    void LoadUserInputSettings();
    // A user setting of section through the counter's GetUserDefine (see UserDefineFlag).
    bool UserDefineSetting(std::string_view section, std::string_view setting, bool defaultValue);
    // The last save failed and no action refresh happened since.
    bool LastSaveFailed() const { return m_lastSaveFailed; }

    // ---- Overrides of the root ----
    void FormCreate(rt::TObject* Sender) override;
    void LoadRights() override;
    void AfterShow() override;
    void ApplyFieldRights() override;
    void BuildRequiredFields() override;
    void RefreshActionStates() override;
    void OpenF2Window(rt::Word& key, rt::TWinControl* control) override;
    void OpenF3Window(rt::Word& key, rt::TWinControl* control) override;
    void OpenF4Window(rt::Word& key, rt::TWinControl* control) override;
    void OpenF11Window(rt::Word& key, rt::TWinControl* control) override;
    void FormKeyDown(rt::TObject* Sender, rt::Word& Key, rt::TShiftState Shift) override;

    // ---- Handlers (published) ----
    void miAddClick(rt::TObject* Sender);
    void miEditClick(rt::TObject* Sender);
    void miDeleteClick(rt::TObject* Sender);
    void miQueryClick(rt::TObject* Sender);
    void miExitClick(rt::TObject* Sender);
    void miViewItemClick(rt::TObject* Sender);
    void NGClick(rt::TObject* Sender);
    void miFirstClick(rt::TObject* Sender);
    void miPriorClick(rt::TObject* Sender);
    void miNextClick(rt::TObject* Sender);
    void miLastClick(rt::TObject* Sender);
    void miToolBarClick(rt::TObject* Sender);
    void miManagerClick(rt::TObject* Sender);
    void MenuItem11Click(rt::TObject* Sender);
    void mnSearchClick(rt::TObject* Sender);
    void zvSearchDialog1InitDialog(rt::TObject* Dialog);
    void zvSearchDialog1SelectField(rt::TObject* Dialog, const rt::AnsiString& FieldName,
                                    const rt::AnsiString& DisplayLabel);
    void zvSearchDialog1BeforeSearch(rt::TObject* Dialog, bool& Found);
    void zvSearchDialog1AfterSearch(rt::TObject* Dialog, bool& Found);
    virtual void FormCloseQuery(rt::TObject* Sender, bool& CanClose);

    // The form's layout (object text).
    static std::string_view Layout();

protected:
    // Set by the single-table form's save; cleared by every action refresh.
    bool m_lastSaveFailed = false;
    // Focuses the control bound to field of dataSet, activating the tab sheets it sits on.
    void focusField(rt::TDataSet* dataSet, rt::TField* field);
    // Enables the action pair (menu item and tool button).
    static void enableAction(rt::TMenuItem* item, rt::TToolButton* button, bool enabled);

private:
    void bindComponents();
    void installDataHooks();
    bool hasRight(std::uint16_t bit) const { return (Rights & bit) != 0; }
    // Cancels the record's changes and returns to browse mode.
    void cancelChanges();
    // Adding empties the list; leaving add mode without a save brings back what it showed.
    void rememberBrowseList();
    void restoreBrowseList();

    std::unique_ptr<TMT_Doc> m_settings;
    // The list shown before add mode: its query and the record the user was on.
    struct TBrowseList {
        bool Kept = false;
        rt::AnsiString Where;
        rt::AnsiString Order;
        rt::Variant Key;
    };
    TBrowseList m_browseList;
};

} // namespace kc
