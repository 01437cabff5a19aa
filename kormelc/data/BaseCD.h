#pragma once
// TdmBase: the data module behind every maintenance window. It owns the main dataset cdsMain
// (one table of the application server, fetched in packets as the user scrolls) and the
// colour rows cdsMainColor, stamps the audit columns on new and edited records, formats and
// range-checks numeric fields by currency and by the user's display options, and checks the
// user's data permissions for the rows of a dataset.
//
// The window drives it through TBaseFormHooks (its mode, the check before a post, the
// notification after a scroll); without hooks the module behaves as in browse mode and posts
// freely. The numeric handlers live in BaseNumbers.cpp, the currency digits in
// BaseCurrency.cpp, the select parsing in BaseSelect.cpp and the permission check in
// BasePermission.cpp.

#include <functional>
#include <map>
#include <memory>
#include <string_view>

#include "data/RadicalCD.h"
#include "rt/StringList.h"

namespace rt {
class TDataSource;
} // namespace rt

namespace kc {

// The window's modes: browsing, editing a record, adding one.
enum class TFormMode { Browse = 0, Edit = 1, Add = 2 };

// What the data module needs of its maintenance window.
struct TBaseFormHooks {
    // The window's current mode; Browse when unset.
    std::function<TFormMode()> Mode;
    // The window's check before a record is posted; false keeps the record in edit.
    std::function<bool()> BeforePost;
    // Told after cdsMain moved to another record; its failures are not the data module's.
    std::function<void()> AfterScroll;
};

// The four digit settings of a currency.
enum class TCurrencyDigitType { cdtPrice, cdtMoney, cdtUnitCost, cdtCostsAmount };
// The name of a digit type as CurrencyFieldMap writes it ("cdtMoney").
std::string_view CurrencyDigitTypeName(TCurrencyDigitType type);

// The digit settings of one currency (CMSMF).
struct TCurrencySetting {
    rt::AnsiString Code;
    int PriceDigits = 0;
    int MoneyDigits = 0;
    int UnitCostDigits = 0;
    int CostsAmountDigits = 0;
    int Digits(TCurrencyDigitType type) const;
};

// The alert log source of the permission check's failures.
inline constexpr std::string_view BaseLimitedAlertSource = "BaseCD-876";

class TdmBase : public TdmRadical {
    RT_CLASS(TdmBase, TdmRadical)
public:
    explicit TdmBase(rt::TComponent* owner = nullptr);
    ~TdmBase() override;

    // ---- Components (the layout's) ----
    rt::TClientDataSet* cdsMain = nullptr;
    rt::TDataSource* dsMain = nullptr;
    rt::TClientDataSet* cdsMainColor = nullptr;
    rt::TDataSource* dsMainColor = nullptr;

    // ---- State ----
    // The main table's key field names, comma-separated ("M11_KEY").
    rt::AnsiString KeyFields;
    // The main table ("M11_TABLE").
    rt::AnsiString MainTable;
    // The rows the server counts for the current query of cdsMain (read after every open).
    int ServerRecordCount = 0;
    // The window's side; its owner sets it.
    TBaseFormHooks FormHooks;
    // Fetch the next packet when the user scrolls past the last fetched row.
    bool FetchOnScroll = true;
    // The user's number display options (LoadNumberDisplayOptions).
    bool MoneyFieldAutoZero = true;
    bool MoneyFieldThousand = true;
    bool QuantityFieldAutoZero = true;
    bool QuantityFieldThousand = true;
    // The select texts' field lists and joins kept for the query window (ParseMasterSelect,
    // ParseDetailSelect).
    rt::AnsiString MasterFields;
    rt::AnsiString DetailFields;
    rt::AnsiString DetailJoin;

    // FIELD=p.s lines: the declared precision and scale of numeric fields.
    rt::TStringList* NumberPrecisions() const { return m_numberPrecisions.get(); }
    // class index=field list; the decimals of a class are its entry's object (an integer
    // stored with AddNumberClass) or else the index itself.
    rt::TStringList* NumberClasses() const { return m_numberClasses.get(); }
    // component||digit type=dataset:field,field;dataset:field: the listed fields take their
    // decimals from the currency code in the named field, or from system setting "SYS003"
    // for that name.
    rt::TStringList* CurrencyFieldMap() const { return m_currencyFieldMap.get(); }
    // Field names whose decimals are system setting "sys068".
    rt::AnsiString PriceFields;

    // Registration for descendant data modules; fields lists are "dataset:field,field".
    void AddNumberClass(int classIndex, std::string_view fields, int decimals = -1);
    void AddCurrencyFields(std::string_view component, TCurrencyDigitType type,
                           std::string_view fields);

