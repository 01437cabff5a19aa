// The values carried from the last added record into the next one.

#include "data/SingleCD.h"
#include "lib/AlertLog.h"
#include "lib/DataUtils.h"
#include "rt/SysUtils.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/Field.h"

namespace kc {

using rt::AnsiString;

namespace {

// The field name of a carry-over line: the part before "=", or the whole line without one.
AnsiString lineName(const rt::TStringList& list, int index) {
    const AnsiString line = list.Strings(index);
    const std::size_t equals = line.find('=');
    return rt::Trim(equals == AnsiString::npos ? line : line.substr(0, equals));
}

// Writes the line as name=value; an empty value keeps the line (SetValues would drop it).
void setLine(rt::TStringList& list, int index, const AnsiString& value) {
    list.SetStrings(index, lineName(list, index) + "=" + value);
}

} // namespace

void TdmSingle::RememberCarryOver() {
    if (!cdsMain->Active())
        return;
    for (int i = 0; i < m_carryOver->Count(); ++i) {
        const rt::TField* field = cdsMain->FindField(lineName(*m_carryOver, i));
        if (field)
            setLine(*m_carryOver, i, field->IsNull() ? AnsiString() : field->AsString() + " ");
    }
}

void TdmSingle::RestoreCarryOver() {
    SetAutoNumberMode(false);
    writeCarryOver();
}

void TdmSingle::writeCarryOver() {
    if (!cdsMain->Active())
        return;
    for (int i = 0; i < m_carryOver->Count(); ++i) {
        // A value that no longer fits its field leaves the field as the new record has it.
        try {
            SetFieldText(cdsMain->FindField(lineName(*m_carryOver, i)),
                         rt::Trim(m_carryOver->ValueFromIndex(i)), false);
        } catch (const std::exception& e) {
            WriteCaught("SingleCarryOver-52", "carried-over " + m_carryOver->Strings(i), e);
        }
    }
}

void TdmSingle::ClearCarryOver() {
    for (int i = 0; i < m_carryOver->Count(); ++i)
        setLine(*m_carryOver, i, " ");
}

} // namespace kc
