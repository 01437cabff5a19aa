#pragma once
// TBrokers: the form's facade over the host's work-centre manager and the three services it
// hands out (validator, pick-list window, counter). It holds the login identity, the program
// information, the system settings and the application server's settings, and makes every
// automation call the framework needs of the host. Each call works only while the variant it
// uses holds an automation object; otherwise it answers a neutral value without error.

#include <memory>
#include <string_view>
#include <vector>

#include "rt/Component.h"
#include "rt/StringList.h"
#include "rt/Variant.h"

namespace rt {
class TDataSet;
class TCustomForm;
} // namespace rt

namespace kc {

class IBrokerForm;
class TCodeConverter;

// Bits of TBrokers::ServiceMask: which services AttachServices takes from the manager.
inline constexpr rt::Byte SERVICE_VALIDATOR = 1 << 1;
inline constexpr rt::Byte SERVICE_F2WINDOW = 1 << 2;
inline constexpr rt::Byte SERVICE_COUNTER = 1 << 3;

// The seed of a sequence QueryMaxSeq could not get.
inline constexpr std::string_view UnknownSeq = "unKnow";
// The highest row limit GetMaxRecord gives.
inline constexpr int MaxRecordCap = 40;

// What a caller of OpenLookup supplies; the broker adds the identity and the settings.
struct TLookupRequest {
    // The lookup table and its query number (elements 0 and 1).
    rt::AnsiString Table;
    rt::AnsiString QueryNo;
    // Values the query's placeholders take (element 2).
    rt::Variant FilterValues;
    // Several rows may be picked (element 3).
    bool SeveralRows = false;
    // The text typed so far (element 4).
    rt::AnsiString TypedText;
    // The window the pick window belongs to; 0 takes the form's (element 7).
    rt::Integer Window = 0;
    // Element 9; the code lookups pass true.
    bool LookupFlag = true;
    // The caller's field list (element 11). Elements 12 and 13 go out empty: no caller of this
    // module fills them and the pick-list service does not read them.
    rt::AnsiString FieldList;
};

// The broker every maintenance form owns and hands to its data module.
class TBrokers : public rt::TComponent {
    RT_CLASS(TBrokers, rt::TComponent)
public:
    explicit TBrokers(rt::TComponent* owner = nullptr);
    ~TBrokers() override;

    // ---- Identity ----
    // The program ID of the module, upper-case.
    rt::AnsiString ProgID;
    rt::AnsiString UserID;
    // The user's group, "USER_GROUP" of the server settings.
    rt::AnsiString UserGroup;
    rt::AnsiString CompanyID;
    // The company's database name, passed with every query service call.
    rt::AnsiString CompanyDB;

    // ---- Program information (LoadProgramInfo) ----
    rt::AnsiString ProgramName;
    // The print report name; printing is offered only when it is not empty.
    rt::AnsiString ProgramReport;
    // The program's flag in the program table (element 7 is "Y"), handed to the application
    // server with the login. Elements 2 to 6 and 8 are not kept: nothing reads them.
    bool ProgramLoginFlag = false;

    // ---- Automation objects ----
    // The work-centre manager handed in by the controller.
    rt::Variant Manager;
    rt::Variant F2Window;
    rt::Variant Validator;
    rt::Variant Counter;
    // SERVICE_* bits; all services by default.
    rt::Byte ServiceMask = 15;

    // name=value lines of the counter service's system settings.
    rt::TStringList* SysValues() const { return m_sysValues.get(); }
    // name=value lines of the application server's login settings.
    rt::TStringList* ServerSettings() const { return m_serverSettings.get(); }

