/*
 * Provides the collection items that describe a dataset's column and index layout, together with
 * name lookup over those collections. Field definitions can own a nested collection of child
 * definitions, which is created only when first asked for and copied deeply by Assign. Both
 * collections find items by case-insensitive name and return the first match. SplitFieldNames
 * turns a separated list of field names into its individual trimmed names.
 */
#include "rt/data/FieldDefs.h"

#include "rt/SysUtils.h"

namespace rt {

RT_REGISTER_CLASS(TFieldDef, [](ClassBuilder<TFieldDef>& b) {
    b.string("Name", &TFieldDef::Name, [](TFieldDef& d, const AnsiString& v) { d.SetName(v); });
    b.enumeration("DataType", &TFieldDef::DataType, &TFieldDef::SetDataType, FieldTypeNames())
        .SetDefault(ftUnknown);
    b.integer("Size", &TFieldDef::Size, &TFieldDef::SetSize).SetDefault(0);
    b.integer("Precision", &TFieldDef::Precision, &TFieldDef::SetPrecision).SetDefault(0);
    b.set("Attributes", &TFieldDef::Attributes, &TFieldDef::SetAttributes,
          {"faHiddenCol", "faReadonly", "faRequired", "faLink", "faUnNamed", "faFixed"})
        .SetDefault(0);
})

RT_REGISTER_CLASS(TFieldDefs)

RT_REGISTER_CLASS(TIndexDef, [](ClassBuilder<TIndexDef>& b) {
    b.string("Name", &TIndexDef::Name, [](TIndexDef& d, const AnsiString& v) { d.SetName(v); });
    b.string("Fields", &TIndexDef::Fields,
             [](TIndexDef& d, const AnsiString& v) { d.SetFields(v); });
    b.string("DescFields", &TIndexDef::DescFields,
             [](TIndexDef& d, const AnsiString& v) { d.SetDescFields(v); });
    b.string("CaseInsFields", &TIndexDef::CaseInsFields,
             [](TIndexDef& d, const AnsiString& v) { d.SetCaseInsFields(v); });
    b.set("Options", &TIndexDef::Options, &TIndexDef::SetOptions,
          {"ixPrimary", "ixUnique", "ixDescending", "ixCaseInsensitive", "ixExpression",
           "ixNonMaintained"})
        .SetDefault(0);
})

RT_REGISTER_CLASS(TIndexDefs)

TFieldDef::TFieldDef(TCollection* collection) : TCollectionItem(collection) {}
TFieldDef::~TFieldDef() = default;

// Required is not a separate field; it is the faRequired bit inside Attributes, so it is streamed
// as part of that set.
void TFieldDef::SetRequired(bool value) {
    if (value)
        m_attributes.Include(faRequired);
    else
        m_attributes.Exclude(faRequired);
}

TFieldDefs* TFieldDef::ChildDefs() {
    // Child definitions are created on first request and owned by this definition through the
    // unique_ptr.
    if (!m_childDefs)
        m_childDefs = std::make_unique<TFieldDefs>(this);
    return m_childDefs.get();
}

bool TFieldDef::HasChildDefs() const {
    // This does not create the child collection, so testing for children never allocates one.
    return m_childDefs && m_childDefs->Count() > 0;
}

void TFieldDef::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TFieldDef*>(source);
    if (!other) {
        TCollectionItem::Assign(source);
        return;
    }
    m_name = other->m_name;
    m_dataType = other->m_dataType;
    m_size = other->m_size;
    m_precision = other->m_precision;
    m_attributes = other->m_attributes;
    // Children are copied deeply into this definition's own collection; when the source has none,
    // an existing child collection is emptied but kept.
    if (other->HasChildDefs())
        ChildDefs()->Assign(other->m_childDefs.get());
    else if (m_childDefs)
        m_childDefs->Clear();
}

TFieldDefs::TFieldDefs(TPersistent* owner) : TOwnedCollection(owner, TFieldDef::StaticClass()) {}

// The item is created first and then filled in, so it is already in the collection when its
// properties are set.
TFieldDef* TFieldDefs::Add(std::string_view name, TFieldType type, Integer size, bool required) {
    TFieldDef* def = AddFieldDef();
    def->SetName(name);
    def->SetDataType(type);
    def->SetSize(size);
    def->SetRequired(required);
    return def;
}

int TFieldDefs::IndexOf(std::string_view name) const {
    // Matching uses SameText, so names differing only in case collide and the first one wins; -1
    // means not found.
    for (int i = 0; i < Count(); ++i)
        if (SameText(Items(i)->Name(), name))
            return i;
    return -1;
}

// The same as IndexOf, but the miss is returned as nullptr.
TFieldDef* TFieldDefs::Find(std::string_view name) const {
    int i = IndexOf(name);
    return i < 0 ? nullptr : Items(i);
}

void TIndexDef::Assign(const TPersistent* source) {
    const auto* other = dynamic_cast<const TIndexDef*>(source);
    if (!other) {
        TCollectionItem::Assign(source);
        return;
    }
    m_name = other->m_name;
    m_fields = other->m_fields;
    m_descFields = other->m_descFields;
    m_caseInsFields = other->m_caseInsFields;
    m_options = other->m_options;
}

TIndexDefs::TIndexDefs(TPersistent* owner) : TOwnedCollection(owner, TIndexDef::StaticClass()) {}

TIndexDef* TIndexDefs::Add(std::string_view name, std::string_view fields, TIndexOptions options) {
    auto* def = static_cast<TIndexDef*>(TCollection::Add());
    def->SetName(name);
    def->SetFields(fields);
    def->SetOptions(options);
    return def;
}

// This is the same case-insensitive, first-match search that field definitions use.
int TIndexDefs::IndexOf(std::string_view name) const {
    for (int i = 0; i < Count(); ++i)
        if (SameText(Items(i)->Name(), name))
            return i;
    return -1;
}

TIndexDef* TIndexDefs::Find(std::string_view name) const {
    int i = IndexOf(name);
    return i < 0 ? nullptr : Items(i);
}

std::vector<AnsiString> SplitFieldNames(std::string_view names) {
    std::vector<AnsiString> result;
    std::size_t start = 0;
    // The test uses <= so the segment after the last separator is still read. For example, "A;
    // B,,C" gives A, then " B" trimmed to B, then an empty piece that is skipped, then C. An empty
    // input yields no names.
    while (start <= names.size()) {
        std::size_t end = names.find_first_of(";,", start);
        if (end == std::string_view::npos)
            end = names.size();
        AnsiString name = Trim(names.substr(start, end - start));
        if (!name.empty())
            result.push_back(std::move(name));
        start = end + 1;
    }
    return result;
}

} // namespace rt
