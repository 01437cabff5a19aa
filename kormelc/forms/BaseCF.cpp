// The maintenance form base: its layout, the actions' handlers and the mode operations.

#include "forms/BaseCF.h"

#include <memory>

#include "config/MT_Doc.h"
#include "data/Brokers.h"
#include "data/KnlBase.h"
#include "lib/AlertLog.h"
#include "lib/DataUtils.h"
#include "lib/PropUtils.h"
#include "query/ZvSearch.h"
#include "query/ZvUserIntl.h"
#include "rt/Exceptions.h"
#include "rt/SysUtils.h"
#include "rt/data/ClientDataSet.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/Dialogs.h"
#include "rt/ui/ImgList.h"
#include "rt/ui/Menus.h"

namespace kc {

using rt::AnsiString;

// Registers the handlers by name so that the OnClick, BeforeSearch, AfterSearch, OnInitDialog and
// OnSelectField entries of the layout text can be resolved to these members. FormCloseQuery
// appears in no layout entry; the constructor binds it itself.
RT_REGISTER_CLASS(TfrmBase, [](rt::ClassBuilder<TfrmBase>& b) {
    b.method<&TfrmBase::miAddClick>("miAddClick");
    b.method<&TfrmBase::miEditClick>("miEditClick");
    b.method<&TfrmBase::miDeleteClick>("miDeleteClick");
    b.method<&TfrmBase::miQueryClick>("miQueryClick");
    b.method<&TfrmBase::miExitClick>("miExitClick");
    b.method<&TfrmBase::miViewItemClick>("miViewItemClick");
    b.method<&TfrmBase::NGClick>("NGClick");
    b.method<&TfrmBase::miFirstClick>("miFirstClick");
    b.method<&TfrmBase::miPriorClick>("miPriorClick");
    b.method<&TfrmBase::miNextClick>("miNextClick");
    b.method<&TfrmBase::miLastClick>("miLastClick");
    b.method<&TfrmBase::miToolBarClick>("miToolBarClick");
    b.method<&TfrmBase::miManagerClick>("miManagerClick");
    b.method<&TfrmBase::MenuItem11Click>("MenuItem11Click");
    b.method<&TfrmBase::mnSearchClick>("mnSearchClick");
    b.method<&TfrmBase::zvSearchDialog1InitDialog>("zvSearchDialog1InitDialog");
    b.method<&TfrmBase::zvSearchDialog1SelectField>("zvSearchDialog1SelectField");
    b.method<&TfrmBase::zvSearchDialog1BeforeSearch>("zvSearchDialog1BeforeSearch");
    b.method<&TfrmBase::zvSearchDialog1AfterSearch>("zvSearchDialog1AfterSearch");
    b.method<&TfrmBase::FormCloseQuery>("FormCloseQuery");
})

namespace {

// Shortcuts: F5..F8, F10 and Ctrl+letter as the menu's integer codes.
constexpr std::u8string_view baseLayout = u8R"(object frmBase: TfrmBase
  Left = 0
  Top = 0
  Caption = 'frmBase'
  ClientWidth = 640
  ClientHeight = 440
  Font.Charset = GB2312_CHARSET
  Font.Height = -12
  Font.Name = 'SimSun'
  KeyPreview = True
  Menu = MainMenu1
  object MainMenu1: TMainMenu
    Images = ImageList1
    object MenuItem1: TMenuItem
      Caption = '资料(&D)'
      object miAdd: TMenuItem
        Caption = '新增(&A)'
        ShortCut = 116
        OnClick = miAddClick
      end
      object miQuery: TMenuItem
        Caption = '查询(&Q)'
        ShortCut = 117
        OnClick = miQueryClick
      end
      object miEdit: TMenuItem
        Caption = '更改(&E)'
        ShortCut = 118
        OnClick = miEditClick
      end
      object miDelete: TMenuItem
        Caption = '删除(&D)'
        ShortCut = 119
        OnClick = miDeleteClick
      end
      object miViewItem: TMenuItem
        Caption = '查看文档(&V)'
        ShortCut = 121
        Visible = False
        OnClick = miViewItemClick
      end
      object miFirst: TMenuItem
        Caption = '第一个(&F)'
        ShortCut = 16456
        OnClick = miFirstClick
      end
      object miPrior: TMenuItem
        Caption = '上一个(&P)'
        OnClick = miPriorClick
      end
      object miNext: TMenuItem
        Caption = '下一个(&N)'
        OnClick = miNextClick
      end
      object miLast: TMenuItem
        Caption = '最后一个(&L)'
        ShortCut = 16453
        OnClick = miLastClick
      end
      object NG: TMenuItem
        Caption = '保存视图(&G)'
        OnClick = NGClick
      end
    end
    object MenuItem11: TMenuItem
      Caption = '功能(&F)'
      OnClick = MenuItem11Click
      object miToolBar: TMenuItem
        Caption = '工具栏(&S)'
        Checked = True
        ShortCut = 16467
        OnClick = miToolBarClick
      end
      object miManager: TMenuItem
        Caption = '管理字段(&M)'
        ShortCut = 16461
        OnClick = miManagerClick
      end
      object mnSearch: TMenuItem
        Caption = '快速定位(&F)'
        ShortCut = 16454
        OnClick = mnSearchClick
      end
    end
    object MenuItem16: TMenuItem
      Caption = '退出(&X)'
      object miExit: TMenuItem
        Caption = '退出(&X)'
        OnClick = miExitClick
      end
    end
  end
  object ToolBar1: TToolBar
    Align = alTop
    Height = 26
    ButtonWidth = 48
    ButtonHeight = 24
    ShowCaptions = True
    Flat = True
    Images = ImageList1
    object btnAdd: TToolButton
      Caption = '新增'
      Hint = '新增'
      Enabled = False
      OnClick = miAddClick
    end
    object btnQuery: TToolButton
      Caption = '查询'
      Hint = '查询'
      OnClick = miQueryClick
    end
    object btnEdit: TToolButton
      Caption = '更改'
      Hint = '更改'
      OnClick = miEditClick
    end
    object btnDelete: TToolButton
      Caption = '删除'
      Hint = '删除'
      OnClick = miDeleteClick
    end
    object btnPrint: TToolButton
      Caption = '打印'
      Hint = '打印'
    end
    object btnReFresh: TToolButton
      Caption = '重取'
      Hint = '重取'
    end
    object btnFirst: TToolButton
      Caption = '第一个'
      Hint = '第一个'
      OnClick = miFirstClick
    end
    object btnPrior: TToolButton
      Caption = '上一个'
      Hint = '上一个'
      OnClick = miPriorClick
    end
    object btnNext: TToolButton
      Caption = '下一个'
      Hint = '下一个'
      OnClick = miNextClick
    end
    object btnLast: TToolButton
      Caption = '最后一个'
      Hint = '最后一个'
      OnClick = miLastClick
    end
    object ToolButton6: TToolButton
      Style = tbsSeparator
    end
  end
  object Status: TStatusBar
    Align = alBottom
    Panels = <
      item
        Text = '浏览'
        Width = 60
      end
      item
        Width = 350
      end
      item
        Text = '单据笔数'
        Width = 60
      end
      item
        Text = '0/0'
        Width = 80
      end
      item
        Width = 50
      end>
  end
  object ImageList1: TImageList
  end
  object ZvUserIntl1: TZvUserIntl
    DialogFont.Charset = GB2312_CHARSET
    DialogFont.Height = -13
    DialogFont.Name = '宋体'
    UserMessages.SearchedTextBlank = '查找的值不可为空。'
    UserMessages.SearchedTextNotFound = '"%s"没有找到'
    UserDialogInfo.BtnClose = '关闭(&O)'
    UserDialogInfo.BtnNext = '下一个(&N)'
    UserDialogInfo.ChkCaseSentitive = '区分大小写(&C)'
    UserDialogInfo.ChkWholeWords = '全字匹配(&W)'
    UserDialogInfo.ChkScriptsAlike = '简繁通配'
    UserDialogInfo.GrpDirection = '方向'
    UserDialogInfo.GrpFields = '字段(&S)'
    UserDialogInfo.GrpOptions = '选项'
    UserDialogInfo.GrpOrigin = '区域'
    UserDialogInfo.LblSearchText = '查找的值(&T)'
    UserDialogInfo.RbBackward = '向上(&B)'
    UserDialogInfo.RbForward = '向下(&D)'
    UserDialogInfo.RbFromCursor = '从当前位置查找(&F)'
    UserDialogInfo.RbFromBeginning = '从头开始查找(&E)'
  end
  object zvSearchDialog1: TzvSearchDialog
    Caption = '快速定位'
    ShowMessages = False
    UserIntl = ZvUserIntl1
    BeforeSearch = zvSearchDialog1BeforeSearch
    AfterSearch = zvSearchDialog1AfterSearch
    OnInitDialog = zvSearchDialog1InitDialog
    OnSelectField = zvSearchDialog1SelectField
  end
end
)";

// True when dataSet is open, browsing and holds records.
bool browsingRecords(const rt::TDataSet* dataSet) {
    // Edit and delete need all four conditions. A closed dataset, an empty result, or a record
    // already in insert or edit state returns false, and the caller then does nothing.
    return dataSet && dataSet->Active() && dataSet->State() == rt::dsBrowse && !dataSet->IsEmpty();
}

} // namespace