    // ---- Services ----
    // Takes the validator, pick-list and counter services the mask allows and that are not
    // attached yet, then loads the program information. False without a manager; any failure
    // beeps three times and gives false.
    bool AttachServices();
    // Loads the system settings from the counter service; false when it is missing or answers
    // no two-row array.
    bool LoadSysInfo();
    rt::AnsiString GetSysValue(std::string_view name) const;
    // Ignored for an empty name.
    void SetSysValue(std::string_view name, std::string_view value);
    // A code check of the validator: the answer, with result filled by the server. False when
    // the validator is missing or anything fails.
    bool CheckValue(std::string_view service, std::string_view key, rt::Variant& result,
                    const rt::Variant& values);
    // A query of the validator, as CheckValue.
    bool QueryData(std::string_view service, std::string_view key, rt::Variant& result,
                   const rt::Variant& values);
    // The next value of field in table among the rows with the current record's values of
    // keyFields (a comma list); UnknownSeq when it cannot be had.
    void QueryMaxSeq(rt::TDataSet* dataSet, std::string_view table, rt::AnsiString& seq,
                     std::string_view field, std::string_view keyFields);
    // A named service of the counter ("SimpleSQL"...); Empty without a counter service.
    rt::Variant CallCounter(std::string_view name, const rt::Variant& args);
    // The host's message template for kind and code; "" when the manager cannot answer.
    rt::AnsiString GetMessageText(std::string_view kind, std::string_view code);
    // Shows the coded message kind/code with its "%s" arguments and returns the dialog's
    // modal result. defaultButton indexes Yes, No, OK, Cancel, Abort, Retry, Ignore, All,
    // NoToAll, YesToAll, Help. A "W" message not answered OK while abortFlag is set ends the
    // operation silently (EAbort). codePage names the caller's text code page; the texts are
    // taken as design text.
    int ShowMessageCode(std::string_view kind, std::string_view code, int defaultButton = 2,
                        bool abortFlag = false, int codePage = 936,
                        const std::vector<rt::AnsiString>& args = {});
    // The pick-list window's answer (rows of values), Empty without a pick-list service. During
    // the form's pick exchange the request stays with the form instead.
    rt::Variant OpenLookup(const TLookupRequest& request);
    // A common phrase chosen by the user, starting at text; "" when cancelled or unavailable.
    rt::AnsiString GetPhrase(std::string_view text);
    // The special-character window: its answer, Empty without a pick-list service. codePage
    // goes by reference; empty texts take the company, the user and the form's window.
    rt::Variant ShowCharaters(int& codePage, bool flag, std::string_view company = {},
                              std::string_view user = {}, std::string_view window = {});
    // The calculator's value of expression as text; "" when unavailable or failing (a failure
    // is reported as message E/000032).
    rt::AnsiString GetCalcValue(std::string_view expression);
    // Runs another program of the host; the host's answer (0 or more on success, -1 to -7 for
    // failures, which are shown when showErrors is set). -1 without a manager. An Empty input
    // sends [0, 4, Empty].
    int ExecWork(std::string_view program, const rt::Variant& params, bool showErrors,
                 rt::Variant& result, const rt::Variant& input = {});
    // The host's product number; failures propagate.
    int ProductID();

    // ---- Program ----
    // Reads the program information of ProgID through the validator ("ADMMB", "06").
    void LoadProgramInfo();
    const rt::AnsiString& GetProgramName() const { return ProgramName; }
    // The name of another program (its English name on a "437" interface); the program ID
    // itself when the server has none.
    rt::AnsiString LookupProgramName(std::string_view program);
    // "MAX_RECORD" of the server settings, 0 to MaxRecordCap (0 when absent, not a number or
    // negative).
    int GetMaxRecord() const;

    // ---- What the broker takes from its form ----
    // From the owner's IBrokerForm; else from the code converter the owner holds; else the
    // process's code page, database "936" and no conversion.
    rt::AnsiString InterfaceCodePage() const;
    rt::AnsiString DatabaseCodePage() const;
    int DisplayConvertMode() const;
    rt::AnsiString ToDisplayText(std::string_view text) const;
    // The owner form's window handle; 0 without a form.
    rt::Integer FormWindow() const;

private:
    rt::TCustomForm* ownerForm() const;
    IBrokerForm* formLink() const;
    // The code converter the owner holds, when it is no IBrokerForm.
    const TCodeConverter* ownerConverter() const;
    // The product number for the services: ProductID, 3 when it cannot be had.
    int productIDOr3();
    // Sets ProductID and BaseLimited on the validator, ignoring failures.
    void prepareValidator();
    bool validatorCall(std::string_view method, std::string_view service, std::string_view key,
                       rt::Variant& result, const rt::Variant& values);
    // The message dialog of ShowMessageCode.
    int showCodedDialog(std::string_view kind, const rt::AnsiString& text, int defaultButton);

    std::unique_ptr<rt::TStringList> m_sysValues;
    std::unique_ptr<rt::TStringList> m_serverSettings;
};

// True when v holds an automation object.
bool IsAutomationObject(const rt::Variant& v);
// The text of an ExecWork failure answer ("[%s]..." with the program's place), "" for 0 or more.
rt::AnsiString ExecWorkErrorText(int answer);

} // namespace kc
