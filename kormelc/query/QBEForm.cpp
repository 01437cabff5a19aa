// The query window: its layout, creation, the operations the maintenance form calls and the
// texts built from the active page.

#include "query/QBEForm.h"

#include <algorithm>

#include "controls/ZevEdit.h"
#include "data/FieldFormats.h"
#include "data/RadicalCD.h"
#include "forms/BaseCF.h"
#include "lang/CodeConverter.h"
#include "lang/LangController.h"
#include "lib/PropUtils.h"
#include "lib/TypedDates.h"
#include "query/AdvancedCondition.h"
#include "rt/Cp936Literal.h"
#include "rt/Exceptions.h"
#include "rt/SysUtils.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/DataSource.h"
#include "rt/data/Field.h"
#include "rt/ui/Buttons.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/DBCtrls.h"
#include "rt/ui/Dialogs.h"
#include "rt/ui/ExtCtrls.h"
#include "rt/ui/Menus.h"
#include "rt/ui/StdCtrls.h"

namespace kc {

using rt::AnsiString;

// Handler names in the layout's On... entries resolve through this table. ForFloatKeyPress is not
// in the layout; editorFieldChanged binds it in code. The drag-over and drop handlers are not
// listed and are called directly from ListBox2MouseUp.
RT_REGISTER_CLASS(TQBEForm, [](rt::ClassBuilder<TQBEForm>& b) {
    b.method<&TQBEForm::FormActivate>("FormActivate");
    b.method<&TQBEForm::FormKeyPress>("FormKeyPress");
    b.method<&TQBEForm::ExtPageControl1Change>("ExtPageControl1Change");
    b.method<&TQBEForm::BBOKClick>("BBOKClick");
    b.method<&TQBEForm::cbTopRowKeyPress>("cbTopRowKeyPress");
    b.method<&TQBEForm::sg1SelectCell>("sg1SelectCell");
    b.method<&TQBEForm::sg1SetEditText>("sg1SetEditText");
    b.method<&TQBEForm::sg1KeyDown>("sg1KeyDown");
    b.method<&TQBEForm::sg1KeyPress>("sg1KeyPress");
    b.method<&TQBEForm::sg1CalcCellColors>("sg1CalcCellColors");
    b.method<&TQBEForm::cboFieldChange>("cboFieldChange");
    b.method<&TQBEForm::BbAssignClick>("BbAssignClick");
    b.method<&TQBEForm::BBClearClick>("BBClearClick");
    b.method<&TQBEForm::Memo1Change>("Memo1Change");
    b.method<&TQBEForm::ForFloatKeyPress>("ForFloatKeyPress");
    b.method<&TQBEForm::chkBodyClick>("chkBodyClick");
    b.method<&TQBEForm::cboField2Change>("cboField2Change");
    b.method<&TQBEForm::BbAssign2Click>("BbAssign2Click");
    b.method<&TQBEForm::BBClear2Click>("BBClear2Click");
    b.method<&TQBEForm::Memo2Change>("Memo2Change");
    b.method<&TQBEForm::ListBox1DblClick>("ListBox1DblClick");
    b.method<&TQBEForm::ListBox2DblClick>("ListBox2DblClick");
    b.method<&TQBEForm::ListBox2KeyDown>("ListBox2KeyDown");
    b.method<&TQBEForm::ListBox2MouseDown>("ListBox2MouseDown");
    b.method<&TQBEForm::ListBox2MouseUp>("ListBox2MouseUp");
    b.method<&TQBEForm::ListBox1MouseMove>("ListBox1MouseMove");
    b.method<&TQBEForm::TabSheet2MouseMove>("TabSheet2MouseMove");
    b.method<&TQBEForm::FormClose>("FormClose");
    b.method<&TQBEForm::pnlItemHintMouseDown>("pnlItemHintMouseDown");
    b.method<&TQBEForm::btnInsertClick>("btnInsertClick");
    b.method<&TQBEForm::btnOpenClick>("btnOpenClick");
    b.method<&TQBEForm::btnDeleteClick>("btnDeleteClick");
    b.method<&TQBEForm::lstConditionEdited>("lstConditionEdited");
    b.method<&TQBEForm::ToolButton1Click>("ToolButton1Click");
    b.method<&TQBEForm::ViewIconExecute>("ViewIconExecute");
    b.method<&TQBEForm::ViewSmallIconExecute>("ViewSmallIconExecute");
    b.method<&TQBEForm::ViewListExecute>("ViewListExecute");
    b.method<&TQBEForm::ViewReportExecute>("ViewReportExecute");
})

namespace {

// The constructor loads this text, and bindComponents looks its objects up by name, so renaming
// one here needs the same change there. cbTopRow's '500' matches the fallback of TopRowsOf.
// TabSheet3 starts hidden. cdsTemp and cdsTemp2 get their QBE field only in FormCreate, and the
// check boxes store 'Y' and 'N' in it.
constexpr std::u8string_view qbeLayout = u8R"(object QBEForm: TQBEForm
  BorderStyle = bsDialog
  Caption = '设置查询条件'
  ClientWidth = 710
  ClientHeight = 443
  Position = poScreenCenter
  KeyPreview = True
  Font.Name = '宋体'
  Font.Height = -13
  OnActivate = FormActivate
  OnKeyPress = FormKeyPress
  OnClose = FormClose
  object Panel2: TPanel
    Align = alTop
    Height = 33
    BevelOuter = bvNone
    object cbTopRow: TZvComboBox
      Left = 150
      Top = 6
      Width = 90
      Height = 21
      Caption = '总信息笔数限制'
      LabelPosition = lpLeft
      Text = '500'
      Items.Strings = (
        '500'
        '0'
        '100'
        '200'
        '1000'
        '1500')
      OnKeyPress = cbTopRowKeyPress
    end
  end
  object Panel1: TPanel
    Align = alBottom
    Height = 40
    BevelOuter = bvNone
    object BBOK: TBitBtn
      Left = 512
      Top = 8
      Width = 88
      Height = 25
      Caption = '确定(&O)'
      ModalResult = 1
      OnClick = BBOKClick
    end
    object BBCancel: TBitBtn
      Left = 608
      Top = 8
      Width = 88
      Height = 25
      Caption = '取消(&C)'
      Cancel = True
      ModalResult = 2
    end
  end
  object pnlCondition: TPanel
    Align = alLeft
    Width = 236
    BevelOuter = bvNone
    object lblCondition: TLabel
      Align = alTop
      Caption = ' 查询方案'
    end
    object ToolBar1: TToolBar
      Align = alTop
      ShowCaptions = True
      ButtonWidth = 56
      object btnInsert: TToolButton
        Caption = '保存(&N)'
        Hint = '保存'
        OnClick = btnInsertClick
      end
      object btnOpen: TToolButton
        Caption = '开启(&O)'
        Hint = '开启'
        OnClick = btnOpenClick
      end
      object btnDelete: TToolButton
        Caption = '删除(&D)'
        Hint = '删除'
        OnClick = btnDeleteClick
      end
      object ToolButton1: TToolButton
        Style = tbsDropDown
        DropdownMenu = mnList
        OnClick = ToolButton1Click
      end
    end
    object lstCondition: TListView
      Align = alClient
      OnDblClick = btnOpenClick
      OnEdited = lstConditionEdited
    end
  end
  object Splitter1: TSplitter
    Align = alLeft
    Width = 3
  end
  object ExtPageControl1: TPageControl
    Align = alClient
    TabHeight = 24
    OnChange = ExtPageControl1Change
    object TabSheet1: TTabSheet
      Caption = '一般选项'
      object sg1: TStringGrid
        Align = alClient
        ColCount = 4
        RowCount = 2
        FixedCols = 0
        FixedRows = 1
        Color = 15532027
        Options = [goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goEditing, goTabs]
        OnSelectCell = sg1SelectCell
        OnSetEditText = sg1SetEditText
        OnKeyDown = sg1KeyDown
        OnKeyPress = sg1KeyPress
        OnCalcCellColors = sg1CalcCellColors
      end
      object moMsgLNG: TMemo
        Visible = False
      end
    end
    object TabSheet2: TTabSheet
      Caption = '高级设置'
      OnMouseMove = TabSheet2MouseMove
      object cboField: TComboBox
        Left = 8
        Top = 8
        Width = 170
        Height = 21
        Style = csDropDownList
        DropDownCount = 16
        OnChange = cboFieldChange
      end
      object CbOperator: TComboBox
        Left = 184
        Top = 8
        Width = 92
        Height = 21
        Style = csDropDownList
        Items.Strings = (
          '等于'
          '大于或等于'
          '小于或等于'
          '大于'
          '小于'
          '不等于'
          '起始于'
          '终止于'
          '包含')
      end
      object cboValue: TDBComboBox
        Left = 282
        Top = 8
        Width = 100
        Height = 21
        DataSource = dsTemp
        DataField = 'QBE'
      end
      object ckbValue: TDBCheckBox
        Left = 282
        Top = 10
        Width = 100
        Height = 17
        DataSource = dsTemp
        DataField = 'QBE'
        ValueChecked = 'Y'
        ValueUnchecked = 'N'
        Visible = False
      end
      object BbAssign: TBitBtn
        Left = 388
        Top = 6
        Width = 64
        Height = 25
        Caption = '添加(&A)'
        OnClick = BbAssignClick
      end
      object BBClear: TBitBtn
        Left = 388
        Top = 36
        Width = 64
        Height = 25
        Caption = '清除(&L)'
        OnClick = BBClearClick
      end
      object rgLogic: TRadioGroup
        Left = 8
        Top = 30
        Width = 170
        Height = 50
        Caption = '条件关系'
        Columns = 2
        Enabled = False
        Items.Strings = (
          'AND'
          'OR')
      end
      object Memo1: TMemo
        Left = 8
        Top = 84
        Width = 444
        Height = 100
        ScrollBars = ssVertical
        OnChange = Memo1Change
      end
      object chkBody: TCheckBox
        Left = 8
        Top = 186
        Width = 160
        Height = 17
        Caption = '含单身筛选条件'
        Visible = False
        OnClick = chkBodyClick
      end
      object lblSort: TLabel
        Left = 8
        Top = 206
        Width = 160
        Caption = '设置排序字段'
      end
      object ListBox1: TListBox
        Left = 8
        Top = 224
        Width = 196
        Height = 120
        MultiSelect = True
        OnDblClick = ListBox1DblClick
        OnMouseMove = ListBox1MouseMove
      end
      object SpeedButton1: TSpeedButton
        Left = 212
        Top = 244
        Width = 28
        Height = 25
        Caption = '>'
        OnClick = ListBox1DblClick
      end
      object SpeedButton2: TSpeedButton
        Left = 212
        Top = 278
        Width = 28
        Height = 25
        Caption = '<'
        OnClick = ListBox2DblClick
      end
      object ListBox2: TListView
        Left = 248
        Top = 224
        Width = 204
        Height = 120
        Checkboxes = True
        ShowColumnHeaders = False
        ViewStyle = vsReport
        ReadOnly = True
        OnDblClick = ListBox2DblClick
        OnKeyDown = ListBox2KeyDown
        OnMouseDown = ListBox2MouseDown
        OnMouseUp = ListBox2MouseUp
        OnMouseMove = ListBox1MouseMove
      end
      object pnlItemHint: TPanel
        Width = 100
        Height = 18
        BevelOuter = bvRaised
        Color = 14548991
        Visible = False
        OnMouseDown = pnlItemHintMouseDown
        object lblItemHint: TLabel
          Left = 8
          AutoSize = False
          Layout = tlCenter
          Transparent = True
        end
      end
    end
    object TabSheet3: TTabSheet
      Caption = '单身设置'
      TabVisible = False
      object cboField2: TComboBox
        Left = 8
        Top = 8
        Width = 170
        Height = 21
        Style = csDropDownList
        DropDownCount = 16
        OnChange = cboField2Change
      end
      object CbOperator2: TComboBox
        Left = 184
        Top = 8
        Width = 92
        Height = 21
        Style = csDropDownList
      end
      object cboValue2: TDBComboBox
        Left = 282
        Top = 8
        Width = 100
        Height = 21
        DataSource = dsTemp2
        DataField = 'QBE'
      end
      object ckbValue2: TDBCheckBox
        Left = 282
        Top = 10
        Width = 100
        Height = 17
        DataSource = dsTemp2
        DataField = 'QBE'
        ValueChecked = 'Y'
        ValueUnchecked = 'N'
        Visible = False
      end
      object BbAssign2: TBitBtn
        Left = 388
        Top = 6
        Width = 64
        Height = 25
        Caption = '添加(&A)'
        OnClick = BbAssign2Click
      end
      object BBClear2: TBitBtn
        Left = 388
        Top = 36
        Width = 64
        Height = 25
        Caption = '清除(&L)'
        OnClick = BBClear2Click
      end
      object rgLogic2: TRadioGroup
        Left = 8
        Top = 30
        Width = 170
        Height = 50
        Caption = '条件关系'
        Columns = 2
        Enabled = False
        Items.Strings = (
          'AND'
          'OR')
      end
      object Memo2: TMemo
        Left = 8
        Top = 84
        Width = 444
        Height = 110
        ScrollBars = ssVertical
        OnChange = Memo2Change
      end
    end
  end
  object mnList: TPopupMenu
    object miViewIcon: TMenuItem
      Caption = '大型图标(&G)'
      RadioItem = True
      Checked = True
      OnClick = ViewIconExecute
    end
    object miViewSmallIcon: TMenuItem
      Caption = '小型图标(&M)'
      RadioItem = True
      OnClick = ViewSmallIconExecute
    end
    object miViewList: TMenuItem
      Caption = '清单(&L)'
      RadioItem = True
      OnClick = ViewListExecute
    end
    object miViewReport: TMenuItem
      Caption = '详细信息(&D)'
      RadioItem = True
      OnClick = ViewReportExecute
    end
  end
  object cdsTemp: TClientDataSet
  end
  object dsTemp: TDataSource
    DataSet = cdsTemp
  end
  object cdsTemp2: TClientDataSet
  end
  object dsTemp2: TDataSource
    DataSet = cdsTemp2
  end
end
)";

} // namespace

