// The options dialog: layout, reading the settings from the server, the examples and saving
// what changed.

#include "forms/OptionsDlg.h"

#include <pugixml.hpp>

#include "data/BaseCD.h"
#include "data/Brokers.h"
#include "forms/BaseCF.h"
#include "lang/CodeConverter.h"
#include "lib/AlertLog.h"
#include "lib/LayoutText.h"
#include "lib/PropUtils.h"
#include "rt/Cp936Literal.h"
#include "rt/Format.h"
#include "rt/SysUtils.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/ExtCtrls.h"
#include "rt/ui/StdCtrls.h"

namespace kc {

using rt::AnsiString;
using rt::Variant;

// Registers the three handlers by name, so that the OnClick entries of the layout text can be
// bound to them when LoadLayout reads it.
RT_REGISTER_CLASS(TfrmOptions, [](rt::ClassBuilder<TfrmOptions>& b) {
    b.method<&TfrmOptions::lstTypeClick>("lstTypeClick");
    b.method<&TfrmOptions::NumberBoxClick>("NumberBoxClick");
    b.method<&TfrmOptions::btnOKClick>("btnOKClick");
})

namespace {

// The number and money panels sit at the same place on the display sheet, so lstTypeClick shows
// one of them at a time. The hidden memo mmoMsg carries the text the constructor turns into the
// window caption.
constexpr std::u8string_view optionsLayout = u8R"(object frmOptions: TfrmOptions
  Caption = '选项'
  ClientWidth = 474
  ClientHeight = 272
  BorderStyle = bsDialog
  BorderIcons = [biSystemMenu]
  Position = poDesktopCenter
  Font.Height = -13
  Font.Name = '宋体'
  object pgMain: TPageControl
    Left = 8
    Top = 8
    Width = 458
    Height = 222
    TabOrder = 0
    object tsGeneral: TTabSheet
      Caption = '常规'
      object chkKeepOnAdd: TCheckBox
        Left = 16
        Top = 16
        Width = 200
        Height = 20
        Caption = '保存后继续录入下一笔(&N)'
        Checked = True
        TabOrder = 0
      end
      object chkFocusPageOne: TCheckBox
        Left = 16
        Top = 44
        Width = 200
        Height = 20
        Caption = '修改时转至第一页(&F)'
        Checked = True
        TabOrder = 1
      end
      object chkColorManage: TCheckBox
        Left = 16
        Top = 72
        Width = 130
        Height = 20
        Caption = '启用颜色管理'
        TabOrder = 2
      end
      object lblColorManageNote: TLabel
        Left = 150
        Top = 74
        Width = 120
        Height = 16
        Caption = '(下次开启生效)'
        Font.Color = clRed
        Font.Height = -13
        Font.Name = '宋体'
      end
      object chkFastInput: TCheckBox
        Left = 16
        Top = 100
        Width = 130
        Height = 20
        Caption = '启用模糊输入'
        Checked = True
        TabOrder = 3
      end
      object lblFastInputNote: TLabel
        Left = 150
        Top = 102
        Width = 120
        Height = 16
        Caption = '(下次开启生效)'
        Font.Color = clRed
        Font.Height = -13
        Font.Name = '宋体'
      end
    end
    object tsDisplay: TTabSheet
      Caption = '显示'
      object lblType: TLabel
        Left = 8
        Top = 8
        Width = 90
        Height = 16
        Caption = '分类(&C)'
        FocusControl = lstType
      end
      object lstType: TListBox
        Left = 8
        Top = 28
        Width = 100
        Height = 150
        Items.Strings = (
          '数值'
          '金额')
        TabOrder = 0
        OnClick = lstTypeClick
      end
      object pnlNumber: TPanel
        Left = 116
        Top = 8
        Width = 326
        Height = 120
        BevelOuter = bvNone
        TabOrder = 1
        object grpNumberExample: TGroupBox
          Left = 0
          Top = 0
          Width = 326
          Height = 52
          Caption = '示例'
          object lblNumberExample: TLabel
            Left = 16
            Top = 22
            Width = 290
            Height = 16
          end
        end
        object chkNumberThousand: TCheckBox
          Left = 8
          Top = 62
          Width = 170
          Height = 20
          Caption = '使用(,)千位分隔符(&U)'
          Checked = True
          TabOrder = 0
          OnClick = NumberBoxClick
        end
        object chkNumberAutoZero: TCheckBox
          Left = 8
          Top = 88
          Width = 170
          Height = 20
          Caption = '小数位自动补零(&Z)'
          Checked = True
          TabOrder = 1
          OnClick = NumberBoxClick
        end
      end
      object pnlMoney: TPanel
        Left = 116
        Top = 8
        Width = 326
        Height = 120
        BevelOuter = bvNone
        TabOrder = 2
        object grpMoneyExample: TGroupBox
          Left = 0
          Top = 0
          Width = 326
          Height = 52
          Caption = '示例'
          object lblMoneyExample: TLabel
            Left = 16
            Top = 22
            Width = 290
            Height = 16
          end
        end
        object chkMoneyThousand: TCheckBox
          Left = 8
          Top = 62
          Width = 170
          Height = 20
          Caption = '使用千位分隔符(,)(&U)'
          Checked = True
          TabOrder = 0
          OnClick = NumberBoxClick
        end
        object chkMoneyAutoZero: TCheckBox
          Left = 8
          Top = 88
          Width = 170
          Height = 20
          Caption = '小数位自动补零(&Z)'
          Checked = True
          TabOrder = 1
          OnClick = NumberBoxClick
        end
      end
      object lblNumberHint: TLabel
        Left = 116
        Top = 134
        Width = 326
        Height = 48
        WordWrap = True
      end
    end
  end
  object btnOK: TButton
    Left = 306
    Top = 240
    Width = 75
    Height = 25
    Caption = '确定'
    Default = True
    ModalResult = 1
    TabOrder = 1
    OnClick = btnOKClick
  end
  object btnCancel: TButton
    Left = 390
    Top = 240
    Width = 75
    Height = 25
    Caption = '取消'
    Cancel = True
    ModalResult = 2
    TabOrder = 2
  end
  object mmoMsg: TMemo
    Left = 8
    Top = 240
    Width = 100
    Height = 20
    Visible = False
    Lines.Strings = (
      '选项')
  end
end
)";

// One general option: its box, where the server keeps it, and its default.
struct GeneralOption {
    // The component name in the layout, looked up again with LayoutComponent both when reading and
    // when saving.
    const char* box;
    // Read back with UserDefineSetting(section, name); saved under the key "section/name".
    const char* section;
    const char* name;
    // True saves under AllProgramsScope, false under the current program ID.
    bool allPrograms;
    bool defaultValue;
};

// The first two entries use the same sections, names and defaults that
// TfrmBase::LoadUserInputSettings reads.
constexpr GeneralOption generalOptions[] = {
    {"chkFocusPageOne", "InputSettings001", "IsFocusPageOne", true, true},
    {"chkKeepOnAdd", "InputSettings002", "IsKeepOnAdd", true, true},
    {"chkColorManage", "InputSettings003", "IsColorManage", false, false},
    {"chkFastInput", "InputSettings004", "FastInputEnabled", false, true},
};

// Gives the same "True" and "False" texts that are stored in m_snapshot, sent to SetUserDefine and
// compared against when reading.
const char* boolText(bool value) {
    return value ? "True" : "False";
}

} // namespace

