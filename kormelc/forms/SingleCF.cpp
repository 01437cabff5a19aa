// The single-table maintenance form: its layout, creation, rights loading, the user-defined
// fields and the mode operations over the base's.

#include "forms/SingleCF.h"

#include "query/ColorManage.h"
#include "query/QBEForm.h"
#include "query/ZvColorQBE.h"

#include <memory>
#include <utility>

#include "controls/FDBGrid.h"
#include "controls/ZevEdit.h"
#include "data/Brokers.h"
#include "data/KnlBase.h"
#include "data/SingleCD.h"
#include "forms/OptionsDlg.h"
#include "lang/CodeConverter.h"
#include "lang/LangController.h"
#include "lib/AlertLog.h"
#include "lib/DataUtils.h"
#include "lib/PropUtils.h"
#include "lib/TypedDates.h"
#include "rt/Cp936Literal.h"
#include "rt/DateUtils.h"
#include "rt/Exceptions.h"
#include "rt/Format.h"
#include "rt/SysUtils.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/DataSource.h"
#include "rt/data/Field.h"
#include "rt/data/FieldTypes.h"
#include "rt/ui/Buttons.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/Dialogs.h"
#include "rt/ui/ExtCtrls.h"
#include "rt/ui/ImgList.h"
#include "rt/ui/Menus.h"