const std::vector<AnsiString>& DefaultQBEMessages() {
    // Entries follow QBEMessage order, since Message indexes by the enum's value; FormCreate
    // replaces them by position with the language package's lines.
    static const std::vector<AnsiString> lines = {
        "希望您能够先输入您要找的信息!"_cp936,
        "方案保存失败!"_cp936,
        "方案名称"_cp936,
        "创建时间"_cp936,
        "方案载入失败!"_cp936,
        "确实要删除此方案吗？"_cp936,
        "输入的日期信息错误, 请重新输入!"_cp936,
        "输入的年月信息错误, 请重新输入!"_cp936,
        "方案名不可空白!"_cp936,
        "方案名长度不可大于20!"_cp936,
        "此方案名称已经存在！"_cp936,
        "更改方案名失败!"_cp936,
    };
    return lines;
}

int TopRowsOf(std::string_view text) {
    const AnsiString trimmed = rt::Trim(text);
    // Only up to nine digits are taken, so std::stoi cannot overflow an int. Blank, signed or
    // other text gives 500: "1,000" gives 500 and "0" gives 0.
    if (trimmed.empty() || trimmed.size() > 9 ||
        trimmed.find_first_not_of("0123456789") != AnsiString::npos)
        return 500;
    return std::stoi(trimmed);
}