// Builds a FormatFloat pattern: "#" and the optional "," and "##0.", followed by one character per
// decimal, '0' when autoZero (always shown) or '#' (left out when zero). The pattern is applied to
// 9999999.9. Example: thousands, autoZero and 3 give "#,##0.000", which shows 9,999,999.900.
// Without autoZero, "#,##0.###" shows 9,999,999.9. A negative decimals count is treated as 0.
AnsiString NumberExampleText(bool thousands, bool autoZero, int decimals) {
    const AnsiString pattern = rt::Format(
        "#%s##0.%s",
        {AnsiString(thousands ? "," : ""),
         AnsiString(static_cast<std::size_t>(std::max(decimals, 0)), autoZero ? '0' : '#')});
    return rt::FormatFloat(pattern, 9999999.9);
}

// The arguments come in the order of the elements, which are the four that readSettings looks for
// under the root.
AnsiString NumberSettingsDocument(bool quantityAutoZero, bool quantityThousand, bool moneyAutoZero,
                                  bool moneyThousand) {
    return rt::Format("<NumberFieldsSetting Enabled=\"True\">  "
                      "<QuantityFieldAutoZero>%s</QuantityFieldAutoZero>  "
                      "<QuantityFieldThousand>%s</QuantityFieldThousand>  "
                      "<MoneyFieldAutoZero>%s</MoneyFieldAutoZero>  "
                      "<MoneyFieldThousand>%s</MoneyFieldThousand></NumberFieldsSetting>",
                      {AnsiString(boolText(quantityAutoZero)),
                       AnsiString(boolText(quantityThousand)), AnsiString(boolText(moneyAutoZero)),
                       AnsiString(boolText(moneyThousand))});
}