// The layout is loaded first because bindComponents looks each component up by its layout name.
// Before the load those lookups have nothing to find.
TfrmBase::TfrmBase(rt::TComponent* owner) : TfrmRadical(owner) {
    // The second argument is passed as false to LoadLayout.
    LoadLayout(Layout(), false);
    // Fills every component pointer declared in the header from the freshly loaded layout.
    bindComponents();
    // The close query is bound here rather than in the layout, so every closing of the window
    // passes through FormCloseQuery.
    OnCloseQuery = rt::TCloseQueryEvent::bind<&TfrmBase::FormCloseQuery>(this);
}

TfrmBase::~TfrmBase() = default;

// Returns the object text of baseLayout through LayoutText, which takes the UTF-8 view and hands
// back a std::string_view.
std::string_view TfrmBase::Layout() {
    return LayoutText(baseLayout);
}

// Each pointer is fetched by the exact name its object has in baseLayout. Renaming an object in
// the layout text means renaming it here as well.
void TfrmBase::bindComponents() {
    MainMenu1 = LayoutComponent<rt::TMainMenu>(*this, "MainMenu1");
    MenuItem1 = LayoutComponent<rt::TMenuItem>(*this, "MenuItem1");
    miAdd = LayoutComponent<rt::TMenuItem>(*this, "miAdd");
    miQuery = LayoutComponent<rt::TMenuItem>(*this, "miQuery");
    miEdit = LayoutComponent<rt::TMenuItem>(*this, "miEdit");
    miDelete = LayoutComponent<rt::TMenuItem>(*this, "miDelete");
    miViewItem = LayoutComponent<rt::TMenuItem>(*this, "miViewItem");
    miFirst = LayoutComponent<rt::TMenuItem>(*this, "miFirst");
    miPrior = LayoutComponent<rt::TMenuItem>(*this, "miPrior");
    miNext = LayoutComponent<rt::TMenuItem>(*this, "miNext");
    miLast = LayoutComponent<rt::TMenuItem>(*this, "miLast");
    NG = LayoutComponent<rt::TMenuItem>(*this, "NG");
    MenuItem11 = LayoutComponent<rt::TMenuItem>(*this, "MenuItem11");
    miToolBar = LayoutComponent<rt::TMenuItem>(*this, "miToolBar");
    miManager = LayoutComponent<rt::TMenuItem>(*this, "miManager");
    mnSearch = LayoutComponent<rt::TMenuItem>(*this, "mnSearch");
    MenuItem16 = LayoutComponent<rt::TMenuItem>(*this, "MenuItem16");
    miExit = LayoutComponent<rt::TMenuItem>(*this, "miExit");
    ToolBar1 = LayoutComponent<rt::TToolBar>(*this, "ToolBar1");
    btnAdd = LayoutComponent<rt::TToolButton>(*this, "btnAdd");
    btnQuery = LayoutComponent<rt::TToolButton>(*this, "btnQuery");
    btnEdit = LayoutComponent<rt::TToolButton>(*this, "btnEdit");
    btnDelete = LayoutComponent<rt::TToolButton>(*this, "btnDelete");
    btnPrint = LayoutComponent<rt::TToolButton>(*this, "btnPrint");
    btnFirst = LayoutComponent<rt::TToolButton>(*this, "btnFirst");
    btnPrior = LayoutComponent<rt::TToolButton>(*this, "btnPrior");
    btnNext = LayoutComponent<rt::TToolButton>(*this, "btnNext");
    btnLast = LayoutComponent<rt::TToolButton>(*this, "btnLast");
    btnReFresh = LayoutComponent<rt::TToolButton>(*this, "btnReFresh");
    ToolButton6 = LayoutComponent<rt::TToolButton>(*this, "ToolButton6");
    ImageList1 = LayoutComponent<rt::TImageList>(*this, "ImageList1");
    Status = LayoutComponent<rt::TStatusBar>(*this, "Status");
    ZvUserIntl1 = LayoutComponent<TZvUserIntl>(*this, "ZvUserIntl1");
    zvSearchDialog1 = LayoutComponent<TzvSearchDialog>(*this, "zvSearchDialog1");
}