std::vector<AnsiString> SplitKeyFields(std::string_view keyFields) {
    std::vector<AnsiString> names;
    // start runs up to size inclusive, so the piece after the last comma is read; blank pieces are
    // dropped. Example: "A, ,B" gives {"A","B"}.
    for (std::size_t start = 0; start <= keyFields.size();) {
        const std::size_t end = std::min(keyFields.find(',', start), keyFields.size());
        if (AnsiString name = rt::Trim(keyFields.substr(start, end - start)); !name.empty())
            names.push_back(std::move(name));
        start = end + 1;
    }
    return names;
}

int QBELabelWidth(std::string_view uiCodePage) {
    // Code pages 936 and 950 get 14 and any other 22; Setup's fillFieldLists and SetupDetail pass
    // this to FillFieldLists as the label width.
    return uiCodePage == "936" || uiCodePage == "950" ? 14 : 22;
}

TQBEForm::TQBEForm(rt::TComponent* owner) : TZVForm(owner) {
    m_fieldPick = std::make_unique<rt::TStringList>();
    m_operatorPick = std::make_unique<rt::TStringList>();
    m_logicPick = std::make_unique<rt::TStringList>();
    // bindComponents must follow LoadLayout, since it finds components by name in the loaded
    // layout; FormCreate then uses those pointers and the pick lists made above.
    LoadLayout(Layout(), false);
    bindComponents();
    // Translation is left to translateOnce, which Setup calls once the columns and lists are
    // filled.
    TranslateOnShow = false;
    DoCreate();
}