    // ---- Virtual operations ----
    virtual void NewRecordHook() {}
    // Stamps the audit columns of the dataset's current record (see BaseCD.cpp).
    virtual void StampAudit(rt::TDataSet* dataSet);
    // True when MIDAS's address is exactly "127.0.0.1".
    virtual bool IsLocalServer() const;
    // Stores KeyFields unless it is the same ignoring case.
    virtual void SetKeyFields(std::string_view names);
    virtual void ParseMasterSelect(std::string_view text);
    virtual void ParseDetailSelect(std::string_view text);
    virtual void AfterOpenHook() {}
    // Adds name=p.s for each NUMFD row of the key not yet listed.
    virtual void LoadNumberPrecisions(std::string_view key);
    virtual void RebindCurrencyFormats(rt::TDataSet* dataSet, rt::TField* field,
                                       std::string_view code);
    // Gives a currency field an OnChange handler re-binding its amounts, unless it has one.
    virtual void BindCurrencyChange(rt::TField* field);
    // The user's data permission for the rows of dataSet; denied lists the refused keys (or
    // "ALL"). Failures are logged and pass.
    virtual bool CheckBaseLimited(rt::TDataSet* dataSet, std::string_view prefix,
                                  rt::AnsiString& denied);
    virtual bool CheckDataPermission() { return true; }

    // The packet size, the main table and its keys, cdsMain open, the audit labels and the
    // colour rows; true when cdsMain is open.
    bool AfterConnect() override;
    // Finalises the pending audit flags of the record and its nested details, then sends the
    // change log with no tolerated errors.
    bool ApplyDataSet(rt::TClientDataSet* dataSet) override;

    // ---- Numbers ----
    // The decimals of a field: price fields, number classes, currency fields; -1 otherwise.
    int GetDecimals(std::string_view fieldName);
    // The digits of a currency (cached from the server); -1 without a code or a broker.
    int GetCurrencyDigits(std::string_view code, TCurrencyDigitType type);
    // Binds display, edit format and entry handlers to the numeric fields of a
    // "component:field,field;component:field" list.
    void BindNumberFormats(std::string_view list, int decimals, bool money);
    // Re-binds each currency field of CurrencyFieldMap with its current value.
    void ApplyCurrencyBindings();
    // The user's "NumberFieldsSetting" options; failures leave them as they were.
    void LoadNumberDisplayOptions();

    // ---- Handlers (published) ----
    void cdsMainNewRecord(rt::TDataSet* DataSet);
    void cdsMainAfterEdit(rt::TDataSet* DataSet);
    void cdsMainBeforePost(rt::TDataSet* DataSet);
    void cdsMainBeforeScroll(rt::TDataSet* DataSet);
    void cdsMainAfterScroll(rt::TDataSet* DataSet);
    void cdsMainBeforeOpen(rt::TDataSet* DataSet);
    void cdsMainAfterOpen(rt::TDataSet* DataSet);
    void MoneyFieldGetText(rt::TField* Sender, rt::AnsiString& Text, bool DisplayText);
    void QuantityFieldGetText(rt::TField* Sender, rt::AnsiString& Text, bool DisplayText);
    void NumberFieldSetText(rt::TField* Sender, const rt::AnsiString& Text);
    void CurrencyFieldChange(rt::TField* Sender);

    static std::string_view Layout();

protected:
    // The decimals stored with the NumberClasses entry of classIndex; -1 when none is stored.
    int StoredClassDecimals(int classIndex) const;

private:
    void bindBaseComponents();
    void numberGetText(rt::TField* field, rt::AnsiString& text, bool money);
    int priceDecimals();
    // Rule 3 of GetDecimals alone; -1 when the field is no listed currency amount.
    int currencyDecimals(std::string_view fieldName);
    int classDecimals(std::string_view fieldName) const;
    // A currency field named in CurrencyFieldMap: a field component of the module, else a
    // field of the open cdsMain.
    rt::TField* currencyField(std::string_view source) const;

    std::unique_ptr<rt::TStringList> m_numberPrecisions;
    std::unique_ptr<rt::TStringList> m_numberClasses;
    std::unique_ptr<rt::TStringList> m_currencyFieldMap;
    // The decimals stored with NumberClasses entries, by entry name.
    std::map<rt::AnsiString, int> m_classDecimals;
    std::map<rt::AnsiString, TCurrencySetting> m_currencySettings;
    // "sys068" once read; -2 before.
    int m_priceDecimals = -2;
};

// True when word occurs in list as a whole word (delimited by the text's ends, space, comma,
// colon, semicolon, CR or LF), ignoring case.
bool ContainsWord(std::string_view list, std::string_view word);

} // namespace kc
