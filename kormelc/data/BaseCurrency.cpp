// The maintenance data module's currency digits and the re-binding of amounts to a currency.

#include <array>
#include <vector>

#include "data/BaseCD.h"
#include "data/Brokers.h"
#include "rt/SysUtils.h"
#include "rt/VariantItems.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/DataSet.h"
#include "rt/data/Field.h"

namespace kc {

using rt::AnsiString;
using rt::Variant;

namespace {

// The order in which every loop here tries the digit types; each is matched to a CurrencyFieldMap
// key by the name CurrencyDigitTypeName gives it.
constexpr std::array<TCurrencyDigitType, 4> digitTypes = {
    TCurrencyDigitType::cdtPrice, TCurrencyDigitType::cdtMoney, TCurrencyDigitType::cdtUnitCost,
    TCurrencyDigitType::cdtCostsAmount};

// Passed with the query to the SimpleSql call; the row is read in this order, with row[0] as the
// code and row[1] to row[4] as the price, money, unit cost and costs amount digits.
constexpr std::string_view currencyColumns = "MF001,MF003,MF004,MF005,MF006";
// Two bars part a CurrencyFieldMap key into its component and digit type.
constexpr std::string_view keySeparator = "||";

// The component part of a CurrencyFieldMap key.
AnsiString sourceOf(const AnsiString& key) {
    // A key without "||" has no separator to find, so the whole key comes back; "CURR||cdtMoney"
    // gives "CURR".
    return key.substr(0, key.find(keySeparator));
}

// Empty, null or non-numeric values count as 0 digits; " 2 " gives 2.
int digitsOf(const Variant& v) {
    return rt::VarIsEmptyOrNull(v) ? 0 : rt::StrToIntDef(rt::Trim(rt::VarToStr(v)), 0);
}

} // namespace

// These names are written into CurrencyFieldMap keys and matched back with SameText, so changing
// one stops existing entries from matching; an out-of-range value gives an empty name.
std::string_view CurrencyDigitTypeName(TCurrencyDigitType type) {
    switch (type) {
    case TCurrencyDigitType::cdtPrice:
        return "cdtPrice";
    case TCurrencyDigitType::cdtMoney:
        return "cdtMoney";
    case TCurrencyDigitType::cdtUnitCost:
        return "cdtUnitCost";
    case TCurrencyDigitType::cdtCostsAmount:
        return "cdtCostsAmount";
    }
    return {};
}

// An out-of-range type gives -1, the same value callers get for "no decimals known".
int TCurrencySetting::Digits(TCurrencyDigitType type) const {
    switch (type) {
    case TCurrencyDigitType::cdtPrice:
        return PriceDigits;
    case TCurrencyDigitType::cdtMoney:
        return MoneyDigits;
    case TCurrencyDigitType::cdtUnitCost:
        return UnitCostDigits;
    case TCurrencyDigitType::cdtCostsAmount:
        return CostsAmountDigits;
    }
    return -1;
}

// Builds "component||type=fields" without checking for an existing entry; ("CURR", cdtMoney,
// "cdsMain:AMT,TAX") adds "CURR||cdtMoney=cdsMain:AMT,TAX".
void TdmBase::AddCurrencyFields(std::string_view component, TCurrencyDigitType type,
                                std::string_view fields) {
    m_currencyFieldMap->Add(AnsiString(component) + AnsiString(keySeparator) +
                            AnsiString(CurrencyDigitTypeName(type)) + "=" + AnsiString(fields));
}

// The cache is keyed by the upper-cased code, so "usd" and "USD" share one server query. The -1
// results for a missing code or broker are not cached.
int TdmBase::GetCurrencyDigits(std::string_view code, TCurrencyDigitType type) {
    if (code.empty() || !Brokers)
        return -1;
    const AnsiString key = rt::UpperCase(code);
    auto cached = m_currencySettings.find(key);
    if (cached == m_currencySettings.end()) {
        // The code is quoted, not pasted: a quote in it cannot end the literal.
        const AnsiString sql =
            "select top 1 MF001,MF003,MF004,MF005,MF006 from $$CMSMF CMSMF where MF001=" +
            rt::QuotedStr(code);
        // Every returned row is cached under its own trimmed, upper-cased code, so the lookup that
        // follows finds the requested code even when the server spells it in other case.
        const Variant answer = Brokers->CallCounter(
            "SimpleSql", rt::VarArrayOf({Variant(sql), Variant(currencyColumns),
                                         Variant(Brokers->CompanyDB), Variant("N")}));
        for (const std::vector<Variant>& row : rt::VarTableRows(answer, 5)) {
            TCurrencySetting setting;
            setting.Code = rt::Trim(rt::VarToStr(row[0]));
            setting.PriceDigits = digitsOf(row[1]);
            setting.MoneyDigits = digitsOf(row[2]);
            setting.UnitCostDigits = digitsOf(row[3]);
            setting.CostsAmountDigits = digitsOf(row[4]);
            m_currencySettings[rt::UpperCase(setting.Code)] = setting;
        }
        cached = m_currencySettings.find(key);
        // An unknown currency is asked once: it keeps all-zero digits.
        if (cached == m_currencySettings.end())
            cached = m_currencySettings.emplace(key, TCurrencySetting{key}).first;
    }
    // A cached setting answers every digit type without another server call.
    return cached->second.Digits(type);
}

// The first entry whose field list holds fieldName as a whole word decides. Because colons and
// commas delimit words, "AMT" is found in "cdsMain:AMT,TAX". A type name that matches no digit
// type gives -1 without trying later entries.
int TdmBase::currencyDecimals(std::string_view fieldName) {
    for (int i = 0; i < m_currencyFieldMap->Count(); ++i) {
        if (!ContainsWord(m_currencyFieldMap->ValueFromIndex(i), fieldName))
            continue;
        const AnsiString key = m_currencyFieldMap->Names(i);
        const auto bars = key.find(keySeparator);
        if (bars == AnsiString::npos)
            continue;
        const AnsiString source = sourceOf(key);
        const AnsiString typeName = key.substr(bars + keySeparator.size());
        AnsiString code;
        // The "SYS003" source reads the code from the system setting. Any other source reads the
        // current text of its field. A source with no field leaves the code empty, which gives -1.
        if (rt::SameText(source, "SYS003")) {
            code = Brokers ? Brokers->GetSysValue("SYS003") : AnsiString();
        } else if (rt::TField* field = currencyField(source)) {
            code = rt::Trim(field->AsString());
        }
        for (TCurrencyDigitType type : digitTypes)
            if (rt::SameText(typeName, CurrencyDigitTypeName(type)))
                return GetCurrencyDigits(rt::Trim(code), type);
        return -1;
    }
    return -1;
}

// Given a field, only that field is rebound, and only when it belongs to dataSet. Without one,
// every field-backed source is rebound, filtered by dataSet unless dataSet is null. An empty code
// makes each field use its own text.
void TdmBase::RebindCurrencyFormats(rt::TDataSet* dataSet, rt::TField* field,
                                    std::string_view code) {
    std::vector<rt::TField*> currencyFields;
    if (field) {
        if (field->DataSet() == dataSet)
            currencyFields.push_back(field);
    } else {
        for (int i = 0; i < m_currencyFieldMap->Count(); ++i) {
            const AnsiString source = sourceOf(m_currencyFieldMap->Names(i));
            if (rt::SameText(source, "SYS003"))
                continue;
            rt::TField* found = currencyField(source);
            if (found && (!dataSet || found->DataSet() == dataSet))
                currencyFields.push_back(found);
        }
    }
    for (rt::TField* currency : currencyFields) {
        const AnsiString fieldCode =
            code.empty() ? rt::Trim(currency->AsString()) : AnsiString(code);
        for (TCurrencyDigitType type : digitTypes) {
            const AnsiString suffix =
                AnsiString(keySeparator) + AnsiString(CurrencyDigitTypeName(type));
            // The component name is tried before FieldName; a field component "fldCurr" over
            // column "CURR" tries "fldCurr||cdtPrice" and then "CURR||cdtPrice".
            int index = currency->Name().empty()
                            ? -1
                            : m_currencyFieldMap->IndexOfName(currency->Name() + suffix);
            if (index < 0)
                index = m_currencyFieldMap->IndexOfName(currency->FieldName() + suffix);
            if (index >= 0)
                BindNumberFormats(m_currencyFieldMap->ValueFromIndex(index),
                                  GetCurrencyDigits(fieldCode, type), true);
        }
    }
}

// A module component wins over a cdsMain field of the same name. cdsMain is consulted only while
// it is open, so before AfterConnect opens it only component fields resolve.
rt::TField* TdmBase::currencyField(std::string_view source) const {
    if (auto* field = dynamic_cast<rt::TField*>(FindComponent(source)))
        return field;
    return cdsMain && cdsMain->Active() ? cdsMain->FindField(source) : nullptr;
}

// A field that already has an OnChange handler keeps it and is not rebound when its currency
// changes.
void TdmBase::BindCurrencyChange(rt::TField* field) {
    if (field && !field->OnChange.Assigned())
        field->OnChange = rt::TFieldNotifyEvent::bind<&TdmBase::CurrencyFieldChange>(this);
}

// Passing the sender's own dataset makes the field filter in RebindCurrencyFormats always pass.
void TdmBase::CurrencyFieldChange(rt::TField* Sender) {
    RebindCurrencyFormats(Sender->DataSet(), Sender, rt::Trim(Sender->AsString()));
}

// Runs after cdsMain opens. One source can have up to four entries, one per digit type, and a
// single RebindCurrencyFormats call already covers all of them, so done skips repeats regardless
// of case.
void TdmBase::ApplyCurrencyBindings() {
    std::vector<AnsiString> done;
    for (int i = 0; i < m_currencyFieldMap->Count(); ++i) {
        const AnsiString key = m_currencyFieldMap->Names(i);
        const AnsiString source = sourceOf(key);
        if (rt::SameText(source, "SYS003")) {
            // The local currency never changes: its amounts are bound once with its digits.
            for (TCurrencyDigitType type : digitTypes)
                if (rt::SameText(key.substr(source.size() + keySeparator.size()),
                                 CurrencyDigitTypeName(type)))
                    BindNumberFormats(
                        m_currencyFieldMap->ValueFromIndex(i),
                        GetCurrencyDigits(Brokers ? Brokers->GetSysValue("SYS003") : AnsiString(),
                                          type),
                        true);
            // SYS003 entries are never added to done, so each of them is bound separately.
            continue;
        }
        bool seen = false;
        for (const AnsiString& name : done)
            seen = seen || rt::SameText(name, source);
        if (seen)
            continue;
        done.push_back(source);
        // A source that resolves to no field is still recorded in done and then skipped without
        // notice.
        if (rt::TField* field = currencyField(source))
            RebindCurrencyFormats(field->DataSet(), field, rt::Trim(field->AsString()));
    }
}

} // namespace kc