namespace kc {

using rt::AnsiString;
using rt::Variant;

// Registers these handlers by name, so that event names in the layout text, such as OnClick =
// miOKClick, can be bound to this class's methods when the layout loads.
RT_REGISTER_CLASS(TfrmSingle, [](rt::ClassBuilder<TfrmSingle>& b) {
    b.method<&TfrmSingle::miOKClick>("miOKClick");
    b.method<&TfrmSingle::miCancelClick>("miCancelClick");
    b.method<&TfrmSingle::pgHeadChange>("pgHeadChange");
    b.method<&TfrmSingle::pgHeadChanging>("pgHeadChanging");
    b.method<&TfrmSingle::gdHeadColEnter>("gdHeadColEnter");
    b.method<&TfrmSingle::gdHeadDblClick>("gdHeadDblClick");
    b.method<&TfrmSingle::gdHeadKeyDown>("gdHeadKeyDown");
    b.method<&TfrmSingle::gdHeadTitleButtonClick>("gdHeadTitleButtonClick");
    b.method<&TfrmSingle::gdHeadCalcTitleImage>("gdHeadCalcTitleImage");
    b.method<&TfrmSingle::gdHeadCalcTitleAttributes>("gdHeadCalcTitleAttributes");
    b.method<&TfrmSingle::gdHeadCalcCellColors>("gdHeadCalcCellColors");
    b.method<&TfrmSingle::btnCalcClick>("btnCalcClick");
    b.method<&TfrmSingle::btnColorQueryClick>("btnColorQueryClick");
    b.method<&TfrmSingle::miOptionsClick>("miOptionsClick");
    b.method<&TfrmSingle::miSelectAllClick>("miSelectAllClick");
    b.method<&TfrmSingle::miUnSelectAllClick>("miUnSelectAllClick");
    b.method<&TfrmSingle::miPrintClick>("miPrintClick");
    b.method<&TfrmSingle::miPreviewClick>("miPreviewClick");
    b.method<&TfrmSingle::P1Click>("P1Click");
    b.method<&TfrmSingle::miBBPrintClick>("miBBPrintClick");
    b.method<&TfrmSingle::MenuItem1Click>("MenuItem1Click");
    b.method<&TfrmSingle::popPrintPopup>("popPrintPopup");
    b.method<&TfrmSingle::MenuItemVoucherFormatClick>("MenuItemVoucherFormatClick");
    b.method<&TfrmSingle::mnConditionClick>("mnConditionClick");
    b.method<&TfrmSingle::miTable2ExcelClick>("miTable2ExcelClick");
    b.method<&TfrmSingle::miTable2Excel2Click>("miTable2Excel2Click");
})

namespace {

// The menus are listed again where their order matters: an inherited menu item read again
// moves to the end of its parent. Controls keep their places.
constexpr std::u8string_view singleLayoutHead = u8R"(inherited frmSingle: TfrmSingle
  OnResize = FormResize
  inherited MainMenu1: TMainMenu
    inherited MenuItem1: TMenuItem
      OnClick = MenuItem1Click
      inherited miAdd: TMenuItem
      end
      inherited miQuery: TMenuItem
      end
      inherited miEdit: TMenuItem
      end
      inherited miDelete: TMenuItem
      end
      inherited miViewItem: TMenuItem
      end
      inherited miFirst: TMenuItem
      end
      inherited miPrior: TMenuItem
        ShortCut = 16464
      end
      inherited miNext: TMenuItem
        ShortCut = 16462
      end
      inherited miLast: TMenuItem
      end
      inherited NG: TMenuItem
      end
      object miPreview: TMenuItem
        Caption = '预览(&B)'
        OnClick = miPreviewClick
      end
      object miPrint: TMenuItem
        Caption = '打印(&T)'
        OnClick = miPrintClick
      end
      object miVoucherFormats: TMenuItem
        Caption = '凭证格式'
        Enabled = False
      end
    end
    inherited MenuItem11: TMenuItem
      object N1: TMenuItem
        Caption = '-'
      end
      object miOK: TMenuItem
        Caption = '确定'
        ShortCut = 123
        OnClick = miOKClick
      end
      object miCancel: TMenuItem
        Caption = '取消'
        OnClick = miCancelClick
      end
    end
    object miExport: TMenuItem
      Caption = '汇出(&E)'
      object miTable2Excel: TMenuItem
        Caption = '资料转Excel(含格式)'
        ShortCut = 16496
        Enabled = False
        OnClick = miTable2ExcelClick
      end
      object miTable2Excel2: TMenuItem
        Caption = '资料转Excel(不含格式)'
        ShortCut = 16497
        Enabled = False
        OnClick = miTable2Excel2Click
      end
    end
    object P1: TMenuItem
      Caption = '整批处理(&P)'
      OnClick = P1Click
      object miBBPrint: TMenuItem
        Caption = '整批打印'
        Enabled = False
        OnClick = miBBPrintClick
      end
      object miBBSelectAll: TMenuItem
        Caption = '全选'
        OnClick = miSelectAllClick
      end
      object miBBUnSelectAll: TMenuItem
        Caption = '全不选'
        OnClick = miUnSelectAllClick
      end
    end
    object miTools: TMenuItem
      Caption = '工具(&T)'
      object miCacl: TMenuItem
        Caption = '计算器'
        OnClick = btnCalcClick
      end
      object miOptions: TMenuItem
        Caption = '选项(&O)'
        OnClick = miOptionsClick
      end
    end
    inherited MenuItem16: TMenuItem
    end
  end
  inherited ToolBar1: TToolBar
    inherited btnQuery: TToolButton
      Style = tbsDropDown
      DropdownMenu = mnCondition
    end
    inherited btnPrint: TToolButton
      Style = tbsDropDown
      DropdownMenu = popPrint
      OnClick = miPrintClick
    end
    object btnOK: TToolButton
      Caption = '保存'
      Hint = '保存'
      OnClick = miOKClick
    end
    object btnCancel: TToolButton
      Caption = '取消'
      Hint = '取消'
      OnClick = miCancelClick
    end
  end
  object pnlHead: TPanel
    Align = alTop
    Height = 40
    Visible = False
  end
  object pgHead: TPageControl
    Align = alClient
    TabHeight = 20
    TabWidth = 80
    TabStop = False
    OnChange = pgHeadChange
    OnChanging = pgHeadChanging
    object tbsHead1: TTabSheet
      Caption = '详细字段'
    end
    object tbsUDF: TTabSheet
      Caption = '自定义信息'
)";

// The head text stops inside tbsUDF's object. This tail's first "end" closes it, so the text from
// udfControls sits between the two parts at the tab sheet's child indentation.
constexpr std::u8string_view singleLayoutTail = u8R"(    end
    object tbsBrowse: TTabSheet
      Caption = '信息浏览'
      object gdHead: TFDBGrid
        Align = alClient
        DataSource = dsMain
        ReadOnly = True
        Color = 15532027
        TitleButtons = True
        TitleImageList = SortMapList
        Options = [dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs, dgMultiSelect]
        OnCalcCellColors = gdHeadCalcCellColors
        OnCalcTitleAttributes = gdHeadCalcTitleAttributes
        OnTitleButtonClick = gdHeadTitleButtonClick
        OnCalcTitleImage = gdHeadCalcTitleImage
        OnColEnter = gdHeadColEnter
        OnDblClick = gdHeadDblClick
        OnKeyDown = gdHeadKeyDown
      end
    end
  end
  object dsMain: TDataSource
  end
  object popOpenF2Window: TPopupMenu
    object miOpenF2Window: TMenuItem
      Caption = 'F2 查询窗口'
    end
    object miOpenF3Window: TMenuItem
      Caption = 'F3 查询窗口'
    end
    object miOpenF4Window: TMenuItem
      Caption = 'F4 查询窗口'
    end
  end
  object mnCondition: TPopupMenu
  end
  object pmMultiSelect: TPopupMenu
    object miSelectAll: TMenuItem
      Caption = '全选'
      OnClick = miSelectAllClick
    end
    object miUnSelectAll: TMenuItem
      Caption = '全不选'
      OnClick = miUnSelectAllClick
    end
  end
  object pmColorCondition: TPopupMenu
    OwnerDraw = True
  end
  object popPrint: TPopupMenu
    OnPopup = popPrintPopup
    object miDirectPrint: TMenuItem
      Caption = '直接打印'
      OnClick = miPrintClick
    end
    object miPriewPrint: TMenuItem
      Caption = '打印预览'
      OnClick = miPreviewClick
    end
    object miVoucherFormatsPrint: TMenuItem
      Caption = '凭证格式'
      Enabled = False
    end
  end
  object imgSingle: TImageList
  end
  object SortMapList: TImageList
  end
end
)";