// The dynamic_cast yields nullptr when DataModule is null or is not a TdmBase. Every caller below
// treats that as "no data module".
TdmBase* TfrmBase::BaseModule() const {
    return dynamic_cast<TdmBase*>(DataModule);
}

// Returns cdsMain of the maintenance module, or nullptr when BaseModule() finds none.
rt::TClientDataSet* TfrmBase::MainDataSet() const {
    TdmBase* module = BaseModule();
    return module ? module->cdsMain : nullptr;
}

// Lets the data module call back into the form: it asks the form mode, has CheckRequired veto a
// post, and gets RecordChanged after each scroll. The lambdas capture this, so the module must not
// call them after the form is gone.
void TfrmBase::installDataHooks() {
    TdmBase* module = BaseModule();
    if (!module)
        return;
    // Without a maintenance module nothing is installed, and the module gets no mode, post check
    // or scroll callback from this form.
    module->FormHooks.Mode = [this] { return Mode(); };
    module->FormHooks.BeforePost = [this] { return CheckRequired(MainDataSet()); };
    module->FormHooks.AfterScroll = [this] { RecordChanged(MainDataSet()); };
}

// The hooks are installed first, then the root's creation runs, and then the action rights are
// derived from UserPowers.
void TfrmBase::FormCreate(rt::TObject* Sender) {
    installDataHooks();
    TfrmRadical::FormCreate(Sender);
    RightsChanged();
}

