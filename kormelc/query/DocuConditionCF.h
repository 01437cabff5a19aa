#pragma once
// TfrmDocuCondition: asks the name a query condition is saved under, and whether a condition of
// that name is to be replaced.

#include <string_view>
#include <vector>

#include "forms/ZVForm.h"

namespace rt {
class TButton;
class TEdit;
class TLabel;
} // namespace rt

namespace kc {

class TBrokers;

// The longest condition name.
inline constexpr int MaxConditionNameChars = 20;

class TfrmDocuCondition : public TZVForm {
    RT_CLASS(TfrmDocuCondition, TZVForm)
public:
    // The owner's caption becomes the window's; brokers answers whether a name exists.
    TfrmDocuCondition(rt::TComponent* owner, TBrokers* brokers);
    ~TfrmDocuCondition() override;

    // ---- Components (the layout's) ----
    rt::TLabel* lblConName = nullptr;
    rt::TEdit* edConName = nullptr;
    rt::TButton* btnOk = nullptr;
    rt::TButton* btnCancel = nullptr;

    // The user agreed to replace a condition of the same name.
    bool Replace = false;

    // ---- Handlers (published) ----
    void btnOkClick(rt::TObject* Sender);
    void FormKeyPress(rt::TObject* Sender, char& Key);

    static std::string_view Layout();

private:
    TBrokers* m_brokers;
};

// Shows the dialog over owner: [name, "1"/"0" replace] after OK, [""] after Cancel.
std::vector<rt::AnsiString> AskConditionName(rt::TComponent* owner, TBrokers* brokers);

} // namespace kc