TQBEForm::~TQBEForm() = default;

std::string_view TQBEForm::Layout() {
    return LayoutText(qbeLayout);
}

void TQBEForm::bindComponents() {
    Panel2 = LayoutComponent<rt::TPanel>(*this, "Panel2");
    cbTopRow = LayoutComponent<TZvComboBox>(*this, "cbTopRow");
    pnlCondition = LayoutComponent<rt::TPanel>(*this, "pnlCondition");
    lblCondition = LayoutComponent<rt::TLabel>(*this, "lblCondition");
    ToolBar1 = LayoutComponent<rt::TToolBar>(*this, "ToolBar1");
    btnInsert = LayoutComponent<rt::TToolButton>(*this, "btnInsert");
    btnOpen = LayoutComponent<rt::TToolButton>(*this, "btnOpen");
    btnDelete = LayoutComponent<rt::TToolButton>(*this, "btnDelete");
    ToolButton1 = LayoutComponent<rt::TToolButton>(*this, "ToolButton1");
    mnList = LayoutComponent<rt::TPopupMenu>(*this, "mnList");
    miViewIcon = LayoutComponent<rt::TMenuItem>(*this, "miViewIcon");
    miViewSmallIcon = LayoutComponent<rt::TMenuItem>(*this, "miViewSmallIcon");
    miViewList = LayoutComponent<rt::TMenuItem>(*this, "miViewList");
    miViewReport = LayoutComponent<rt::TMenuItem>(*this, "miViewReport");
    lstCondition = LayoutComponent<rt::TListView>(*this, "lstCondition");
    ExtPageControl1 = LayoutComponent<rt::TPageControl>(*this, "ExtPageControl1");
    TabSheet1 = LayoutComponent<rt::TTabSheet>(*this, "TabSheet1");
    TabSheet2 = LayoutComponent<rt::TTabSheet>(*this, "TabSheet2");
    TabSheet3 = LayoutComponent<rt::TTabSheet>(*this, "TabSheet3");
    sg1 = LayoutComponent<rt::TStringGrid>(*this, "sg1");
    moMsgLNG = LayoutComponent<rt::TMemo>(*this, "moMsgLNG");
    cboField = LayoutComponent<rt::TComboBox>(*this, "cboField");
    CbOperator = LayoutComponent<rt::TComboBox>(*this, "CbOperator");
    cboValue = LayoutComponent<rt::TDBComboBox>(*this, "cboValue");
    ckbValue = LayoutComponent<rt::TDBCheckBox>(*this, "ckbValue");
    BBClear = LayoutComponent<rt::TBitBtn>(*this, "BBClear");
    BbAssign = LayoutComponent<rt::TBitBtn>(*this, "BbAssign");
    rgLogic = LayoutComponent<rt::TRadioGroup>(*this, "rgLogic");
    Memo1 = LayoutComponent<rt::TMemo>(*this, "Memo1");
    chkBody = LayoutComponent<rt::TCheckBox>(*this, "chkBody");
    pnlItemHint = LayoutComponent<rt::TPanel>(*this, "pnlItemHint");
    lblItemHint = LayoutComponent<rt::TLabel>(*this, "lblItemHint");
    ListBox1 = LayoutComponent<rt::TListBox>(*this, "ListBox1");
    ListBox2 = LayoutComponent<rt::TListView>(*this, "ListBox2");
    SpeedButton1 = LayoutComponent<rt::TSpeedButton>(*this, "SpeedButton1");
    SpeedButton2 = LayoutComponent<rt::TSpeedButton>(*this, "SpeedButton2");
    cboField2 = LayoutComponent<rt::TComboBox>(*this, "cboField2");
    CbOperator2 = LayoutComponent<rt::TComboBox>(*this, "CbOperator2");
    cboValue2 = LayoutComponent<rt::TDBComboBox>(*this, "cboValue2");
    ckbValue2 = LayoutComponent<rt::TDBCheckBox>(*this, "ckbValue2");
    BBClear2 = LayoutComponent<rt::TBitBtn>(*this, "BBClear2");
    BbAssign2 = LayoutComponent<rt::TBitBtn>(*this, "BbAssign2");
    rgLogic2 = LayoutComponent<rt::TRadioGroup>(*this, "rgLogic2");
    Memo2 = LayoutComponent<rt::TMemo>(*this, "Memo2");
    Panel1 = LayoutComponent<rt::TPanel>(*this, "Panel1");
    BBOK = LayoutComponent<rt::TBitBtn>(*this, "BBOK");
    BBCancel = LayoutComponent<rt::TBitBtn>(*this, "BBCancel");
    cdsTemp = LayoutComponent<rt::TClientDataSet>(*this, "cdsTemp");
    dsTemp = LayoutComponent<rt::TDataSource>(*this, "dsTemp");
    cdsTemp2 = LayoutComponent<rt::TClientDataSet>(*this, "cdsTemp2");
    dsTemp2 = LayoutComponent<rt::TDataSource>(*this, "dsTemp2");
}

