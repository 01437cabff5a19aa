// The maintenance form's data steps: rights loading and start-up, the user's settings, the
// queries of cdsMain and its colour rows, and the saved views.

#include <pugixml.hpp>

#include "config/MT_DocSource.h"
#include "data/Brokers.h"
#include "data/KnlBase.h"
#include "data/KnlRadical.h"
#include "forms/BaseCF.h"
#include "lib/AlertLog.h"
#include "rt/SysUtils.h"
#include "rt/automation/SocketConnection.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/DataSource.h"
#include "rt/data/Field.h"
#include "rt/data/FieldTypes.h"
#include "rt/ui/ComCtrls.h"

namespace kc {

using rt::AnsiString;
using rt::Variant;

// Reads one boolean out of a user-define XML answer. The setting is looked up as a direct child of
// the root element, and only text equal to "True" gives true. An empty answer, unparsable XML or a
// missing child all give defaultValue. Example: with setting IsKeepOnAdd,
// "<X><IsKeepOnAdd>False</IsKeepOnAdd></X>" gives false, and "<X/>" gives defaultValue.
bool UserDefineFlag(std::string_view xml, std::string_view setting, bool defaultValue) {
    if (xml.empty())
        return defaultValue;
    pugi::xml_document document;
    if (!document.load_buffer(xml.data(), xml.size(), pugi::parse_default))
        return defaultValue;
    const pugi::xml_node element = document.document_element().child(AnsiString(setting).c_str());
    if (!element)
        return defaultValue;
    return AnsiString(element.text().as_string()) == "True";
}

// Asks the server counter GetUserDefine for the whole section of the current company, user and
// program, then picks setting out of the answer through UserDefineFlag. Any std::exception from
// the call is logged under the program ID with the section name, and the default is returned, so
// callers never see the failure. The options dialog reads its general boxes through this method.
bool TfrmBase::UserDefineSetting(std::string_view section, std::string_view setting,
                                 bool defaultValue) {
    try {
        const Variant answer = Brokers()->CallCounter(
            "GetUserDefine",
            rt::VarArrayOf({Variant(Brokers()->CompanyID), Variant(Brokers()->UserID),
                            Variant(Brokers()->ProgID), Variant(section)}));
        return UserDefineFlag(rt::VarToStr(answer), setting, defaultValue);
    } catch (const std::exception& e) {
        WriteAlert(Brokers()->ProgID, "GetUserDefine " + AnsiString(section) + ": " + e.what());
        return defaultValue;
    }
}

void TfrmBase::LoadUserInputSettings() {
    // Both flags default to true when the server has no value. ApplyFieldRights runs this again,
    // so both flags are re-read on every rights application.
    IsFocusPageOne = UserDefineSetting("InputSettings001", "IsFocusPageOne", true);
    IsKeepOnAdd = UserDefineSetting("InputSettings002", "IsKeepOnAdd", true);
}

// Loads lazily and caches in m_settings. The first call loads the user settings document for the
// company and program code through the module's AppServer, or an empty Variant when there is no
// module. A failure text is logged, but a document that did load is still kept. When no document
// comes back, m_settings stays empty, so the next call tries again. The code converter is attached
// only when a document is stored.
const TMT_Doc* TfrmBase::SettingsDocument() {
    if (!m_settings) {
        TdmBase* module = BaseModule();
        TMTDocLoad load = LoadUserSettingsDoc(module ? module->AppServer : Variant(),
                                              Brokers()->CompanyID, ProgramCode());
        if (!load.Failure.empty())
            WriteAlert(Brokers()->ProgID, "GetFormat: " + load.Failure);
        m_settings = std::move(load.Doc);
        if (m_settings)
            m_settings->SetCodeConverter(ZvConverter);
    }
    return m_settings.get();
}

// After the base rights load, this hides cdsMain's audit columns and relinks every data source the
// module owns. It then puts the form into browse state and refreshes the record-dependent rights.
// Finally the MIDAS address and port go to the last status panel. Without a module, everything
// after the base call is skipped.
void TfrmBase::LoadRights() {
    TfrmRadical::LoadRights();
    TdmBase* module = BaseModule();
    if (!module)
        return;
    module->ShowAuditColumns(module->cdsMain, false);
    for (int i = 0; i < module->ComponentCount(); ++i)
        if (auto* source = dynamic_cast<rt::TDataSource*>(module->Components(i)))
            RelinkDataSources(source);
    ShowState(StateBrowse);
    // This runs after ShowState, so the owner-based rights and the record counter are recomputed
    // from cdsMain as it now stands.
    RecordChanged(module->cdsMain);
    if (module->MIDAS)
        Status->Panels()
            ->Items(Status->Panels()->Count() - 1)
            ->SetText(module->MIDAS->Address() + " - " + rt::IntToStr(module->MIDAS->Port()));
}

// After the base call, every direct child control whose short hint is empty gets a space prepended
// to its hint; nested controls are not visited. Then the module's number display options and the
// user's input settings are reloaded.
void TfrmBase::ApplyFieldRights() {
    TfrmRadical::ApplyFieldRights();
    for (int i = 0; i < ControlCount(); ++i) {
        rt::TControl* control = Controls(i);
        if (rt::GetShortHint(control->Hint()).empty())
            control->SetHint(" " + control->Hint());
    }
    if (TdmBase* module = BaseModule())
        module->LoadNumberDisplayOptions();
    LoadUserInputSettings();
}

void TfrmBase::AfterShow() {
    TfrmRadical::AfterShow();
    // Required fields are built unless OpenMode is 10. LoadView runs before the module check
    // because it handles a missing module itself. Then number precisions are loaded for each of
    // the four table settings.
    if (OpenMode != 10)
        BuildRequiredFields();
    LoadView();
    TdmBase* module = BaseModule();
    if (!module)
        return;
    for (const char* name : {"M11_TABLE", "D11_TABLE", "H11_TABLE", "F11_TABLE"})
        module->LoadNumberPrecisions(Brokers()->ServerSettings()->Values(name));
}

// ---- Queries ----

void TfrmBase::OpenMain(rt::TClientDataSet* dataSet, std::string_view where,
                        std::string_view order) {
    // A null dataset does nothing. For the main dataset, where and order are remembered first
    // (QueryColorsForCurrent reuses LastOrder), and the colour rows are queried with the same
    // filter before the main query runs. Any other dataset is only requeried. Failure text from
    // ReQuery goes to LastQueryFailure, and RecordChanged then refreshes the rights and the
    // counter for the main dataset.
    if (!dataSet)
        return;
    const bool main = dataSet == MainDataSet();
    if (main) {
        LastWhere = AnsiString(where);
        LastOrder = AnsiString(order);
        QueryColors(where, order);
    }
    ReQuery(dataSet, where, order, &LastQueryFailure);
    if (main)
        RecordChanged(dataSet);
}

// Returns false without querying when there is no module, or cdsMainColor has no remote server or
// no provider name. Otherwise it requeries cdsMainColor with the given filter, runs
// AfterQueryColors and reports whether cdsMainColor ended up active. Exceptions are logged and
// turned into false, so a colour failure never stops OpenMain.
bool TfrmBase::QueryColors(std::string_view where, std::string_view order) {
    TdmBase* module = BaseModule();
    if (!module || !module->cdsMainColor->RemoteServer() ||
        module->cdsMainColor->ProviderName().empty())
        return false;
    try {
        ReQuery(module->cdsMainColor, where, order);
        AfterQueryColors();
        return module->cdsMainColor->Active();
    } catch (const std::exception& e) {
        WriteAlert(Brokers()->ProgID, AnsiString("QueryColors: ") + e.what());
        return false;
    }
}

// Builds a filter matching the current cdsMain record on each name in the module's comma-separated
// KeyFields. Each name is prefixed with the M11_TABLE setting and a dot when that setting is
// non-empty. Example: KeyFields "MB001, MB002", table M, MB001 a string "A'1" and MB002 an integer
// 5 give M.MB001='A''1' and M.MB002=5.
bool TfrmBase::QueryColorsForCurrent() {
    TdmBase* module = BaseModule();
    if (!module || !module->cdsMain->Active())
        return false;
    const AnsiString table = Brokers()->ServerSettings()->Values("M11_TABLE");
    const AnsiString prefix = table.empty() ? AnsiString() : table + ".";
    AnsiString where;
    std::size_t start = 0;
    const AnsiString& keys = module->KeyFields;
    // The loop runs while start <= size, so a trailing piece is visited. After the last piece, end
    // equals size and start becomes size + 1, which ends the loop. Empty names from ",," or a
    // trailing comma, and names cdsMain lacks, are skipped through the null field.
    while (start <= keys.size()) {
        const std::size_t end = std::min(keys.find(',', start), keys.size());
        const AnsiString name = rt::Trim(keys.substr(start, end - start));
        start = end + 1;
        const rt::TField* field = name.empty() ? nullptr : module->cdsMain->FindField(name);
        if (!field)
            continue;
        bool numeric = false;
        switch (field->DataType()) {
        case rt::ftSmallint:
        case rt::ftInteger:
        case rt::ftWord:
        case rt::ftFloat:
        case rt::ftLargeint:
            numeric = true;
            break;
        default:
            break;
        }
        // Numeric types are written bare. Everything else is quoted, with inner single quotes
        // doubled.
        const AnsiString value = field->AsString();
        if (!where.empty())
            where += " and ";
        where +=
            prefix + name + "=" +
            (numeric ? value : "'" + rt::StringReplace(value, "'", "''", rt::rfReplaceAll) + "'");
    }
    // LastWhere takes the key filter even when no key field was found and the filter is empty.
    // Only the colour rows are requeried here; cdsMain itself is not.
    LastWhere = where;
    return QueryColors(where, LastOrder);
}

// ---- Views ----

namespace {

// Calls step on every component of the module that is a TDataSet, in component order. A null
// module does nothing.
template <class Step> void eachDataSet(TdmBase* module, Step step) {
    if (!module)
        return;
    for (int i = 0; i < module->ComponentCount(); ++i)
        if (auto* data = dynamic_cast<rt::TDataSet*>(module->Components(i)))
            step(data);
}

} // namespace

void TfrmBase::SaveView() {
    // The layout name is the program code plus "C", stored per user ID. Saving covers every
    // dataset, active or not, while LoadView applies layouts only to active ones.
    const AnsiString layout = ProgramCode() + "C";
    eachDataSet(BaseModule(),
                [&](rt::TDataSet* data) { SaveGridLayout(Brokers()->UserID, layout, data, -1); });
}

void TfrmBase::LoadView() {
    const AnsiString layout = ProgramCode() + "C";
    eachDataSet(BaseModule(), [&](rt::TDataSet* data) {
        if (data->Active())
            LoadGridLayout(Brokers()->UserID, layout, data, -1);
    });
}

} // namespace kc
