#pragma once
// TfrmKormelCheck: the list of saved document types whose accounts break their nature's rules,
// one row per record with the reason. Enter, a double click or OK chooses the row's record
// for the window to go to; Escape or Close leaves.

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "forms/ZVForm.h"
#include "module/KormelCompleteness.h"

namespace rt {
class TButton;
class TLabel;
class TMemo;
class TStringGrid;
} // namespace rt

namespace kc {

// How the check names what it shows: a field's label, a nature's text ("C0.取得").
struct TKormelCheckNames {
    std::function<rt::AnsiString(std::string_view field)> FieldLabel;
    std::function<rt::AnsiString(std::string_view nature)> NatureText;
};

class TfrmKormelCheck : public TZVForm {
    RT_CLASS(TfrmKormelCheck, TZVForm)
public:
    TfrmKormelCheck(std::vector<TTypeFinding> findings, TKormelCheckNames names);
    ~TfrmKormelCheck() override;

    // ---- Components (the layout's) ----
    rt::TLabel* lblSummary = nullptr;
    rt::TStringGrid* grdTypes = nullptr;
    rt::TButton* btnOK = nullptr;
    rt::TButton* btnCancel = nullptr;
    // The texts the code writes (translated with the window).
    rt::TMemo* memTexts = nullptr;

    // The finding of the chosen row; nullopt when the list is empty.
    std::optional<TTypeFinding> Chosen() const;
    // The reason shown for a finding.
    rt::AnsiString ReasonText(const TTypeFinding& finding) const;

    void FormShow(rt::TObject* Sender) override;

    // ---- Handlers (published) ----
    void grdTypesDblClick(rt::TObject* Sender);
    void grdTypesKeyDown(rt::TObject* Sender, rt::Word& Key, rt::TShiftState Shift);

    static std::string_view Layout();

private:
    rt::AnsiString text(int line) const;
    void fill();

    std::vector<TTypeFinding> m_findings;
    TKormelCheckNames m_names;
};

} // namespace kc