void TQBEForm::FormCreate(rt::TObject* Sender) {
    TZVForm::FormCreate(Sender);
    // The detail page offers the same operators.
    CbOperator2->Items()->Assign(CbOperator->Items());
    CbOperator->SetItemIndex(0);
    CbOperator2->SetItemIndex(0);
    rgLogic->SetItemIndex(0);
    rgLogic2->SetItemIndex(0);
    // The value boxes edit a scratch field, so the data module's conversions apply to them.
    for (rt::TClientDataSet* scratch : {cdsTemp, cdsTemp2}) {
        // Each scratch dataset gets one 255-character string field named QBE and one appended
        // record, so the value boxes bound through dsTemp and dsTemp2 have a record to edit.
        // editorFieldChanged and editorAssign look this field up by name.
        scratch->FieldDefs()->Add("QBE", rt::ftString, 255);
        scratch->CreateDataSet();
        scratch->Append();
    }
    TabSheet3->SetTabVisible(false);
    ExtPageControl1->SetActivePage(TabSheet1);

    // Lines are "display<TAB>code". m_operatorPick keeps only the display part, or the whole line
    // when it has no tab, since find then returns npos. The full text goes to RowCondition, which
    // maps display back to code.
    m_operators = GetLangMessage(dtClient, "TQBEForm", "C_Operators", "");
    if (rt::Trim(m_operators).empty())
        m_operators = DefaultGridOperators();
    rt::TStringList lines;
    lines.SetText(m_operators);
    for (int i = 0; i < lines.Count(); ++i) {
        const AnsiString line = lines.Strings(i);
        m_operatorPick->Add(line.substr(0, line.find('\t')));
    }
    // RowCondition reads only "OR" as OR; any other logic text joins with AND.
    m_logicPick->Add("AND");
    m_logicPick->Add("OR");
    sg1->SetCells(0, 0, GetLangMessage(dtClient, "TQBEForm", "Cells00", "查询字段"_cp936));
    sg1->SetCells(1, 0, GetLangMessage(dtClient, "TQBEForm", "Cells10", "操作符"_cp936));
    sg1->SetCells(2, 0, GetLangMessage(dtClient, "TQBEForm", "Cells20", "条件"_cp936));
    // The logic column is a little wider than the classic 32 pixels so "AND" shows whole.
    const int widths[] = {131, 88, 187, 40};
    for (int c = 0; c < 4; ++c)
        sg1->SetColWidths(c, widths[c]);
    prepareRow(1);
    ListBox2->Columns()->Add()->SetWidth(ListBox2->Width() - 24);

    m_messages = DefaultQBEMessages();
    // Translated lines replace the defaults by position. Extra lines are ignored and missing ones
    // keep their default.
    const AnsiString language = GetLangMessage(dtClient, "TQBEForm", "moMsgLngLines", "");
    if (!rt::Trim(language).empty()) {
        rt::TStringList translated;
        translated.SetText(language);
        for (int i = 0; i < translated.Count() && i < static_cast<int>(m_messages.size()); ++i)
            m_messages[static_cast<std::size_t>(i)] = translated.Strings(i);
    }
    rt::TStringList shown;
    for (const AnsiString& line : m_messages)
        shown.Add(line);
    moMsgLNG->Lines()->Assign(&shown);
    m_labelWidth = QBELabelWidth(ZvConverter->UICodePage());
}

