// What a new record of the single-table data module starts with: carried-over values, the
// window's default values, the user's screen settings and the user-defined fields' values.

#include "config/MT_Doc.h"
#include "data/Brokers.h"
#include "data/SingleCD.h"
#include "lib/DataUtils.h"
#include "rt/Cp936Literal.h"
#include "rt/Format.h"
#include "rt/SysUtils.h"
#include "rt/VariantItems.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/Field.h"

namespace kc {

using rt::AnsiString;
using rt::Variant;

namespace {

constexpr std::string_view udfColumns = "TL006,TL013,TL012";

std::vector<AnsiString> splitAt(std::string_view text, char separator) {
    std::vector<AnsiString> parts;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start)
            parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

} // namespace

void TdmSingle::NewRecordHook() {
    TdmBase::NewRecordHook();
    writeCarryOver();
    ApplyDefaultValues();
    const TMT_Doc* settings =
        SingleHooks.SettingsDocument ? SingleHooks.SettingsDocument() : nullptr;
    rt::TComponent* form = SingleHooks.SettingsForm ? SingleHooks.SettingsForm() : nullptr;
    if (settings && form)
        settings->ApplyDefaultTexts(form);
    fillUserFieldDefaults();
}

void TdmSingle::ApplyDefaultValues() {
    // A row of field names over a row of values.
    if (rt::VarArrayDimCount(DefaultValues) != 2 || rt::VarTableRowCount(DefaultValues) < 2 ||
        !cdsMain->Active())
        return;
    const std::vector<std::vector<Variant>> rows = rt::VarTableRows(DefaultValues);
    for (std::size_t c = 0; c < rows[0].size(); ++c) {
        rt::TField* field = cdsMain->FindField(rt::VarToStr(rows[0][c]));
        if (field)
            field->SetValue(rows[1][c]);
    }
}

std::vector<TUDFDefault> TdmSingle::UserFieldDefaults() {
    std::vector<TUDFDefault> items;
    if (!Brokers)
        return items;
    const AnsiString sql =
        " SELECT TL006,TL013,TL012 FROM $$ADMTK ADMTK  LEFT JOIN $$ADMTL ADMTL ON TK001 = TL001 "
        "AND TL010 = 'Y'  WHERE  TL012 = ''  AND TK003 = 'Y' AND TL005 = " +
        rt::QuotedStr("Z01") + " AND TL003 = " + rt::QuotedStr(Brokers->ProgID) +
        " ORDER BY TL011 ";
    const Variant answer = Brokers->CallCounter(
        "SimpleSQL", rt::VarArrayOf({Variant(sql), Variant(AnsiString(udfColumns)),
                                     Variant(Brokers->CompanyDB), Variant("N")}));
    for (const std::vector<Variant>& row : rt::VarTableRows(answer, 3)) {
        TUDFDefault item{rt::Trim(rt::VarToStr(row[0])), rt::VarToStr(row[1]),
                         splitAt(rt::VarToStr(row[2]), ';')};
        if (!item.FieldName.empty())
            items.push_back(std::move(item));
    }
    return items;
}

void TdmSingle::fillUserFieldDefaults() {
    if (!Brokers || !cdsMain->Active())
        return;
    std::vector<TUDFDefault> items;
    try {
        items = UserFieldDefaults();
    } catch (const std::exception&) {
        return;
    }
    bool reported = false;
    for (const TUDFDefault& item : items) {
        rt::TField* target = cdsMain->FindField(item.FieldName);
        if (!target)
            continue;
        std::vector<Variant> related;
        for (const AnsiString& name : item.RelatedFields) {
            const rt::TField* field = cdsMain->FindField(name);
            related.emplace_back(field ? field->AsString() : AnsiString());
        }
        const Variant answer = Brokers->CallCounter(
            "QueryUDFData",
            rt::VarArrayOf({Variant(item.ValueQuery), Variant(AnsiString()),
                            Variant(Brokers->CompanyDB), Variant("N"),
                            related.empty() ? rt::VarArrayCreate({0, -1}, rt::varVariant)
                                            : rt::VarArrayOf(related)}));
        const Variant first = rt::VarArrayItem(answer, 0);
        if (!rt::VarIsArray(first))
            continue;
        try {
            SetFieldText(target, rt::VarToStr(rt::VarArrayItem(first, 0)), true);
        } catch (const std::exception&) {
            if (reported)
                continue;
            reported = true;
            const AnsiString message =
                rt::Format(text("sUDFError", "自定义栏位(%s)赋值错误，可能是类型不匹配！！"_cp936),
                           target->DisplayLabel());
            Brokers->ShowMessageCode("E", "000032", 2, false, 936, {message});
        }
    }
}

} // namespace kc
