// The document-type window's tools: the completeness check of the saved document types and
// the posting preview of the current record.

#include <functional>
#include <memory>

#include "controls/FDBGrid.h"
#include "controls/ZevEdit.h"
#include "data/Brokers.h"
#include "lang/CodeConverter.h"
#include "module/KormelCD.h"
#include "module/KormelCF.h"
#include "module/KormelCheckWindow.h"
#include "module/KormelPostingWindow.h"
#include "query/QuerySql.h"
#include "rt/SysUtils.h"
#include "rt/VariantItems.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/Field.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/DBCtrls.h"
#include "rt/ui/Menus.h"
#include "rt/ui/StdCtrls.h"

namespace kc {

using rt::AnsiString;
using rt::Variant;

namespace {

AnsiString fieldLabel(rt::TDataSet* data, std::string_view name) {
    const rt::TField* field = data ? data->FindField(name) : nullptr;
    return field ? field->DisplayLabel() : AnsiString(name);
}

// A nature's text as the nature combo shows it ("C0.取得").
std::function<AnsiString(std::string_view)> natureText(const TZvDBComboBox* combo) {
    return [combo](std::string_view nature) { return combo->DisplayOfCode(nature); };
}

// Locates the record of keys, fetching the packets still to come until it is among the rows.
// It is looked for again each time the rows have doubled, so a long list is not searched once
// per packet.
bool locateFetching(rt::TClientDataSet& data, const Variant& keys) {
    if (data.Locate("MB001;MB002", keys, {}))
        return true;
    int searched = data.RecordCount();
    while (data.HasMoreRows() && data.GetNextPacket() > 0) {
        if (data.HasMoreRows() && data.RecordCount() < 2 * searched)
            continue;
        if (data.Locate("MB001;MB002", keys, {}))
            return true;
        searched = data.RecordCount();
    }
    return false;
}

} // namespace

bool TfrmKormel::goToType(std::string_view nature, std::string_view type) {
    TdmKormel* module = KormelModule();
    if (!module)
        return false;
    rt::TClientDataSet* data = module->cdsMain;
    const Variant keys = rt::VarArrayOf({Variant(AnsiString(nature)), Variant(AnsiString(type))});
    bool found = data->Active() && locateFetching(*data, keys);
    if (!found) {
        // Outside the current query: show the record alone, or, when it is gone meanwhile, the
        // list as it was.
        const AnsiString previous = LastWhere;
        const AnsiString where =
            "MB001 = " + QuoteSqlText(nature) + " AND MB002 = " + QuoteSqlText(type);
        OpenMain(data, where, LastOrder);
        found = data->Active() && data->Locate("MB001;MB002", keys, {});
        if (!found)
            OpenMain(data, previous, LastOrder);
    }
    if (found) {
        pgHead->SetActivePage(tbsBrowse);
        pgHeadChange(pgHead);
        SetActiveControl(gdHead);
    }
    return found;
}

void TfrmKormel::RefreshActionStates() {
    TfrmSingle::RefreshActionStates();
    if (miTypeCheck)
        miTypeCheck->SetEnabled(FormMode == 0);
}

void TfrmKormel::miTypeCheckClick(rt::TObject*) {
    // Going to another record would leave the one being edited.
    TdmKormel* module = KormelModule();
    if (!module || editingMain() || !Brokers())
        return;
    rt::TDataSet* data = module->cdsMain;
    TKormelCheckNames names;
    names.FieldLabel = [data](std::string_view field) { return fieldLabel(data, field); };
    names.NatureText = natureText(cboMB001);
    std::vector<TTypeFinding> findings = ReadIncompleteTypes(*Brokers());
    // The server answers in the database's code page.
    for (TTypeFinding& finding : findings)
        finding.TypeName = rt::VarToStr(ZvConverter->FromDBText(Variant(finding.TypeName)));
    TfrmKormelCheck window(std::move(findings), std::move(names));
    if (window.ShowModal() != rt::mrOk)
        return;
    if (const std::optional<TTypeFinding> chosen = window.Chosen())
        goToType(chosen->Nature, chosen->Type);
}

void TfrmKormel::miPostingPreviewClick(rt::TObject*) {
    TdmKormel* module = KormelModule();
    rt::TClientDataSet* data = module ? module->cdsMain : nullptr;
    if (!data || !data->Active() || (data->IsEmpty() && !editingMain()))
        return;
    // The value typed into the focused control belongs to the record shown.
    if (editingMain())
        data->UpdateRecord();
    TKormelPostingNames names;
    names.FieldLabel = [data](std::string_view field) { return fieldLabel(data, field); };
    names.NatureText = natureText(cboMB001);
    names.SourceName = [this](std::string_view nature, char digit) {
        // Memo1 holds the six sources of the other natures, then the six of a purchase.
        const std::string_view digits = SummarySourceDigits(nature);
        const std::size_t index = digits.find(digit);
        const int line = static_cast<int>(index) + (nature == "CC" ? 6 : 0);
        rt::TStrings* lines = Memo1->Lines();
        return index == std::string_view::npos || line >= lines->Count() ? AnsiString()
                                                                         : lines->Strings(line);
    };
    TBrokers* brokers = Brokers();
    const TCodeConverter* converter = ZvConverter;
    names.AccountName = [brokers,
                         converter](std::string_view account) -> std::optional<AnsiString> {
        Variant answer;
        if (!brokers || !brokers->CheckValue("ACTMA", "01", answer,
                                             rt::VarArrayOf({Variant(AnsiString(account))})))
            return std::nullopt;
        return rt::VarToStr(converter->FromDBText(rt::VarArrayItem(answer, 0)));
    };
    const auto record = [data](std::string_view name) {
        const rt::TField* field = data->FindField(name);
        return field ? field->AsString() : AnsiString();
    };
    TfrmKormelPosting window(record, std::move(names));
    window.ShowModal();
}

} // namespace kc
