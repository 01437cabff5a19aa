#pragma once
// TColorQBEForm: the colour filter window ("颜色筛选"). One check box per colour condition of
// the main grid, in the condition's own colours; the ticked ones restrict the main dataset.
// The hidden top panel holds the colour-management switch, kept as the user's setting when it
// changes.

#include <string_view>
#include <vector>

#include "forms/ZVForm.h"
#include "query/ColorManage.h"

namespace rt {
class TBitBtn;
class TCheckBox;
class TPanel;
class TScrollBox;
} // namespace rt

namespace kc {

class TBrokers;

class TColorQBEForm : public TZVForm {
    RT_CLASS(TColorQBEForm, TZVForm)
public:
    // colorManage is the user's option; brokers keeps its change.
    TColorQBEForm(rt::TComponent* owner, const TColorConditions& conditions, bool colorManage,
                  TBrokers* brokers);
    ~TColorQBEForm() override;

    // ---- Components (the layout's, and "chkColor" + i made for each condition) ----
    rt::TPanel* pnlHead = nullptr;
    rt::TCheckBox* chkColorManage = nullptr;
    rt::TScrollBox* boxMain = nullptr;
    rt::TPanel* pnlBottom = nullptr;
    rt::TBitBtn* BBOK = nullptr;
    rt::TBitBtn* BBCancel = nullptr;
    std::vector<rt::TCheckBox*> ConditionBoxes;

    // Shows the window with the switch at colorManage and the boxes at the conditions'
    // selections; true when confirmed, the selections then copied into conditions.
    bool Execute(bool colorManage, TColorConditions& conditions);
    bool ColorManage() const;

    // ---- Handlers (published) ----
    void chkColorManageClick(rt::TObject* Sender);
    void BBOKClick(rt::TObject* Sender);

    static std::string_view Layout();

private:
    TColorConditions m_conditions;
    TBrokers* m_brokers;
    bool m_shownWith = false;
};

} // namespace kc
