#pragma once
// TfrmKormel: the document-type maintenance window. Three detail pages hold the fields of a
// document type (the nature, the type and voucher type, the counter account, how vouchers are
// made and summarised; the purchase and improvement accounts; the sale and disposal accounts),
// then the user-defined fields and the browse grid. The chosen nature decides which accounts
// can be entered, which look required and which a save insists on.
//
// The layout, creation and settings are in KormelCF.cpp, the nature rules in KormelNature.cpp,
// the F2 picks and the summary-source keys in KormelPicks.cpp.

#include <functional>
#include <string_view>

#include "forms/SingleCF.h"

namespace rt {
class TDBComboBox;
class TMenuItem;
class TDBText;
class TMemo;
} // namespace rt

namespace kc {

class TdmKormel;
class TFDbCheckBox;
class TZvBtnDBEdit;
class TZvDBComboBox;
class TZvDBRadioGroup;

// The module's version text.
inline constexpr std::string_view KormelVersionText = "890626-1.00.00";
// The look of an entry the chosen nature needs.
inline constexpr rt::TColor NatureRequiredColor = rt::RGB(255, 255, 175);

// The digits a summary source may hold for a nature: 1, 2, 4, 6, 7 and 8 for an asset purchase
// (CC), else 1, 2, 3, 4, 6 and 7.
std::string_view SummarySourceDigits(std::string_view nature);
// Whether key may be typed into a summary-source edit holding text for nature: Backspace and
// the nature's digits that the text does not hold yet.
bool SummarySourceKeyAllowed(std::string_view text, char key, std::string_view nature);
// The field of the first account a save of nature misses (record answers a field's text), ""
// when nothing is missing.
rt::AnsiString MissingNatureAccount(std::string_view nature,
                                    const std::function<rt::AnsiString(std::string_view)>& record);

class TfrmKormel : public TfrmSingle {
    RT_CLASS(TfrmKormel, TfrmSingle)
public:
    explicit TfrmKormel(rt::TComponent* owner = nullptr);
    ~TfrmKormel() override;

    // ---- Components (the layout's) ----
    rt::TTabSheet* TabSheet1 = nullptr;
    rt::TTabSheet* TabSheet2 = nullptr;
    TZvDBComboBox* cboMB001 = nullptr;
    TZvBtnDBEdit* edMB002 = nullptr;
    TZvBtnDBEdit* edMB003 = nullptr;
    TZvBtnDBEdit* edMB006 = nullptr;
    TZvDBRadioGroup* rgMB048 = nullptr;
    TZvDBRadioGroup* rgMB005 = nullptr;
    TFDbCheckBox* chkMB021 = nullptr;
    TZvBtnDBEdit* edMB018 = nullptr;
    TZvBtnDBEdit* edMB022 = nullptr;
    TZvBtnDBEdit* edMB019 = nullptr;
    rt::TMemo* memolng = nullptr;
    rt::TMemo* Memo1 = nullptr;
    TZvBtnDBEdit* edMB007 = nullptr;
    TZvBtnDBEdit* edMB012 = nullptr;
    TZvBtnDBEdit* edMB013 = nullptr;
    TZvBtnDBEdit* edMB008 = nullptr;
    TZvBtnDBEdit* edMB015 = nullptr;
    TZvBtnDBEdit* edMB014 = nullptr;
    TZvBtnDBEdit* edMB016 = nullptr;
    rt::TDBText* txtMB002C = nullptr;
    rt::TDBText* txtMB003C = nullptr;
    rt::TDBText* txtMB006C = nullptr;
    rt::TDBText* txtMB007C = nullptr;
    rt::TDBText* txtMB012C = nullptr;
    rt::TDBText* txtMB013C = nullptr;
    rt::TDBText* txtMB008C = nullptr;
    rt::TDBText* txtMB015C = nullptr;
    rt::TDBText* txtMB014C = nullptr;
    rt::TDBText* txtMB016C = nullptr;
    rt::TDBComboBox* cboMB048G = nullptr;
    rt::TDBComboBox* cboMB001G = nullptr;
    rt::TDBComboBox* cboMB005G = nullptr;
    rt::TMenuItem* miTypeCheck = nullptr;
    rt::TMenuItem* miPostingPreview = nullptr;

    // The data module as the document-type data module.
    TdmKormel* KormelModule() const;
    // The nature chosen in cboMB001 ("" when none is).
    rt::AnsiString ChosenNature() const;

    // ---- Operations ----
    // Settles the nature-dependent controls for the current record: enabled states, the first
    // payables choice's caption and the account colours; nothing is cleared.
    void RefreshNatureState();
    // Sets the colours of the accounts for nature (refresh: RefreshNatureState's rule for CE).
    void ColourNatureAccounts(std::string_view nature, bool refresh);

    // ---- Overrides ----
    void FormCreate(rt::TObject* Sender) override;
    void LoadLauncherSettings() override;
    void LoadRights() override;
    const rt::TClassInfo& DataModuleClass() const override;
    void AfterShow() override;
    bool DoEdit() override;
    bool CheckRequired(rt::TDataSet* dataSet) override;
    // The base's actions, then the completeness check, which only browsing may open.
    void RefreshActionStates() override;
    void OpenF2Window(rt::Word& key, rt::TWinControl* control) override;

    // ---- Handlers (published) ----
    void cboMB001Change(rt::TObject* Sender);
    void edMB018KeyPress(rt::TObject* Sender, char& Key);
    void edMB022KeyPress(rt::TObject* Sender, char& Key);
    // The tools (KormelTools.cpp): the completeness check of the saved document types, which
    // goes to the record chosen, and the posting preview of the current record.
    void miTypeCheckClick(rt::TObject* Sender);
    void miPostingPreviewClick(rt::TObject* Sender);

    static std::string_view Layout();

private:
    void bindComponents();
    // Makes each entry control's caption label as wide as its (translated) text.
    void fitCaptionLabels();
    // cdsMain is being edited or added to.
    bool editingMain() const;
    // The first payables choice reads the customer's master data for a sale.
    void labelPayablesChoice(std::string_view nature);
    // F2 on the summary sources: the nature's list, the chosen digit appended.
    void pickSummarySource(TZvBtnDBEdit* edit);
    // F2 on an account: the host's account tree; counter says any account may be chosen.
    void pickAccount(TZvBtnDBEdit* edit, bool counter);
    void summaryKeyPress(TZvBtnDBEdit* edit, char& key);
    // Makes the saved record of nature and type the current one: among the fetched rows and the
    // packets still to come, else by querying its key. False when the server has no such record
    // (the list then stays as it was).
    bool goToType(std::string_view nature, std::string_view type);
};

} // namespace kc