TfrmOptions::TfrmOptions(rt::TComponent* owner) : TfrmZVDialog(owner) {
    // The layout must be loaded before bindComponents, because the components are looked up by
    // their layout names.
    LoadLayout(Layout());
    bindComponents();
    lblNumberHint->SetCaption(
        "数值格式用于一般数字的表示。\r\n金额格式则提供了单价、金额的专用格式\r\n"_cp936);
    // The caption is the memo's text, not the owner's.
    AnsiString caption = rt::VarToStr(ZvConverter->FromUIText(Variant(mmoMsg->Lines()->Text())));
    caption = rt::TrimRight(caption);
    if (ZvConverter->SystemCodePage() == "950")
        caption = rt::VarToStr(ZvConverter->Convert(cdGBToBig5, Variant(caption)));
    SetCaption(caption);
    pgMain->SetActivePage(tsGeneral);
    pnlNumber->SetVisible(false);
    pnlMoney->SetVisible(false);
    lstType->SetItemIndex(0);
    // Called directly so that the number panel is shown and both examples are filled before the
    // dialog is shown.
    lstTypeClick(lstType);
    SetActiveControl(btnOK);
}

TfrmOptions::~TfrmOptions() = default;

std::string_view TfrmOptions::Layout() {
    return LayoutText(optionsLayout);
}

// Every control pointer the dialog uses comes from here. A name missing from the layout affects
// only what LayoutComponent gives for it.
void TfrmOptions::bindComponents() {
    pgMain = LayoutComponent<rt::TPageControl>(*this, "pgMain");
    tsGeneral = LayoutComponent<rt::TTabSheet>(*this, "tsGeneral");
    tsDisplay = LayoutComponent<rt::TTabSheet>(*this, "tsDisplay");
    chkKeepOnAdd = LayoutComponent<rt::TCheckBox>(*this, "chkKeepOnAdd");
    chkFocusPageOne = LayoutComponent<rt::TCheckBox>(*this, "chkFocusPageOne");
    chkColorManage = LayoutComponent<rt::TCheckBox>(*this, "chkColorManage");
    chkFastInput = LayoutComponent<rt::TCheckBox>(*this, "chkFastInput");
    lstType = LayoutComponent<rt::TListBox>(*this, "lstType");
    pnlNumber = LayoutComponent<rt::TPanel>(*this, "pnlNumber");
    pnlMoney = LayoutComponent<rt::TPanel>(*this, "pnlMoney");
    lblNumberExample = LayoutComponent<rt::TLabel>(*this, "lblNumberExample");
    lblMoneyExample = LayoutComponent<rt::TLabel>(*this, "lblMoneyExample");
    chkNumberThousand = LayoutComponent<rt::TCheckBox>(*this, "chkNumberThousand");
    chkNumberAutoZero = LayoutComponent<rt::TCheckBox>(*this, "chkNumberAutoZero");
    chkMoneyThousand = LayoutComponent<rt::TCheckBox>(*this, "chkMoneyThousand");
    chkMoneyAutoZero = LayoutComponent<rt::TCheckBox>(*this, "chkMoneyAutoZero");
    lblNumberHint = LayoutComponent<rt::TLabel>(*this, "lblNumberHint");
    btnOK = LayoutComponent<rt::TButton>(*this, "btnOK");
    btnCancel = LayoutComponent<rt::TButton>(*this, "btnCancel");
    mmoMsg = LayoutComponent<rt::TMemo>(*this, "mmoMsg");
}

