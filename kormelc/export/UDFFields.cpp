/*
 * Reads the user-defined field definitions from the application server, resolves their related
 * entries against the main dataset and writes the evaluated values back into it. ReadUDFFields
 * sends the select built by UDFDefinitionSql through SimpleSQL and hands the answer to
 * ParseUDFDefinitions. Hook puts one change handler on every resolved related field; Unhook, which
 * the destructor and move assignment also call, restores the earlier handlers. EvaluateUDF turns
 * the related fields into the value query's parameters, and RunUDFPass writes each result into its
 * column. A related field's pointer is checked against main's field list through CurrentField
 * before it is followed.
 */
#include "export/UDFFields.h"

#include <utility>

#include "data/Brokers.h"
#include "lib/AlertLog.h"
#include "lib/DataUtils.h"
#include "rt/Exceptions.h"
#include "rt/StringList.h"
#include "rt/SysUtils.h"
#include "rt/VariantItems.h"
#include "rt/data/DataSet.h"

namespace kc {

using rt::Variant;

namespace {

// The column list sent with the select; it names the same three columns, in the same order, that
// the select returns and that ParseUDFDefinitions reads as cells 0, 1 and 2.
constexpr std::string_view definitionColumns = "TL006,TL013,TL012";

// Splits at ";" and drops empty pieces, so "A.x1;;B.y2;" gives "A.x1" and "B.y2". When no ";" is
// left, find returns npos, and the min caps end at the text's size.
std::vector<AnsiString> splitEntries(std::string_view text) {
    std::vector<AnsiString> parts;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find(';', start), text.size());
        if (end > start)
            parts.emplace_back(text.substr(start, end - start));
        // After the last piece, end + 1 passes the size, which ends the loop.
        start = end + 1;
    }
    return parts;
}

} // namespace

rt::TField* TUDFRelatedField::CurrentField(const rt::TDataSet* main) const {
    if (!Field || !main)
        return nullptr;
    // The pointer is compared, never followed, until main shows it is still one of its fields.
    return main->Fields()->IndexOf(Field) >= 0 ? Field : nullptr;
}

// The pointer must match first, so a field of another dataset never counts. CurrentField then
// confirms that main still holds that field.
bool TUDFField::Relates(const rt::TField* field, const rt::TDataSet* main) const {
    if (!field)
        return false;
    for (const TUDFRelatedField& related : RelatedFields)
        if (related.Field == field && related.CurrentField(main))
            return true;
    return false;
}

TUDFFields::~TUDFFields() {
    Unhook();
}

// The moved-to collection takes over the hooked state. The source's flag is cleared, so its
// destructor does not restore the handlers a second time.
TUDFFields::TUDFFields(TUDFFields&& other) noexcept
    : Items(std::move(other.Items)), Main(other.Main),
      m_hooked(std::exchange(other.m_hooked, false)) {}

TUDFFields& TUDFFields::operator=(TUDFFields&& other) noexcept {
    if (this != &other) {
        // The target's own hooks are undone before its items are replaced; otherwise the prior
        // handlers it kept would be lost with the old items.
        Unhook();
        Items = std::move(other.Items);
        Main = other.Main;
        m_hooked = std::exchange(other.m_hooked, false);
    }
    return *this;
}

void TUDFFields::Hook(const rt::TFieldNotifyEvent& handler) {
    // Unhooking first means a second Hook call does not save this same handler as a field's prior
    // one.
    Unhook();
    for (TUDFField& item : Items)
        for (TUDFRelatedField& related : item.RelatedFields) {
            rt::TField* field = related.CurrentField(Main);
            if (!field)
                continue;
            // A field listed by several definitions keeps the handler it had before the first.
            related.PriorOnChange =
                field->OnChange == handler ? rt::TFieldNotifyEvent() : field->OnChange;
            field->OnChange = handler;
        }
    m_hooked = true;
}

void TUDFFields::Unhook() {
    if (!m_hooked)
        return;
    // The flag is cleared up front, so a repeated Unhook, for example from the destructor after an
    // explicit call, does nothing.
    m_hooked = false;
    // Backwards, so a field listed twice ends with the handler it had before the first.
    for (auto item = Items.rbegin(); item != Items.rend(); ++item)
        for (auto related = item->RelatedFields.rbegin(); related != item->RelatedFields.rend();
             ++related)
            if (rt::TField* field = related->CurrentField(Main))
                field->OnChange = related->PriorOnChange;
}

AnsiString UDFDefinitionSql(std::string_view program, std::string_view kind,
                            std::string_view which) {
    // "Y" keeps definitions with related entries, "N" keeps those without; any other text,
    // including an empty one, selects all of them.
    const char* filter = which == UDFWithRelated      ? " TL012 <> '' "
                         : which == UDFWithoutRelated ? " TL012 = '' "
                                                      : " 1=1 ";
    // The ORDER BY on TL011 sets the definition order that Items keeps and that RunUDFPass walks.
    return AnsiString(" SELECT TL006,TL013,TL012 FROM $$ADMTK ADMTK  LEFT JOIN $$ADMTL ADMTL ON "
                      "TK001 = TL001 AND TL010 = 'Y'  WHERE ") +
           filter + " AND TK003 = 'Y' AND TL005 = " + rt::QuotedStr(kind) +
           " AND TL003 = " + rt::QuotedStr(program) + " ORDER BY TL011 ";
}