// ---- Actions ----

void TfrmBase::miAddClick(rt::TObject*) {
    // The argument true is passed on as DoAdd's flag, which the header describes as clearing the
    // carried-over values.
    DoAdd(true);
}

void TfrmBase::miEditClick(rt::TObject*) {
    DoEdit();
}

void TfrmBase::miDeleteClick(rt::TObject*) {
    // The argument true makes DoDelete ask for confirmation before anything is deleted.
    DoDelete(true);
}

void TfrmBase::miQueryClick(rt::TObject*) {
    DoQuery();
}

void TfrmBase::miExitClick(rt::TObject*) {
    Close();
}

void TfrmBase::miViewItemClick(rt::TObject*) {
    ViewDocument();
}

void TfrmBase::NGClick(rt::TObject*) {
    SaveView();
}

void TfrmBase::miFirstClick(rt::TObject*) {
    // The move is skipped without a data module or while cdsMain is closed.
    if (rt::TClientDataSet* data = MainDataSet(); data && data->Active())
        data->First();
}

void TfrmBase::miPriorClick(rt::TObject*) {
    // The Bof check skips the step when the cursor already sits at the first record.
    if (rt::TClientDataSet* data = MainDataSet(); data && data->Active() && !data->Bof())
        data->Prior();
}

void TfrmBase::miNextClick(rt::TObject*) {
    // Without a data module or with a closed dataset the handler returns without moving.
    rt::TClientDataSet* data = MainDataSet();
    if (!data || !data->Active())
        return;
    data->Next();
    // At the end of the fetched rows the step fetched the next packet: one more step moves on.
    if (data->Eof())
        data->Next();
}