bool TfrmOptions::KeepOnAdd() const {
    return chkKeepOnAdd->Checked();
}
bool TfrmOptions::FocusPageOne() const {
    return chkFocusPageOne->Checked();
}
bool TfrmOptions::ColorManage() const {
    return chkColorManage->Checked();
}
bool TfrmOptions::NumberThousand() const {
    return chkNumberThousand->Checked();
}
bool TfrmOptions::NumberAutoZero() const {
    return chkNumberAutoZero->Checked();
}
bool TfrmOptions::MoneyThousand() const {
    return chkMoneyThousand->Checked();
}
bool TfrmOptions::MoneyAutoZero() const {
    return chkMoneyAutoZero->Checked();
}

// Falls back to 2 when there is no TfrmBase owner, no module or no brokers, or when the module
// reports a negative digit count. Otherwise it uses the module's money currency digits for the
// SYS003 system value, asked for again on every call.
int TfrmOptions::MoneyDecimals() const {
    auto* owner = dynamic_cast<TfrmBase*>(Owner());
    TdmBase* module = owner ? owner->BaseModule() : nullptr;
    if (!module || !Brokers())
        return 2;
    const int digits =
        module->GetCurrencyDigits(Brokers()->GetSysValue("SYS003"), TCurrencyDigitType::cdtMoney);
    return digits < 0 ? 2 : digits;
}

void TfrmOptions::FormShow(rt::TObject* Sender) {
    // The order matters: the snapshot is taken after readSettings, so loaded values do not count
    // as user changes. Each check box's state is stored as "True" or "False" under its component
    // name.
    TfrmZVDialog::FormShow(Sender);
    readSettings();
    refreshExamples();
    m_snapshot.clear();
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* box = dynamic_cast<rt::TCheckBox*>(Components(i)))
            m_snapshot[box->Name()] = boolText(box->Checked());
}

void TfrmOptions::readSettings() {
    if (TBrokers* brokers = Brokers()) {
        try {
            // Number settings come from the NumberFieldsSetting section of the current program.
            // Any exception is logged, and the boxes keep their layout defaults.
            const AnsiString text = rt::VarToStr(brokers->CallCounter(
                "GetUserDefine",
                rt::VarArrayOf({Variant(brokers->CompanyID), Variant(brokers->UserID),
                                Variant(brokers->ProgID), Variant("NumberFieldsSetting")})));
            pugi::xml_document document;
            if (!text.empty() && document.load_buffer(text.data(), text.size())) {
                const pugi::xml_node root = document.document_element();
                const std::pair<const char*, rt::TCheckBox*> elements[] = {
                    {"QuantityFieldAutoZero", chkNumberAutoZero},
                    {"QuantityFieldThousand", chkNumberThousand},
                    {"MoneyFieldAutoZero", chkMoneyAutoZero},
                    {"MoneyFieldThousand", chkMoneyThousand}};
                // Each element overrides its box only when present, and is compared with SameText
                // against "True". A missing element leaves the box checked, as the layout sets it.
                for (const auto& [name, box] : elements)
                    if (const pugi::xml_node element = root.child(name))
                        box->SetChecked(rt::SameText(element.text().as_string(), "True"));
            }
        } catch (const std::exception& e) {
            WriteCaught("OptionsDlg-readSettings", "NumberFieldsSetting not read", e);
        }
    }
    // The general boxes are read only when the owner is a TfrmBase, each through UserDefineSetting
    // with its own default.
    if (auto* owner = dynamic_cast<TfrmBase*>(Owner()))
        for (const GeneralOption& option : generalOptions)
            LayoutComponent<rt::TCheckBox>(*this, option.box)
                ->SetChecked(
                    owner->UserDefineSetting(option.section, option.name, option.defaultValue));
}

