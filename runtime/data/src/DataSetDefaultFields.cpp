// A dataset's fields at open: default fields made from FieldDefs (or kept from the last close)
// and the buffer slots of every field.
//
// A close sets its default fields aside instead of freeing them when nothing can tell them from
// new ones: each is owned by the dataset, owns nothing and is linked to nothing by free
// notification (so no observer holds it), and is not a nested dataset field. Callers see what a
// free does: the fields leave Fields and the dataset's components with the same events and
// notifications, and FieldByName finds nothing. Their settings go back to a new field's at once
// (TField::ResetSettings). The next open takes them back only when FieldDefs describe each of
// them exactly as before, in the same order; otherwise they are freed and new ones made.
#include <algorithm>

#include "KeptFields.h"
#include "rt/data/DataSet.h"

namespace rt {

std::unordered_map<AnsiString, TField*> TFields::TakeNameIndex() {
    std::unordered_map<AnsiString, TField*> index;
    if (m_byNameValid)
        index.swap(m_byName);
    m_byNameValid = false;
    return index;
}

void TFields::RestoreNameIndex(std::unordered_map<AnsiString, TField*> index) {
    m_byName = std::move(index);
    m_byNameValid = true;
}

bool TDataSet::keptFieldsFit() const {
    const TKeptFields& kept = *m_kept;
    if (kept.Parked.empty() || static_cast<int>(kept.Parked.size()) != m_fieldDefs->Count())
        return false;
    for (int i = 0; i < m_fieldDefs->Count(); ++i)
        if (!kept.Defs[static_cast<std::size_t>(i)].Matches(*m_fieldDefs->Items(i)))
            return false;
    return true;
}

void TDataSet::BindFields() {
    // Fields made here from FieldDefs need no check that their definitions exist.
    const bool made = m_fields->Count() == 0;
    TKeptFields& kept = *m_kept;
    if (made) {
        const bool reuse = keptFieldsFit();
        if (!reuse)
            kept.Parked.clear();
        kept.Made.clear();
        kept.Defs.clear();
        bool keepable = true;
        for (int i = 0; i < m_fieldDefs->Count(); ++i) {
            TFieldDef* def = m_fieldDefs->Items(i);
            TField* field = nullptr;
            if (reuse) {
                field = kept.Parked[static_cast<std::size_t>(i)].release();
                InsertComponent(field);
            } else {
                field = CreateFieldOfType(def->DataType(), this);
            }
            if (!field) {
                keepable = false;
                continue;
            }
            field->SetFieldName(def->Name());
            if (def->DataType() == ftString || def->DataType() == ftFixedChar ||
                def->DataType() == ftWideString || def->DataType() == ftBytes ||
                def->DataType() == ftVarBytes)
                field->SetSize(def->Size());
            field->SetRequired(def->Required());
            field->SetReadOnly(def->Attributes().Contains(faReadonly));
            if (def->Precision() > 0)
                if (auto* f = dynamic_cast<TFloatField*>(field))
                    f->SetPrecision(def->Precision());
            field->SetDataSet(this);
            kept.Made.push_back(field);
            kept.Defs.emplace_back(*def);
            keepable = keepable && def->DataType() != ftDataSet;
        }
        if (!keepable) {
            kept.Made.clear();
            kept.Defs.clear();
        }
        if (reuse) {
            kept.Parked.clear();
            if (!kept.Names.empty())
                m_fields->RestoreNameIndex(std::move(kept.Names));
        }
        kept.Names.clear();
        m_defaultFields = true;
    } else {
        // Persistent fields: nothing will take the kept ones.
        kept.Parked.clear();
        kept.Names.clear();
    }
    int stored = 0;
    for (TField* f : *m_fields) {
        if (f->FieldKind() == fkData) {
            if (!made && !m_fieldDefs->Find(f->FieldName()))
                DatabaseError(Name() + ": Field '" + f->FieldName() + "' not found");
            f->SetBufferIndex(stored++);
        } else if (f->FieldKind() == fkInternalCalc) {
            f->SetBufferIndex(stored++);
        }
    }
    int calc = 0;
    for (TField* f : *m_fields)
        if (f->FieldKind() == fkCalculated || f->FieldKind() == fkLookup)
            f->SetBufferIndex(stored + calc++);
    m_storedSlots = stored;
    m_calcSlots = calc;
}

bool TDataSet::canKeepDefaultFields() const {
    const TKeptFields& kept = *m_kept;
    // Fields join a dataset only while it is closed, so an open one's list can only have lost
    // some of the fields made at open: the same count means the same fields.
    if (kept.Made.empty() || static_cast<int>(kept.Made.size()) != m_fields->Count() ||
        ComponentState().Contains(csDestroying))
        return false;
    for (TField* f : *m_fields) {
        const TComponentState state = f->ComponentState() - TComponentState{csDesigning};
        if (f->Owner() != this || f->ComponentCount() > 0 || !state.Empty() ||
            f->FieldKind() != fkData)
            return false;
    }
    return true;
}

void TDataSet::keepDefaultFields() {
    TKeptFields& kept = *m_kept;
    const bool madeOrder = std::equal(m_fields->begin(), m_fields->end(), kept.Made.begin());
    kept.Names = madeOrder ? m_fields->TakeNameIndex() : std::unordered_map<AnsiString, TField*>();
    // One by one in list order, as freeing them goes: each leaves Fields, then the components.
    const std::vector<TField*> listed(m_fields->begin(), m_fields->end());
    for (TField* f : listed) {
        m_fields->Remove(f);
        f->DetachDataSet();
        RemoveComponent(f);
        f->SetDesigning(false);
        f->ResetSettings();
    }
    kept.Parked.clear();
    for (TField* f : kept.Made)
        kept.Parked.emplace_back(f);
    kept.Made.clear();
}

void TDataSet::DestroyDefaultFields(bool keep) {
    if (!m_defaultFields)
        return;
    m_defaultFields = false;
    if (keep && canKeepDefaultFields()) {
        keepDefaultFields();
        return;
    }
    m_kept->Made.clear();
    m_kept->Defs.clear();
    m_kept->Parked.clear();
    m_kept->Names.clear();
    std::vector<TField*> owned;
    for (TField* f : *m_fields)
        if (f->Owner() == this)
            owned.push_back(f);
    for (TField* f : owned)
        delete f;
}

} // namespace rt
