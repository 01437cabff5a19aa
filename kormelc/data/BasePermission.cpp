// The maintenance data module's data permission check for the rows of a dataset.

#include <set>

#include "data/BaseCD.h"
#include "data/Brokers.h"
#include "lib/AlertLog.h"
#include "rt/Cp936Literal.h"
#include "rt/Exceptions.h"
#include "rt/SysUtils.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/DataSet.h"
#include "rt/data/Field.h"

namespace kc {

using rt::AnsiString;
using rt::Variant;

namespace {

// At most this many refused keys are listed.
constexpr int maxDeniedListed = 4;

// These prefixes go in front of the exception text in the alert: the first when the server call
// fails, the second when its answer cannot be read.
constexpr std::string_view askFailed = "BaseCD-876(对单身或子单身加基础数据权限时出错):"_cp936;
constexpr std::string_view readFailed =
    "BaseCD-876(解读对单身或子单身加基础数据权限的结果时出错):"_cp936;

// Values of these kinds are written bare in a condition; all others are quoted.
bool isBareValue(rt::TFieldType type) {
    // Numeric, boolean and date or time values go unquoted into the condition, as TABLE.ID=5; all
    // others go through QuotedStr, as TABLE.CODE='A01'.
    switch (type) {
    case rt::ftSmallint:
    case rt::ftInteger:
    case rt::ftWord:
    case rt::ftLargeint:
    case rt::ftAutoInc:
    case rt::ftFloat:
    case rt::ftCurrency:
    case rt::ftBCD:
    case rt::ftBoolean:
    case rt::ftDate:
    case rt::ftTime:
    case rt::ftDateTime:
        return true;
    default:
        return false;
    }
}

// Splits at commas, trims each part and drops empty ones: " A, ,B " gives A and B.
std::vector<AnsiString> names(std::string_view list) {
    std::vector<AnsiString> parts;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(',', start), list.size());
        const AnsiString part = rt::Trim(list.substr(start, end - start));
        if (!part.empty())
            parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

// The permitted keys of the answer: an array of texts, or one text of lines or ";" parts.
std::set<AnsiString> permittedKeys(const Variant& list) {
    // Keys are compared exactly with keyText, so the server's keys must carry the same padding and
    // "-" joins. Empty text parts are dropped.
    std::set<AnsiString> keys;
    if (rt::VarIsArray(list)) {
        for (int i = rt::VarArrayLowBound(list, 1); i <= rt::VarArrayHighBound(list, 1); ++i)
            keys.insert(rt::VarToStr(list.GetElement({i})));
        return keys;
    }
    const AnsiString text = rt::VarToStr(list);
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find_first_of(";\r\n", start), text.size());
        if (end > start)
            keys.insert(text.substr(start, end - start));
        start = end + 1;
    }
    return keys;
}

// A row's key text: each key field's value padded to the field's size, joined with "-".
AnsiString keyText(rt::TDataSet* dataSet, const std::vector<AnsiString>& keyFields) {
    // A missing key field adds nothing, but its "-" is still written, so later parts keep their
    // place. For example, CODE of size 6 holding "A1" and NO holding "3" give "A1    -3".
    AnsiString text;
    for (std::size_t i = 0; i < keyFields.size(); ++i) {
        if (i > 0)
            text += "-";
        const rt::TField* field = dataSet->FindField(keyFields[i]);
        if (!field)
            continue;
        AnsiString value = field->AsString();
        if (field->Size() > 0 && static_cast<int>(value.size()) < field->Size())
            value.append(static_cast<std::size_t>(field->Size()) - value.size(), ' ');
        text += value;
    }
    return text;
}

// Keeps the dataset's position and silences its controls for its lifetime.
class TPositionKept {
public:
    // The bookmark is taken before the controls are disabled. The destructor always re-enables
    // them, even when going back to the bookmark fails and is only logged.
    explicit TPositionKept(rt::TDataSet* dataSet)
        : m_dataSet(dataSet), m_bookmark(dataSet->GetBookmark()) {
        m_dataSet->DisableControls();
    }
    ~TPositionKept() {
        try {
            m_dataSet->GotoBookmark(m_bookmark);
        } catch (const std::exception& e) {
            WriteCaught("BasePermission-107", "position not restored", e);
        }
        m_dataSet->EnableControls();
    }
    TPositionKept(const TPositionKept&) = delete;
    TPositionKept& operator=(const TPositionKept&) = delete;

private:
    rt::TDataSet* m_dataSet;
    rt::TBookmark m_bookmark;
};

} // namespace