AnsiString TQBEForm::Message(QBEMessage index) const {
    const auto i = static_cast<std::size_t>(index);
    // An index past the list gives "" rather than failing.
    return i < m_messages.size() ? m_messages[i] : AnsiString();
}

void TQBEForm::showMessage(QBEMessage index) const {
    rt::MessageDlg(Message(index), rt::mtError, {rt::mbOK});
}

void TQBEForm::translateOnce() {
    // Translation runs only once per form even when Setup is called again.
    if (m_translated)
        return;
    m_translated = true;
    TranslateForm(this, true);
}

// ---- Operations ----

void TQBEForm::Setup(rt::TDataSet* mainDataSet, std::string_view tableName, bool hideTopRows,
                     std::string_view selectList, std::string_view keyFields) {
    m_mainDataSet = mainDataSet;
    m_tableName = AnsiString(tableName);
    m_selectList = rt::Trim(selectList);
    // For the table ATTACH the caller's select list is replaced by a fixed one; CatalogueSqlExpr
    // also treats this table by name.
    if (rt::SameText(m_tableName, "ATTACH"))
        m_selectList = "ZEVMA.MA002 UserName, ADM.MB002 ProgName, ZEV.MB002 CompanyName, "
                       "DMS.Status, DMS.DocName, DMS.DocType, DMS.Description";
    m_keyFields = AnsiString(keyFields);
    // fillFieldLists reads the dataset, table and select list stored just above, so this call must
    // follow them.
    fillFieldLists();
    // Checking Visible hides the panel and shrinks the window by its 33-pixel height only once
    // across repeated Setup calls.
    if (hideTopRows && Panel2->Visible()) {
        Panel2->SetVisible(false);
        SetClientHeight(ClientHeight() - 33);
    }
    setPage(0);
    // The catalogue is cleared so that without a dataset or Links.fields the grid offers no fields
    // instead of the previous ones.
    m_catalogue.Clear();
    lstCondition->Columns()->Clear();
    rt::TListColumn* name = lstCondition->Columns()->Add();
    name->SetCaption(Message(QBEMessage::NameColumn));
    name->SetAlignment(rt::taRightJustify);
    name->SetWidth(90);
    rt::TListColumn* date = lstCondition->Columns()->Add();
    date->SetCaption(Message(QBEMessage::DateColumn));
    date->SetWidth(80);
    LoadConditionList();
    if (mainDataSet && Links.fields) {
        QueryEditMasks masks;
        if (Links.module) {
            masks.date = Links.module->DateFieldEditMask();
            masks.yearMonth = Links.module->YMFieldEditMask();
        }
        m_catalogue =
            BuildFieldCatalogue(*mainDataSet, m_tableName, m_selectList, *Links.fields, masks);
    }
    m_fieldPick->Clear();
    for (const TRecordInfo& info : m_catalogue.Items())
        m_fieldPick->Add(info.Caption);
    translateOnce();
    fillKeyRows(keyFields);
}

