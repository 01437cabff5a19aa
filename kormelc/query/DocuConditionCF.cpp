// The save-name dialog of the query window.

#include "query/DocuConditionCF.h"

#include <memory>

#include "data/Brokers.h"
#include "forms/BaseCF.h"
#include "lang/LangController.h"
#include "lib/PropUtils.h"
#include "rt/Cp936Literal.h"
#include "rt/SysUtils.h"
#include "rt/ui/Dialogs.h"
#include "rt/ui/StdCtrls.h"

namespace kc {

using rt::AnsiString;

// Registers both handlers under the names the layout's OnKeyPress and OnClick entries give, so
// LoadLayout can bind them.
RT_REGISTER_CLASS(TfrmDocuCondition, [](rt::ClassBuilder<TfrmDocuCondition>& b) {
    b.method<&TfrmDocuCondition::btnOkClick>("btnOkClick");
    b.method<&TfrmDocuCondition::FormKeyPress>("FormKeyPress");
})

namespace {

// edConName's MaxLength of 20 matches MaxConditionNameChars; btnCancel has no OnClick and ends the
// dialog through its ModalResult alone.
constexpr std::u8string_view docuLayout = u8R"(object frmDocuCondition: TfrmDocuCondition
  BorderStyle = bsDialog
  ClientWidth = 300
  ClientHeight = 96
  Position = poOwnerFormCenter
  KeyPreview = True
  Font.Name = 'MS Sans Serif'
  OnKeyPress = FormKeyPress
  object lblConName: TLabel
    Left = 16
    Top = 20
    Caption = '方案名'
  end
  object edConName: TEdit
    Left = 72
    Top = 16
    Width = 210
    Height = 21
    MaxLength = 20
    Color = 11534335
    TabOrder = 0
  end
  object btnOk: TButton
    Left = 120
    Top = 56
    Width = 75
    Height = 25
    Caption = '确定'
    TabOrder = 1
    OnClick = btnOkClick
  end
  object btnCancel: TButton
    Left = 207
    Top = 56
    Width = 75
    Height = 25
    Cancel = True
    Caption = '取消'
    ModalResult = 2
    TabOrder = 2
  end
end
)";

} // namespace

TfrmDocuCondition::TfrmDocuCondition(rt::TComponent* owner, TBrokers* brokers)
    : TZVForm(owner), m_brokers(brokers) {
    // The components are looked up only after LoadLayout has created them, and DoCreate comes last
    // so it finds them assigned and the caption set.
    LoadLayout(Layout(), false);
    lblConName = LayoutComponent<rt::TLabel>(*this, "lblConName");
    edConName = LayoutComponent<rt::TEdit>(*this, "edConName");
    btnOk = LayoutComponent<rt::TButton>(*this, "btnOk");
    btnCancel = LayoutComponent<rt::TButton>(*this, "btnCancel");
    if (auto* form = dynamic_cast<rt::TCustomForm*>(owner))
        SetCaption(form->Caption());
    DoCreate();
}

TfrmDocuCondition::~TfrmDocuCondition() = default;

std::string_view TfrmDocuCondition::Layout() {
    return LayoutText(docuLayout);
}

// With KeyPreview on, Enter outside a button moves focus to the next control instead of reaching
// it; setting Key to 0 swallows the keystroke.
void TfrmDocuCondition::FormKeyPress(rt::TObject*, char& Key) {
    if (Key != '\r' || dynamic_cast<rt::TButton*>(ActiveControl()))
        return;
    Key = 0;
    SelectNext(ActiveControl(), true, true);
}

void TfrmDocuCondition::btnOkClick(rt::TObject*) {
    // Trimmed, so a name of blanks counts as empty.
    const AnsiString name = rt::Trim(edConName->Text());
    if (name.empty()) {
        rt::MessageDlg(GetLangMessage(dtClient, "TfrmDocuCondition", "sProjNameEmpty",
                                      "方案名不可空白!"_cp936),
                       rt::mtError, {rt::mbOK});
        edConName->SetFocus();
        return;
    }
    rt::Variant answer;
    // Without brokers the name is taken as new; otherwise a true QueryData result for name, user
    // and program is taken as the name existing.
    const bool exists =
        m_brokers &&
        m_brokers->QueryData("DOCUS", "01", answer,
                             rt::VarArrayOf({rt::Variant(name), rt::Variant(m_brokers->UserID),
                                             rt::Variant(m_brokers->ProgID)}));
    if (exists) {
        const int choice =
            rt::MessageDlg(GetLangMessage(dtClient, "TfrmDocuCondition", "sReplaceProj",
                                          "此方案名已存在！是否将原来的方案替换为此方案?"_cp936),
                           rt::mtConfirmation, {rt::mbOK, rt::mbCancel});
        // Refusing the replacement keeps the dialog open with focus back on the name.
        if (choice != rt::mrOk) {
            edConName->SetFocus();
            return;
        }
        // Replace is set on each path to OK, so a refused earlier attempt leaves no stale value.
        Replace = true;
    } else {
        Replace = false;
    }
    SetModalResult(rt::mrOk);
}

std::vector<AnsiString> AskConditionName(rt::TComponent* owner, TBrokers* brokers) {
    // The unique_ptr frees the dialog on return; the name is read and trimmed the same way
    // btnOkClick checked it.
    auto dialog = std::make_unique<TfrmDocuCondition>(owner, brokers);
    if (dialog->ShowModal() != rt::mrOk)
        return {AnsiString()};
    return {rt::Trim(dialog->edConName->Text()), dialog->Replace ? "1" : "0"};
}

} // namespace kc
