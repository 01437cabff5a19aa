#pragma once
// Field definitions (the columns a dataset's store holds) and index definitions, as collections
// so a layout can carry them ("FieldDefs = < item Name = 'MB001' DataType = ftString ... end >").

#include <string_view>

#include "rt/Collection.h"
#include "rt/data/DB.h"

namespace rt {

class TFieldDefs;

// One column: name, type, size in bytes (strings, bytes), required, attributes, and for
// nested dataset columns the nested columns.
class TFieldDef : public TCollectionItem {
    RT_CLASS(TFieldDef, TCollectionItem)
public:
    explicit TFieldDef(TCollection* collection);
    ~TFieldDef() override;

    const AnsiString& Name() const { return m_name; }
    void SetName(std::string_view name) { m_name = AnsiString(name); }
    TFieldType DataType() const { return m_dataType; }
    void SetDataType(TFieldType type) { m_dataType = type; }
    Integer Size() const { return m_size; }
    void SetSize(Integer size) { m_size = size; }
    Integer Precision() const { return m_precision; }
    void SetPrecision(Integer precision) { m_precision = precision; }
    TFieldAttributes Attributes() const { return m_attributes; }
    void SetAttributes(TFieldAttributes attributes) { m_attributes = attributes; }
    // Required is the faRequired attribute.
    bool Required() const { return m_attributes.Contains(faRequired); }
    void SetRequired(bool value);
    // The columns of a nested dataset column (created on first use).
    TFieldDefs* ChildDefs();
    bool HasChildDefs() const;
    AnsiString DisplayName() const override { return m_name; }
    void Assign(const TPersistent* source) override;

private:
    AnsiString m_name;
    TFieldType m_dataType = ftUnknown;
    Integer m_size = 0;
    Integer m_precision = 0;
    TFieldAttributes m_attributes;
    std::unique_ptr<TFieldDefs> m_childDefs;
};

class TFieldDefs : public TOwnedCollection {
    RT_CLASS(TFieldDefs, TOwnedCollection)
public:
    explicit TFieldDefs(TPersistent* owner);

    TFieldDef* Items(int index) const { return static_cast<TFieldDef*>(TCollection::Items(index)); }
    TFieldDef* AddFieldDef() { return static_cast<TFieldDef*>(TCollection::Add()); }
    // Adds a definition; the platform's Add(Name, DataType, Size, Required).
    TFieldDef* Add(std::string_view name, TFieldType type, Integer size = 0, bool required = false);
    // The definition with that name (case-insensitive), or nullptr.
    TFieldDef* Find(std::string_view name) const;
    int IndexOf(std::string_view name) const;
};

// One index: a name, the fields it sorts on ("A;B"), the fields among them sorted descending,
// and options.
class TIndexDef : public TCollectionItem {
    RT_CLASS(TIndexDef, TCollectionItem)
public:
    explicit TIndexDef(TCollection* collection) : TCollectionItem(collection) {}

    const AnsiString& Name() const { return m_name; }
    void SetName(std::string_view name) { m_name = AnsiString(name); }
    const AnsiString& Fields() const { return m_fields; }
    void SetFields(std::string_view fields) { m_fields = AnsiString(fields); }
    const AnsiString& DescFields() const { return m_descFields; }
    void SetDescFields(std::string_view fields) { m_descFields = AnsiString(fields); }
    const AnsiString& CaseInsFields() const { return m_caseInsFields; }
    void SetCaseInsFields(std::string_view fields) { m_caseInsFields = AnsiString(fields); }
    TIndexOptions Options() const { return m_options; }
    void SetOptions(TIndexOptions options) { m_options = options; }
    AnsiString DisplayName() const override { return m_name; }
    void Assign(const TPersistent* source) override;

private:
    AnsiString m_name;
    AnsiString m_fields;
    AnsiString m_descFields;
    AnsiString m_caseInsFields;
    TIndexOptions m_options;
};

class TIndexDefs : public TOwnedCollection {
    RT_CLASS(TIndexDefs, TOwnedCollection)
public:
    explicit TIndexDefs(TPersistent* owner);

    TIndexDef* Items(int index) const { return static_cast<TIndexDef*>(TCollection::Items(index)); }
    TIndexDef* Add(std::string_view name, std::string_view fields, TIndexOptions options);
    TIndexDef* Find(std::string_view name) const;
    int IndexOf(std::string_view name) const;
};

// Splits a field list "A;B" (also accepting ',') into trimmed names, skipping empty ones.
std::vector<AnsiString> SplitFieldNames(std::string_view names);

} // namespace rt