// The user-defined fields' page: edits UDF01..UDF12 and UDF51..UDF62 and combos
// cboUDF01..cboUDF12, all hidden until a field binds them.
std::string udfControls() {
    // The caption counter runs on across both edit loops, so edUDF01 to edUDF12 get captions 1 to
    // 12 and edUDF51 to edUDF62 get 13 to 24.
    std::string text;
    int caption = 1;
    // Places each edit at column and row. Left is 90 + column * 300, which gives 90 or 390. Top is
    // 10 + row * 28, so row 11 lands at 318. %.2d pads to two digits, so 5 becomes "05".
    auto edit = [&](int n, int column, int row) {
        text += rt::Format("      object edUDF%.2d: TZvBtnDBEdit\n"
                           "        Left = %d\n        Top = %d\n"
                           "        Width = 160\n        Height = 22\n"
                           "        Visible = False\n"
                           "        Caption = '",
                           {n, 90 + column * 300, 10 + row * 28});
        // "自定义项" in UTF-8, as the rest of the layout text.
        text += rt::Format("\xe8\x87\xaa\xe5\xae\x9a\xe4\xb9\x89\xe9\xa1\xb9%d'\n      end\n",
                           {caption++});
    };
    for (int i = 0; i < 12; ++i)
        edit(1 + i, 0, i);
    for (int i = 0; i < 12; ++i)
        edit(51 + i, 1, i);
    // The combos take the same left and top positions as edUDF01 to edUDF12. All of them start
    // hidden.
    for (int i = 0; i < 12; ++i)
        text += rt::Format("      object cboUDF%.2d: TZvDBComboBox\n"
                           "        Left = %d\n        Top = %d\n"
                           "        Width = 160\n        Height = 22\n"
                           "        Style = csDropDownList\n"
                           "        Visible = False\n      end\n",
                           {1 + i, 90, 10 + i * 28});
    return text;
}

// Does nothing for a null control or one that cannot take focus.
void focusIfPossible(rt::TWinControl* control) {
    if (control && control->CanFocus())
        control->SetFocus();
}

} // namespace

TfrmSingle::TfrmSingle(rt::TComponent* owner) : TfrmBase(owner) {
    // The layout must load before bindComponents, because the named components exist only once the
    // layout has created them.
    LoadLayout(Layout(), false);
    bindComponents();
}

TfrmSingle::~TfrmSingle() = default;

// Built once on first use and kept for the whole run. Every form after the first reuses the same
// text.
std::string_view TfrmSingle::Layout() {
    static const std::string layout = std::string(LayoutText(singleLayoutHead)) + udfControls() +
                                      std::string(LayoutText(singleLayoutTail));
    return layout;
}

