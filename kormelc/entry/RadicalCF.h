#pragma once
// TfrmRadical: the root of every maintenance window. It holds what the controller hands over
// (module file, manager, open mode, rights, initial condition) and the form's result. Its
// initialisation takes the host's start parameters; the server connection, rights loading and
// translation join it with the data kernel.

#include <cstdint>
#include <string_view>

#include "rt/TypInfo.h"
#include "rt/Variant.h"
#include "rt/ui/Forms.h"

namespace kc {

class TBrokers;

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

// The maintenance form root.
class TfrmRadical : public rt::TForm {
    RT_CLASS(TfrmRadical, rt::TForm)
public:
    explicit TfrmRadical(rt::TComponent* owner = nullptr);
    ~TfrmRadical() override;

    // ---- State the controller reads and writes ----
    // The module's version text, set by the concrete form.
    rt::AnsiString VersionText;
    // The action mask: bit 0 add, 1 edit, 2 query, 3 delete, 4 print, 5-7 host's, 8 kept.
    std::uint16_t Rights = RIGHTS_ALL;
    // The open mode and its parameter (used when the form is first shown).
    std::uint8_t OpenMode = 0;
    rt::Variant OpenModeParam;
    // The condition the form opens its data with.
    rt::AnsiString InitialCondition;
    rt::Variant InitialConditionValue;
    // The form's result, carried to the host when the form is destroyed.
    std::int32_t ResultCode = 0;
    rt::Variant ResultValue;

    // ---- Further state of the root ----
    // The user's rights: bit n is right n.
    std::uint64_t UserPowers = 0;
    // The host window repainted when this form moves (start parameter 3).
    rt::Integer HostWindow = 0;
    // The module parameter (start parameter 4).
    rt::Variant ModuleParam;
    TLauncherSettings LauncherSettings;

    // The full path of the module library; sets the program path.
    virtual void SetModuleFileName(std::string_view fileName);
    // Takes the host's start parameters; true on success.
    virtual bool InitializeForm(const rt::Variant& params);
    // Re-evaluates which actions are enabled.
    virtual void RefreshActionStates() {}
    // Runs after the form was shown.
    virtual void AfterShow() {}
    // Reads the launcher settings the form keeps.
    virtual void LoadLauncherSettings();

    // The broker the form owns.
    TBrokers* Brokers() const { return m_brokers; }
    // The program path; "" until known.
    const rt::AnsiString& ModuleFileName() const { return m_moduleFileName; }
    // The program code: the file name cut after the last digit before its first "." and
    // upper-cased (AJSI05C.so gives AJSI05); "" without a program path.
    rt::AnsiString ProgramCode() const;
    // True when the form runs inside a host: a module path whose extension is not ".exe",
    // else an executable whose name contains "TOLVAR" (which then becomes the program path).
    bool IsHosted();
    // True when start-up failed and the next paint closes the form.
    bool CloseOnPaint() const { return m_closeOnPaint; }

    // ---- Handlers (published) ----
    virtual void FormCreate(rt::TObject* Sender);
    virtual void FormShow(rt::TObject* Sender);
    virtual void FormPaint(rt::TObject* Sender);

private:
    TBrokers* m_brokers = nullptr;
    rt::AnsiString m_moduleFileName;
    bool m_closeOnPaint = false;
};

// The program code of a module file name (see TfrmRadical::ProgramCode).
rt::AnsiString ProgramCodeOf(std::string_view fileName);

// Creates a form of class cls (a TfrmRadical descendant) with no owner and runs its OnCreate,
// as the platform's virtual constructor does. EInvalidOperation for another class.
TfrmRadical* CreateRadicalForm(const rt::TClassInfo& cls);

} // namespace kc
