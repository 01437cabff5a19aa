#pragma once
// The site's user-defined fields: the definitions that fill a UDF column of the main dataset
// from a value query the application server runs, either once on a new record (definitions
// without related fields) or whenever one of the record's fields the query depends on changes.
//
// A definition row of the server gives the column (TL006), the value query (TL013) and the
// related entries (TL012, "table.field" plus one trailing character, separated by ";"). An entry
// resolves to a field of the main dataset when its table is the program's main table.

#include <functional>
#include <string_view>
#include <vector>

#include "rt/Types.h"
#include "rt/Variant.h"
#include "rt/data/Field.h"

namespace rt {
class TDataSet;
class TStrings;
} // namespace rt

namespace kc {

class TBrokers;

using rt::AnsiString;

// The kind of definitions the module's forms use.
inline constexpr std::string_view UDFKind = "Z01";
// Which definitions a read asks for: with related fields, without, or all (any other text).
inline constexpr std::string_view UDFWithRelated = "Y";
inline constexpr std::string_view UDFWithoutRelated = "N";
// The alert-log place of a value query or a definition read the server failed.
inline constexpr std::string_view UDFAlertPlace = "libUDF-120";

// One related entry of a definition: the entry as written, the main dataset's field it resolves
// to (nullptr when it does not) and that field's change handler before the form hooked it.
// The field is reached through its name when used: a dataset that is reopened may have made
// its fields anew.
struct TUDFRelatedField {
    AnsiString Name;
    rt::TField* Field = nullptr;
    rt::TFieldNotifyEvent PriorOnChange;

    // The field as main holds it now; nullptr when unresolved or gone.
    rt::TField* CurrentField(const rt::TDataSet* main) const;
};

using TUDFRelatedFields = std::vector<TUDFRelatedField>;

// One definition: the column it fills, the fields whose values are the query's parameters (in
// order) and the value query handed to the server.
struct TUDFField {
    AnsiString FieldName;
    TUDFRelatedFields RelatedFields;
    AnsiString ValueQuery;

    // The definition lists field (of main) among its related entries.
    bool Relates(const rt::TField* field, const rt::TDataSet* main) const;
};

// The definitions in definition order. When hooked, the related fields' change handlers are
// put back when the collection goes.
class TUDFFields {
public:
    TUDFFields() = default;
    ~TUDFFields();
    TUDFFields(TUDFFields&& other) noexcept;
    TUDFFields& operator=(TUDFFields&& other) noexcept;
    TUDFFields(const TUDFFields&) = delete;
    TUDFFields& operator=(const TUDFFields&) = delete;

    std::vector<TUDFField> Items;
    // The dataset the related entries resolved against (not owned; outlives the collection).
    rt::TDataSet* Main = nullptr;

    int Count() const { return static_cast<int>(Items.size()); }
    bool Hooked() const { return m_hooked; }
    // Keeps every resolved related field's change handler and installs handler in its place.
    void Hook(const rt::TFieldNotifyEvent& handler);
    // Puts the kept handlers back.
    void Unhook();

private:
    bool m_hooked = false;
};

// The select text of the definitions of program and kind; which is UDFWithRelated,
// UDFWithoutRelated or anything else for all.
AnsiString UDFDefinitionSql(std::string_view program, std::string_view kind,
                            std::string_view which);

// An entry resolved against main: the part before the first "." names the main table (case
// ignored), the part after it without its last character a field of main. nullptr otherwise.
rt::TField* ResolveUDFRelated(std::string_view entry, rt::TDataSet* main,
                              std::string_view mainTable);

// The definitions of the server's answer (rows of column, value query, related entries; missing
// cells count as empty). Rows that name no column are left out; related entries are split
// at ";" (empty pieces dropped) and resolved against main (nullptr resolves nothing).
TUDFFields ParseUDFDefinitions(const rt::Variant& rows, rt::TDataSet* main,
                               std::string_view mainTable);

// Reads the definitions through the counter's SimpleSQL on the company database. A failure of
// the server propagates.
TUDFFields ReadUDFFields(TBrokers& brokers, rt::TDataSet* main, std::string_view program,
                         std::string_view kind, std::string_view which);

// The value of one definition from the server's QueryUDFData: the parameters are the related
// fields' texts in order, an unresolved entry taking the value under its name in values (empty
// without values). The first value of the first row; "" for an empty or malformed answer. A
// failure of the server propagates.
AnsiString EvaluateUDF(TBrokers& brokers, const TUDFField& definition, const rt::TDataSet* main,
                       const rt::TStrings* values = nullptr);

// One evaluation pass over the definitions that pass the filter (all without one): each value
// is asked of the server and written into its column of main. A value query the server fails
// is logged at UDFAlertPlace and writes nothing; the other definitions still run. The first
// write that fails (a text that is no number for a number column) is reported through
// reportWriteError with the column's field; later ones are not.
void RunUDFPass(TBrokers& brokers, const TUDFFields& definitions, rt::TDataSet* main,
                const std::function<bool(const TUDFField&)>& filter,
                const std::function<void(rt::TField&)>& reportWriteError);

} // namespace kc
