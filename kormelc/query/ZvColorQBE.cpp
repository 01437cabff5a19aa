// The colour filter window.

#include "query/ZvColorQBE.h"

#include <memory>

#include "data/Brokers.h"
#include "lib/AlertLog.h"
#include "lib/LayoutText.h"
#include "lib/PropUtils.h"
#include "rt/SysUtils.h"
#include "rt/ui/Buttons.h"
#include "rt/ui/ExtCtrls.h"
#include "rt/ui/Forms.h"
#include "rt/ui/StdCtrls.h"
#include "rt/ui/TextMetrics.h"

namespace kc {

using rt::AnsiString;

RT_REGISTER_CLASS(TColorQBEForm, [](rt::ClassBuilder<TColorQBEForm>& b) {
    b.method<&TColorQBEForm::chkColorManageClick>("chkColorManageClick");
    b.method<&TColorQBEForm::BBOKClick>("BBOKClick");
})

namespace {

constexpr std::u8string_view colorQBELayout = u8R"(object frmColorQBE: TColorQBEForm
  BorderStyle = bsDialog
  Caption = '颜色筛选'
  ClientWidth = 320
  ClientHeight = 260
  Position = poOwnerFormCenter
  Font.Name = 'MS Sans Serif'
  object pnlHead: TPanel
    Align = alTop
    Height = 32
    BevelOuter = bvNone
    Visible = False
    object chkColorManage: TCheckBox
      Left = 20
      Top = 8
      Width = 200
      Height = 17
      Caption = '启用颜色管理'
      OnClick = chkColorManageClick
    end
  end
  object pnlBottom: TPanel
    Align = alBottom
    Height = 40
    BevelOuter = bvNone
    object BBOK: TBitBtn
      Left = 128
      Top = 8
      Width = 88
      Height = 25
      Caption = '确定(&O)'
      Default = True
      ModalResult = 1
      OnClick = BBOKClick
    end
    object BBCancel: TBitBtn
      Left = 224
      Top = 8
      Width = 88
      Height = 25
      Caption = '取消(&C)'
      Cancel = True
      ModalResult = 2
    end
  end
  object boxMain: TScrollBox
    Align = alClient
  end
end
)";

} // namespace

TColorQBEForm::TColorQBEForm(rt::TComponent* owner, const TColorConditions& conditions,
                             bool colorManage, TBrokers* brokers)
    : TZVForm(owner), m_conditions(conditions), m_brokers(brokers) {
    // The layout is loaded first, because every component lookup below and the boxes' parent,
    // boxMain, come from it.
    LoadLayout(Layout(), false);
    pnlHead = LayoutComponent<rt::TPanel>(*this, "pnlHead");
    chkColorManage = LayoutComponent<rt::TCheckBox>(*this, "chkColorManage");
    boxMain = LayoutComponent<rt::TScrollBox>(*this, "boxMain");
    pnlBottom = LayoutComponent<rt::TPanel>(*this, "pnlBottom");
    BBOK = LayoutComponent<rt::TBitBtn>(*this, "BBOK");
    BBCancel = LayoutComponent<rt::TBitBtn>(*this, "BBCancel");
    chkColorManage->SetChecked(colorManage);
    // The width of three "0" characters is added to each caption width as room for the tick mark;
    // with "0" 6 pixels wide and a 60-pixel caption, a box is 60 + 18 + 4 = 82 pixels wide.
    const int zeros = 3 * rt::TextExtent(*Font(), "0").Width;
    for (std::size_t i = 0; i < m_conditions.size(); ++i) {
        const TColorCondition& condition = m_conditions[i];
        // The box is released from the unique_ptr because the form, passed as its owner, holds it
        // from here on.
        auto* box = std::make_unique<rt::TCheckBox>(this).release();
        box->SetName("chkColor" + std::to_string(i));
        box->SetParent(boxMain);
        box->SetCaption(condition.Msg);
        // Boxes stand 20 pixels apart from top 5, so condition 2 sits at top 45.
        box->SetBounds(20, 20 * static_cast<int>(i) + 5,
                       rt::TextExtent(*box->Font(), condition.Msg).Width + zeros + 4, 17);
        // A colour that is not a number leaves the box's own.
        const rt::Integer none = -1;
        // A colour text of "-1" is also taken as no colour, since it equals the default.
        const rt::Integer background = rt::StrToIntDef(condition.BkColor, none);
        if (background != none)
            box->SetColor(background);
        const rt::Integer font = rt::StrToIntDef(condition.ColorX, none);
        if (font != none) {
            // The box stops using its parent's font before the colour is set, so the colour
            // changes the box's own font rather than a shared one.
            box->SetParentFont(false);
            box->Font()->SetColor(font);
        }
        ConditionBoxes.push_back(box);
    }
    // DoCreate comes after every condition box exists.
    DoCreate();
}

TColorQBEForm::~TColorQBEForm() = default;

std::string_view TColorQBEForm::Layout() {
    return LayoutText(colorQBELayout);
}

bool TColorQBEForm::ColorManage() const {
    return chkColorManage->Checked();
}

bool TColorQBEForm::Execute(bool colorManage, TColorConditions& conditions) {
    chkColorManage->SetChecked(colorManage);
    // The state shown at the start is remembered so that BBOKClick can tell whether the user
    // changed it.
    m_shownWith = colorManage;
    boxMain->SetEnabled(colorManage);
    // Boxes and conditions are paired by index, and only as far as the shorter of the two lists
    // reaches.
    for (std::size_t i = 0; i < ConditionBoxes.size() && i < conditions.size(); ++i)
        ConditionBoxes[i]->SetChecked(conditions[i].Selected);
    if (ShowModal() != rt::mrOk)
        return false;
    // On OK, m_conditions holds the ticks BBOKClick read from the boxes; copying them back over
    // the caller's list is what returns the user's choice. On cancel, the caller's list stays
    // untouched.
    for (std::size_t i = 0; i < m_conditions.size() && i < conditions.size(); ++i)
        conditions[i].Assign(m_conditions[i]);
    return true;
}

void TColorQBEForm::chkColorManageClick(rt::TObject*) {
    boxMain->SetEnabled(chkColorManage->Checked());
    // Turning colour management off also clears every condition tick, so no colour stays selected
    // while management is off.
    if (!chkColorManage->Checked())
        for (rt::TCheckBox* box : ConditionBoxes)
            box->SetChecked(false);
}

void TColorQBEForm::BBOKClick(rt::TObject*) {
    // Boxes were made one per stored condition, so the two lists have the same length here.
    for (std::size_t i = 0; i < ConditionBoxes.size(); ++i)
        m_conditions[i].Selected = ConditionBoxes[i]->Checked();
    // The user setting is written only when the tick differs from the state shown by Execute and a
    // broker is present.
    if (chkColorManage->Checked() == m_shownWith || !m_brokers)
        return;
    try {
        m_brokers->CallCounter(
            "SetUserDefine",
            rt::VarArrayOf({rt::Variant(m_brokers->CompanyID), rt::Variant(m_brokers->UserID),
                            rt::Variant(m_brokers->ProgID),
                            rt::Variant("InputSettings003/IsColorManage"),
                            rt::Variant(chkColorManage->Checked() ? "True" : "False")}));
    } catch (const std::exception& e) {
        // A failed write is logged and not raised, so the dialog still closes with OK and the
        // ticks are kept.
        WriteCaught("ZvColorQBE-BBOKClick", "SetUserDefine IsColorManage", e);
    }
}

} // namespace kc
