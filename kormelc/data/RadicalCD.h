#pragma once
// TdmRadical: the root data module of every maintenance window, here its connection part: the
// socket connection MIDAS to the application server, the lookup server's connection
// scLookUpData, the saved-condition dataset and the login through the form's broker.
//
// Address "127.0.0.1" means the servers live in this process: their objects are created by
// ProgID and installed in the connections, and no socket is opened. Any other address (another
// loopback address or a host name too) connects the sockets.
//
// Its field display and entry handlers (RadicalFormats.cpp), the audit columns and code-page
// binding (RadicalAudit.cpp), the code fields' pick-list handlers (RadicalCodeLookup.cpp) and
// the code checks (RadicalChecks.cpp) are published, so layouts bind them to fields by name.

#include <functional>
#include <string_view>

#include "rt/Variant.h"
#include "rt/ui/Forms.h"

namespace rt {
class TClientDataSet;
class TDataSet;
class TField;
class TSimpleObjectBroker;
class TSocketConnection;
} // namespace rt

namespace kc {

class TBrokers;
class TCodeConverter;

// The audit columns every maintained table carries.
inline constexpr std::string_view AuditColumns[] = {
    "COMPANY", "CREATOR", "USR_GROUP", "CREATE_DATE", "MODIFIER", "MODI_DATE", "FLAG"};
// True for an audit column name, ignoring case.
bool IsAuditColumn(std::string_view name);

// The looked-up code families of the code fields' set-text handlers.
enum class TCodeFamily { Item, Customer, Provider, Cost };

// The address that selects the in-process servers.
inline constexpr std::string_view InProcessAddress = "127.0.0.1";
// The application server's ProgID created in-process, and the lookup server's.
inline constexpr std::string_view AppServerProgID = "DEDAD01O.Class1";
inline constexpr std::string_view LookupServerProgID = "F2WindowS.Class1";
// The launcher's default application server port.
inline constexpr int DefaultServerPort = 211;

// The address and port of the application server the launcher names: its first host and that
// host's port; "" and DefaultServerPort when it names none.
struct TServerAddress {
    rt::AnsiString Address;
    int Port = DefaultServerPort;
};
TServerAddress LauncherServerAddress();

// The root data module's connection to the servers.
class TdmRadical : public rt::TDataModule {
    RT_CLASS(TdmRadical, rt::TDataModule)
public:
    explicit TdmRadical(rt::TComponent* owner = nullptr);
    ~TdmRadical() override;

    // ---- Components (the layout's) ----
    // Present for layouts; the connections never use it.
    rt::TSimpleObjectBroker* SOB = nullptr;
    rt::TSocketConnection* MIDAS = nullptr;
    // Saved query conditions (provider "pvdConSave").
    rt::TClientDataSet* cdsSaveCondition = nullptr;
    rt::TSocketConnection* scLookUpData = nullptr;

    // ---- State ----
    // The application server's automation object after ConnectServer.
    rt::Variant AppServer;
    // The server's date, YYYYMMDD (RefreshServerDate).
    rt::AnsiString ServerDate;
    // Sent with the login; set at creation.
    bool ConnectFlag = true;
    // The form's broker; the form owns it.
    TBrokers* Brokers = nullptr;

    // Connects MIDAS, logs in with the broker's identity, loads the server settings into the
    // broker, then AfterConnect, the lookup server and OpenDataSets. True when the server
    // accepted the login. Connection and call errors propagate.
    virtual bool ConnectServer();
    // Connects scLookUpData to MIDAS's address and port; errors propagate.
    virtual bool ConnectLookupServer();
    // The descendants' step after the login; false here.
    virtual bool AfterConnect();
    // Opens the closed nested detail datasets of the module.
    virtual void OpenDataSets();
    // Posts a pending edit and applies the change log with no tolerated errors; true when no
    // change was refused. Descendants finalise the audit flag first.
    virtual bool ApplyDataSet(rt::TClientDataSet* dataSet);
    // ServerDate from the server's "TODAY", else the local date; nothing without a server.
    void RefreshServerDate();

    // The module's layout (object text).
    static std::string_view Layout();

    // ---- Field display and entry formats ----
    // The date style 1 to 5 (system setting "SYS001"), given by the form with the separator.
    int DateFormatType = 1;
    // The date separator (system setting "SYS002"); only its first character is used.
    rt::AnsiString DateSeparator = "/";
    // The form's code converter between database and display texts; the form owns it. Without
    // one, texts pass unchanged.
    const TCodeConverter* CodeConverter = nullptr;
    // The language service: the text of key in section, defaultText (design text) when the
    // package has none. Unset, the default is shown through the code converter.
    std::function<rt::AnsiString(std::string_view section, std::string_view key,
                                 std::string_view defaultText)>
        LanguageText;
    // The module's barcode-mode indicator text ("2" looks items up by barcode first); the
    // module's data module sets it, "" otherwise.
    std::function<rt::AnsiString()> BarcodeMode;

    // Stored text between the database and display code pages.
    rt::AnsiString FromDBText(std::string_view text) const;
    rt::AnsiString ToDBText(std::string_view text) const;
    // Design text in the display code page.
    rt::AnsiString ToUIText(std::string_view text) const;

