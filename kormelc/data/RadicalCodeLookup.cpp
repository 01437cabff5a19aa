// The root data module's code field handlers: a typed code stored as it is or replaced by the
// first code of the host's pick-list, as the family's system setting says.

#include "data/Brokers.h"
#include "data/RadicalCD.h"
#include "lib/StrUtils.h"
#include "rt/SysUtils.h"
#include "rt/VariantItems.h"
#include "rt/data/Field.h"

namespace kc {

using rt::AnsiString;
using rt::Variant;

namespace {

struct CodeFamilyInfo {
    std::string_view Setting;
    std::string_view Table;
    std::string_view QueryNo;
};

CodeFamilyInfo familyInfo(TCodeFamily family) {
    switch (family) {
    case TCodeFamily::Item:
        return {"SYS053", "INVMB", "63"};
    case TCodeFamily::Customer:
        return {"SYS054", "COPMA", "61"};
    case TCodeFamily::Provider:
        return {"SYS055", "PURMA", ""};
    case TCodeFamily::Cost:
        return {"SYS056", "ACTMA", "66"};
    }
    return {};
}

// The query number after queryNo, as wide as it ("01" gives "02"); queryNo itself when it is no
// number.
AnsiString nextQueryNo(std::string_view queryNo) {
    const int number = ReadDecimal(queryNo);
    if (number < 0)
        return AnsiString(queryNo);
    return IntToZeroStr(static_cast<int>(queryNo.size()), number + 1);
}

// The first value of the pick-list's first row; Empty without rows.
Variant firstPicked(const Variant& answer) {
    // A list of single values answers its first value.
    const Variant row = rt::VarArrayItem(answer, 0);
    if (rt::VarArrayDimCount(answer) == 1 && !rt::VarIsArray(row))
        return row;
    return rt::VarTableCell(answer, 0, 0);
}

} // namespace

void TdmRadical::BarCodeFieldSetText(rt::TField* Sender, const AnsiString& Text) {
    CodeFieldSetText(TCodeFamily::Item, Sender, Text, {}, {});
}

void TdmRadical::CustomerFieldSetText(rt::TField* Sender, const AnsiString& Text) {
    CodeFieldSetText(TCodeFamily::Customer, Sender, Text, {}, {});
}

void TdmRadical::ProviderFieldSetText(rt::TField* Sender, const AnsiString& Text) {
    CodeFieldSetText(TCodeFamily::Provider, Sender, Text, {}, {});
}

void TdmRadical::CostFieldSetText(rt::TField* Sender, const AnsiString& Text) {
    CodeFieldSetText(TCodeFamily::Cost, Sender, Text, {}, {});
}

void TdmRadical::CodeFieldSetText(TCodeFamily family, rt::TField* field, const AnsiString& text,
                                  std::string_view table, std::string_view queryNo,
                                  const Variant& values) {
    const bool item = family == TCodeFamily::Item;
    if (text.empty()) {
        if (item)
            field->Clear();
        else
            field->SetAsString("");
        return;
    }
    auto lookup = [&](std::string_view lookupTable, std::string_view number) {
        TLookupRequest request;
        request.Table = AnsiString(lookupTable);
        request.QueryNo = AnsiString(number);
        request.TypedText = text;
        // The typed text filters the list; the caller's values fill the query's placeholders.
        if (rt::VarIsArray(values)) {
            Variant converted = values;
            for (int i = rt::VarArrayLowBound(values, 1); i <= rt::VarArrayHighBound(values, 1);
                 ++i)
                converted.PutElement({i}, Variant(ToDBText(rt::VarToStr(values.GetElement({i})))));
            request.FilterValues = converted;
        }
        return Brokers ? firstPicked(Brokers->OpenLookup(request)) : Variant();
    };

    if (item && BarcodeMode && BarcodeMode() == "2") {
        const Variant code = lookup("INVMH", "01");
        if (!code.IsEmpty()) {
            field->SetAsString(rt::VarToStr(code));
            field->FocusControl();
            return;
        }
    }
    const CodeFamilyInfo info = familyInfo(family);
    const AnsiString setting = Brokers ? Brokers->GetSysValue(info.Setting) : AnsiString();
    if (setting == "1") {
        field->SetAsString(ToDBText(text));
        return;
    }
    // Items know only the settings "1" to "3"; any other leaves the field as it is.
    if (item && setting != "2" && setting != "3")
        return;
    AnsiString number(queryNo.empty() ? info.QueryNo : queryNo);
    // The customer family always asks its own query.
    if (family == TCodeFamily::Customer)
        number = AnsiString(info.QueryNo);
    if (setting == "2")
        number = nextQueryNo(number);
    const Variant code = lookup(table.empty() ? info.Table : table, number);
    field->SetAsString(code.IsEmpty() ? ToDBText(text) : rt::VarToStr(code));
    field->FocusControl();
}

} // namespace kc
