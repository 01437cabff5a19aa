// Row colours of the current record and the data permission of a dataset nested in cdsMain.

#include "data/Brokers.h"
#include "data/SingleCD.h"
#include "lib/AlertLog.h"
#include "rt/SysUtils.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/Field.h"
#include "rt/data/FieldTypes.h"

namespace kc {

using rt::AnsiString;
using rt::Variant;

// Returns at once when the ShowsRowColours hook is unset or says no, so no colour work runs
// without it.
void TdmSingle::RefreshRowColour() {
    if (!SingleHooks.ShowsRowColours || !SingleHooks.ShowsRowColours())
        return;
    // A colour is a nicety: nothing here may stop the user's work.
    try {
        // When cdsMainColor holds fewer rows than cdsMain, one more packet is fetched on each call
        // rather than all of them, so the colour rows catch up over later calls.
        if (cdsMainColor->Active() && cdsMainColor->RecordCount() < cdsMain->RecordCount())
            cdsMainColor->GetNextPacket();
        if (SingleHooks.EvaluateColours)
            SingleHooks.EvaluateColours();
        if (!cdsMainColor->Active() || !cdsMain->Active() || KeyFields.empty())
            return;
        // KeyFields is comma-separated, but FieldValues and Locate take semicolons, so "A,B"
        // becomes "A;B"; the key values of the current cdsMain record then find its colour row.
        const AnsiString keys = rt::StringReplace(KeyFields, ",", ";", rt::rfReplaceAll);
        const Variant values = cdsMain->FieldValues(keys);
        if (cdsMainColor->Locate(keys, values, {}) && SingleHooks.ApplyRowColour)
            SingleHooks.ApplyRowColour(cdsMainColor);
    } catch (const std::exception& e) {
        // Every std::exception raised above ends here and is only logged.
        WriteCaught("SingleColours-30", "row colour", e);
    }
}

bool TdmSingle::CheckDataPermission() {
    // The base check decides first. The limited check below can only turn a permitted result into
    // a refusal, and it is skipped when Brokers is null or the H11_KEY server setting is empty.
    bool permitted = TdmBase::CheckDataPermission();
    if (!permitted || !Brokers || Brokers->ServerSettings()->Values("H11_KEY").empty())
        return permitted;
    rt::TDataSet* nested = nullptr;
    // The dataset checked is the first client dataset nested in cdsMain through a DataSetField
    // whose name is not cdsBody1, compared without case; with none, the base result stands.
    for (int i = 0; i < ComponentCount() && !nested; ++i) {
        auto* data = dynamic_cast<rt::TClientDataSet*>(Components(i));
        if (data && data->DataSetField() && data->DataSetField()->DataSet() == cdsMain &&
            !rt::SameText(data->Name(), "cdsBody1"))
            nested = data;
    }
    if (!nested)
        return permitted;
    AnsiString denied;
    permitted = CheckBaseLimited(nested, "H11", denied);
    if (permitted)
        return true;
    // "ALL" gets one message. Any other list is shown with its semicolon-separated entries one per
    // line, below a blank line.
    if (denied == "ALL") {
        Brokers->ShowMessageCode("E", "200570");
    } else {
        const AnsiString lines = rt::StringReplace(denied, ";", "\r\n", rt::rfReplaceAll);
        Brokers->ShowMessageCode("E", "200571", 2, false, 936, {"\r\n\r\n" + lines});
    }
    return false;
}

} // namespace kc