void TfrmBase::miLastClick(rt::TObject*) {
    // Only an open main dataset is passed on. The move to the end is left to FetchMoreOrLast.
    if (rt::TClientDataSet* data = MainDataSet(); data && data->Active())
        FetchMoreOrLast(data);
}

void TfrmBase::miToolBarClick(rt::TObject*) {
    // Flips the check mark and then shows or hides the tool bar to match it. The layout starts
    // with the item checked and the bar visible.
    miToolBar->SetChecked(!miToolBar->Checked());
    ToolBar1->SetVisible(miToolBar->Checked());
}

void TfrmBase::miManagerClick(rt::TObject*) {
    // The check mark flips even without a data module. Only the audit columns of cdsMain depend on
    // the module being there.
    miManager->SetChecked(!miManager->Checked());
    if (TdmBase* module = BaseModule())
        module->ShowAuditColumns(module->cdsMain, miManager->Checked());
}

void TfrmBase::MenuItem11Click(rt::TObject*) {
    // Recomputed each time this menu item is clicked: quick find is enabled only while the active
    // control is inside a grid.
    mnSearch->SetEnabled(IsInGrid(ActiveControl()));
}

// ---- Keys ----

void TfrmBase::FormKeyDown(rt::TObject* Sender, rt::Word& Key, rt::TShiftState Shift) {
    // The root handles every key first. Escape is then handled here and cleared, so it goes no
    // further.
    TfrmRadical::FormKeyDown(Sender, Key, Shift);
    if (Key != rt::VK_ESCAPE)
        return;
    Key = 0;
    // In browse mode Escape closes the form. In edit or add mode it cancels, asking first when
    // something changed.
    if (FormMode == 0)
        DoExit();
    else
        DoCancel(true);
}

namespace {

// True when control publishes ReadOnly and it is set.
bool isReadOnly(rt::TWinControl* control) {
    // A control that does not publish ReadOnly counts as writable. A null control also counts as
    // writable.
    return control && rt::IsPublishedProp(control, "ReadOnly") &&
           rt::GetOrdProp(control, "ReadOnly") != 0;
}

} // namespace

void TfrmBase::OpenF2Window(rt::Word& key, rt::TWinControl* control) {
    // After the root's handling of F2, the key is cleared when the control is read-only.
    TfrmRadical::OpenF2Window(key, control);
    if (isReadOnly(control))
        key = 0;
}

void TfrmBase::OpenF3Window(rt::Word& key, rt::TWinControl* control) {
    TfrmRadical::OpenF3Window(key, control);
    if (isReadOnly(control))
        key = 0;
}

void TfrmBase::OpenF4Window(rt::Word& key, rt::TWinControl* control) {
    // Works the same way as the F2 and F3 overrides: the root runs first, then a read-only control
    // has its key cleared.
    TfrmRadical::OpenF4Window(key, control);
    if (isReadOnly(control))
        key = 0;
}

void TfrmBase::OpenF11Window(rt::Word& key, rt::TWinControl* control) {
    TfrmRadical::OpenF11Window(key, control);
    // The document pick needs the document-reference fields, which no form of this program
    // lists.
    key = 0;
}

// ---- Mode operations ----

