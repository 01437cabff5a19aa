// The multi-select column of cdsMain: "Y" for the records the window's grid has selected.

#include "data/Brokers.h"
#include "data/SingleCD.h"
#include "rt/Cp936Literal.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/FieldTypes.h"

namespace kc {

using rt::AnsiString;

// The column's label: Chinese for the Chinese interfaces, English otherwise.
AnsiString TdmSingle::selectedLabel(std::string_view codePage) const {
    if (codePage == "950" || codePage == "936")
        return ToUIText("选定"_cp936);
    return "Selected";
}

void TdmSingle::ensureMultiSelectField() {
    if (!m_multiSelect)
        m_multiSelect = cdsMain->FindField(MultiSelectedField);
    // A persistent field among dynamic ones would hide them: the column joins a dataset whose
    // fields are declared, as the module's data module declares them.
    if (m_multiSelect || cdsMain->Active() || cdsMain->Fields()->Count() == 0)
        return;
    auto* field = new rt::TStringField(this);
    field->SetFieldName(MultiSelectedField);
    field->SetName("cdsMainMultiSelected");
    field->SetSize(1);
    field->SetFieldKind(rt::fkInternalCalc);
    field->SetReadOnly(true);
    field->SetVisible(m_multiSelectVisible);
    field->SetDisplayLabel(selectedLabel(Brokers ? Brokers->InterfaceCodePage() : AnsiString()));
    field->OnGetText = rt::TFieldGetTextEvent::bind<&TdmSingle::MultiSelectedGetText>(this);
    field->SetDataSet(cdsMain);
    field->SetIndex(0);
    m_multiSelect = field;
}

void TdmSingle::SetMultiSelectVisible(bool flag) {
    m_multiSelectVisible = flag;
    if (m_multiSelect)
        m_multiSelect->SetVisible(flag);
}

void TdmSingle::MultiSelectedGetText(rt::TField*, AnsiString& Text, bool) {
    const bool selected = SingleHooks.IsRecordSelected && SingleHooks.IsRecordSelected();
    Text.assign(1, selected ? 'Y' : 'N');
}

} // namespace kc
