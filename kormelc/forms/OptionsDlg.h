#pragma once
// TfrmOptions: the user's options of the maintenance windows. The general page holds the input
// settings (kept on the server per user, for all programs or this one), the display page the
// thousands separator and zero padding of numbers and amounts with an example of each. Only
// what changed is sent back, on OK.

#include <map>
#include <string_view>

#include "forms/ZVDialog.h"

namespace rt {
class TButton;
class TCheckBox;
class TGroupBox;
class TLabel;
class TListBox;
class TMemo;
class TPageControl;
class TPanel;
class TTabSheet;
} // namespace rt

namespace kc {

// The scope text of a setting that holds for every program.
inline constexpr std::string_view AllProgramsScope = "********************";

// The example of the display page: 9999999.9 in "#,##0." (thousands) or "###0." followed by
// decimals "0" (autoZero) or "#" characters.
rt::AnsiString NumberExampleText(bool thousands, bool autoZero, int decimals);
// The number settings document SetUserDefine stores under key "." (values "True"/"False").
rt::AnsiString NumberSettingsDocument(bool quantityAutoZero, bool quantityThousand,
                                      bool moneyAutoZero, bool moneyThousand);

class TfrmOptions : public TfrmZVDialog {
    RT_CLASS(TfrmOptions, TfrmZVDialog)
public:
    explicit TfrmOptions(rt::TComponent* owner = nullptr);
    ~TfrmOptions() override;

    // ---- Components (the layout's) ----
    rt::TPageControl* pgMain = nullptr;
    rt::TTabSheet* tsGeneral = nullptr;
    rt::TTabSheet* tsDisplay = nullptr;
    rt::TCheckBox* chkKeepOnAdd = nullptr;
    rt::TCheckBox* chkFocusPageOne = nullptr;
    rt::TCheckBox* chkColorManage = nullptr;
    rt::TCheckBox* chkFastInput = nullptr;
    rt::TListBox* lstType = nullptr;
    rt::TPanel* pnlNumber = nullptr;
    rt::TPanel* pnlMoney = nullptr;
    rt::TLabel* lblNumberExample = nullptr;
    rt::TLabel* lblMoneyExample = nullptr;
    rt::TCheckBox* chkNumberThousand = nullptr;
    rt::TCheckBox* chkNumberAutoZero = nullptr;
    rt::TCheckBox* chkMoneyThousand = nullptr;
    rt::TCheckBox* chkMoneyAutoZero = nullptr;
    rt::TLabel* lblNumberHint = nullptr;
    rt::TButton* btnOK = nullptr;
    rt::TButton* btnCancel = nullptr;
    rt::TMemo* mmoMsg = nullptr;

    // ---- What the maintenance window reads after OK ----
    bool KeepOnAdd() const;
    bool FocusPageOne() const;
    bool ColorManage() const;
    bool NumberThousand() const;
    bool NumberAutoZero() const;
    bool MoneyThousand() const;
    bool MoneyAutoZero() const;

    // The decimals of the amount example: the owner's local currency, else 2.
    int MoneyDecimals() const;

    // ---- Handlers (published) ----
    void FormShow(rt::TObject* Sender) override;
    void lstTypeClick(rt::TObject* Sender);
    void NumberBoxClick(rt::TObject* Sender);
    void btnOKClick(rt::TObject* Sender);

    static std::string_view Layout();

private:
    void bindComponents();
    void readSettings();
    void refreshExamples();
    void saveSettings();
    bool changed(const rt::TCheckBox* box) const;

    // Check box name -> "True"/"False" when the dialog was shown.
    std::map<rt::AnsiString, rt::AnsiString> m_snapshot;
};

} // namespace kc