rt::TField* ResolveUDFRelated(std::string_view entry, rt::TDataSet* main,
                              std::string_view mainTable) {
    const std::size_t dot = entry.find('.');
    // Rejects entries with fewer than two characters after the dot, since the last character is
    // dropped. "T.A" still passes but leaves an empty name, which the check below catches.
    if (!main || dot == std::string_view::npos || dot + 2 > entry.size())
        return nullptr;
    if (!rt::SameText(rt::Trim(entry.substr(0, dot)), rt::Trim(mainTable)))
        return nullptr;
    // For "T.AB1" the dot is at 1 and the size is 5, so the name is substr(2, 2), which is "AB".
    const AnsiString name = rt::Trim(entry.substr(dot + 1, entry.size() - dot - 2));
    return name.empty() ? nullptr : main->FindField(name);
}

TUDFFields ParseUDFDefinitions(const Variant& rows, rt::TDataSet* main,
                               std::string_view mainTable) {
    TUDFFields definitions;
    definitions.Main = main;
    for (const std::vector<Variant>& row : rt::VarTableRows(rows, 3)) {
        TUDFField item;
        item.FieldName = rt::Trim(rt::VarToStr(row[0]));
        if (item.FieldName.empty())
            continue;
        item.ValueQuery = rt::VarToStr(row[1]);
        for (AnsiString& entry : splitEntries(rt::VarToStr(row[2]))) {
            TUDFRelatedField related;
            // Unresolved entries are kept with Field set to nullptr, so the parameter positions in
            // EvaluateUDF still follow the order of the entries.
            related.Field = ResolveUDFRelated(entry, main, mainTable);
            related.Name = std::move(entry);
            item.RelatedFields.push_back(std::move(related));
        }
        definitions.Items.push_back(std::move(item));
    }
    return definitions;
}

TUDFFields ReadUDFFields(TBrokers& brokers, rt::TDataSet* main, std::string_view program,
                         std::string_view kind, std::string_view which) {
    const Variant answer = brokers.CallCounter(
        "SimpleSQL", rt::VarArrayOf({Variant(UDFDefinitionSql(program, kind, which)),
                                     Variant(AnsiString(definitionColumns)),
                                     Variant(brokers.CompanyDB), Variant("N")}));
    // The main table an entry must name comes from the server setting M11_TABLE.
    return ParseUDFDefinitions(answer, main, brokers.ServerSettings()->Values("M11_TABLE"));
}

AnsiString EvaluateUDF(TBrokers& brokers, const TUDFField& definition, const rt::TDataSet* main,
                       const rt::TStrings* values) {
    std::vector<Variant> parameters;
    for (const TUDFRelatedField& related : definition.RelatedFields) {
        // There are three cases: a live field gives its text; a field that resolved but has since
        // left main gives an empty text; an entry that never resolved takes values' value under
        // its name, such as "T.AB1".
        if (const rt::TField* field = related.CurrentField(main))
            parameters.emplace_back(field->AsString());
        else if (related.Field)
            parameters.emplace_back(AnsiString());
        else
            parameters.emplace_back(values ? values->Values(related.Name) : AnsiString());
    }
    const Variant answer = brokers.CallCounter(
        "QueryUDFData",
        rt::VarArrayOf({Variant(definition.ValueQuery), Variant(AnsiString()),
                        Variant(brokers.CompanyDB), Variant("N"),
                        parameters.empty() ? rt::VarArrayCreate({0, -1}, rt::varVariant)
                                           : rt::VarArrayOf(parameters)}));
    // The answer is read as rows of cells: the first cell of the first row is the value, and
    // anything else gives "".
    const Variant first = rt::VarArrayItem(answer, 0);
    if (!rt::VarIsArray(first))
        return {};
    return rt::VarToStr(rt::VarArrayItem(first, 0));
}

void RunUDFPass(TBrokers& brokers, const TUDFFields& definitions, rt::TDataSet* main,
                const std::function<bool(const TUDFField&)>& filter,
                const std::function<void(rt::TField&)>& reportWriteError) {
    if (!main)
        return;
    bool reported = false;
    for (const TUDFField& item : definitions.Items) {
        rt::TField* target = main->FindField(item.FieldName);
        // A definition whose column main lacks, or that the filter rejects, is skipped before any
        // call to the server.
        if (!target || (filter && !filter(item)))
            continue;
        AnsiString value;
        try {
            value = EvaluateUDF(brokers, item, main, nullptr);
        } catch (const rt::EAbort&) {
            throw;
        } catch (const std::exception& e) {
            // One faulty definition must not keep the record from being entered.
            WriteCaught(UDFAlertPlace, "value query of " + item.FieldName, e);
            continue;
        }
        try {
            SetFieldText(target, value, true);
        } catch (const rt::EAbort&) {
            throw;
        } catch (const std::exception&) {
            // std::exchange returns the earlier flag, so only the first failed write reaches
            // reportWriteError.
            if (std::exchange(reported, true))
                continue;
            if (reportWriteError)
                reportWriteError(*target);
        }
    }
}

} // namespace kc