    // Validators show their coded message (kind "E") and end silently; they act only while the
    // field's dataset is edited or inserted and the value is not empty.
    rt::AnsiString TimeFieldEditMask() const;
    void TimeFieldGetText(rt::TField* Sender, rt::AnsiString& Text, bool DisplayText);
    void TimeFieldSetText(rt::TField* Sender, const rt::AnsiString& Text);
    void TimeFieldValidate(rt::TField* Sender);
    rt::AnsiString DayFieldEditMask() const;
    void DayFieldSetText(rt::TField* Sender, const rt::AnsiString& Text);
    void DayFieldValidate(rt::TField* Sender);
    rt::AnsiString MonthFieldEditMask() const;
    void MonthFieldSetText(rt::TField* Sender, const rt::AnsiString& Text);
    void MonthFieldValidate(rt::TField* Sender);
    // "YYYYMMDD" in a string field, or a date or date-time field.
    rt::AnsiString DateFieldEditMask() const;
    void DateFieldGetText(rt::TField* Sender, rt::AnsiString& Text, bool DisplayText);
    void DateFieldSetText(rt::TField* Sender, const rt::AnsiString& Text);
    void DateFieldValidate(rt::TField* Sender);
    // Month-day, MMDD.
    rt::AnsiString MDFieldEditMask() const;
    void MDFieldGetText(rt::TField* Sender, rt::AnsiString& Text, bool DisplayText);
    void MDFieldSetText(rt::TField* Sender, const rt::AnsiString& Text);
    void MDFieldValidate(rt::TField* Sender);
    // Year-month, YYYYMM.
    rt::AnsiString YMFieldEditMask() const;
    void YMFieldGetText(rt::TField* Sender, rt::AnsiString& Text, bool DisplayText);
    void YMFieldSetText(rt::TField* Sender, const rt::AnsiString& Text);
    void YMFieldValidate(rt::TField* Sender);
    rt::AnsiString YearFieldEditMask() const;
    void YearFieldGetText(rt::TField* Sender, rt::AnsiString& Text, bool DisplayText);
    void YearFieldSetText(rt::TField* Sender, const rt::AnsiString& Text);
    // A fraction in a float field shown as a percentage.
    rt::AnsiString PercentFieldEditMask() const;
    void PercentFieldGetText(rt::TField* Sender, rt::AnsiString& Text, bool DisplayText);
    void PercentFieldSetText(rt::TField* Sender, const rt::AnsiString& Text);
    // Whole seconds in an integer field shown as [-]HHHH:MM:SS.
    rt::AnsiString SecondFieldEditMask() const;
    void SecondFldGetText(rt::TField* Sender, rt::AnsiString& Text, bool DisplayText);
    void SecondFldSetText(rt::TField* Sender, const rt::AnsiString& Text);
    // A date-time field, or a YYYYMMDDHHMMSSmmm text.
    void DateTimeFieldGetText(rt::TField* Sender, rt::AnsiString& Text, bool DisplayText);
    // Sets the display format of a numeric field for decimals; negative decimals leave it.
    void NumberFieldDisplayFormat(rt::TField* field, int decimals) const;
    void NumberFieldEditFormat(rt::TField* field) const;
    // Stored texts in the database code page, shown and typed in the display code page.
    void DOGetText(rt::TField* Sender, rt::AnsiString& Text, bool DisplayText);
    void DOSetText(rt::TField* Sender, const rt::AnsiString& Text);

    // Code fields: the typed code, or the first code of the pick-list filtered by it, as the
    // family's system setting says ("1" as typed, "2" the pick-list's query number + 1).
    void BarCodeFieldSetText(rt::TField* Sender, const rt::AnsiString& Text);
    void CustomerFieldSetText(rt::TField* Sender, const rt::AnsiString& Text);
    void ProviderFieldSetText(rt::TField* Sender, const rt::AnsiString& Text);
    void CostFieldSetText(rt::TField* Sender, const rt::AnsiString& Text);
    // The same with the caller's table, query number and filter values ("" and Empty take the
    // family's defaults).
    void CodeFieldSetText(TCodeFamily family, rt::TField* field, const rt::AnsiString& text,
                          std::string_view table, std::string_view queryNo,
                          const rt::Variant& values = {});

    // Display labels of the audit columns from the language service, and their date-time
    // display.
    void SetAuditLabels(rt::TDataSet* dataSet);
    // For every client dataset of the module: display labels to the display code page, and
    // DOGetText/DOSetText on string and memo fields without text handlers. Call it once.
    void BindCodeConversion();
    // Visibility and read-only of the audit columns.
    void ShowAuditColumns(rt::TDataSet* dataSet, bool flag);

    // ---- Code checks through the broker's validator ----
    // Asks the validator (service, key) whether the field's code exists; an empty field passes
    // without asking. values defaults to the field's text. A refused code: kind "E" shows
    // "000001" and aborts, "W" shows "000004" and aborts unless answered OK (then false), other
    // kinds answer false. result receives the validator's answer values.
    bool CheckCode(rt::TField* field, std::string_view service, std::string_view kind,
                   rt::Variant& result, const rt::Variant& values, std::string_view key);
    // CheckCode, then the comma-separated fill fields of an edited record take the answer's
    // values in order (all cleared when the field is empty).
    bool CheckCodeAndFill(rt::TField* field, std::string_view service, std::string_view kind,
                          const rt::Variant& values, std::string_view fillFields,
                          std::string_view key);
    // In an edited record with a non-empty field: true when no row holds the key fields' values
    // (the field itself without a list). A used key: kind "E" shows "000002" and aborts, "W"
    // shows "000005" and aborts unless answered OK; false.
    bool CheckUnique(rt::TField* field, std::string_view service, std::string_view kind,
                     std::string_view keyFields, std::string_view key);

protected:
    // Shows message kind "E" code and ends the operation silently.
    [[noreturn]] void refuse(std::string_view code);

private:
    void bindComponents();
};

} // namespace kc