// Looks up each layout component by its name into its member. The grid's popup menu and its
// cell-click, hover and key-up handlers are attached here, because the layout text does not set
// them.
void TfrmSingle::bindComponents() {
    btnOK = LayoutComponent<rt::TToolButton>(*this, "btnOK");
    btnCancel = LayoutComponent<rt::TToolButton>(*this, "btnCancel");
    miOK = LayoutComponent<rt::TMenuItem>(*this, "miOK");
    miCancel = LayoutComponent<rt::TMenuItem>(*this, "miCancel");
    pnlHead = LayoutComponent<rt::TPanel>(*this, "pnlHead");
    pgHead = LayoutComponent<rt::TPageControl>(*this, "pgHead");
    tbsHead1 = LayoutComponent<rt::TTabSheet>(*this, "tbsHead1");
    tbsUDF = LayoutComponent<rt::TTabSheet>(*this, "tbsUDF");
    tbsBrowse = LayoutComponent<rt::TTabSheet>(*this, "tbsBrowse");
    gdHead = LayoutComponent<TFDBGrid>(*this, "gdHead");
    popOpenF2Window = LayoutComponent<rt::TPopupMenu>(*this, "popOpenF2Window");
    mnCondition = LayoutComponent<rt::TPopupMenu>(*this, "mnCondition");
    pmMultiSelect = LayoutComponent<rt::TPopupMenu>(*this, "pmMultiSelect");
    pmColorCondition = LayoutComponent<rt::TPopupMenu>(*this, "pmColorCondition");
    popPrint = LayoutComponent<rt::TPopupMenu>(*this, "popPrint");
    miTools = LayoutComponent<rt::TMenuItem>(*this, "miTools");
    miCacl = LayoutComponent<rt::TMenuItem>(*this, "miCacl");
    miOptions = LayoutComponent<rt::TMenuItem>(*this, "miOptions");
    miPreview = LayoutComponent<rt::TMenuItem>(*this, "miPreview");
    miPrint = LayoutComponent<rt::TMenuItem>(*this, "miPrint");
    miVoucherFormats = LayoutComponent<rt::TMenuItem>(*this, "miVoucherFormats");
    miDirectPrint = LayoutComponent<rt::TMenuItem>(*this, "miDirectPrint");
    miPriewPrint = LayoutComponent<rt::TMenuItem>(*this, "miPriewPrint");
    miVoucherFormatsPrint = LayoutComponent<rt::TMenuItem>(*this, "miVoucherFormatsPrint");
    miExport = LayoutComponent<rt::TMenuItem>(*this, "miExport");
    miTable2Excel = LayoutComponent<rt::TMenuItem>(*this, "miTable2Excel");
    miTable2Excel2 = LayoutComponent<rt::TMenuItem>(*this, "miTable2Excel2");
    P1 = LayoutComponent<rt::TMenuItem>(*this, "P1");
    miBBPrint = LayoutComponent<rt::TMenuItem>(*this, "miBBPrint");
    miBBSelectAll = LayoutComponent<rt::TMenuItem>(*this, "miBBSelectAll");
    miBBUnSelectAll = LayoutComponent<rt::TMenuItem>(*this, "miBBUnSelectAll");
    imgSingle = LayoutComponent<rt::TImageList>(*this, "imgSingle");
    SortMapList = LayoutComponent<rt::TImageList>(*this, "SortMapList");
    gdHead->SetPopupMenu(pmMultiSelect);
    gdHead->OnCellClick = rt::TGridCellClickEvent::bind<&TfrmSingle::gdHeadCellClick>(this);
    gdHead->OnCellHover = rt::TGridCellHoverEvent::bind<&TfrmSingle::gdHeadCellHover>(this);
    gdHead->OnKeyUp = rt::TKeyEvent::bind<&TfrmSingle::gdHeadKeyUp>(this);
}

// Returns null when the data module is missing or is not a TdmSingle. Every caller checks for
// that.
TdmSingle* TfrmSingle::SingleModule() const {
    return dynamic_cast<TdmSingle*>(DataModule);
}

void TfrmSingle::addRunTimeButtons() {
    auto make = [this](const char* name, std::string_view hint) {
        // The unique_ptr holds the button only until release. From then on, the button lives under
        // the form that was passed as its owner.
        auto* button = std::make_unique<rt::TToolButton>(this).release();
        button->SetName(name);
        button->SetHint(hint);
        button->SetParent(ToolBar1);
        return button;
    };
    btnColorQuery = make("btnColorQuery", "颜色筛选"_cp936);
    btnColorQuery->SetStyle(rt::tbsDropDown);
    btnColorQuery->SetDropdownMenu(pmColorCondition);
    btnColorQuery->OnClick = rt::TNotifyEvent::bind<&TfrmSingle::btnColorQueryClick>(this);
    btnCalc = make("btnCalc", "计算器"_cp936);
    btnCalc->OnClick = rt::TNotifyEvent::bind<&TfrmSingle::btnCalcClick>(this);
    // Their images follow the tool bar's own.
    ImageList1->AddImages(imgSingle);
    ToolBar1->LayoutButtons();
}

void TfrmSingle::installSingleHooks() {
    TdmSingle* module = SingleModule();
    // Without a TdmSingle, no hooks are installed.
    if (!module)
        return;
    TSingleFormHooks& hooks = module->SingleHooks;
    hooks.ShowsRowColours = [this] { return IsColorManage; };
    installColourHooks(hooks);
    // After a save: the added record's own colour rows, else those of the last query.
    hooks.RefreshColourRows = [this](bool added) {
        if (added)
            QueryColorsForCurrent();
        else
            QueryColors(LastWhere, LastOrder);
    };
    hooks.AllowsSorting = [] { return true; };
    // An initial condition counts as pending only outside open mode 11, where the condition holds
    // import text instead.
    hooks.InitialConditionPending = [this] { return !InitialCondition.empty() && OpenMode != 11; };
    hooks.IsRecordSelected = [this] {
        // The bookmark is read only when the list is open and not empty, so an empty or closed
        // list reports no selection.
        rt::TClientDataSet* data = MainDataSet();
        return data && data->Active() && !data->IsEmpty() &&
               gdHead->RowSelected(data->GetBookmark());
    };
    hooks.UnselectAll = [this] { gdHead->UnselectAll(); };
    hooks.ShowError = [](std::string_view message) {
        rt::MessageDlg(message, rt::mtError, {rt::mbOK});
    };
    hooks.SettingsDocument = [this] { return SettingsDocument(); };
    hooks.SettingsForm = [this]() -> rt::TComponent* { return this; };
    hooks.ClientPath = [this] { return LauncherSettings.ClientPath; };
    hooks.FormText = [](std::string_view key, std::string_view defaultText) {
        return GetLangMessage(dtClient, "TfrmSingle", key, defaultText);
    };
}

