// What a new record of the single-table data module starts with: carried-over values, the
// window's default values, the user's screen settings and the user-defined fields' values.

#include "config/MT_Doc.h"
#include "data/Brokers.h"
#include "data/SingleCD.h"
#include "lib/AlertLog.h"
#include "lib/DataUtils.h"
#include "rt/Cp936Literal.h"
#include "rt/Exceptions.h"
#include "rt/Format.h"
#include "rt/SysUtils.h"
#include "rt/VariantItems.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/Field.h"

namespace kc {

using rt::AnsiString;
using rt::Variant;

// Order matters because each later step can overwrite a field set by an earlier one: base
// defaults, then carried-over values, then DefaultValues, then screen settings, then user-defined
// fields.
void TdmSingle::NewRecordHook() {
    TdmBase::NewRecordHook();
    writeCarryOver();
    ApplyDefaultValues();
    const TMT_Doc* settings =
        SingleHooks.SettingsDocument ? SingleHooks.SettingsDocument() : nullptr;
    rt::TComponent* form = SingleHooks.SettingsForm ? SingleHooks.SettingsForm() : nullptr;
    // Screen settings apply only when both hooks are set and both return non-null.
    if (settings && form)
        settings->ApplyDefaultTexts(form);
    fillUserFieldDefaults();
}

void TdmSingle::ApplyDefaultValues() {
    // A row of field names over a row of values.
    if (rt::VarArrayDimCount(DefaultValues) != 2 || rt::VarTableRowCount(DefaultValues) < 2 ||
        !cdsMain->Active())
        return;
    // DefaultValues is a two-dimensional variant table. Row 0 holds field names and row 1 their
    // values; any later rows are ignored, and names that cdsMain lacks are skipped.
    const std::vector<std::vector<Variant>> rows = rt::VarTableRows(DefaultValues);
    for (std::size_t c = 0; c < rows[0].size(); ++c) {
        rt::TField* field = cdsMain->FindField(rt::VarToStr(rows[0][c]));
        if (field)
            field->SetValue(rows[1][c]);
    }
}

TUDFFields TdmSingle::UserFieldDefaults() {
    if (!Brokers)
        return {};
    return ReadUDFFields(*Brokers, cdsMain, Brokers->ProgID, UDFKind, UDFWithoutRelated);
}

void TdmSingle::ReportUDFWriteError(rt::TField& field) {
    constexpr std::string_view key = "sUDFError";
    // This fallback text is used when FormText is unset; its %s receives the field's display
    // label.
    constexpr std::string_view builtIn = "自定义栏位(%s)赋值错误，可能是类型不匹配！！"_cp936;
    const AnsiString pattern =
        SingleHooks.FormText ? SingleHooks.FormText(key, builtIn) : AnsiString(builtIn);
    if (Brokers)
        Brokers->ShowMessageCode("E", "000032", 2, false, 936,
                                 {rt::Format(pattern, field.DisplayLabel())});
}

void TdmSingle::fillUserFieldDefaults() {
    if (!Brokers || !cdsMain->Active())
        return;
    TUDFFields items;
    // EAbort is rethrown so an abort still stops the caller. Any other failure to read the
    // definitions is logged, and the new record keeps its values without user-defined defaults.
    try {
        items = UserFieldDefaults();
    } catch (const rt::EAbort&) {
        throw;
    } catch (const std::exception& e) {
        WriteCaught(UDFAlertPlace, "user-defined field definitions", e);
        return;
    }
    // Each field the pass fails to write is reported once through ReportUDFWriteError, and the
    // pass goes on.
    RunUDFPass(*Brokers, items, cdsMain, {},
               [this](rt::TField& field) { ReportUDFWriteError(field); });
}

} // namespace kc