bool TQBEForm::Execute(AnsiString& where, AnsiString& order) {
    if (ShowModal() != rt::mrOk)
        return false;
    // The advanced page's sort text wins; DoCondition clears it on the grid page, so grid queries
    // sort by the key fields.
    order = !m_orderBy.empty() ? m_orderBy : m_keyFields;
    // The combined text is used only while the detail box is checked. The chosen text is converted
    // for the database with ToDBText.
    const AnsiString& text = chkBody->Checked() ? m_combinedWhere : m_mainWhere;
    where = rt::VarToStr(ZvConverter->ToDBText(rt::Variant(text)));
    return true;
}

void TQBEForm::RunCondition(AnsiString& where, AnsiString& order) {
    // Builds the texts without showing the window. The combined text applies only off the grid
    // page, and unlike Execute the order stays empty when no sort items are set.
    DoCondition();
    const AnsiString& text = m_page != 0 && chkBody->Checked() ? m_combinedWhere : m_mainWhere;
    where = rt::VarToStr(ZvConverter->ToDBText(rt::Variant(text)));
    order = m_orderBy;
}

AnsiString TQBEForm::GetCondition() const {
    return chkBody->Checked() ? m_combinedWhere : m_mainWhere;
}

int TQBEForm::GetTopRows() const {
    return TopRowsOf(cbTopRow->Text());
}

void TQBEForm::SetTopRows(int rows) {
    const AnsiString text = std::to_string(rows);
    // A count the list lacks is inserted at the top so it can be selected. Example: 300 becomes
    // item 0.
    int index = cbTopRow->Items()->IndexOf(text);
    if (index < 0) {
        cbTopRow->Items()->Insert(0, text);
        index = 0;
    }
    cbTopRow->SetItemIndex(index);
    cbTopRow->SetText(text);
}