void TfrmOptions::refreshExamples() {
    // The quantity example always uses 3 decimals, and the money example uses MoneyDecimals.
    lblNumberExample->SetCaption(
        NumberExampleText(chkNumberThousand->Checked(), chkNumberAutoZero->Checked(), 3));
    lblMoneyExample->SetCaption(NumberExampleText(chkMoneyThousand->Checked(),
                                                  chkMoneyAutoZero->Checked(), MoneyDecimals()));
}

// A box missing from the snapshot, for example before FormShow has run, counts as changed.
bool TfrmOptions::changed(const rt::TCheckBox* box) const {
    const auto it = m_snapshot.find(box->Name());
    return it == m_snapshot.end() || it->second != boolText(box->Checked());
}

void TfrmOptions::lstTypeClick(rt::TObject*) {
    // Item 1 shows the money panel. Any other index, including -1 for no selection, shows the
    // number panel.
    const bool money = lstType->ItemIndex() == 1;
    pnlNumber->SetVisible(!money);
    pnlMoney->SetVisible(money);
    refreshExamples();
}

void TfrmOptions::NumberBoxClick(rt::TObject*) {
    refreshExamples();
}

// The layout gives btnOK ModalResult 1. Saving happens here, in the click handler.
void TfrmOptions::btnOKClick(rt::TObject*) {
    saveSettings();
}

// Nothing is sent without brokers. A changed general option goes alone, under the key
// "section/name". When any of the four number boxes changed, all four are sent together as one
// document under the key "." in the all-programs scope, so unchanged boxes are resent with the
// changed ones.
void TfrmOptions::saveSettings() {
    TBrokers* brokers = Brokers();
    if (!brokers)
        return;
    // Failures are not shown: the setting simply stays as the server has it.
    auto send = [&](std::string_view scope, std::string_view key, std::string_view value) {
        // Each call catches its own exception, so one failed option does not stop the others from
        // being sent.
        try {
            brokers->CallCounter(
                "SetUserDefine",
                rt::VarArrayOf({Variant(brokers->CompanyID), Variant(brokers->UserID),
                                Variant(scope), Variant(key), Variant(value)}));
        } catch (const std::exception& e) {
            WriteCaught("OptionsDlg-saveSettings", "SetUserDefine " + AnsiString(key), e);
        }
    };
    for (const GeneralOption& option : generalOptions) {
        auto* box = LayoutComponent<rt::TCheckBox>(*this, option.box);
        if (changed(box))
            send(option.allPrograms ? AllProgramsScope : std::string_view(brokers->ProgID),
                 AnsiString(option.section) + "/" + option.name, boolText(box->Checked()));
    }
    if (changed(chkNumberThousand) || changed(chkNumberAutoZero) || changed(chkMoneyThousand) ||
        changed(chkMoneyAutoZero))
        send(AllProgramsScope, ".",
             NumberSettingsDocument(chkNumberAutoZero->Checked(), chkNumberThousand->Checked(),
                                    chkMoneyAutoZero->Checked(), chkMoneyThousand->Checked()));
}

} // namespace kc
