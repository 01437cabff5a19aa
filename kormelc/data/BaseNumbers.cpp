// The maintenance data module's numeric fields: their decimals, display and entry handlers,
// the declared precisions and the user's display options.

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <vector>

#include "data/BaseCD.h"
#include "data/Brokers.h"
#include "lib/AlertLog.h"
#include "lib/NumUtils.h"
#include "lib/PropUtils.h"
#include "rt/SysUtils.h"
#include "rt/VariantItems.h"
#include "rt/data/DataSet.h"
#include "rt/data/Field.h"
#include "rt/data/FieldTypes.h"

namespace kc {

using rt::AnsiString;
using rt::Variant;

namespace {

// ContainsWord splits field lists at any of these characters, so a list may mix spaces, commas,
// colons, semicolons and line breaks, as in "Qty, Price;Amt".
constexpr std::string_view wordDelimiters = " ,:;\r\n";
// Decimals of "sys068" when the setting is absent.
constexpr int defaultPriceDecimals = 3;

// Only fields whose runtime type derives from TNumericField count, so NumberFieldSetText leaves
// every other field untouched.
bool isNumeric(const rt::TField* field) {
    return dynamic_cast<const rt::TNumericField*>(field) != nullptr;
}

// The parts of s between any of the delimiters, empty parts left out.
std::vector<std::string_view> split(std::string_view s, std::string_view delimiters) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // The loop runs while start equals the size as well, so the last part is kept; npos from
    // find_first_of is clamped to the size. For example, split("a,,b", ",") yields "a", skips the
    // empty part between the commas, then yields "b" and stops at start 5.
    while (start <= s.size()) {
        const std::size_t end = std::min(s.find_first_of(delimiters, start), s.size());
        if (end > start)
            parts.push_back(s.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The display format for decimals: thousands separator and optional decimals as the options say.
AnsiString displayFormat(int decimals, bool thousand, bool autoZero) {
    // Decimals 2 with both options on gives "#,##0.00"; with autoZero off it gives "#,##0.##", so
    // trailing zeros are dropped.
    return AnsiString("#") + (thousand ? "," : "") + "##0." +
           AnsiString(static_cast<std::size_t>(decimals), autoZero ? '0' : '#');
}

} // namespace

// The match is case-insensitive and needs a whole part, so "price" is found in "Qty, Price" but
// "Pri" is not. An empty word never matches.
bool ContainsWord(std::string_view list, std::string_view word) {
    if (word.empty())
        return false;
    for (std::string_view part : split(list, wordDelimiters))
        if (rt::SameText(part, word))
            return true;
    return false;
}

// The class is stored as "index=fields" and looked up by its first matching entry. A negative
// decimals is not stored, so classDecimals falls back to reading the index itself as the count:
// AddNumberClass(4, "Qty", -1) gives "Qty" 4 decimals.
void TdmBase::AddNumberClass(int classIndex, std::string_view fields, int decimals) {
    const AnsiString name = rt::IntToStr(classIndex);
    m_numberClasses->Add(name + "=" + AnsiString(fields));
    if (decimals >= 0)
        m_classDecimals[name] = decimals;
}

int TdmBase::priceDecimals() {
    // The setting is read only while the field holds -2 and is cached after that, including the
    // default of 3 when Brokers is null or the value does not parse.
    if (m_priceDecimals == -2) {
        const AnsiString value = Brokers ? rt::Trim(Brokers->GetSysValue("sys068")) : AnsiString();
        m_priceDecimals =
            value.empty() ? defaultPriceDecimals : rt::StrToIntDef(value, defaultPriceDecimals);
    }
    return m_priceDecimals;
}

// Returns -1 when AddNumberClass was given a negative count for this class, or the class was never
// added.
int TdmBase::StoredClassDecimals(int classIndex) const {
    const auto stored = m_classDecimals.find(rt::IntToStr(classIndex));
    return stored != m_classDecimals.end() ? stored->second : -1;
}

// The first class listing the field wins. Its stored count is used, else its trimmed name parsed
// as a number, else -1. The result is also -1 when no class lists the field.
int TdmBase::classDecimals(std::string_view fieldName) const {
    for (int i = 0; i < m_numberClasses->Count(); ++i) {
        if (!ContainsWord(m_numberClasses->ValueFromIndex(i), fieldName))
            continue;
        const AnsiString name = m_numberClasses->Names(i);
        const auto stored = m_classDecimals.find(name);
        return stored != m_classDecimals.end() ? stored->second
                                               : rt::StrToIntDef(rt::Trim(name), -1);
    }
    return -1;
}

// The lookup runs in this order: price fields, then any number class, then the currency decimals.
// The loop only tests membership; classDecimals repeats the search to get the count.
int TdmBase::GetDecimals(std::string_view fieldName) {
    if (ContainsWord(PriceFields, fieldName))
        return priceDecimals();
    for (int i = 0; i < m_numberClasses->Count(); ++i)
        if (ContainsWord(m_numberClasses->ValueFromIndex(i), fieldName))
            return classDecimals(fieldName);
    return currencyDecimals(fieldName);
}

void TdmBase::numberGetText(rt::TField* field, AnsiString& text, bool money) {
    const AnsiString plain = field->AsString();
    // A field whose string value is empty, such as a null field, shows as blank rather than 0.
    if (plain.empty()) {
        text.clear();
        return;
    }
    int decimals = -1;
    // Money fields take their decimals only from the currency, and other fields never fall back to
    // it. A negative count shows the plain string.
    if (money) {
        decimals = currencyDecimals(field->FieldName());
    } else if (ContainsWord(PriceFields, field->FieldName())) {
        decimals = priceDecimals();
    } else {
        decimals = classDecimals(field->FieldName());
    }
    if (decimals < 0) {
        text = plain;
        return;
    }
    const double value = field->AsFloat();
    // Money values are rounded with RoundFloat before formatting; quantities are left to the
    // format. For example, 1234.5 with 2 decimals and both money options on shows "1,234.50".
    text = money
               ? rt::FormatFloat(displayFormat(decimals, MoneyFieldThousand, MoneyFieldAutoZero),
                                 RoundFloat(decimals, value))
               : rt::FormatFloat(
                     displayFormat(decimals, QuantityFieldThousand, QuantityFieldAutoZero), value);
}

// The third argument is not read, so display and edit text get the same formatting.
void TdmBase::MoneyFieldGetText(rt::TField* Sender, AnsiString& Text, bool) {
    numberGetText(Sender, Text, true);
}

void TdmBase::QuantityFieldGetText(rt::TField* Sender, AnsiString& Text, bool) {
    numberGetText(Sender, Text, false);
}

// list has the form "dataSet:field,field;dataSet:field". The edit format keeps decimals+1
// characters of ".####…", so 2 gives "##0.##". The 22-character cap allows at most 21 places, and
// a negative count gives 7 optional places.
void TdmBase::BindNumberFormats(std::string_view list, int decimals, bool money) {
    static constexpr std::string_view editDecimals = ".#####################";
    const AnsiString editFormat =
        decimals < 0 ? AnsiString("##0.#######")
                     : "##0" + AnsiString(editDecimals.substr(
                                   0, std::min<std::size_t>(static_cast<std::size_t>(decimals) + 1,
                                                            editDecimals.size())));
    const auto getText = money ? rt::TFieldGetTextEvent::bind<&TdmBase::MoneyFieldGetText>(this)
                               : rt::TFieldGetTextEvent::bind<&TdmBase::QuantityFieldGetText>(this);
    const auto setText = rt::TFieldSetTextEvent::bind<&TdmBase::NumberFieldSetText>(this);
    // An entry without a colon, or naming no dataset component, is skipped.
    for (std::string_view entry : split(list, ";")) {
        const auto colon = entry.find(':');
        if (colon == std::string_view::npos)
            continue;
        auto* dataSet =
            dynamic_cast<rt::TDataSet*>(FindComponent(rt::Trim(entry.substr(0, colon))));
        if (!dataSet)
            continue;
        // Binding touches no record; the dataset's own handlers stay out of it.
        const TSavedDataSetEvents saved = SaveDataSetEvents(dataSet);
        for (std::string_view name : split(entry.substr(colon + 1), ",")) {
            // Names that are not numeric fields of that dataset are skipped.
            auto* field = dynamic_cast<rt::TNumericField*>(dataSet->FindField(rt::Trim(name)));
            if (!field)
                continue;
            // Handlers already assigned are kept, so a field bound twice keeps its first money or
            // quantity handler; the edit format is overwritten every time.
            if (!field->OnGetText.Assigned())
                field->OnGetText = getText;
            field->SetEditFormat(editFormat);
            if (!field->OnSetText.Assigned())
                field->OnSetText = setText;
        }
        RestoreDataSetEvents(dataSet, saved);
    }
}

void TdmBase::NumberFieldSetText(rt::TField* Sender, const AnsiString& Text) {
    if (!isNumeric(Sender))
        return;
    // Commas are dropped as thousands separators. Empty or unparsable input becomes 0 instead of
    // raising.
    const AnsiString typed = rt::Trim(rt::StringReplace(Text, ",", "", rt::rfReplaceAll));
    double value = typed.empty() ? 0.0 : rt::StrToFloatDef(typed, 0.0);
    const int decimals = GetDecimals(Sender->FieldName());
    if (decimals >= 0)
        value = RoundFloat(decimals, value);

    // Values are "precision.scale" as LoadNumberPrecisions stores them. A missing dot means scale
    // 0.
    const AnsiString precision = rt::Trim(m_numberPrecisions->Values(Sender->FieldName()));
    if (!precision.empty()) {
        const auto dot = precision.find('.');
        const int p = rt::StrToIntDef(precision.substr(0, dot), 0);
        const int s = dot == AnsiString::npos ? 0 : rt::StrToIntDef(precision.substr(dot + 1), 0);
        // The limit has p-s nines before the point and min(decimals, s) after it. For example,
        // "10.2" with 2 decimals gives 99999999.99, and with decimals -1 the limit is 99999999.
        if (p - s > 0) {
            AnsiString limitText(static_cast<std::size_t>(p - s), '9');
            const int fraction = std::min(decimals, s);
            if (decimals > 0 && fraction > 0)
                limitText += "." + AnsiString(static_cast<std::size_t>(fraction), '9');
            const double limit = rt::StrToFloatDef(limitText, 0.0);
            const auto refuse = [&](std::string_view code, const AnsiString& shown) {
                if (Brokers)
                    Brokers->ShowMessageCode("E", code, 2, false, 936,
                                             {Sender->DisplayLabel(), shown});
                // A refused value becomes 0 whether or not a message could be shown, and the 0 is
                // still written below.
                value = 0;
            };
            if (value > limit)
                refuse("100280", limitText);
            else if (value < -limit)
                refuse("100288", "-" + limitText);
        }
    }
    Sender->SetAsFloat(value);
}

// Rows of the NUMFD query are read as name, precision and scale. A name already present, from this
// load or an earlier one, keeps its first entry.
void TdmBase::LoadNumberPrecisions(std::string_view key) {
    if (!Brokers)
        return;
    Variant result;
    // A failed query or a non-array result leaves the precisions unchanged.
    if (!Brokers->QueryData("NUMFD", "01", result, rt::VarArrayOf({Variant(key)})) ||
        !rt::VarIsArray(result))
        return;
    for (const std::vector<Variant>& row : rt::VarTableRows(result, 3)) {
        const AnsiString name = rt::Trim(rt::VarToStr(row[0]));
        if (name.empty() || m_numberPrecisions->IndexOfName(name) >= 0)
            continue;
        m_numberPrecisions->Add(name + "=" + rt::Trim(rt::VarToStr(row[1])) + "." +
                                rt::Trim(rt::VarToStr(row[2])));
    }
}

void TdmBase::LoadNumberDisplayOptions() {
    if (!Brokers)
        return;
    try {
        const Variant answer = Brokers->CallCounter(
            "GetUserDefine",
            rt::VarArrayOf({Variant(Brokers->CompanyID), Variant(Brokers->UserID),
                            Variant(Brokers->ProgID), Variant("NumberFieldsSetting")}));
        // Only a string answer is parsed. Any other type, an empty text or unparsable XML leaves
        // the options as they were.
        if (rt::VarType(answer) != rt::varOleStr && rt::VarType(answer) != rt::varString)
            return;
        const AnsiString text = rt::VarToStr(answer);
        if (text.empty())
            return;
        pugi::xml_document document;
        if (!document.load_buffer(text.data(), text.size(), pugi::parse_default))
            return;
        const auto option = [&](const char* name) {
            const pugi::xml_node node =
                document.select_node(pugi::xpath_query((AnsiString("//") + name).c_str())).node();
            // An option is true when its element is absent or its text is "True" in any case; any
            // other text makes it false. For example, a document holding only
            // MoneyFieldThousand=False turns that one off and the other three on.
            return !node || rt::SameText(rt::Trim(node.text().as_string()), "True");
        };
        // All four are read before any is assigned, so a throw inside option() changes none of
        // them.
        const std::array<bool, 4> options = {
            option("MoneyFieldAutoZero"), option("MoneyFieldThousand"),
            option("QuantityFieldAutoZero"), option("QuantityFieldThousand")};
        MoneyFieldAutoZero = options[0];
        MoneyFieldThousand = options[1];
        QuantityFieldAutoZero = options[2];
        QuantityFieldThousand = options[3];
    } catch (const std::exception& e) {
        // The options stay as they were.
        WriteCaught("BaseNumbers-261", "NumberFieldsSetting not read", e);
    }
}

} // namespace kc
