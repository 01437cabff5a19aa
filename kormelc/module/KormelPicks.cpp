// The document-type form's F2 picks (document types, accounts, summary sources, phrases) and
// the keys the summary-source edits take.

#include <string>
#include <vector>

#include "controls/ListPick.h"
#include "controls/ZevEdit.h"
#include "data/Brokers.h"
#include "lib/DataUtils.h"
#include "module/KormelCD.h"
#include "module/KormelCF.h"
#include "rt/SysUtils.h"
#include "rt/automation/ComObj.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/Field.h"
#include "rt/ui/StdCtrls.h"

namespace kc {

using rt::AnsiString;
using rt::Variant;

namespace {

// The account tree of the host.
constexpr std::string_view accountTreeProgID = "DeriDerU.Class1";

bool isEntryAccount(std::string_view field) {
    for (std::string_view name : {"MB007", "MB012", "MB013", "MB008", "MB015", "MB014", "MB016"})
        if (rt::SameText(field, name))
            return true;
    return false;
}

} // namespace

void TfrmKormel::OpenF2Window(rt::Word& key, rt::TWinControl* control) {
    TfrmSingle::OpenF2Window(key, control);
    TdmKormel* module = KormelModule();
    auto* edit = dynamic_cast<TZvBtnDBEdit*>(control);
    if (key != rt::VK_F2 || !module || !edit || !edit->Field())
        return;
    // Outside an edit only the pick window's parameter exchange asks.
    if (PickState == TPickPhase::Idle && !editingMain())
        return;
    rt::TField* field = edit->Field();
    const AnsiString name = rt::UpperCase(field->FieldName());
    if (name == "MB002") {
        TLookupRequest request;
        request.Table = "CMSMQ";
        request.QueryNo = "06";
        request.FilterValues =
            rt::VarArrayOf({Variant(module->cdsMain->FieldByName("MB001")->AsString())});
        FillFromPick(field, "MB002,MB002C", request);
    } else if (name == "MB003") {
        TLookupRequest request;
        request.Table = "CMSMQ";
        request.QueryNo = "23";
        request.FilterValues = rt::VarArrayOf({Variant("91"), Variant("1")});
        FillFromPick(field, "MB003,MB003C", request);
    } else if (name == "MB006") {
        pickAccount(edit, true);
    } else if (isEntryAccount(name)) {
        pickAccount(edit, false);
    } else if (name == "MB018" || name == "MB022") {
        pickSummarySource(edit);
    } else if (name == "MB019") {
        FillFromPhrase(field);
    }
}

void TfrmKormel::pickAccount(TZvBtnDBEdit* edit, bool counter) {
    TBrokers* brokers = Brokers();
    // The counter account may be any account (check "01", the tree's "N"); the entry accounts
    // must be detail accounts (check "09").
    const Variant check =
        counter ? rt::VarArrayOf({Variant("ACTMA"), Variant("01"), rt::VarArrayOf({Variant("N")})})
                : rt::VarArrayOf({Variant("ACTMA"), Variant("09"), Variant("")});
    const Variant args =
        rt::VarArrayOf({Variant("ACTMA"), Variant(brokers->CompanyID), Variant(brokers->CompanyDB),
                        Variant(edit->Text()), check, Variant(brokers->UserID)});
    AnsiString code;
    {
        // Released as soon as it answered.
        const Variant tree = rt::CreateOleObject(accountTreeProgID);
        code = rt::VarToStr(tree.Call("ShowTree", args));
    }
    SetFieldText(edit->Field(), code, false);
}

void TfrmKormel::pickSummarySource(TZvBtnDBEdit* edit) {
    if (PickState != TPickPhase::Idle)
        return;
    // Memo1 holds the six sources of the other natures, then the six of an asset purchase.
    const AnsiString nature = ChosenNature();
    const bool purchase = nature == "CC";
    const std::string_view digits = SummarySourceDigits(nature);
    std::vector<AnsiString> texts;
    std::vector<AnsiString> values;
    const int first = purchase ? 6 : 0;
    for (int i = 0; i < 6; ++i) {
        texts.push_back(first + i < Memo1->Lines()->Count() ? Memo1->Lines()->Strings(first + i)
                                                            : AnsiString(1, digits[i]));
        values.emplace_back(1, digits[static_cast<std::size_t>(i)]);
    }
    // A plain form: its buttons take the interface's language from here.
    const AnsiString value =
        PickFromList(edit->Caption(), texts, values,
                     [this](TfrmListPick& window) { TranslateForm(&window, false); });
    const AnsiString text = edit->Text();
    if (value.empty() || text.size() >= 6 || text.find(value) != AnsiString::npos)
        return;
    SetFieldText(edit->Field(), text + value, false);
}

void TfrmKormel::summaryKeyPress(TZvBtnDBEdit* edit, char& key) {
    if (!SummarySourceKeyAllowed(edit->Text(), key, ChosenNature()))
        key = 0;
}

void TfrmKormel::edMB018KeyPress(rt::TObject*, char& Key) {
    summaryKeyPress(edMB018, Key);
}

void TfrmKormel::edMB022KeyPress(rt::TObject*, char& Key) {
    summaryKeyPress(edMB022, Key);
}

} // namespace kc
