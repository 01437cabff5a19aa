#pragma once
// TfrmRadical: the root of every maintenance window. It owns the broker through which the form
// reaches the host and the application server, takes the host's start parameters, loads the
// user's rights, routes the function keys F1 to F4 and F11, and answers the pick window's
// parameter exchange (GetBaseClassParam / SetReturn).

#include <cstdint>
#include <functional>
#include <string_view>

#include "data/BrokerForm.h"
#include "forms/ZVForm.h"
#include "rt/TypInfo.h"
#include "rt/Variant.h"
#include "rt/ui/Forms.h"

namespace rt {
class TDataSource;
class TField;
} // namespace rt

namespace kc {

class TBrokers;
class TdmRadical;
struct TLookupRequest;

// The launcher texts the query-by-example window reads, kept by the form root.
struct TLauncherSettings {
    rt::AnsiString ClientPath;
    rt::AnsiString UICodePage;
    rt::AnsiString DBCodePage;
    rt::AnsiString CompanyDB;
    // While false, table names are written qualified as CompanyDB + ".." + table.
    bool Unqualified = false;
};

// Bits of TfrmRadical::Rights.
inline constexpr std::uint16_t RIGHT_ADD = 1;
inline constexpr std::uint16_t RIGHT_EDIT = 2;
inline constexpr std::uint16_t RIGHT_QUERY = 4;
inline constexpr std::uint16_t RIGHT_DELETE = 8;
inline constexpr std::uint16_t RIGHT_PRINT = 16;
// All nine action bits, the mask a new form starts with.
inline constexpr std::uint16_t RIGHTS_ALL = 511;

// Numbers of UserPowers rights.
namespace power {
inline constexpr int OwnerRecordRights = 31;
inline constexpr int GroupAVisible = 32;
inline constexpr int GroupBVisible = 33;
inline constexpr int GroupAReadOnly = 34;
inline constexpr int GroupBReadOnly = 35;
inline constexpr int Add = 36;
inline constexpr int Query = 37;
inline constexpr int Edit = 38;
inline constexpr int Delete = 39;
inline constexpr int Print = 42;
} // namespace power

// The mask of right n.
constexpr std::uint64_t PowerBit(int n) {
    return std::uint64_t{1} << n;
}
// The rights a new form holds: all but 15 to 21 and 60 to 63.
std::uint64_t InitialUserPowers();
// The rights held while POWER_DATA is unknown: 15 to 29.
std::uint64_t UnparsedUserPowers();
// UserPowers from a POWER_DATA text (comma-separated pieces), replacing current (the page locks
// 15 to 29 held until then are cleared); an empty text keeps current.
std::uint64_t ParsePowerData(std::string_view powerData, std::uint64_t current);

// The pick window's parameters, filled by GetBaseClassParam.
struct TPickParams {
    // The lookup request the concrete form stored while answering F2.
    rt::Variant OpenParam;
    // The date style and separator (TfrmRadical::DateFormatType).
    int DateFormatType = 1;
    rt::AnsiString DateSeparator;
    // The flag column groups A and B are visible (rights 32/34, 33/35).
    bool GroupAVisible = false;
    bool GroupBVisible = false;
    bool FastInputEnabled = false;
    // Conversions the pick window applies to its values.
    std::function<rt::Variant(const rt::Variant&)> ToUIText;
    std::function<rt::Variant(const rt::Variant&)> FromDBText;
    rt::AnsiString Caption;
    rt::AnsiString UICodePage;
};

// The maintenance form root.
class TfrmRadical : public TZVForm, public IBrokerForm {
    RT_CLASS(TfrmRadical, TZVForm)
public:
    explicit TfrmRadical(rt::TComponent* owner = nullptr);
    ~TfrmRadical() override;