void TQBEForm::DoCondition() {
    if (m_page == 0) {
        // Leaving editor mode first puts the cell being typed into the rows GridRows reads.
        if (sg1->EditorMode())
            sg1->SetEditorMode(false);
        GridConditionContext context;
        context.catalogue = &m_catalogue;
        context.operators = m_operators;
        if (Links.module)
            context.dates = {Links.module->DateFormatType, Links.module->DateSeparator};
        m_mainWhere = GridCondition(GridRows(), context);
        m_detailWhere.clear();
        m_combinedWhere = m_mainWhere;
        // The grid page has no sort list, so its order text is always empty.
        m_orderBy.clear();
        return;
    }
    // With the detail box unchecked the main memo text is kept untrimmed and the detail text is
    // empty.
    m_mainWhere = chkBody->Checked() ? rt::Trim(Memo1->Text()) : Memo1->Text();
    m_detailWhere = chkBody->Checked() ? rt::Trim(Memo2->Text()) : AnsiString();
    m_combinedWhere = m_mainWhere;
    if (chkBody->Checked()) {
        // CombinedWhere links the detail condition to the main one through both tables' key fields
        // and the detail's company database.
        m_combinedWhere =
            CombinedWhere(m_mainWhere, m_detailWhere,
                          {m_tableName, SplitKeyFields(m_keyFields), m_detail.tableName,
                           SplitKeyFields(m_detail.keyFields), m_detail.companyDB});
    }
    std::vector<SortItem> items;
    for (int i = 0; i < ListBox2->Items()->Count(); ++i) {
        const rt::TListItem* item = ListBox2->Items()->Item(i);
        const AnsiString& text = item->Caption();
        // Sort captions are "label<TAB>expression"; the trimmed expression and the check box's
        // descending flag make each SortItem.
        const std::size_t tab = text.find('\t');
        items.push_back(
            {rt::Trim(tab == AnsiString::npos ? text : text.substr(tab + 1)), item->Checked()});
    }
    m_orderBy = OrderByText(items, m_tableName, m_selectList);
}

// ---- Window ----

void TQBEForm::setPage(int page) {
    rt::TTabSheet* sheets[] = {TabSheet1, TabSheet2, TabSheet3};
    // The page is clamped to 0..2. Page 2's tab is shown first because TabSheet3 may be hidden.
    m_page = std::clamp(page, 0, 2);
    if (m_page == 2)
        TabSheet3->SetTabVisible(true);
    ExtPageControl1->SetActivePage(sheets[m_page]);
    // OK is not the default button on the grid page, which leaves Enter to FormKeyPress's row
    // handling there.
    BBOK->SetDefault(m_page != 0);
}

void TQBEForm::FormShow(rt::TObject* Sender) {
    TZVForm::FormShow(Sender);
    if (m_page == 0 && sg1->CanFocus())
        sg1->SetFocus();
}

void TQBEForm::FormActivate(rt::TObject*) {
    // The first activation opens the grid page and makes Memo1 10 pixels taller once.
    if (!m_activated) {
        m_activated = true;
        setPage(0);
        Memo1->SetHeight(Memo1->Height() + 10);
    }
    // While a detail is offered, each activation unchecks the detail box and hides its tab,
    // leaving page 2 for page 1.
    if (chkBody->Visible()) {
        if (m_page == 2)
            setPage(1);
        TabSheet3->SetTabVisible(false);
        chkBody->SetChecked(false);
    }
    BBOK->SetDefault(m_page != 0);
}

void TQBEForm::ExtPageControl1Change(rt::TObject*) {
    m_page = ExtPageControl1->ActivePageIndex();
    BBOK->SetDefault(m_page != 0);
}

void TQBEForm::FormKeyPress(rt::TObject*, char& Key) {
    // Esc closes the window as cancelled. With KeyPreview set in the layout the form sees keys
    // before its controls.
    if (Key == '\x1b') {
        Key = 0;
        SetModalResult(rt::mrCancel);
        return;
    }
    // Only Enter in the grid's last column is handled here.
    if (Key != '\r' || ActiveControl() != sg1 || sg1->Col() != sg1->ColCount() - 1)
        return;
    Key = 0;
    if (sg1->EditorMode())
        sg1->SetEditorMode(false);
    // Enter on the last row adds a row when canAddRow allows it; otherwise focus goes to the first
    // column of the current row.
    if (sg1->Row() == sg1->RowCount() - 1 && canAddRow())
        addRow();
    else
        sg1->FocusCell(0, sg1->Row());
}

void TQBEForm::BBOKClick(rt::TObject*) {
    if (m_page == 0) {
        if (sg1->EditorMode())
            sg1->SetEditorMode(false);
        // A refused value in the current row keeps the window open: mrNone overrides the button's
        // ModalResult of 1 from the layout.
        if (!validateValueCell(sg1->Row())) {
            SetModalResult(rt::mrNone);
            return;
        }
    }
    DoCondition();
    SetModalResult(rt::mrOk);
}

void TQBEForm::cbTopRowKeyPress(rt::TObject*, char& Key) {
    // The count box accepts digits and backspace only; text set another way is still checked by
    // TopRowsOf.
    if (Key != '\b' && (Key < '0' || Key > '9'))
        Key = 0;
}

} // namespace kc
