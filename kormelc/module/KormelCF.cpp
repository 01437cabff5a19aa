// The document-type maintenance form: its layout, creation, settings and the components the
// code reaches.

#include "module/KormelCF.h"

#include <memory>
#include <string>

#include "controls/FDBGrid.h"
#include "controls/FDbChkBox.h"
#include "controls/ZevEdit.h"
#include "controls/ZvDBRadioGroup.h"
#include "data/Brokers.h"
#include "lib/PropUtils.h"
#include "module/KormelCD.h"
#include "rt/data/ClientDataSet.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/DBCtrls.h"
#include "rt/ui/Menus.h"
#include "rt/ui/StdCtrls.h"
#include "rt/ui/TextMetrics.h"

namespace kc {

using rt::AnsiString;

// Registers the handlers under the names the layout text uses in its OnClick, OnChange and
// OnKeyPress lines, so that loading the layout can find them.
RT_REGISTER_CLASS(TfrmKormel, [](rt::ClassBuilder<TfrmKormel>& b) {
    b.method<&TfrmKormel::cboMB001Change>("cboMB001Change");
    b.method<&TfrmKormel::edMB018KeyPress>("edMB018KeyPress");
    b.method<&TfrmKormel::edMB022KeyPress>("edMB022KeyPress");
    b.method<&TfrmKormel::miTypeCheckClick>("miTypeCheckClick");
    b.method<&TfrmKormel::miPostingPreviewClick>("miPostingPreviewClick");
    // The mode (0 browse, 1 edit, 2 add) as scripted sessions and tools read it.
    b.integer("FormMode", &TfrmKormel::FormMode);
})

namespace {

// The account edits of the purchase and sale pages share their look: an account button
// (glyph 84), the hint and the name label to the right.
std::string accountEdit(const char* field, const char* caption, int tabOrder, int top,
                        const char* hint) {
    // Builds the object text of one account edit and its name label. The edit sits at Left 170
    // with width 150, like edMB006. A TDBText named txt<field>C is bound to the C-suffixed field
    // at Left 360 and 4 lower than the edit, so for MB007 at top 12 the name sits at 16.
    std::string text;
    text += std::string("      object ed") + field + ": TZvBtnDBEdit\n";
    text += "        Left = 170\n        Top = " + std::to_string(top) +
            "\n        Width = 150\n        Height = 22\n";
    text += std::string("        Caption = '") + caption + "'\n";
    text += std::string("        Hint = '") + hint + "'\n";
    text += "        ShowHint = True\n";
    // "会计科目信息查询"
    text += "        ButtonHint = '\xe4\xbc\x9a\xe8\xae\xa1\xe7\xa7\x91\xe7\x9b\xae\xe4\xbf\xa1\xe6"
            "\x81\xaf\xe6\x9f\xa5\xe8\xaf\xa2'\n";
    // The same glyph index as edMB006 in headPage.
    text += "        GlyphIndex = 84\n";
    text += std::string("        DataSource = dsMain\n        DataField = '") + field + "'\n";
    // The closing "end" ends only the edit, so it lands inside whichever tab sheet the text before
    // it left open.
    text += "        TabOrder = " + std::to_string(tabOrder) + "\n      end\n";
    text += std::string("      object txt") + field + "C: TDBText\n";
    text += "        Left = 360\n        Top = " + std::to_string(top + 4) + "\n";
    text += "        Width = 300\n";
    text += std::string("        DataSource = dsMain\n        DataField = '") + field + "C'\n";
    text += "      end\n";
    return text;
}

// The first detail page: nature, types, counter account, voucher making and summaries.
constexpr std::u8string_view headPage = u8R"(inherited frmKormel: TfrmKormel
  Caption = '资产单据性质设置'
  Width = 760
  Height = 560
  inherited MainMenu1: TMainMenu
    inherited miTools: TMenuItem
      object miTypeCheck: TMenuItem
        Caption = '单别完整性检查(&K)'
        ShortCut = 16459
        OnClick = miTypeCheckClick
      end
      object miPostingPreview: TMenuItem
        Caption = '分录预览(&V)'
        ShortCut = 120
        OnClick = miPostingPreviewClick
      end
    end
    inherited MenuItem16: TMenuItem
    end
  end
  inherited pgHead: TPageControl
    TabWidth = 100
    inherited tbsHead1: TTabSheet
      Caption = '详细字段'
      object cboMB001: TZvDBComboBox
        Left = 170
        Top = 12
        Width = 150
        Height = 22
        Caption = '单据性质'
        Style = csDropDownList
        DataSource = dsMain
        DataField = 'MB001'
        Items.Strings = (
          'C0.取得'#9'C0'
          'C1.改良'#9'C1'
          'C2.重估'#9'C2'
          'C3.报废'#9'C3'
          'C4.出售'#9'C4'
          'C5.调整'#9'C5'
          'C6.折旧'#9'C6'
          'CC.资产进货'#9'CC'
          'CD.减值准备'#9'CD'
          'CE.在建工程'#9'CE')
        OnChange = cboMB001Change
        TabOrder = 0
      end
      object edMB002: TZvBtnDBEdit
        Left = 170
        Top = 40
        Width = 80
        Height = 22
        Caption = '单别'
        Hint = '[F2]单别信息查询'
        ShowHint = True
        ButtonHint = '单别信息查询'
        DataSource = dsMain
        DataField = 'MB002'
        TabOrder = 1
      end
      object txtMB002C: TDBText
        Left = 280
        Top = 44
        Width = 300
        DataSource = dsMain
        DataField = 'MB002C'
      end
      object edMB003: TZvBtnDBEdit
        Left = 170
        Top = 68
        Width = 80
        Height = 22
        Caption = '凭证单别'
        Hint = '[F2]凭证单别信息查询'
        ShowHint = True
        ButtonHint = '凭证单别信息查询'
        DataSource = dsMain
        DataField = 'MB003'
        TabOrder = 2
      end
      object txtMB003C: TDBText
        Left = 280
        Top = 72
        Width = 300
        DataSource = dsMain
        DataField = 'MB003C'
      end
      object edMB006: TZvBtnDBEdit
        Left = 170
        Top = 96
        Width = 150
        Height = 22
        Caption = '对方科目'
        Hint = '[F2]会计科目信息查询'
        ShowHint = True
        ButtonHint = '会计科目信息查询'
        GlyphIndex = 84
        DataSource = dsMain
        DataField = 'MB006'
        TabOrder = 3
      end
      object txtMB006C: TDBText
        Left = 360
        Top = 100
        Width = 300
        DataSource = dsMain
        DataField = 'MB006C'
      end
      object rgMB048: TZvDBRadioGroup
        Left = 40
        Top = 132
        Width = 420
        Height = 56
        Caption = '凭证生成方式'
        Columns = 2
        DataSource = dsMain
        DataField = 'MB048'
        Items.Strings = (
          '逐张'
          '汇总')
        Values.Strings = (
          '1'
          '2')
        TabOrder = 4
      end
      object rgMB005: TZvDBRadioGroup
        Left = 40
        Top = 198
        Width = 420
        Height = 56
        Caption = '账款科目缺省顺序'
        Columns = 2
        DataSource = dsMain
        DataField = 'MB005'
        Items.Strings = (
          '供应商基本信息'
          '分录性质设置')
        Values.Strings = (
          '1'
          '2')
        TabOrder = 5
      end
      object chkMB021: TFDbCheckBox
        Left = 170
        Top = 266
        Width = 200
        Height = 20
        Caption = '同单号科目汇总'
        AutoCaption = False
        DataSource = dsMain
        DataField = 'MB021'
        ValueChecked = 'Y'
        ValueUnchecked = 'N'
        TabOrder = 6
      end
      object edMB018: TZvBtnDBEdit
        Left = 170
        Top = 294
        Width = 80
        Height = 22
        Caption = '借方摘要来源'
        Hint = '[F2]摘要来源信息查询'
        ShowHint = True
        ButtonHint = '摘要来源信息查询'
        DataSource = dsMain
        DataField = 'MB018'
        OnKeyPress = edMB018KeyPress
        TabOrder = 7
      end
      object edMB022: TZvBtnDBEdit
        Left = 170
        Top = 322
        Width = 80
        Height = 22
        Caption = '贷方摘要来源'
        Hint = '[F2]摘要来源信息查询'
        ShowHint = True
        ButtonHint = '摘要来源信息查询'
        DataSource = dsMain
        DataField = 'MB022'
        OnKeyPress = edMB022KeyPress
        TabOrder = 8
      end
      object edMB019: TZvBtnDBEdit
        Left = 170
        Top = 350
        Width = 420
        Height = 22
        Caption = '备注'
        Hint = '[F2]常用语开窗'
        ShowHint = True
        ButtonHint = '常用语开窗'
        GlyphIndex = 11
        DataSource = dsMain
        DataField = 'MB019'
        TabOrder = 9
      end
      object memolng: TMemo
        Left = 600
        Top = 12
        Width = 100
        Height = 40
        Visible = False
        Lines.Strings = (
          '客户基本信息'
          '供应商基本信息')
      end
      object Memo1: TMemo
        Left = 600
        Top = 60
        Width = 100
        Height = 100
        Visible = False
        Lines.Strings = (
          '单别单号'
          '异动日期'
          '资产名称'
          '备   注'
          '客户简称'
          '资产号码'
          '单别单号'
          '进货日期'
          '备   注'
          '供应商简称'
          '资产号码'
          '发票号码')
      end
    end
    object TabSheet1: TTabSheet
      Caption = '进货/改良科目'
      PageIndex = 1
)";

// Closes TabSheet1, which headPage leaves open for the purchase account edits, and opens TabSheet2
// for the sale ones. browseEditors likewise starts by closing TabSheet2, so the pieces must be
// joined in the order Layout uses.
constexpr std::u8string_view salePageHead = u8R"(    end
    object TabSheet2: TTabSheet
      Caption = '出售/报废科目'
      PageIndex = 2
)";

// The browse page's grid editors: the combos that show codes as texts.
constexpr std::u8string_view browseEditors = u8R"(    end
    inherited tbsBrowse: TTabSheet
      object cboMB048G: TDBComboBox
        Left = 10
        Top = 10
        Visible = False
        DataSource = dsMain
        DataField = 'MB048'
        Items.Strings = (
          '逐张'#9'1'
          '汇总'#9'2')
      end
      object cboMB001G: TDBComboBox
        Left = 10
        Top = 40
        Visible = False
        DataSource = dsMain
        DataField = 'MB001'
        Items.Strings = (
          '取得'#9'C0'
          '改良'#9'C1'
          '重估'#9'C2'
          '报废'#9'C3'
          '出售'#9'C4'
          '调整'#9'C5'
          '折旧'#9'C6'
          '资产进货'#9'CC'
          '减值准备'#9'CD'
          '在建工程'#9'CE')
      end
      object cboMB005G: TDBComboBox
        Left = 10
        Top = 70
        Visible = False
        DataSource = dsMain
        DataField = 'MB005'
        Items.Strings = (
          '供应商基本信息'#9'1'
          '分录性质设置'#9'2'
          '客户基本信息'#9'3')
      end
    end
  end
end
)";

// "[F2]会计科目信息查询" and, on the disposal accounts, "[F2] 会计科目信息查询".
constexpr const char* accountHint =
    "[F2]\xe4\xbc\x9a\xe8\xae\xa1\xe7\xa7\x91\xe7\x9b\xae\xe4\xbf\xa1\xe6\x81\xaf\xe6\x9f\xa5"
    "\xe8\xaf\xa2";
// The same hint with a space after the key, given to the two disposal accounts MB014 and MB016.
constexpr const char* disposalHint =
    "[F2] \xe4\xbc\x9a\xe8\xae\xa1\xe7\xa7\x91\xe7\x9b\xae\xe4\xbf\xa1\xe6\x81\xaf\xe6\x9f\xa5"
    "\xe8\xaf\xa2";

// Passes a UTF-8 layout piece through LayoutText into a std::string, so it can be joined with
// accountEdit's char text.
std::string u8(std::u8string_view text) {
    return std::string(LayoutText(text));
}

} // namespace

// The text is built once, in a function-local static whose initialisation C++ runs once even
// across threads, and the returned view stays valid for the program's lifetime. The edits on each
// page take tab orders from 0 and tops 28 apart: 12, 40, 68, 96.
std::string_view TfrmKormel::Layout() {
    static const std::string layout = [] {
        std::string text = u8(headPage);
        // The u8 literals are cast to const char* because accountEdit takes char text; the cast
        // leaves the bytes unchanged.
        text += accountEdit("MB007", reinterpret_cast<const char*>(u8"借方会计科目(税额)"), 0, 12,
                            accountHint);
        text += accountEdit("MB012", reinterpret_cast<const char*>(u8"贷方会计科目(账款)"), 1, 40,
                            accountHint);
        text += accountEdit("MB013", reinterpret_cast<const char*>(u8"贷方会计科目(费用)"), 2, 68,
                            accountHint);
        text += u8(salePageHead);
        text += accountEdit("MB008", reinterpret_cast<const char*>(u8"出售收入科目"), 0, 12,
                            accountHint);
        text += accountEdit("MB015", reinterpret_cast<const char*>(u8"出售税额科目"), 1, 40,
                            accountHint);
        text += accountEdit("MB014", reinterpret_cast<const char*>(u8"清理费用科目"), 2, 68,
                            disposalHint);
        text += accountEdit("MB016", reinterpret_cast<const char*>(u8"清理税额科目"), 3, 96,
                            disposalHint);
        // Closes TabSheet2, adds the browse page's hidden combos, and ends the page control and
        // the form.
        text += u8(browseEditors);
        return text;
    }();
    return layout;
}

TfrmKormel::TfrmKormel(rt::TComponent* owner) : TfrmSingle(owner) {
    // The layout must be loaded first: bindComponents looks up by name the components that it
    // creates.
    LoadLayout(Layout(), false);
    bindComponents();
}

TfrmKormel::~TfrmKormel() {
    // The data module outlives this part of the form: it must not call back into it.
    if (TdmKormel* module = KormelModule())
        module->KormelHooks.RefreshNatureState = nullptr;
}

// Each pointer is looked up by its object name in the layout text. The edits and names of MB007,
// MB012, MB013, MB008, MB015, MB014 and MB016 come from accountEdit's ed<field> and txt<field>C
// names, so a rename has to be made on both sides.
void TfrmKormel::bindComponents() {
    TabSheet1 = LayoutComponent<rt::TTabSheet>(*this, "TabSheet1");
    TabSheet2 = LayoutComponent<rt::TTabSheet>(*this, "TabSheet2");
    cboMB001 = LayoutComponent<TZvDBComboBox>(*this, "cboMB001");
    edMB002 = LayoutComponent<TZvBtnDBEdit>(*this, "edMB002");
    edMB003 = LayoutComponent<TZvBtnDBEdit>(*this, "edMB003");
    edMB006 = LayoutComponent<TZvBtnDBEdit>(*this, "edMB006");
    rgMB048 = LayoutComponent<TZvDBRadioGroup>(*this, "rgMB048");
    rgMB005 = LayoutComponent<TZvDBRadioGroup>(*this, "rgMB005");
    chkMB021 = LayoutComponent<TFDbCheckBox>(*this, "chkMB021");
    edMB018 = LayoutComponent<TZvBtnDBEdit>(*this, "edMB018");
    edMB022 = LayoutComponent<TZvBtnDBEdit>(*this, "edMB022");
    edMB019 = LayoutComponent<TZvBtnDBEdit>(*this, "edMB019");
    memolng = LayoutComponent<rt::TMemo>(*this, "memolng");
    Memo1 = LayoutComponent<rt::TMemo>(*this, "Memo1");
    edMB007 = LayoutComponent<TZvBtnDBEdit>(*this, "edMB007");
    edMB012 = LayoutComponent<TZvBtnDBEdit>(*this, "edMB012");
    edMB013 = LayoutComponent<TZvBtnDBEdit>(*this, "edMB013");
    edMB008 = LayoutComponent<TZvBtnDBEdit>(*this, "edMB008");
    edMB015 = LayoutComponent<TZvBtnDBEdit>(*this, "edMB015");
    edMB014 = LayoutComponent<TZvBtnDBEdit>(*this, "edMB014");
    edMB016 = LayoutComponent<TZvBtnDBEdit>(*this, "edMB016");
    txtMB002C = LayoutComponent<rt::TDBText>(*this, "txtMB002C");
    txtMB003C = LayoutComponent<rt::TDBText>(*this, "txtMB003C");
    txtMB006C = LayoutComponent<rt::TDBText>(*this, "txtMB006C");
    txtMB007C = LayoutComponent<rt::TDBText>(*this, "txtMB007C");
    txtMB012C = LayoutComponent<rt::TDBText>(*this, "txtMB012C");
    txtMB013C = LayoutComponent<rt::TDBText>(*this, "txtMB013C");
    txtMB008C = LayoutComponent<rt::TDBText>(*this, "txtMB008C");
    txtMB015C = LayoutComponent<rt::TDBText>(*this, "txtMB015C");
    txtMB014C = LayoutComponent<rt::TDBText>(*this, "txtMB014C");
    txtMB016C = LayoutComponent<rt::TDBText>(*this, "txtMB016C");
    cboMB048G = LayoutComponent<rt::TDBComboBox>(*this, "cboMB048G");
    cboMB001G = LayoutComponent<rt::TDBComboBox>(*this, "cboMB001G");
    cboMB005G = LayoutComponent<rt::TDBComboBox>(*this, "cboMB005G");
    miTypeCheck = LayoutComponent<rt::TMenuItem>(*this, "miTypeCheck");
    miPostingPreview = LayoutComponent<rt::TMenuItem>(*this, "miPostingPreview");
}

// Null when DataModule is unset or not a TdmKormel, since dynamic_cast yields null in both cases.
// The destructor and editingMain check for it.
TdmKormel* TfrmKormel::KormelModule() const {
    return dynamic_cast<TdmKormel*>(DataModule);
}

// True only while cdsMain is in edit or insert state; it is false when there is no module.
bool TfrmKormel::editingMain() const {
    const TdmKormel* module = KormelModule();
    const rt::TDataSet* data = module ? module->cdsMain : nullptr;
    return data && (data->State() == rt::dsEdit || data->State() == rt::dsInsert);
}

const rt::TClassInfo& TfrmKormel::DataModuleClass() const {
    return TdmKormel::StaticClass();
}

void TfrmKormel::FormCreate(rt::TObject* Sender) {
    // The form owns the module as its component owner, and the unique_ptr holds it until it is
    // handed to DataModule. The hook captures this, and the destructor clears it.
    auto module = std::make_unique<TdmKormel>(this);
    module->KormelHooks.RefreshNatureState = [this] { RefreshNatureState(); };
    // The grid shows the natures, methods and payables sources through the browse page's
    // combos and the summarising flag as a check box.
    gdHead->ControlType()->Assign(module->ControlType());
    // DataModule is assigned before the base FormCreate runs, so that call already finds this
    // module.
    DataModule = module.release();
    TfrmSingle::FormCreate(Sender);
    VersionText = AnsiString(KormelVersionText);
}

void TfrmKormel::LoadLauncherSettings() {
    TfrmSingle::LoadLauncherSettings();
    // Set after the base settings, so these values replace the base's. Adding starts at the nature
    // combo and editing at the voucher document type, and cdsMain's MB003 joins the required
    // fields.
    FirstAddControl = cboMB001;
    FirstEditControl = edMB003;
    RequiredFields = MergeRequiredFields(RequiredFields, "cdsMain:MB003");
}

void TfrmKormel::LoadRights() {
    TfrmSingle::LoadRights();
    // Which controls end their pages follows the nature of the first record (none for an
    // empty list): only the controls that nature enables count.
    RefreshNatureState();
    // This relies on the refresh above having settled which controls the nature enables.
    // LastControl is the last end control found, or null when none is.
    PageEndControls = FindPageEndControls(*pgHead);
    LastControl = PageEndControls.empty() ? nullptr : PageEndControls.back();
}

void TfrmKormel::AfterShow() {
    TfrmSingle::AfterShow();
    // The labels are fitted only after the base AfterShow has run.
    fitCaptionLabels();
}

// Each label of a TZvDBEdit or TZvDBComboBox is widened to its caption's measured extent in its
// own font and code page. The control's label spacing is then set to its current value, which
// places the label again at the new width. A null label or a zero width leaves the label
// untouched.
void TfrmKormel::fitCaptionLabels() {
    const auto fit = [](rt::TLabel* label, auto* control) {
        const int width =
            label ? rt::TextExtent(*label->Font(), label->Caption(), label->CodePage()).Width : 0;
        if (width <= 0)
            return;
        label->SetWidth(width);
        // Placed again beside its control at the new width.
        control->SetLabelSpacing(control->LabelSpacing());
    };
    // Components(i) is tried as a TZvDBEdit first, then as a TZvDBComboBox; components of neither
    // kind are skipped.
    for (int i = 0; i < ComponentCount(); ++i) {
        if (auto* edit = dynamic_cast<TZvDBEdit*>(Components(i)))
            fit(edit->EditLabel(), edit);
        else if (auto* combo = dynamic_cast<TZvDBComboBox*>(Components(i)))
            fit(combo->EditLabel(), combo);
    }
}

// The nature-dependent controls are refreshed only after the base has entered edit mode. A refused
// edit returns false and refreshes nothing.
bool TfrmKormel::DoEdit() {
    if (!TfrmSingle::DoEdit())
        return false;
    RefreshNatureState();
    return true;
}

} // namespace kc