// The run-time buttons and the hooks are set up before the base class's FormCreate, so both
// already exist while it runs.
void TfrmSingle::FormCreate(rt::TObject* Sender) {
    addRunTimeButtons();
    installSingleHooks();
    TfrmBase::FormCreate(Sender);
}

// After the base rights are loaded, the first page is made active before the page-end controls are
// collected. LastControl is the last of them, or null when there are none.
void TfrmSingle::LoadRights() {
    TfrmBase::LoadRights();
    pgHead->SetActivePageIndex(0);
    PageEndControls = FindPageEndControls(*pgHead);
    LastControl = PageEndControls.empty() ? nullptr : PageEndControls.back();
    // The UDF rules are loaded before the user fields are bound to them.
    LoadUDFRules();
    BindUserFields();
}

void TfrmSingle::ApplyFieldRights() {
    TfrmBase::ApplyFieldRights();
    // Outside an all-936 site a combo box left on its empty item would store a blank code.
    if (ZvConverter->UICodePage() != "936" || ZvConverter->DBCodePage() != "936") {
        AnsiString combos;
        // Collects the visible, enabled, editable combos that are not UDF combos and whose field
        // can be modified and belongs to the main dataset. The name test is upper-cased, so any
        // spelling of "cboUDF" counts.
        for (int i = 0; i < ComponentCount(); ++i) {
            auto* combo = dynamic_cast<rt::TDBComboBox*>(Components(i));
            if (!combo || !combo->Visible() || !combo->Enabled() || combo->ReadOnly() ||
                rt::UpperCase(combo->Name()).find("CBOUDF") != AnsiString::npos)
                continue;
            rt::TField* field = combo->Field();
            if (!field || !field->CanModify() || field->DataSet() != MainDataSet())
                continue;
            // Field names are joined with commas. Two qualifying combos on CODE and TYPE add
            // "cdsMain:CODE,TYPE" to RequiredFields.
            combos += (combos.empty() ? "" : ",") + field->FieldName();
        }
        if (!combos.empty())
            RequiredFields = MergeRequiredFields(RequiredFields, "cdsMain:" + combos);
    }
    // Shown only when the site labels one of its fields.
    tbsUDF->SetTabVisible(HasUDFLabels);
    if (TdmSingle* module = SingleModule())
        module->BindSystemCurrencyFormats();
    // Colour management defaults to off and fast input to on when the user's settings hold no
    // value.
    IsColorManage = UserDefineSetting("InputSettings003", "IsColorManage", false);
    FastInput = UserDefineSetting("InputSettings004", "FastInputEnabled", true);
    if (btnColorQuery) {
        btnColorQuery->SetVisible(IsColorManage);
        ToolBar1->LayoutButtons();
    }
}

void TfrmSingle::AfterShow() {
    TfrmBase::AfterShow();
    // The import's text comes as the initial condition.
    const AnsiString importText = OpenMode == 11 ? std::exchange(InitialCondition, {}) : "";
    applyInitialCondition();
    colourEntryControls();
    loadColorManage();
    // A window already made is set up again on each showing; a new one waits for its first use.
    if (QBEForm) {
        setupQueryWindow();
    } else if (TdmSingle* module = SingleModule(); module && module->cdsMain->Active()) {
        m_queryWindowDue = true;
    }
    BuildConditionMenu();
    // Open mode 10 skips the labelling of the UDF buttons.
    if (OpenMode != 10)
        LabelUDFButtons();
    // The import text reaches RunOpenMode only in mode 11. In every other mode it is empty.
    RunOpenMode(importText);
}

// Runs the stored initial condition as the main list's where clause, once. Failures are logged
// under InitialConditionAlertSource and rethrown to the caller.
void TfrmSingle::applyInitialCondition() {
    // Open mode 11 carries an import text in the condition, no where clause.
    if (InitialCondition.empty() || OpenMode == 11)
        return;
    OpenedWithCondition = true;
    // The condition is cleared before the query runs, so a failed condition is not tried again on
    // a later call.
    const AnsiString condition = std::exchange(InitialCondition, {});
    rt::TClientDataSet* data = MainDataSet();
    try {
        OpenMain(data, condition, "");
        // The query logs the server's refusal and leaves the list closed: the caller must
        // learn that its condition was not applied.
        if (data && !data->Active())
            throw rt::Exception("The server refused the initial condition: " + condition);
    } catch (const std::exception& e) {
        WriteAlert(InitialConditionAlertSource, e.what(), "D");
        throw;
    }
}

