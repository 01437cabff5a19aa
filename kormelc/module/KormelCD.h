#pragma once
// TdmKormel: the data module of the fixed-asset document types (table AJSMB, provider pvdMain).
// Each record of cdsMain configures one document type of one document nature: the voucher
// document type its vouchers are generated under, how they are generated, where the payables
// account comes from, the debit and credit accounts of the generated entries and the document
// data making up their summary texts.
//
// It declares cdsMain's fields (KormelLayout.cpp), fills a new record's defaults after the
// carried-over values, derives the displayed payables source MB005C, resolves typed accounts
// through the account pick-lists and checks every code against the validator as it is entered
// (KormelChecks.cpp). The enabling and clearing by nature are the window's: it is told through
// KormelHooks whenever the nature or the current record changes.

#include <functional>
#include <memory>
#include <string_view>

#include "data/SingleCD.h"
#include "rt/StringList.h"

namespace kc {

// What the document-type data module needs of its window.
struct TKormelFormHooks {
    // Settles the window's nature-dependent controls for the current record (clears nothing).
    std::function<void()> RefreshNatureState;
};

// The codes of the document natures (MB001), in the order the window lists them.
inline constexpr std::string_view DocumentNatures[] = {"C0", "C1", "C2", "C3", "C4",
                                                       "C5", "C6", "CC", "CD", "CE"};

class TdmKormel : public TdmSingle {
    RT_CLASS(TdmKormel, TdmSingle)
public:
    explicit TdmKormel(rt::TComponent* owner = nullptr);
    ~TdmKormel() override;

    // ---- State ----
    TKormelFormHooks KormelHooks;
    // How the browse grid shows and edits cdsMain's fields: "FIELD;CheckBox;checked;unchecked"
    // or "FIELD;CustomEdit;combo" lines; the window hands them to its grid.
    rt::TStrings* ControlType() const { return m_controlType.get(); }

    // ---- Virtual operations ----
    // The single-table defaults (carried-over values included), then the nature C6 and the
    // fixed defaults of MB021, MB020, MB005 and MB048, each written even into a read-only field.
    void NewRecordHook() override;

    // ---- Handlers (published) ----
    void cdsMainAfterScroll(rt::TDataSet* DataSet);
    void cdsMainCalcFields(rt::TDataSet* DataSet);
    void cdsMainMB001Validate(rt::TField* Sender);
    void cdsMainMB002Validate(rt::TField* Sender);
    void cdsMainMB003Validate(rt::TField* Sender);
    void cdsMainMB006Validate(rt::TField* Sender);
    void cdsMainMB007Validate(rt::TField* Sender);
    void cdsMainMB012Validate(rt::TField* Sender);
    void cdsMainMB013Validate(rt::TField* Sender);
    void cdsMainMB008Validate(rt::TField* Sender);
    void cdsMainMB015Validate(rt::TField* Sender);
    void cdsMainMB014Validate(rt::TField* Sender);
    void cdsMainMB016Validate(rt::TField* Sender);
    // Typed counter accounts go through the account pick-list "68" (valid accounts).
    void cdsMainMB006SetText(rt::TField* Sender, const rt::AnsiString& Text);
    // Typed entry accounts (MB007, MB012, MB013, MB008, MB015) through "78" (detail accounts).
    void cdsMainMB007SetText(rt::TField* Sender, const rt::AnsiString& Text);

    // The module's layout over the single-table data module's (object text).
    static std::string_view Layout();

private:
    void refreshNatureState();
    // Checks an account against the validator's key, filling its name; an unknown account is
    // reported ("100009") and refused.
    void checkAccount(rt::TField* field, std::string_view key);

    std::unique_ptr<rt::TStringList> m_controlType;
};

} // namespace kc