bool TfrmBase::DoAdd(bool) {
    // The flag is not used here. A missing module makes the add fail with false.
    TdmBase* module = BaseModule();
    if (!module)
        return false;
    module->RefreshServerDate();
    // The next record after a save keeps the list of the first add.
    if (FormMode == 0)
        rememberBrowseList();
    // The browse list must be remembered before this call, because OpenMain records the new
    // condition in LastWhere and LastOrder. The condition 1=2 matches no row, so cdsMain opens
    // empty and ordered by the key fields.
    OpenMain(module->cdsMain, "1=2", module->KeyFields);
    // The mode is set before Append so that the module's Mode hook already reports add mode during
    // the append. It is set again afterwards so the shown state and actions follow the dataset's
    // insert state.
    SetMode(2);
    module->cdsMain->Append();
    SetMode(2);
    return true;
}

bool TfrmBase::DoEdit() {
    TdmBase* module = BaseModule();
    // Editing needs a module, the data permission and a browsed, non-empty record. Any failure
    // returns false without touching the mode.
    if (!module || !module->CheckDataPermission() || !browsingRecords(module->cdsMain))
        return false;
    module->RefreshServerDate();
    SetMode(1);
    module->cdsMain->Edit();
    SetMode(1);
    return true;
}

bool TfrmBase::DoDelete(bool ask) {
    TdmBase* module = BaseModule();
    if (!module || !browsingRecords(module->cdsMain) || !module->CheckDataPermission())
        return false;
    // Asking is the only path where a non-OK answer returns false, leaving data and mode
    // untouched.
    if (ask && Brokers()->ShowMessageCode("C", "000001") != rt::mrOk)
        return false;
    rt::TClientDataSet* data = module->cdsMain;
    // The key list is turned into the form FieldValues and Locate take for several fields. For
    // example, "CO,NO" becomes "CO;NO". An empty key list skips the lookup and the later Locate.
    const AnsiString keys = rt::StringReplace(module->KeyFields, ",", ";", rt::rfReplaceAll);
    // The key values are taken before the delete so that a refused delete can find the same record
    // again.
    const rt::Variant keyValues = keys.empty() ? rt::Variant() : data->FieldValues(keys);
    bool deleted = false;
    try {
        DeleteCascade(data, false, false);
        // ApplyUpdates(0) returns the number of errors, so deleted is true only when the server
        // accepted every change.
        deleted = data->ApplyUpdates(0) == 0;
    } catch (const rt::EAbort&) {
        // An abort passes straight through. It writes no alert and shows no dialog, and the
        // restore and mode reset below do not run.
        throw;
    } catch (const std::exception& e) {
        WriteAlert(DeleteAlertSource, e.what(), "D");
        // Not the server's refusal, which its reconcile handler shows: the server is gone or
        // failed, and the user learns why before the code of the failure.
        rt::MessageDlg(ToDisplayText(e.what()), rt::mtError, {rt::mbOK});
    }
    if (!deleted) {
        // The server still holds the record: show it again, where it was.
        data->CancelUpdates();
        if (!keys.empty())
            data->Locate(keys, keyValues, {});
        Brokers()->ShowMessageCode("E", "000007");
    } else if (module->ServerRecordCount > 0) {
        --module->ServerRecordCount;
    }
    // Whether or not the delete succeeded, the form returns to browse mode and the counter and
    // per-record rights are refreshed.
    SetMode(0);
    RecordChanged(data);
    return deleted;
}

void TfrmBase::rememberBrowseList() {
    TdmBase* module = BaseModule();
    rt::TClientDataSet* data = MainDataSet();
    if (!module || !data || !data->Active())
        return;
    const AnsiString keys = rt::StringReplace(module->KeyFields, ",", ";", rt::rfReplaceAll);
    // Also runs when the module has no key fields. Restoring then reruns the query without
    // relocating.
    m_browseList.Kept = true;
    m_browseList.Where = LastWhere;
    m_browseList.Order = LastOrder;
    // An empty Variant stands for "no record to return to", either because there are no key fields
    // or because the list was empty. restoreBrowseList skips its Locate in that case.
    m_browseList.Key = keys.empty() || data->IsEmpty() ? rt::Variant() : data->FieldValues(keys);
}