// ---- Mode operations ----

bool TfrmSingle::DoAdd(bool flag) {
    // A true flag clears the carry-over values before adding. DoSave's call with false keeps them
    // for the next record.
    TdmSingle* module = SingleModule();
    if (flag && module)
        module->ClearCarryOver();
    // The first page is shown before the base class adds, and focus moves only when the add
    // succeeded.
    pgHead->SetActivePage(tbsHead1);
    if (!TfrmBase::DoAdd(flag))
        return false;
    focusIfPossible(FirstAddControl);
    return true;
}

bool TfrmSingle::DoEdit() {
    // Editing moves to the first page when the option asks for it, or when the browse page is
    // showing, since the browse page is not for entry.
    if (IsFocusPageOne || pgHead->ActivePage() == tbsBrowse)
        pgHead->SetActivePage(tbsHead1);
    // The entry controls show their own look while edited.
    if (IsColorManage && ColorComponents)
        ColorComponents->RestoreInitialLook();
    if (!TfrmBase::DoEdit())
        return false;
    focusIfPossible(FirstEditControl);
    return true;
}

// Posts pending edits, applies the main dataset to the server and then picks the follow-up by
// outcome. The result is also stored in m_lastSaveFailed, except when the post itself is refused.
bool TfrmSingle::DoSave() {
    TdmSingle* module = SingleModule();
    if (!module)
        return false;
    rt::TClientDataSet* data = module->cdsMain;
    // The mode is captured before saving, because SetMode changes FormMode and the branches below
    // still need the mode the save started in.
    const int mode = FormMode;
    bool saved = false;
    if (IsEditing(data)) {
        // A refused check (required field, range) has already told the user.
        try {
            data->UpdateRecord();
            data->Post();
        } catch (const rt::EAbort&) {
            return false;
        }
    }
    try {
        // An abort from the apply is a plain failure. Other exceptions are logged and shown to the
        // user, and all of these end up in the failure branch.
        saved = module->ApplyDataSet(data);
    } catch (const rt::EAbort&) {
        saved = false;
    } catch (const std::exception& e) {
        // The server is gone or failed: the record keeps what the user typed.
        WriteAlert(Brokers()->ProgID, AnsiString("DoSave: ") + e.what());
        rt::MessageDlg(ToDisplayText(e.what()), rt::mtError, {rt::mbOK});
        saved = false;
    }
    if (saved) {
        // Only a save that started in mode 2 raises the server record count, and only in that mode
        // does keep-on-add start another record.
        if (mode == 2)
            ++module->ServerRecordCount;
        // The order of tests is close after save first, then keep-on-add, and otherwise back to
        // mode 0 with the record reported as changed.
        if (CloseAfterSave) {
            SetMode(0);
            Close();
        } else if (IsKeepOnAdd && mode == 2) {
            DoAdd(false);
        } else {
            SetMode(0);
            RecordChanged(data);
        }
    } else {
        Brokers()->ShowMessageCode("E", "000008");
        // On failure, a record that is already posted and still present is put back into edit, and
        // the old mode is restored, so the user can correct it.
        if (data->Active() && !IsEditing(data) && !data->IsEmpty())
            data->Edit();
        SetMode(mode);
    }
    m_lastSaveFailed = !saved;
    return saved;
}

// Only a cancel that actually happened resets LastWhere to "1=1". The row colour is refreshed
// either way.
bool TfrmSingle::DoCancel(bool ask) {
    const bool cancelled = TfrmBase::DoCancel(ask);
    if (cancelled)
        LastWhere = "1=1";
    if (TdmSingle* module = SingleModule())
        module->RefreshRowColour();
    return cancelled;
}

bool TfrmSingle::CheckRequired(rt::TDataSet* dataSet) {
    TdmSingle* module = SingleModule();
    // Key fields are checked first, but only on the main dataset while it is editing and the form
    // is not in mode 0. All other datasets go straight to the base check.
    if (module && dataSet == module->cdsMain && IsEditing(dataSet) && FormMode != 0) {
        rt::TField* empty = nullptr;
        // The "cdsMain:" prefix ties the key list to the main dataset. With KeyFields "NO,LINE",
        // the test covers "cdsMain:NO,LINE".
        const AnsiString keys = "cdsMain:" + module->KeyFields;
        if (FindFirstEmptyField(dataSet, keys, empty) && empty) {
            Brokers()->ShowMessageCode("E", "000003", 2, false, 936, {empty->DisplayLabel()});
            // The first empty key is reported by its display label and focused, and the base
            // checks do not run.
            focusField(dataSet, empty);
            return false;
        }
    }
    return TfrmBase::CheckRequired(dataSet);
}

