/*
 * Helpers for data-bound forms: writing and clearing fields whatever their read-only flag,
 * enabling or colouring the controls bound to listed field names, widening grid columns to fill
 * the grid, copying list box selections and testing a data set's state. Controls are reached
 * through the owner's component list and their DataField, Enabled and Color properties, so any
 * class with those properties takes part. ScopeExit puts back a changed ReadOnly or Enabled flag
 * even when the work in between raises. Each public function ignores null arguments, returning
 * false or an empty name where it returns anything.
 */
#include "lib/DataUtils.h"

#include <exception>
#include <vector>

#include "lib/PropUtils.h"
#include "lib/StrUtils.h"
#include "rt/CodePage.h"
#include "rt/SysUtils.h"
#include "rt/TypInfo.h"
#include "rt/data/DataSet.h"
#include "rt/data/DataSource.h"
#include "rt/data/Field.h"
#include "rt/ui/DBGrids.h"
#include "rt/ui/StdCtrls.h"

namespace kc {

namespace {

// Puts a value back when the scope ends, also when an assignment raised.
template <class Restore> class ScopeExit {
public:
    // The destructor runs restore exactly once; copying is deleted so that no copy can run it a
    // second time.
    explicit ScopeExit(Restore restore) : m_restore(std::move(restore)) {}
    ~ScopeExit() { m_restore(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    Restore m_restore;
};

// The entries of a separated list, in order.
std::vector<AnsiString> splitEntries(std::string_view list, std::string_view separator) {
    std::vector<AnsiString> entries;
    AnsiString rest(list);
    // The loop relies on CutToken shortening rest; every head it yields, even an empty one, is
    // kept so that each caller decides what an empty entry means.
    while (!rest.empty()) {
        AnsiString head;
        CutToken(rest, separator, head);
        entries.push_back(std::move(head));
    }
    return entries;
}

// True when component is bound to a field named like one of names.
bool boundToOneOf(rt::TComponent* component, const std::vector<AnsiString>& names) {
    // A component without a DataField property never matches; field names are compared ignoring
    // case.
    if (!HasProperty(component, "DataField"))
        return false;
    AnsiString field = GetPropString(component, "DataField");
    for (const AnsiString& name : names)
        if (rt::SameText(field, name))
            return true;
    return false;
}

// Controls bound to data that keep their own colour unless given the required-field colour.
// The runtime's TDBComboBox is the code-storing combo that stands in for InfoPower's.
bool keepsOwnColor(const rt::TComponent* component) {
    static constexpr std::string_view classes[] = {"TwwDBComboBox", "TDBComboBox", "TDBRadioGroup",
                                                   "TDBCheckBox"};
    // Walking up ClassParent matches subclasses of the listed classes too, by name and ignoring
    // case.
    for (const rt::TClassInfo* cls = &component->ClassType(); cls; cls = cls->ClassParent())
        for (std::string_view name : classes)
            if (rt::SameText(cls->ClassName(), name))
                return true;
    return false;
}

bool isNumericField(const rt::TField* field) {
    return dynamic_cast<const rt::TIntegerField*>(field) ||
           dynamic_cast<const rt::TFloatField*>(field);
}

} // namespace

bool SetFieldText(rt::TField* field, std::string_view text, bool editText) {
    if (!field)
        return false;
    // ReadOnly is lifted so that the write succeeds, and ScopeExit restores it even when SetText
    // or SetAsString raises.
    bool readOnly = field->ReadOnly();
    field->SetReadOnly(false);
    ScopeExit restore([field, readOnly] { field->SetReadOnly(readOnly); });
    // Text typed into a numeric field goes through SetText, so the field parses the display text
    // itself and no length cut is applied.
    if (editText && isNumericField(field)) {
        field->SetText(text);
        return true;
    }
    AnsiString value(text);
    int size = field->Size();
    // When the byte at the Size boundary is a lead byte, cutting there would leave half a
    // double-byte character, so one byte less is kept; e.g. with Size 5 and a lead byte at the
    // boundary, 4 bytes remain. Memo fields and a Size of 0 are never cut here.
    if (!dynamic_cast<rt::TMemoField*>(field) && size > 0 &&
        static_cast<int>(value.size()) > size && rt::ByteType(value, size) == rt::mbLeadByte)
        value.resize(static_cast<std::size_t>(size - 1));
    field->SetAsString(value);
    return true;
}

bool IsEditing(const rt::TDataSet* dataSet) {
    return dataSet && (dataSet->State() == rt::dsEdit || dataSet->State() == rt::dsInsert);
}

void ClearField(rt::TField* field) {
    if (!field)
        return;
    // Same ReadOnly handling as SetFieldText, so Clear also works on a locked field.
    bool readOnly = field->ReadOnly();
    field->SetReadOnly(false);
    ScopeExit restore([field, readOnly] { field->SetReadOnly(readOnly); });
    field->Clear();
}

void EnableControlsByFields(rt::TComponent* form, std::string_view fieldNames,
                            std::string_view separator, bool enabled) {
    if (!form)
        return;
    std::vector<AnsiString> names;
    for (const AnsiString& entry : splitEntries(fieldNames, separator)) {
        // Only the first word of each entry counts once leading blanks are gone: "  Name desc"
        // gives "Name".
        AnsiString name = rt::TrimLeft(entry);
        name = name.substr(0, name.find(' '));
        // An empty name would match every control that is bound to nothing.
        if (!name.empty())
            names.push_back(std::move(name));
    }
    // Every owned component is tested; matches get Enabled set, and the others keep their state.
    for (int i = 0; i < form->ComponentCount(); ++i) {
        rt::TComponent* c = form->Components(i);
        if (boundToOneOf(c, names))
            SetPropOrdinal(c, "Enabled", enabled ? 1 : 0);
    }
}

void ColorControlsByFields(rt::TComponent* owner, std::string_view fieldNames,
                           std::string_view separator, rt::TColor color) {
    if (!owner)
        return;
    // The list ends at its first empty entry.
    std::vector<AnsiString> names;
    for (const AnsiString& entry : splitEntries(fieldNames, separator)) {
        // Blanks at both ends are trimmed, so an entry of only blanks also ends the list.
        AnsiString name = rt::Trim(entry);
        if (name.empty())
            break;
        names.push_back(std::move(name));
    }
    if (names.empty())
        return;
    // One visit per control, whatever the number of names.
    for (int i = 0; i < owner->ComponentCount(); ++i) {
        rt::TComponent* c = owner->Components(i);
        if (!boundToOneOf(c, names))
            continue;
        // Combo boxes, radio groups and check boxes (and their subclasses) change colour only to
        // RequiredFieldColor; any other colour leaves them as they are.
        if (keepsOwnColor(c) && color != RequiredFieldColor)
            continue;
        SetPropOrdinal(c, "Color", color);
    }
}

void FitGridColumns(rt::TDBGrid* grid) {
    if (!grid)
        return;
    rt::TDataSource* source = grid->DataSource();
    rt::TDataSet* dataSet = source ? source->DataSet() : nullptr;
    if (!dataSet || !dataSet->Active() || dataSet->FieldCount() == 0)
        return;
    bool enabled = grid->Enabled();
    grid->SetEnabled(false);
    // The grid stays disabled while its columns are resized, and ScopeExit re-enables it even when
    // a resize raises.
    ScopeExit restore([grid, enabled] { grid->SetEnabled(enabled); });
    int columns = grid->FieldCount();
    // Each column counts its width plus one, after the indicator column's width plus one when it
    // is shown; HorizontalScrollBarHeight plus 2 is then added to the sum.
    int total = grid->Options().Contains(rt::dgIndicator) ? GridIndicatorWidth + 1 : 0;
    for (int i = 0; i < columns; ++i)
        total += grid->ColumnWidth(i) + 1;
    total += HorizontalScrollBarHeight + 2;
    int client = grid->ClientWidth();
    if (total < client) {
        // The grid can report no columns while the data set has fields, and this return keeps the
        // division below from dividing by zero.
        if (columns == 0)
            return;
        // The spare width is shared by integer division: 50 pixels over 3 columns gives 16 each,
        // and 2 pixels stay unused.
        int grow = (client - total) / columns;
        // The grid takes column widths the way a user's drag gives them.
        for (int i = 0; i < columns; ++i)
            grid->ColumnResizedByWindow(i, grid->ColumnWidth(i) + grow);
    } else if (rt::TWinControl* parent = grid->Parent()) {
        // When the columns do not fit, the parent is widened to the total instead; a grid without
        // a parent is left as it is.
        parent->SetClientWidth(total);
    }
}

void CopySelectedItems(rt::TCustomListBox* source, rt::TCustomListBox* target) {
    if (!source || !target)
        return;
    rt::TStrings* items = source->Items();
    for (int i = 0; i < items->Count(); ++i) {
        AnsiString item = items->Strings(i);
        // Items already in the target, as found by IndexOf, are not added again, so repeated
        // copies add no duplicates.
        if (source->Selected(i) && target->Items()->IndexOf(item) < 0)
            target->Items()->Add(item);
    }
}

bool IsBrowsing(rt::TDataSet* dataSet) {
    // An empty data set (Bof and Eof together) is not browsing, and any exception raised while
    // reading its state also gives false.
    try {
        return dataSet && dataSet->Active() && dataSet->State() == rt::dsBrowse &&
               !(dataSet->Bof() && dataSet->Eof());
    } catch (const std::exception&) {
        return false;
    }
}

AnsiString ComponentName(rt::TComponent* component) {
    return component ? component->Name() : AnsiString();
}

} // namespace kc
