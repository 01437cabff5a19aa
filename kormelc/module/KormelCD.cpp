// The document-type data module: its grid control table, a new record's defaults, the derived
// payables source, the typed accounts and the window's refresh by nature.

#include "module/KormelCD.h"

#include <utility>

#include "lib/DataUtils.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/Field.h"

namespace kc {

using rt::AnsiString;
using rt::Variant;

RT_REGISTER_CLASS(TdmKormel, [](rt::ClassBuilder<TdmKormel>& b) {
    b.method<&TdmKormel::cdsMainAfterScroll>("cdsMainAfterScroll");
    b.method<&TdmKormel::cdsMainCalcFields>("cdsMainCalcFields");
    b.method<&TdmKormel::cdsMainMB001Validate>("cdsMainMB001Validate");
    b.method<&TdmKormel::cdsMainMB002Validate>("cdsMainMB002Validate");
    b.method<&TdmKormel::cdsMainMB003Validate>("cdsMainMB003Validate");
    b.method<&TdmKormel::cdsMainMB006Validate>("cdsMainMB006Validate");
    b.method<&TdmKormel::cdsMainMB007Validate>("cdsMainMB007Validate");
    b.method<&TdmKormel::cdsMainMB012Validate>("cdsMainMB012Validate");
    b.method<&TdmKormel::cdsMainMB013Validate>("cdsMainMB013Validate");
    b.method<&TdmKormel::cdsMainMB008Validate>("cdsMainMB008Validate");
    b.method<&TdmKormel::cdsMainMB015Validate>("cdsMainMB015Validate");
    b.method<&TdmKormel::cdsMainMB014Validate>("cdsMainMB014Validate");
    b.method<&TdmKormel::cdsMainMB016Validate>("cdsMainMB016Validate");
    b.method<&TdmKormel::cdsMainMB006SetText>("cdsMainMB006SetText");
    b.method<&TdmKormel::cdsMainMB007SetText>("cdsMainMB007SetText");
})

namespace {

// The browse grid's check box and combo columns; the window has no cboMB004G, so MB004 shows
// its raw code.
constexpr std::string_view gridControlTypes[] = {
    "MB021;CheckBox;Y;N",         "MB004;CustomEdit;cboMB004G",  "MB001;CustomEdit;cboMB001G",
    "MB005;CustomEdit;cboMB005G", "MB005C;CustomEdit;cboMB005G", "MB048;CustomEdit;cboMB048G"};

// What a new record starts with, after any carried-over values.
constexpr std::pair<std::string_view, std::string_view> newRecordDefaults[] = {
    {"MB001", "C6"}, {"MB021", "N"}, {"MB020", "1"}, {"MB005", "1"}, {"MB048", "1"}};

} // namespace

TdmKormel::TdmKormel(rt::TComponent* owner)
    : TdmSingle(owner), m_controlType(std::make_unique<rt::TStringList>()) {
    LoadLayout(Layout(), false);
    for (std::string_view line : gridControlTypes)
        m_controlType->Add(line);
}

TdmKormel::~TdmKormel() = default;

void TdmKormel::NewRecordHook() {
    TdmSingle::NewRecordHook();
    if (!cdsMain->Active())
        return;
    for (const auto& [name, value] : newRecordDefaults)
        SetFieldText(cdsMain->FindField(name), value, false);
    // A caller's values (opened to add with values) win over the window's own defaults.
    ApplyDefaultValues();
}

void TdmKormel::refreshNatureState() {
    if (KormelHooks.RefreshNatureState)
        KormelHooks.RefreshNatureState();
}

void TdmKormel::cdsMainAfterScroll(rt::TDataSet* DataSet) {
    TdmSingle::cdsMainAfterScroll(DataSet);
    refreshNatureState();
}

void TdmKormel::cdsMainMB001Validate(rt::TField*) {
    refreshNatureState();
}

void TdmKormel::cdsMainCalcFields(rt::TDataSet* DataSet) {
    rt::TField* shown = DataSet->FindField("MB005C");
    const rt::TField* order = DataSet->FindField("MB005");
    const rt::TField* nature = DataSet->FindField("MB001");
    if (!shown || !order || !nature)
        return;
    // "1" names the partner's master data: the customer's for a sale, else the supplier's.
    AnsiString source;
    if (order->AsString() == "1")
        source = nature->AsString() == "C4" ? "3" : "1";
    else if (order->AsString() == "2")
        source = "2";
    shown->SetAsString(source);
}

void TdmKormel::cdsMainMB006SetText(rt::TField* Sender, const AnsiString& Text) {
    CodeFieldSetText(TCodeFamily::Cost, Sender, Text, "ACTMA", "68",
                     rt::VarArrayOf({Variant(Text)}));
}

void TdmKormel::cdsMainMB007SetText(rt::TField* Sender, const AnsiString& Text) {
    CodeFieldSetText(TCodeFamily::Cost, Sender, Text, "ACTMA", "78",
                     rt::VarArrayOf({Variant(Text), Variant("N")}));
}

} // namespace kc