    // ---- State the controller reads and writes ----
    // The data module, created (and owned) by the concrete form before FormCreate runs; nullptr
    // for a form without data.
    TdmRadical* DataModule = nullptr;
    // The date style (system setting SYS001, DateFormatTypeOf) and separator (SYS002), read once
    // after login and handed to the data module.
    int DateFormatType = 1;
    rt::AnsiString DateSeparator;
    // The module's version text, set by the concrete form.
    rt::AnsiString VersionText;
    // The action mask: bit 0 add, 1 edit, 2 query, 3 delete, 4 print, 5-7 host's, 8 kept.
    std::uint16_t Rights = RIGHTS_ALL;
    // The user's group list (quoted names) and per-component enable overrides.
    rt::AnsiString GroupList;
    rt::AnsiString ExPower;
    // The server's SQL dialect number ("SQLTYPE").
    int SqlType = 0;
    // The open mode and its parameter (used when the form is first shown).
    std::uint8_t OpenMode = 0;
    rt::Variant OpenModeParam;
    // The condition the form opens its data with.
    rt::AnsiString InitialCondition;
    rt::Variant InitialConditionValue;
    // The form's result, carried to the host when the form is destroyed.
    std::int32_t ResultCode = 0;
    rt::Variant ResultValue;
    // The print report name; the print commands are offered only when it is not empty.
    rt::AnsiString PrintReportName;

    // ---- Further state of the root ----
    // The user's rights: bit n is right n.
    std::uint64_t UserPowers = 0;
    // The host window repainted when this form moves (start parameter 3).
    rt::Integer HostWindow = 0;
    // The module parameter (start parameter 4).
    rt::Variant ModuleParam;
    TLauncherSettings LauncherSettings;
    // The pick exchange: its phase, the request stored while gathering, the value returned.
    TPickPhase PickState = TPickPhase::Idle;
    rt::Variant PickOpenParam;
    rt::Variant PickReturnValue;

    // ---- Virtual operations ----
    // The function-key hooks (key code by reference, the active control); the root only
    // focuses the control when it is not in a grid and can take the focus.
    virtual void OpenF2Window(rt::Word& key, rt::TWinControl* control);
    virtual void OpenF3Window(rt::Word& key, rt::TWinControl* control);
    virtual void OpenF4Window(rt::Word& key, rt::TWinControl* control);
    virtual void OpenF11Window(rt::Word& key, rt::TWinControl* control);
    // Runs after the form was shown.
    virtual void AfterShow() {}
    // Applies the rights to fields and controls; empty here.
    virtual void ApplyFieldRights() {}
    // Reads the date settings, connects the data module and parses the user's rights.
    virtual void LoadRights();
    // Reads the launcher settings the form keeps.
    virtual void LoadLauncherSettings();
    // Runs another program of the host (ExecWork with input 0, 0, Empty); its answer.
    virtual int RunWork(std::string_view program, std::string_view params);
    // The name of another program.
    virtual rt::AnsiString ProgramNameOf(std::string_view program);
    // Hooks of the maintenance forms: building the required fields and binding user fields.
    virtual void BuildRequiredFields() {}
    virtual void BindUserFields() {}
    // Takes the host's start parameters; true on success.
    virtual bool InitializeForm(const rt::Variant& params);
    // Re-evaluates which actions are enabled.
    virtual void RefreshActionStates() {}
    // The class of the data module a concrete form creates.
    virtual const rt::TClassInfo& DataModuleClass() const;
    // Fast input of the pick window (the single-table form's setting); false here.
    virtual bool FastInputEnabled() const { return false; }

    // The full path of the module library; sets the program path.
    virtual void SetModuleFileName(std::string_view fileName);
    // The broker the form owns.
    TBrokers* Brokers() const { return m_brokers; }
    // The program path; "" until known.
    const rt::AnsiString& ModuleFileName() const { return m_moduleFileName; }
    // The program code: the file name cut after the last digit before its first "." and
    // upper-cased (AJSI05C.so gives AJSI05); "" without a program path.
    rt::AnsiString ProgramCode() const;
    // The help topic of base (see HelpTopicBase): base + "0000".
    virtual rt::AnsiString HelpTopic(std::string_view base);
    // The help topic base of the program code; "" when the program has no help.
    rt::AnsiString HelpTopicBase() const;
    // Asks the host to show the help of the program.
    void ShowHelp();
    // Shows the shell's properties of the program file.
    void ShowFileProperties();
    // True when the form runs inside a host: a module path whose extension is not ".exe",
    // else an executable whose name contains "TOLVAR" (which then becomes the program path).
    bool IsHosted();
    // True when start-up failed and the next paint closes the form.
    bool CloseOnPaint() const { return m_closeOnPaint; }
    // True when right n is held.
    bool HasPower(int n) const { return (UserPowers & PowerBit(n)) != 0; }