bool TdmBase::CheckBaseLimited(rt::TDataSet* dataSet, std::string_view prefix, AnsiString& denied) {
    // True means no row is refused: a null, inactive or empty dataset, a failed call or an
    // unreadable answer. In those cases denied is not touched.
    if (!dataSet || !dataSet->Active() || dataSet->IsEmpty())
        return true;
    AnsiString limitPrefix(prefix);
    // A prefix without "_" gets one added, so "A" reads the settings "A_KEY" and "A_TABLE".
    if (limitPrefix.find('_') == AnsiString::npos)
        limitPrefix += "_";
    const auto setting = [this](std::string_view name) {
        return Brokers ? Brokers->ServerSettings()->Values(name) : AnsiString();
    };
    // Prefixes of the "F" family name the detail table; its keys are read from cdsBody1.
    const bool detail = !limitPrefix.empty() && (limitPrefix[0] == 'F' || limitPrefix[0] == 'f');
    const std::vector<AnsiString> keyFields =
        names(setting(detail ? AnsiString("D11_KEY") : limitPrefix + "KEY"));
    const AnsiString table = setting(detail ? AnsiString("D11_TABLE") : limitPrefix + "TABLE");
    rt::TDataSet* master = cdsMain;
    if (detail)
        if (auto* body = dynamic_cast<rt::TDataSet*>(FindComponent("cdsBody1")))
            master = body;

    // The condition comes from the master's current record, as "TABLE.K1=5 and TABLE.K2='X'". Key
    // fields the master lacks are left out.
    AnsiString condition;
    for (const AnsiString& name : keyFields) {
        const rt::TField* field = master && master->Active() ? master->FindField(name) : nullptr;
        if (!field)
            continue;
        if (!condition.empty())
            condition += " and ";
        condition +=
            table + "." + name + "=" +
            (isBareValue(field->DataType()) ? field->AsString() : rt::QuotedStr(field->AsString()));
    }

    const int recordCount = dataSet->RecordCount();
    Variant answer;
    try {
        answer = AppServer.Call("GetBaseLimitedRecs", Variant(limitPrefix), Variant(condition),
                                Variant(recordCount));
    } catch (const std::exception& e) {
        WriteAlert(BaseLimitedAlertSource, AnsiString(askFailed) + e.what());
        return true;
    }

    try {
        // The first element is the permitted count. 0 refuses every row, a negative count or one
        // equal to recordCount permits all, and any other count comes with the permitted keys in
        // the next element.
        const int lo = rt::VarArrayLowBound(answer, 1);
        const int permitted = answer.GetElement({lo}).AsInteger();
        if (permitted == 0) {
            denied = "ALL";
            return false;
        }
        if (permitted < 0 || permitted == recordCount)
            return true;
        const std::set<AnsiString> keys = permittedKeys(answer.GetElement({lo + 1}));
        const TPositionKept kept(dataSet);
        int listed = 0;
        denied.clear();
        // The walk covers the checked dataset's rows, not the master's, and stops after four
        // refused keys.
        for (dataSet->First(); !dataSet->Eof() && listed < maxDeniedListed; dataSet->Next()) {
            const AnsiString key = keyText(dataSet, keyFields);
            if (keys.count(key))
                continue;
            if (!denied.empty())
                denied += ";";
            denied += key;
            ++listed;
        }
        // ";..." is added whenever four keys were listed, since later rows are not examined.
        if (listed == maxDeniedListed)
            denied += ";...";
        // False is returned here even if every row's key was permitted, leaving denied empty.
        return false;
    } catch (const std::exception& e) {
        WriteAlert(BaseLimitedAlertSource, AnsiString(readFailed) + e.what());
        return true;
    }
}

} // namespace kc