// ---- States ----

namespace {

// Enables the bit and speed buttons inside container, at any depth.
void enableButtons(rt::TWinControl* container, bool enabled) {
    // Walks the child controls recursively. Bit and speed buttons are switched, and any other
    // windowed control is searched for more buttons, so buttons in nested panels are reached.
    for (int i = 0; i < container->ControlCount(); ++i) {
        rt::TControl* c = container->Controls(i);
        if (dynamic_cast<rt::TBitBtn*>(c) || dynamic_cast<rt::TSpeedButton*>(c))
            c->SetEnabled(enabled);
        else if (auto* inner = dynamic_cast<rt::TWinControl*>(c))
            enableButtons(inner, enabled);
    }
}

} // namespace

void TfrmSingle::ShowState(int state) {
    // Browse state enables only the last page. Every other page gets its buttons enabled outside
    // browse.
    const bool browse = state == StateBrowse;
    const int last = pgHead->PageCount() - 1;
    for (int p = 0; p <= last; ++p) {
        rt::TTabSheet* page = pgHead->Pages(p);
        if (p == last) {
            page->SetEnabled(browse);
            continue;
        }
        enableButtons(page, !browse);
        // Pages 0 to 14 are enabled only outside browse and only when the user holds the right
        // with the page's index. Pages after 14, other than the last, keep their enabled state.
        if (p <= 14)
            page->SetEnabled(!browse && HasPower(p));
    }
    enableButtons(pnlHead, !browse);
    if (TdmSingle* module = SingleModule())
        EnableControlsByFields(this, module->KeyFields, ",", state != StateEdit);
    // The head panel needs right 0 and a state other than browse.
    pnlHead->SetEnabled(HasPower(0) && !browse);
    // The base ShowState runs last and can still change what was set above.
    TfrmBase::ShowState(state);
}

void TfrmSingle::RefreshActionStates() {
    TfrmBase::RefreshActionStates();
    rt::TClientDataSet* data = MainDataSet();
    const bool browseMode = FormMode == 0;
    const bool editMode = FormMode == 1 || FormMode == 2;
    const bool hasRecords = data && data->Active() && !data->IsEmpty();
    // Printing needs the base class to have left btnPrint enabled, a report name, mode 0, an open
    // non-empty list, the print action right and the RIGHT_PRINT bit. All six print menu items
    // follow that one result.
    const bool print = btnPrint->Enabled() && !PrintReportName.empty() && browseMode &&
                       hasRecords && ActionRights.Print && (Rights & RIGHT_PRINT) != 0;
    btnPrint->SetEnabled(print);
    for (rt::TMenuItem* item :
         {miPrint, miPreview, miDirectPrint, miPriewPrint, miVoucherFormats, miVoucherFormatsPrint})
        item->SetEnabled(print);
    enableAction(miOK, btnOK, editMode);
    enableAction(miCancel, btnCancel, editMode);
    // Export needs records that are not in edit or insert, plus the print action right.
    const bool exportable = hasRecords && data->State() != rt::dsEdit &&
                            data->State() != rt::dsInsert && ActionRights.Print;
    miTable2Excel->SetEnabled(exportable);
    miTable2Excel2->SetEnabled(exportable);
    // The browse tab is shown only in mode 0.
    tbsBrowse->SetTabVisible(browseMode);
    if (btnColorQuery)
        btnColorQuery->SetEnabled(btnQuery->Enabled() && btnQuery->Visible());
    // Batch actions are refreshed after the print items, because they read miDirectPrint and
    // btnPrint as set above.
    RefreshBatchActions();
    // The per-component overrides have the last word on these actions too.
    ApplyExPower(*this, ExPower);
}

void TfrmSingle::RefreshBatchActions() {
    // Batch printing runs DoPrint per record, which prints nothing in this module.
    miBBPrint->SetEnabled(miDirectPrint->Enabled() && btnPrint->Enabled() &&
                          !PrintReportName.empty());
    // Selecting all and unselecting all, and the grid's multi-select, are available only in mode
    // 0.
    const bool select = FormMode == 0;
    miBBSelectAll->SetEnabled(select);
    miBBUnSelectAll->SetEnabled(select);
    if (TdmSingle* module = SingleModule())
        module->SetMultiSelectVisible(select);
}