    // ---- The pick window's exchange ----
    // The pick window asks for the form's parameters for a lookup from sender.
    void GetBaseClassParam(rt::TObject* sender, TPickParams& param);
    // The pick window hands back result for sender.
    void SetReturn(rt::TObject* sender, const rt::Variant& result);

    // ---- Writing picked values into the record ----
    // Opens the pick-list window for field through the broker with the active control's text
    // (a float field's without thousands separators) and fieldList, and writes each answered
    // row into field's dataset: the names of fieldList (comma-separated) take the row's values
    // by position, names that are no field skip theirs; every row but the last is posted and a
    // new record appended. Failures go to the alert log ("Class RadicalCF-461") and propagate.
    void FillFromPick(rt::TField* field, std::string_view fieldList, TLookupRequest request);
    // Writes the common phrase the user picks for field's text into field, read-only or not;
    // nothing when none is picked.
    void FillFromPhrase(rt::TField* field);
    // Points every component whose DataSource is a data source named as dataSource at it.
    void RelinkDataSources(rt::TDataSource* dataSource);

    // ---- Conversions through the code converter ----
    rt::Variant ToUIText(const rt::Variant& value) const;
    rt::Variant FromUIText(const rt::Variant& value) const;
    rt::Variant FromDBText(const rt::Variant& value) const;
    rt::Variant ConvertText(int direction, const rt::Variant& value) const;

    // ---- IBrokerForm ----
    rt::AnsiString InterfaceCodePage() const override;
    rt::AnsiString DatabaseCodePage() const override;
    int DisplayConvertMode() const override;
    rt::AnsiString ToDisplayText(std::string_view text) const override;
    unsigned DataRightsMask() const override;
    void RestoreFocusAfterMessage() override;
    TPickPhase PickPhase() const override { return PickState; }
    void StorePickRequest(const rt::Variant& request) override { PickOpenParam = request; }
    rt::Variant PickAnswer() const override { return PickReturnValue; }

    // ---- Handlers (published) ----
    void FormCreate(rt::TObject* Sender) override;
    void FormShow(rt::TObject* Sender) override;
    virtual void FormPaint(rt::TObject* Sender);
    virtual void FormClose(rt::TObject* Sender, rt::TCloseAction& Action);
    virtual void FormResize(rt::TObject* Sender);
    virtual void FormKeyDown(rt::TObject* Sender, rt::Word& Key, rt::TShiftState Shift);
    virtual void FormKeyPress(rt::TObject* Sender, char& Key);

protected:
    // The standalone start: the work-centre manager by ProgID and the test parameters.
    void startStandalone();
    // Reads and parses the server settings of the user's rights after the login.
    void loadServerRights();
    // Sets the caption: program name, edition suffix, "[" ZEV002 "]".
    void setProgramCaption();

private:
    void installMessageHandlers();
    void repaintHostWindow();

    TBrokers* m_brokers = nullptr;
    rt::AnsiString m_moduleFileName;
    bool m_closeOnPaint = false;
};

// The program code of a module file name (see TfrmRadical::ProgramCode).
rt::AnsiString ProgramCodeOf(std::string_view fileName);
// The help topic base of a program code: character 4 "I"/"Q" gives "1", "A" "6", "M" "8",
// then "1" for "I" and "4" otherwise, then the code's last two characters; "" otherwise.
rt::AnsiString HelpTopicBaseOf(std::string_view programCode);
// The alert log source of FillFromPick's failures.
inline constexpr std::string_view PickAlertSource = "Class RadicalCF-461";
// The control a message's long parameter names: a control form owns (compared by address,
// never dereferenced before it is found) or a window handle; nullptr for anything else.
rt::TWinControl* MessageControl(rt::TComponent& form, rt::LPARAM lParam);
// True when control is a grid or sits in one.
bool IsInGrid(const rt::TControl* control);

// Creates a form of class cls (a TfrmRadical descendant) with no owner, gives it the program
// path moduleFileName (when not empty) and runs its OnCreate, as the platform's virtual
// constructor does. EInvalidOperation for another class.
TfrmRadical* CreateRadicalForm(const rt::TClassInfo& cls, std::string_view moduleFileName = {});

} // namespace kc
