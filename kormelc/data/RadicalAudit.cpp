// The root data module's text conversion of fields and its audit columns.

#include <array>

#include "data/RadicalCD.h"
#include "lang/CodeConverter.h"
#include "rt/Cp936Literal.h"
#include "rt/SysUtils.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/DataSet.h"
#include "rt/data/Field.h"

namespace kc {

using rt::AnsiString;
using rt::Variant;

namespace {

// Gives the root data module its code-page text conversion and its audit-column handling.
// AuditLabel pairs each audit column with a language key and a design caption. SetAuditLabels uses
// these pairs to label the columns and attaches the date-time text handler to the two date
// columns. FromDBText, ToDBText and ToUIText route text through CodeConverter when one is set and
// pass it unchanged otherwise. BindCodeConversion installs DOGetText/DOSetText, which use those
// converters, on the text fields of every client dataset the module owns.
struct AuditLabel {
    std::string_view Column;
    std::string_view Key;
    std::string_view Default;
};

// One entry per AuditColumns name, in the same order. Key and Default go to LanguageText under
// section "TdmRadical".
constexpr std::array<AuditLabel, 7> auditLabels = {{
    {"COMPANY", "sCompany", "公司编号"_cp936},
    {"CREATOR", "sCreator", "录入者"_cp936},
    {"USR_GROUP", "sGroup", "组编号"_cp936},
    {"CREATE_DATE", "sCreateDate", "录入日期"_cp936},
    {"MODIFIER", "sModifier", "更改者"_cp936},
    {"MODI_DATE", "sModiDate", "更改日期"_cp936},
    {"FLAG", "sFlag", "标识"_cp936},
}};

// Disables the dataset's controls for its lifetime.
class TControlsDisabled {
public:
    // The pointer must not be null; SetAuditLabels checks before constructing the guard.
    explicit TControlsDisabled(rt::TDataSet* dataSet) : m_dataSet(dataSet) {
        m_dataSet->DisableControls();
    }
    ~TControlsDisabled() { m_dataSet->EnableControls(); }
    TControlsDisabled(const TControlsDisabled&) = delete;
    TControlsDisabled& operator=(const TControlsDisabled&) = delete;

private:
    rt::TDataSet* m_dataSet;
};

// Only string and memo fields, including their subclasses, receive the conversion handlers.
bool isTextField(const rt::TField* field) {
    return dynamic_cast<const rt::TStringField*>(field) != nullptr ||
           dynamic_cast<const rt::TMemoField*>(field) != nullptr;
}

} // namespace

bool IsAuditColumn(std::string_view name) {
    // A linear, case-insensitive scan of the AuditColumns names.
    for (std::string_view column : AuditColumns)
        if (rt::SameText(column, name))
            return true;
    return false;
}

AnsiString TdmRadical::FromDBText(std::string_view text) const {
    // The text is wrapped in a Variant for the converter and turned back into a string.
    return CodeConverter ? rt::VarToStr(CodeConverter->FromDBText(Variant(text)))
                         : AnsiString(text);
}

AnsiString TdmRadical::ToDBText(std::string_view text) const {
    return CodeConverter ? rt::VarToStr(CodeConverter->ToDBText(Variant(text))) : AnsiString(text);
}

AnsiString TdmRadical::ToUIText(std::string_view text) const {
    return CodeConverter ? rt::VarToStr(CodeConverter->ToUIText(Variant(text))) : AnsiString(text);
}

void TdmRadical::DOGetText(rt::TField* Sender, AnsiString& Text, bool) {
    // DisplayText is ignored, so the converted text is used both for display and for editing.
    Text = FromDBText(Sender->AsString());
}

void TdmRadical::DOSetText(rt::TField* Sender, const AnsiString& Text) {
    // The typed text is converted back before it is stored, reversing DOGetText.
    Sender->SetAsString(ToDBText(Text));
}

void TdmRadical::SetAuditLabels(rt::TDataSet* dataSet) {
    if (!dataSet)
        return;
    const TControlsDisabled disabled(dataSet);
    for (const AuditLabel& label : auditLabels) {
        rt::TField* field = dataSet->FindField(label.Column);
        if (!field)
            continue;
        // Without a language service, the design default is passed through ToUIText instead.
        field->SetDisplayLabel(LanguageText ? LanguageText("TdmRadical", label.Key, label.Default)
                                            : ToUIText(label.Default));
        // Only the two date columns get DateTimeFieldGetText, which replaces any handler they
        // already had.
        if (label.Column == "CREATE_DATE" || label.Column == "MODI_DATE")
            field->OnGetText =
                rt::TFieldGetTextEvent::bind<&TdmRadical::DateTimeFieldGetText>(this);
    }
}

void TdmRadical::BindCodeConversion() {
    // Both handlers are built once and shared by every field bound below.
    const auto getText = rt::TFieldGetTextEvent::bind<&TdmRadical::DOGetText>(this);
    const auto setText = rt::TFieldSetTextEvent::bind<&TdmRadical::DOSetText>(this);
    for (int i = 0; i < ComponentCount(); ++i) {
        auto* data = dynamic_cast<rt::TClientDataSet*>(Components(i));
        if (!data)
            continue;
        for (int f = 0; f < data->FieldCount(); ++f) {
            rt::TField* field = data->Fields()->Fields(f);
            // Every field's label is converted, including fields that keep handlers of their own.
            field->SetDisplayLabel(ToUIText(field->DisplayLabel()));
            // A field with either handler already assigned keeps both of its own handlers, so
            // existing format handlers are not overwritten.
            if (isTextField(field) && !field->OnGetText.Assigned() &&
                !field->OnSetText.Assigned()) {
                field->OnGetText = getText;
                field->OnSetText = setText;
            }
        }
        // Controls already showing a record read its texts again, now converted.
        if (data->Active()) {
            data->DisableControls();
            data->EnableControls();
        }
    }
}

void TdmRadical::ShowAuditColumns(rt::TDataSet* dataSet, bool flag) {
    if (!dataSet)
        return;
    // Columns absent from the dataset are skipped. Visibility and read-only take the same flag.
    for (std::string_view column : AuditColumns)
        if (rt::TField* field = dataSet->FindField(column)) {
            field->SetVisible(flag);
            field->SetReadOnly(flag);
        }
}

} // namespace kc