// Asks the server for the next key number for the record's date. On any failure, number becomes
// "unknown" and an error message is shown instead of an exception.
void TfrmSingle::NextKeyNumber(AnsiString& number) {
    TdmSingle* module = SingleModule();
    try {
        if (!module)
            throw rt::Exception("No data module");
        rt::TField* dateField =
            NumberDateField.empty() ? nullptr : module->cdsMain->FindField(NumberDateField);
        AnsiString date;
        // A date-typed field is formatted as yyyymmdd. A text field is parsed compactly and
        // written in the form's date format. With no number-date field set or found, today's date
        // is used.
        if (dateField &&
            (dateField->DataType() == rt::ftDate || dateField->DataType() == rt::ftDateTime))
            date = rt::FormatDateTime("yyyymmdd", dateField->AsDateTime());
        else if (dateField)
            date = DateToTypedStr(DateFormatType, DateSeparator,
                                  CompactStrToDate(dateField->AsString()));
        else
            date = DateToTypedStr(DateFormatType, DateSeparator, rt::Date());
        Brokers()->QueryMaxSeq(module->cdsMain, module->MainTable, number, date, module->KeyFields);
        // An UnknownSeq or empty reply counts as a failure, just like a thrown exception.
        if (number == UnknownSeq || number.empty())
            throw rt::Exception("The server gave no number");
    } catch (const std::exception& e) {
        WriteAlert(Brokers()->ProgID, AnsiString("NextKeyNumber: ") + e.what());
        number = "unknown";
        Brokers()->ShowMessageCode("E", "000033");
    }
}

// ---- Handlers ----

void TfrmSingle::miOKClick(rt::TObject*) {
    DoSave();
}

void TfrmSingle::miCancelClick(rt::TObject*) {
    DoCancel(true);
}

void TfrmSingle::miPrintClick(rt::TObject*) {
    m_preview = false;
    DoPrint();
}

// The preview flag is true only while DoPrint runs, then it goes back to a direct print.
void TfrmSingle::miPreviewClick(rt::TObject*) {
    m_preview = true;
    DoPrint();
    m_preview = false;
}

void TfrmSingle::miTable2ExcelClick(rt::TObject*) {
    if (TdmSingle* module = SingleModule())
        module->ExportToExcel(MainDataSet(), true);
}

void TfrmSingle::miTable2Excel2Click(rt::TObject*) {
    if (TdmSingle* module = SingleModule())
        module->ExportToXls(MainDataSet());
}

// Opening the batch menu refreshes its items first, so they match the current print state and
// mode.
void TfrmSingle::P1Click(rt::TObject*) {
    RefreshBatchActions();
}

// Applies the options only when the dialog ends with OK. Keep-on-add and page-one focus take
// effect right away. Turning colour management off also clears its menu and its component colours,
// and hides the colour query button.
void TfrmSingle::miOptionsClick(rt::TObject*) {
    TfrmOptions options(this);
    if (options.ShowModal() != rt::mrOk)
        return;
    IsKeepOnAdd = options.KeepOnAdd();
    IsFocusPageOne = options.FocusPageOne();
    if (!options.ColorManage() && IsColorManage) {
        pmColorCondition->Items()->Clear();
        if (ColorComponents)
            ColorComponents->RestoreInitialLook();
        ColorComponents.reset();
        IsColorManage = false;
        if (btnColorQuery)
            btnColorQuery->SetVisible(false);
        ToolBar1->LayoutButtons();
        if (TdmSingle* module = SingleModule())
            module->RefreshRowColour();
    }
    TdmBase* module = BaseModule();
    if (!module)
        return;
    // The number formats are set on the base module, not on the form.
    module->QuantityFieldThousand = options.NumberThousand();
    module->QuantityFieldAutoZero = options.NumberAutoZero();
    module->MoneyFieldThousand = options.MoneyThousand();
    module->MoneyFieldAutoZero = options.MoneyAutoZero();
    // Attached again, every control of a source shows its fields with the new formats.
    for (int i = 0; i < module->ComponentCount(); ++i)
        if (auto* source = dynamic_cast<rt::TDataSource*>(module->Components(i))) {
            rt::TDataSet* data = source->DataSet();
            // Detaching and reattaching each data source makes every control on it show its fields
            // again with the new thousands and zero formats.
            source->SetDataSet(nullptr);
            source->SetDataSet(data);
        }
}

void TfrmSingle::FormResize(rt::TObject* Sender) {
    TfrmBase::FormResize(Sender);
    // The second status panel takes the form's width minus 290, and never less than 0. A form 1000
    // wide gives 710, and one 200 wide gives 0.
    if (Status && Status->Panels()->Count() > 1)
        Status->Panels()->Items(1)->SetWidth(std::max(0, Width() - 290));
}

void TfrmSingle::FormClose(rt::TObject* Sender, rt::TCloseAction& Action) {
    TfrmBase::FormClose(Sender, Action);
    // caFree makes the form free itself on close, so references to it must not be used afterwards.
    Action = rt::caFree;
    // Open modes 7 and 8 return result code 1, and every other mode returns 2.
    ResultCode = OpenMode == 7 || OpenMode == 8 ? 1 : 2;
}

} // namespace kc