void TfrmBase::restoreBrowseList() {
    TdmBase* module = BaseModule();
    if (!m_browseList.Kept || !module)
        return;
    // Kept is cleared before the reopen, so a second call, or a call without a preceding remember,
    // does nothing.
    m_browseList.Kept = false;
    rt::TClientDataSet* data = module->cdsMain;
    // Reruns the remembered query, which also makes it the current LastWhere and LastOrder again.
    OpenMain(data, m_browseList.Where, m_browseList.Order);
    const AnsiString keys = rt::StringReplace(module->KeyFields, ",", ";", rt::rfReplaceAll);
    if (data->Active() && !keys.empty() && !rt::VarIsEmptyOrNull(m_browseList.Key))
        data->Locate(keys, m_browseList.Key, {});
    // Updates the record counter and per-record rights even when no record could be located.
    RecordChanged(data);
}

void TfrmBase::cancelChanges() {
    rt::TClientDataSet* data = MainDataSet();
    // Add mode is read before SetMode(0) overwrites FormMode.
    const bool adding = FormMode == 2;
    if (data && data->Active()) {
        // Cancel drops the unposted edit of the current record, and CancelUpdates drops the change
        // log that has not yet been applied.
        data->Cancel();
        data->CancelUpdates();
    }
    SetMode(0);
    // In open modes 7 and 8 the form keeps no result and closes the dataset instead of showing a
    // list again.
    if (CloseAfterSave) {
        ResultValue.Clear();
        if (data)
            data->Close();
    } else if (adding) {
        // Only leaving add mode brings back the list that was shown before the add. Leaving edit
        // mode keeps the current rows.
        restoreBrowseList();
    }
}

bool TfrmBase::DoCancel(bool ask) {
    rt::TClientDataSet* data = MainDataSet();
    if (data && data->Active() && IsEditing(data)) {
        // What the user typed into the focused control counts as a change.
        try {
            // A failure to take over the typed text is only logged, and the cancel goes on.
            data->UpdateRecord();
        } catch (const std::exception& e) {
            WriteAlert(Brokers()->ProgID, AnsiString("DoCancel: ") + e.what());
        }
    }
    // ChangeCount covers changes already posted to the log, and Modified covers the record still
    // being edited. Either one counts as a change.
    const bool changed = data && data->Active() && (data->ChangeCount() > 0 || data->Modified());
    // Browse mode never asks, and neither does a call with ask false, such as the close query's No
    // answer.
    if (changed && ask && FormMode != 0) {
        // Add mode and edit mode each pass their own confirmation code.
        const char* code = FormMode == 2 ? "000004" : "000002";
        if (Brokers()->ShowMessageCode("C", code) != rt::mrOk) {
            // After a failed save the changes cannot stay half-sent: they go all the same.
            const bool dropAnyway =
                FormMode == 1 && m_lastSaveFailed && !KeepChangesAfterFailedSave();
            // Declining keeps the form in its mode and returns false. The exception is edit mode
            // after a failed save, where the changes are dropped unless KeepChangesAfterFailedSave
            // says otherwise.
            if (!dropAnyway)
                return false;
        }
    }
    cancelChanges();
    return true;
}

void TfrmBase::DoExit() {
    Close();
}

void TfrmBase::FormCloseQuery(rt::TObject*, bool& CanClose) {
    // Browse mode always allows closing.
    CanClose = true;
    if (FormMode == 0)
        return;
    // Edit mode and add mode each pass their own message code to a question whose Yes, No and
    // other answers are handled below.
    const int answer = Brokers()->ShowMessageCode("D", FormMode == 1 ? "000002" : "000001");
    switch (answer) {
    case rt::mrYes:
        // The form closes only if the save succeeds. The base DoSave returns false, so a form that
        // does not override it stays open here.
        CanClose = DoSave();
        break;
    case rt::mrNo:
        // No drops the changes without a second question, and the form then closes.
        DoCancel(false);
        break;
    default:
        // Any other answer, such as a cancel, keeps the form open in its current mode.
        CanClose = false;
        break;
    }
}

} // namespace kc
