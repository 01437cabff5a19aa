// The document-type form's rules by nature: which accounts a nature uses (enabled, cleared when
// the user changes the nature, coloured) and which a save cannot do without.

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "controls/FDbChkBox.h"
#include "controls/ZevEdit.h"
#include "controls/ZvDBRadioGroup.h"
#include "data/Brokers.h"
#include "lib/DataUtils.h"
#include "module/KormelCD.h"
#include "module/KormelCF.h"
#include "module/KormelNatureRules.h"
#include "rt/SysUtils.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/Field.h"
#include "rt/ui/StdCtrls.h"

namespace kc {

using rt::AnsiString;

namespace {

// Exact, case-sensitive match against a short list; an empty nature matches nothing.
bool isOneOf(std::string_view nature, std::initializer_list<std::string_view> natures) {
    return std::find(natures.begin(), natures.end(), nature) != natures.end();
}

// What a nature does to a control when the user picks it.
enum class TChange { Keep, Enable, Clear };

// The controls a user's change of nature acts on, by nature (see TfrmKormel::cboMB001Change).
struct TNatureChange {
    TChange Counter;     // edMB006
    bool PayablesSource; // rgMB005 enabled
    bool Summarise;      // chkMB021 enabled (else set "N" and disabled)
    TChange Purchase;    // edMB007, edMB012
    TChange Fees;        // edMB013
    TChange Sale;        // edMB008, edMB015, edMB014
    TChange DisposalTax; // edMB016
};

// Only CC, C1, C4 and C6 have their own rows. Every other nature, including CE, C3 and an empty
// one, gets the last row: the counter is enabled, payables source and summarising are off, and
// each entry account is cleared. For example, picking C4 clears the counter, purchase and fee
// accounts and enables the sale and disposal-tax edits.
TNatureChange changeOf(std::string_view nature) {
    using enum TChange;
    if (nature == "CC")
        return {Clear, true, true, Enable, Enable, Clear, Clear};
    if (nature == "C1")
        return {Clear, true, false, Enable, Clear, Clear, Clear};
    if (nature == "C4")
        return {Clear, true, false, Clear, Clear, Enable, Enable};
    if (nature == "C6")
        return {Clear, false, true, Clear, Clear, Clear, Clear};
    return {Enable, false, false, Clear, Clear, Clear, Clear};
}

// The enabled controls of a record of a nature (see TfrmKormel::RefreshNatureState).
struct TNatureState {
    // One flag per group of edits; Disposal covers both MB014 and MB016.
    bool Counter, PayablesSource, Summarise, Purchase, Fees, Sale, Disposal;
};

// Unlike changeOf, CE and C3 have their own rows here. Any unlisted nature, including an empty
// one, leaves only the counter account enabled.
TNatureState stateOf(std::string_view nature) {
    if (nature == "CC")
        return {false, true, true, true, true, false, false};
    if (nature == "C1")
        return {false, true, false, true, false, false, false};
    if (nature == "C4")
        return {false, true, false, false, false, true, true};
    if (nature == "C6")
        return {false, false, true, false, false, false, false};
    if (nature == "CE")
        return {false, true, false, true, false, true, false};
    if (nature == "C3")
        return {true, false, false, false, false, false, true};
    return {true, false, false, false, false, false, false};
}

} // namespace

// Both strings hold exactly six digits, which the summary-source pick indexes one per entry. CC
// offers 8 but not 3; the others offer 3 but not 8.
std::string_view SummarySourceDigits(std::string_view nature) {
    return nature == "CC" ? "124678" : "123467";
}

// A key already in the text is refused first, so each digit appears at most once; backspace then
// passes. For example, text "12" under C1 takes '3' but refuses '2' (a repeat) and '8' (not
// offered).
bool SummarySourceKeyAllowed(std::string_view text, char key, std::string_view nature) {
    if (text.find(key) != std::string_view::npos)
        return false;
    return key == '\b' || SummarySourceDigits(nature).find(key) != std::string_view::npos;
}

// CC needs payables and fees, and C4 needs the sale and disposal-fee accounts. C1, C6 and CE need
// nothing, and every other nature, unknown and empty included, needs the counter account.
std::vector<std::string_view> NatureRequiredAccounts(std::string_view nature) {
    if (nature == "CC")
        return {"MB012", "MB013"};
    if (nature == "C4")
        return {"MB008", "MB014"};
    if (!isOneOf(nature, {"C1", "C6", "CE"}))
        return {"MB006"};
    return {};
}

// Reads the record-state table, so it answers what RefreshNatureState enables. A field outside
// these eight names, or written in another case, gives false.
bool NatureUsesAccount(std::string_view nature, std::string_view field) {
    const TNatureState state = stateOf(nature);
    if (field == "MB006")
        return state.Counter;
    if (field == "MB007" || field == "MB012")
        return state.Purchase;
    if (field == "MB013")
        return state.Fees;
    if (field == "MB008" || field == "MB015")
        return state.Sale;
    if (field == "MB014" || field == "MB016")
        return state.Disposal;
    return false;
}

bool IsDocumentNature(std::string_view nature) {
    return std::find(std::begin(DocumentNatures), std::end(DocumentNatures), nature) !=
           std::end(DocumentNatures);
}

// Stops at the first required field whose trimmed value is blank and returns its name. An empty
// result means all are filled or the nature needs none.
AnsiString MissingNatureAccount(std::string_view nature,
                                const std::function<AnsiString(std::string_view)>& record) {
    for (std::string_view field : NatureRequiredAccounts(nature))
        if (rt::Trim(record(field)).empty())
            return AnsiString(field);
    return {};
}

// No selection gives an empty nature, which the tables treat as their default row; otherwise the
// shown text is turned back into its code.
AnsiString TfrmKormel::ChosenNature() const {
    const int index = cboMB001->ItemIndex();
    if (index < 0)
        return {};
    return cboMB001->CodeOfDisplay(cboMB001->Text());
}

void TfrmKormel::labelPayablesChoice(std::string_view nature) {
    // memolng holds the customer's, then the supplier's master data caption.
    rt::TStrings* captions = memolng->Lines();
    const int line = nature == "C4" ? 0 : 1;
    if (captions->Count() > line && rgMB005->Items()->Count() > 0 &&
        rgMB005->Items()->Strings(0) != captions->Strings(line))
        rgMB005->Items()->SetStrings(0, captions->Strings(line));
}

// NatureRequiredColor marks what a save requires: payables and fees for CC, and sale and disposal
// fees for C4.
void TfrmKormel::ColourNatureAccounts(std::string_view nature, bool refresh) {
    const rt::TColor plain = rt::clWindow;
    const rt::TColor inactive = rt::clBtnFace;
    const rt::TColor purchase = nature == "CC" ? NatureRequiredColor : plain;
    edMB012->SetColor(purchase);
    edMB013->SetColor(purchase);
    if (nature == "C4") {
        edMB008->SetColor(NatureRequiredColor);
        edMB014->SetColor(NatureRequiredColor);
        edMB015->SetColor(plain);
        edMB016->SetColor(plain);
    } else {
        // Every nature but C4 greys all four sale and disposal edits.
        for (TZvBtnDBEdit* edit : {edMB008, edMB014, edMB015, edMB016})
            edit->SetColor(inactive);
    }
    // The refresh flag matters only for CE: a loaded CE record shows the counter greyed, while
    // picking CE in the combo gives it the required colour.
    const bool noCounter = isOneOf(nature, {"CC", "C1", "C4", "C6"}) || (refresh && nature == "CE");
    edMB006->SetColor(noCounter ? inactive : NatureRequiredColor);
}

// Works from the record's stored MB001, not the combo, so it reflects what was loaded or is being
// edited.
void TfrmKormel::RefreshNatureState() {
    TdmKormel* module = KormelModule();
    if (!module)
        return;
    rt::TClientDataSet* data = module->cdsMain;
    AnsiString nature;
    // An empty data set that is not being edited leaves the nature empty, which enables only the
    // counter.
    if (data->Active() && (!data->IsEmpty() || editingMain()))
        if (rt::TField* field = data->FindField("MB001"))
            nature = field->AsString();
    const TNatureState state = stateOf(nature);
    edMB006->SetEnabled(state.Counter);
    rgMB005->SetEnabled(state.PayablesSource);
    chkMB021->SetEnabled(state.Summarise);
    edMB007->SetEnabled(state.Purchase);
    edMB012->SetEnabled(state.Purchase);
    edMB013->SetEnabled(state.Fees);
    edMB008->SetEnabled(state.Sale);
    edMB015->SetEnabled(state.Sale);
    edMB014->SetEnabled(state.Disposal);
    edMB016->SetEnabled(state.Disposal);
    labelPayablesChoice(nature);
    // Must run before the CE and C3 overrides below, which would otherwise be painted over.
    ColourNatureAccounts(nature, true);
    // The sale accounts of construction in progress and the disposal accounts of scrapping are
    // entered without being required.
    if (nature == "CE") {
        edMB008->SetColor(rt::clWindow);
        edMB015->SetColor(rt::clWindow);
    } else if (nature == "C3") {
        edMB014->SetColor(rt::clWindow);
        edMB016->SetColor(rt::clWindow);
    }
}

// Colouring follows the combo even outside an edit; enabling controls and clearing fields need the
// main record in edit.
void TfrmKormel::cboMB001Change(rt::TObject*) {
    const AnsiString nature = ChosenNature();
    ColourNatureAccounts(nature, false);
    TdmKormel* module = KormelModule();
    if (!module || !editingMain())
        return;
    rt::TDataSet* data = module->cdsMain;
    // Keep leaves the edit and its value alone, Enable only enables the edit, and Clear disables
    // it and blanks its bound field.
    const auto apply = [data](TChange change, std::initializer_list<TZvBtnDBEdit*> edits) {
        for (TZvBtnDBEdit* edit : edits) {
            if (change == TChange::Keep)
                continue;
            edit->SetEnabled(change == TChange::Enable);
            if (change == TChange::Clear)
                SetFieldText(data->FindField(edit->DataField()), "", false);
        }
    };
    const TNatureChange change = changeOf(nature);
    apply(change.Counter, {edMB006});
    labelPayablesChoice(nature);
    rgMB005->SetEnabled(change.PayablesSource);
    // The summary flag is forced to "N" before its box is disabled, so a record does not keep
    // summarising under a nature that disallows it.
    if (!change.Summarise)
        SetFieldText(data->FindField("MB021"), "N", false);
    chkMB021->SetEnabled(change.Summarise);
    apply(change.Purchase, {edMB007, edMB012});
    apply(change.Fees, {edMB013});
    apply(change.Sale, {edMB008, edMB015, edMB014});
    apply(change.DisposalTax, {edMB016});
    // The document type is cleared on every change; its F2 pick is filtered by MB001.
    SetFieldText(data->FindField("MB002"), "", false);
}

// The base check runs first and its answer stands unless a nature account is missing. The nature
// check runs only for the main data set, with a non-zero FormMode, while a record is being edited,
// and takes the nature from the combo.
bool TfrmKormel::CheckRequired(rt::TDataSet* dataSet) {
    const bool required = TfrmSingle::CheckRequired(dataSet);
    TdmKormel* module = KormelModule();
    if (!module || dataSet != module->cdsMain || FormMode == 0 || !editingMain())
        return required;
    // A field the data set lacks reads as blank, so a required one counts as missing.
    const AnsiString missing = MissingNatureAccount(ChosenNature(), [dataSet](std::string_view f) {
        rt::TField* field = dataSet->FindField(f);
        return field ? field->AsString() : AnsiString();
    });
    if (missing.empty())
        return required;
    rt::TField* field = dataSet->FindField(missing);
    // The message names the field by its display label. Focus then moves to the field, and the
    // save is refused even if the base check passed.
    Brokers()->ShowMessageCode("E", "000037", 2, false, 936, {field->DisplayLabel()});
    focusField(dataSet, field);
    return false;
}

} // namespace kc
