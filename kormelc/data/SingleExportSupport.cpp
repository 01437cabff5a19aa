// What the spreadsheet exports take from the single-table data module: all rows fetched, the
// decimals of number classes, the display text of combo-box codes, and the local currency's
// formats.

#include "data/Brokers.h"
#include "data/SingleCD.h"
#include "rt/SysUtils.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/DataSource.h"
#include "rt/data/Field.h"
#include "rt/ui/DBCtrls.h"

namespace kc {

using rt::AnsiString;

namespace {

// Classes 0 to 10 inclusive are tried in order, and the first class whose word list contains the
// field wins.
constexpr int lastNumberClass = 10;
constexpr TCurrencyDigitType digitTypes[] = {
    TCurrencyDigitType::cdtPrice, TCurrencyDigitType::cdtMoney, TCurrencyDigitType::cdtUnitCost,
    TCurrencyDigitType::cdtCostsAmount};

} // namespace

void TdmSingle::FetchAll(rt::TClientDataSet* dataSet) {
    if (!dataSet || !dataSet->Active())
        return;
    // Packets are fetched until a call returns no records. The cursor then moves to the first row
    // so the caller can walk every record.
    while (dataSet->GetNextPacket() > 0) {
    }
    dataSet->First();
}

int TdmSingle::GetClassDecimals(std::string_view fieldName, int defaultValue) const {
    for (int c = 0; c <= lastNumberClass; ++c) {
        const int entry = NumberClasses()->IndexOfName(rt::IntToStr(c));
        if (entry < 0 || !ContainsWord(NumberClasses()->ValueFromIndex(entry), fieldName))
            continue;
        const int stored = StoredClassDecimals(c);
        // A stored value of 0 or more is used as the decimals. Otherwise the class number itself
        // is the decimals, so class 3 with no stored value gives 3.
        return stored >= 0 ? stored : c;
    }
    return defaultValue;
}

void TdmSingle::GetComboDisplayText(rt::TDataSet* dataSet, AnsiString& text, std::string_view value,
                                    std::string_view fieldName) const {
    // The value itself is the result unless a matching combo item is found; an empty value or an
    // ownerless module returns it unchanged.
    text = AnsiString(value);
    const rt::TComponent* form = Owner();
    if (!form || value.empty())
        return;
    // Only the first combo box on the owner that is bound to this field of this dataset is
    // searched. If no item matches, the value is kept.
    for (int i = 0; i < form->ComponentCount(); ++i) {
        const auto* combo = dynamic_cast<const rt::TDBComboBox*>(form->Components(i));
        if (!combo || !rt::SameText(combo->DataField(), fieldName) || !combo->DataSource() ||
            combo->DataSource()->DataSet() != dataSet)
            continue;
        const rt::TStrings* items = combo->Items();
        for (int k = 0; k < items->Count(); ++k) {
            const AnsiString item = items->Strings(k);
            // An item matches when it contains the value anywhere in it, and the text before its
            // first tab is returned. For example, the item "Open\tO" with the value "O" gives
            // "Open".
            if (item.find(value) == AnsiString::npos)
                continue;
            text = item.substr(0, item.find('\t'));
            return;
        }
        return;
    }
}

void TdmSingle::BindSystemCurrencyFormats() {
    const AnsiString code = Brokers ? Brokers->GetSysValue("SYS003") : AnsiString();
    // Each of the four digit types binds the fields listed under its "SYS003||" entry in
    // CurrencyFieldMap to the digits of the local currency; a type with no entry is skipped.
    for (TCurrencyDigitType type : digitTypes) {
        const int entry =
            CurrencyFieldMap()->IndexOfName("SYS003||" + AnsiString(CurrencyDigitTypeName(type)));
        if (entry >= 0)
            BindNumberFormats(CurrencyFieldMap()->ValueFromIndex(entry),
                              GetCurrencyDigits(code, type), true);
    }
}

} // namespace kc
