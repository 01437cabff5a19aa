// The single-table data module: its handlers, the auto-numbered key, the send of the change
// log and the report of refused changes.

#include "data/SingleCD.h"

#include "data/Brokers.h"
#include "lib/AlertLog.h"
#include "rt/Cp936Literal.h"
#include "rt/Exceptions.h"
#include "rt/Log.h"
#include "rt/SysUtils.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/Field.h"
#include "rt/ui/Dialogs.h"

namespace kc {

using rt::AnsiString;
using rt::Variant;

// Registers the four handlers under their names in the runtime's class registry.
RT_REGISTER_CLASS(TdmSingle, [](rt::ClassBuilder<TdmSingle>& b) {
    b.method<&TdmSingle::cdsMainBeforeOpen>("cdsMainBeforeOpen");
    b.method<&TdmSingle::cdsMainAfterScroll>("cdsMainAfterScroll");
    b.method<&TdmSingle::cdsMainReconcileError>("cdsMainReconcileError");
    b.method<&TdmSingle::MultiSelectedGetText>("MultiSelectedGetText");
})

namespace {

// The comma-separated names of a list, trimmed, empty ones skipped.
std::vector<AnsiString> splitNames(std::string_view list) {
    std::vector<AnsiString> names;
    std::size_t start = 0;
    // The <= lets the text after the last comma be read. find gives npos when no comma is left,
    // min clamps it to size, and start then passes size to end the loop: "a, ,b," gives ["a","b"].
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(',', start), list.size());
        AnsiString name = rt::Trim(list.substr(start, end - start));
        if (!name.empty())
            names.push_back(std::move(name));
        start = end + 1;
    }
    return names;
}

} // namespace

// Binds three cdsMain events to this module's handlers. The carry-over list is owned through
// m_carryOver.
TdmSingle::TdmSingle(rt::TComponent* owner)
    : TdmBase(owner), m_carryOver(std::make_unique<rt::TStringList>()) {
    cdsMain->BeforeOpen = rt::TDataSetNotifyEvent::bind<&TdmSingle::cdsMainBeforeOpen>(this);
    cdsMain->AfterScroll = rt::TDataSetNotifyEvent::bind<&TdmSingle::cdsMainAfterScroll>(this);
    cdsMain->OnReconcileError =
        rt::TReconcileErrorEvent::bind<&TdmSingle::cdsMainReconcileError>(this);
}

TdmSingle::~TdmSingle() = default;

AnsiString TdmSingle::text(std::string_view key, std::string_view defaultText) const {
    // Without a LanguageText hook, the built-in default is only converted with ToUIText.
    return LanguageText ? LanguageText("TdmSingle", key, defaultText) : ToUIText(defaultText);
}

void TdmSingle::SetKeyFields(std::string_view names) {
    TdmBase::SetKeyFields(names);
    const std::vector<AnsiString> keys = splitNames(KeyFields);
    KeyFieldCount = static_cast<int>(keys.size());
    // The field is only chosen when none was chosen before, so "Co,No" sets KeyFieldCount 2 and
    // auto-numbers "No". A later key change keeps that first choice.
    if (m_autoNumber && m_autoNumberField.empty() && !keys.empty()) {
        m_autoNumberField = keys.back();
        // Not required, because the server fills it.
        if (rt::TField* field = cdsMain->FindField(m_autoNumberField))
            field->SetRequired(false);
    }
}

void TdmSingle::SetAutoNumberMode(bool flag) {
    // Setting the current mode again does nothing. Switching off keeps the chosen field name,
    // while switching on picks the last key field anew.
    if (flag == m_autoNumber)
        return;
    m_autoNumber = flag;
    const std::vector<AnsiString> keys = splitNames(KeyFields);
    if (!flag || keys.empty())
        return;
    m_autoNumberField = keys.back();
    if (rt::TField* field = cdsMain->FindField(m_autoNumberField))
        field->SetRequired(false);
}

bool TdmSingle::ApplyDataSet(rt::TClientDataSet* dataSet) {
    // The add mode is read before the base send runs.
    const bool adding = FormHooks.Mode && FormHooks.Mode() == TFormMode::Add;
    const bool sent = TdmBase::ApplyDataSet(dataSet);
    // Values are carried over only after a successful send of cdsMain itself.
    if (adding && sent && dataSet == cdsMain)
        RememberCarryOver();
    // The colour refresh runs whether or not the send succeeded.
    if (SingleHooks.ShowsRowColours && SingleHooks.ShowsRowColours() && cdsMainColor->Active()) {
        if (SingleHooks.RefreshColourRows)
            SingleHooks.RefreshColourRows(adding);
        RefreshRowColour();
    }
    return sent;
}

void TdmSingle::cdsMainBeforeOpen(rt::TDataSet* DataSet) {
    TdmBase::cdsMainBeforeOpen(DataSet);
    // Runs in BeforeOpen so the multi-select column exists before cdsMain opens.
    ensureMultiSelectField();
    if (SingleHooks.UnselectAll)
        SingleHooks.UnselectAll();
}

void TdmSingle::cdsMainAfterScroll(rt::TDataSet* DataSet) {
    // Colours wait until the initial query condition has run; the base scroll handler runs in both
    // cases.
    if (!SingleHooks.InitialConditionPending || !SingleHooks.InitialConditionPending())
        RefreshRowColour();
    TdmBase::cdsMainAfterScroll(DataSet);
}

void TdmSingle::cdsMainReconcileError(rt::TClientDataSet*, rt::EReconcileError* E, rt::TUpdateKind,
                                      rt::TReconcileAction&) {
    const AnsiString message = FromDBText(E->Message());
    if (SingleHooks.ShowError)
        SingleHooks.ShowError(message);
    else
        rt::MessageDlg(message, rt::mtError, {rt::mbOK});
    // The log is the developers' record; it must not turn a refusal into another failure.
    try {
        const AnsiString source = Brokers ? Brokers->ProgID : AnsiString();
        const AnsiString failed = text("sFailedSave", "保存失败"_cp936);
        // Two alert lines are written: the refusal's context and its previous error number.
        WriteAlert(source, "Single" + failed + "Context :" + E->Context());
        WriteAlert(source,
                   "Single" + failed + "PreviousError :" + rt::IntToStr(E->PreviousError()));
    } catch (const std::exception& e) {
        // Only std::exception is caught here; the user has already seen the refusal.
        rt::LogModule.Write(AnsiString("SingleCD-121: save failure not logged: ") + e.what());
    }
}

} // namespace kc
