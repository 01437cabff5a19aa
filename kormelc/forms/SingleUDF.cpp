// The single-table window's user-defined fields: their edits bound and labelled from the site's
// labels, the values the server computes when a field they depend on changes, and the F2 pick
// and button hints of their edits.

#include <optional>

#include "config/MT_Doc.h"
#include "controls/ZevEdit.h"
#include "data/Brokers.h"
#include "data/SingleCD.h"
#include "forms/SingleCF.h"
#include "lang/CodeConverter.h"
#include "lang/LangController.h"
#include "lib/AlertLog.h"
#include "lib/DataUtils.h"
#include "rt/Cp936Literal.h"
#include "rt/Exceptions.h"
#include "rt/Format.h"
#include "rt/SysUtils.h"
#include "rt/VariantItems.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/DataSource.h"
#include "rt/data/Field.h"

namespace kc {

using rt::AnsiString;
using rt::Variant;

namespace {

bool isUDFName(std::string_view name) {
    return name.size() > 3 && rt::SameText(name.substr(0, 3), "UDF");
}

// The label of column among the label rows (column name, Chinese label, other label).
AnsiString labelOf(const Variant& labels, std::string_view column, bool chinese) {
    for (const Variant& row : rt::VarArrayItems(labels)) {
        const std::vector<Variant> cells = rt::VarArrayItems(row);
        if (cells.size() < 3 || !rt::SameText(rt::Trim(rt::VarToStr(cells[0])), column))
            continue;
        return rt::Trim(rt::VarToStr(cells[chinese ? 1 : 2]));
    }
    return {};
}

// The change handler field had before the rules hooked it; nullptr for none.
const rt::TFieldNotifyEvent* priorHandler(const TUDFFields& rules, const rt::TField* field) {
    for (const TUDFField& item : rules.Items)
        for (const TUDFRelatedField& related : item.RelatedFields)
            if (related.Field == field && related.PriorOnChange.Assigned())
                return &related.PriorOnChange;
    return nullptr;
}

} // namespace

void TfrmSingle::LoadUDFRules() {
    TdmSingle* module = SingleModule();
    if (!module || !Brokers())
        return;
    try {
        UDFRules =
            ReadUDFFields(*Brokers(), module->cdsMain, Brokers()->ProgID, UDFKind, UDFWithRelated);
    } catch (const rt::EAbort&) {
        throw;
    } catch (const std::exception& e) {
        // The window works without computed fields.
        WriteCaught(UDFAlertPlace, "user-defined field definitions", e);
        return;
    }
    UDFRules.Hook(rt::TFieldNotifyEvent::bind<&TfrmSingle::UDFFieldChange>(this));
}

void TfrmSingle::UDFFieldChange(rt::TField* Sender) {
    // The field's own handler first, as before it was hooked.
    if (const rt::TFieldNotifyEvent* prior = priorHandler(UDFRules, Sender))
        (*prior)(Sender);
    TdmSingle* module = SingleModule();
    if (m_udfPassRunning || !module || !Brokers() || UDFRules.Items.empty() ||
        !IsEditing(module->cdsMain))
        return;
    // A computed value written into a field that is itself hooked starts no pass of its own.
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running(m_udfPassRunning);
    rt::TClientDataSet* main = module->cdsMain;
    RunUDFPass(
        *Brokers(), UDFRules, main,
        [Sender, main](const TUDFField& item) { return item.Relates(Sender, main); },
        [module](rt::TField& field) { module->ReportUDFWriteError(field); });
}

void TfrmSingle::WriteUDFValue(rt::TField* field, std::string_view text) {
    try {
        SetFieldText(field, text, true);
    } catch (const rt::EAbort&) {
        throw;
    } catch (const std::exception&) {
        if (TdmSingle* module = SingleModule())
            module->ReportUDFWriteError(*field);
    }
}

void TfrmSingle::BindUserFields() {
    TdmSingle* module = SingleModule();
    HasUDFLabels = false;
    if (!module || !module->cdsMain->Active())
        return;
    // The labels the server keeps for the table's user-defined columns.
    Variant labels;
    const AnsiString table = Brokers()->ServerSettings()->Values("M11_TABLE");
    const bool chinese = ZvConverter->UICodePage() == "950" || ZvConverter->UICodePage() == "936";
    if (!table.empty())
        Brokers()->QueryData("ADMMD", "03", labels, rt::VarArrayOf({Variant(table)}));
    int bound = 0;
    // Looked up once for all the fields without a label of their own.
    std::optional<AnsiString> unnamedPattern;
    for (int n = 1; n <= 100; ++n) {
        const AnsiString name = rt::Format("UDF%.2d", {n});
        rt::TField* field = module->cdsMain->FindField(name);
        auto* edit = dynamic_cast<TZvDBEdit*>(FindComponent("ed" + name));
        if (!field || !edit)
            continue;
        auto* combo = dynamic_cast<TZvDBComboBox*>(FindComponent("cbo" + name));
        edit->SetDataSource(module->dsMain);
        edit->SetDataField(name);
        if (combo) {
            combo->SetDataSource(module->dsMain);
            combo->SetDataField(name);
            combo->SetLeft(-1000);
        }
        field->SetVisible(false);
        AnsiString label = labelOf(labels, name, chinese);
        ++bound;
        if (label.empty()) {
            if (!unnamedPattern)
                unnamedPattern =
                    GetLangMessage(dtClient, "TfrmSingle", "sUdfFieldDisplay", "自定义项%d"_cp936);
            label = rt::Format(*unnamedPattern, {bound});
        } else {
            label = rt::VarToStr(ZvConverter->FromDBText(Variant(label)));
            // A field the site named is one it uses: its edit shows on the page.
            edit->SetVisible(true);
            HasUDFLabels = true;
        }
        field->SetDisplayLabel(label);
        edit->SetCaption(label);
        if (combo)
            combo->SetCaption(label);
    }
}

void TfrmSingle::LabelUDFButtons() {
    TdmSingle* module = SingleModule();
    if (!module)
        return;
    const TMT_Doc* settings = SettingsDocument();
    rt::TClientDataSet* main = module->cdsMain;
    // Each text is looked up once, for the first edit that needs it.
    std::optional<AnsiString> queryPattern;
    std::optional<AnsiString> phraseHint;
    for (int i = 0; i < main->FieldCount(); ++i) {
        const AnsiString name = main->Fields()->Fields(i)->FieldName();
        auto* edit =
            isUDFName(name) ? dynamic_cast<TZvBtnDBEdit*>(FindComponent("ed" + name)) : nullptr;
        if (!edit)
            continue;
        const AnsiString source =
            settings ? settings->GetComponentValue(edit->Name(), "DataSource") : AnsiString();
        AnsiString hint;
        if (!source.empty() && source != "Custom") {
            if (!queryPattern)
                queryPattern = GetLangMessage(dtClient, "TfrmSingle", "sQuery", "%s查询"_cp936);
            hint = rt::Format(*queryPattern, edit->Caption());
        } else {
            if (!phraseHint)
                phraseHint =
                    GetLangMessage(dtClient, "TfrmSingle", "sHINT_PHRASE", "常用语查询"_cp936);
            hint = *phraseHint;
        }
        edit->SetButtonHint(hint);
        edit->SetHint("[F2]" + hint);
    }
}

void TfrmSingle::OpenF2Window(rt::Word& key, rt::TWinControl* control) {
    TfrmBase::OpenF2Window(key, control);
    auto* edit = dynamic_cast<TZvBtnDBEdit*>(control);
    TdmSingle* module = SingleModule();
    if (key != rt::VK_F2 || !edit || !module || !edit->Field() ||
        edit->Field()->DataSet() != module->cdsMain || !isUDFName(edit->Field()->FieldName()))
        return;
    // Outside an edit only the pick window's parameter exchange asks.
    if (PickState == TPickPhase::Idle && !IsEditing(module->cdsMain))
        return;
    pickUDF(edit);
}

void TfrmSingle::pickUDF(TZvBtnDBEdit* edit) {
    rt::TField* field = edit->Field();
    const TMT_Doc* settings = SettingsDocument();
    auto setting = [&](std::string_view property) {
        return settings ? settings->GetComponentValue(edit->Name(), property) : AnsiString();
    };
    const AnsiString source = setting("DataSource");
    if (source.empty() || source == "Custom") {
        const AnsiString phrase = Brokers()->GetPhrase(field->AsString());
        if (!phrase.empty())
            WriteUDFValue(field, phrase);
        return;
    }
    TLookupRequest request;
    request.Table = source;
    request.QueryNo = setting("RefFileID");
    request.FilterValues = rt::VarArrayCreate({0, -1}, rt::varVariant);
    request.TypedText = edit->Text();
    const AnsiString column = setting("F2Field");
    request.FieldList = column.empty() ? field->FieldName() : column;
    const Variant rows = Brokers()->OpenLookup(request);
    const Variant first = rt::VarArrayItem(rows, 0);
    if (rt::VarIsArray(first))
        WriteUDFValue(field, rt::VarToStr(rt::VarArrayItem(first, 0)));
}

} // namespace kc
