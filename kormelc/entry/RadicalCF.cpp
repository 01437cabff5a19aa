// The maintenance form root: start parameters, program code and the controller's state.

#include "entry/RadicalCF.h"

#include <cctype>
#include <memory>

#include "config/VantorIniC.h"
#include "data/Brokers.h"
#include "rt/Exceptions.h"
#include "rt/FileUtils.h"
#include "rt/SysUtils.h"
#include "rt/ui/Messages.h"

namespace kc {

using rt::AnsiString;
using rt::Variant;

// Registers the three handlers by name so the class system can find them as published methods.
RT_REGISTER_CLASS(TfrmRadical, [](rt::ClassBuilder<TfrmRadical>& b) {
    b.method<&TfrmRadical::FormCreate>("FormCreate");
    b.method<&TfrmRadical::FormShow>("FormShow");
    b.method<&TfrmRadical::FormPaint>("FormPaint");
})

namespace {

// Rights a new form holds: all of 0 to 63 but 15 to 21 and 60 to 63.
constexpr std::uint64_t initialUserPowers() {
    // Starts from all 64 bits set and clears 15 to 21 and 60 to 63, leaving 53 rights set.
    std::uint64_t powers = ~std::uint64_t{0};
    for (int n = 15; n <= 21; ++n)
        powers &= ~(std::uint64_t{1} << n);
    for (int n = 60; n <= 63; ++n)
        powers &= ~(std::uint64_t{1} << n);
    return powers;
}

} // namespace

// Example: "x/ab12cd3e.so" gives the stem "ab12cd3e"; its last digit, 3, is at index 6, so the
// result is "AB12CD3". A stem with no digit gives "". With no dot the stem is the whole name.
AnsiString ProgramCodeOf(std::string_view fileName) {
    const AnsiString name = rt::ExtractFileName(fileName);
    const std::string_view stem = std::string_view(name).substr(0, name.find('.'));
    const auto lastDigit = stem.find_last_of("0123456789");
    if (lastDigit == std::string_view::npos)
        return {};
    return rt::UpperCase(stem.substr(0, lastDigit + 1));
}

// Both checks raise EInvalidOperation. The unique_ptr frees the half-made component if the cast
// fails or DoCreate throws, so the caller owns the form only after DoCreate succeeds.
TfrmRadical* CreateRadicalForm(const rt::TClassInfo& cls) {
    if (!cls.InheritsFrom(TfrmRadical::StaticClass()) || !cls.CanCreateComponent())
        throw rt::EInvalidOperation("Cannot create a maintenance form of class " + cls.ClassName());
    std::unique_ptr<rt::TComponent> made(cls.CreateComponent(nullptr));
    auto* form = dynamic_cast<TfrmRadical*>(made.get());
    if (!form)
        throw rt::EInvalidOperation("Cannot create a maintenance form of class " + cls.ClassName());
    // DoCreate fires OnCreate, which runs FormCreate and makes the broker, so the form returned is
    // ready for the controller to use.
    form->DoCreate();
    made.release();
    return form;
}

TfrmRadical::TfrmRadical(rt::TComponent* owner) : rt::TForm(owner) {
    // The controller later replaces OnShow and keeps this binding as its saved handler, so
    // FormShow still runs when the form is hooked.
    OnCreate = rt::TNotifyEvent::bind<&TfrmRadical::FormCreate>(this);
    OnShow = rt::TNotifyEvent::bind<&TfrmRadical::FormShow>(this);
    OnPaint = rt::TNotifyEvent::bind<&TfrmRadical::FormPaint>(this);
}

TfrmRadical::~TfrmRadical() = default;

void TfrmRadical::FormCreate(rt::TObject*) {
    // The form is passed as the broker's owner and only the raw pointer is kept; the unique_ptr
    // covers construction alone.
    m_brokers = std::make_unique<TBrokers>(this).release();
    m_brokers->SetName("Brokers");
    UserPowers = initialUserPowers();
    // The mask starts at all nine action bits on each creation; SetOpenMode can only narrow it
    // afterwards.
    Rights = RIGHTS_ALL;
}

void TfrmRadical::FormShow(rt::TObject*) {
    // A minimised window is restored before AfterShow, so descendants act on a normal window, and
    // is raised last.
    if (WindowState() == rt::wsMinimized)
        SetWindowState(rt::wsNormal);
    AfterShow();
    BringToFront();
}

void TfrmRadical::FormPaint(rt::TObject*) {
    if (m_closeOnPaint)
        Close();
}

void TfrmRadical::SetModuleFileName(std::string_view fileName) {
    m_moduleFileName = AnsiString(fileName);
}

AnsiString TfrmRadical::ProgramCode() const {
    return ProgramCodeOf(m_moduleFileName);
}

// With a known module path the extension alone decides, compared case-insensitively. Otherwise the
// running executable is checked for the host's name. If the name is not found, the executable
// becomes the module path, so later calls take the first branch and ProgramCode works from it.
bool TfrmRadical::IsHosted() {
    if (!m_moduleFileName.empty())
        return !rt::SameText(rt::ExtractFileExt(m_moduleFileName), ".Exe");
    const AnsiString exe = rt::GetModuleFileName(nullptr);
    if (rt::UpperCase(rt::ExtractFileName(exe)).find("TOLVAR") != AnsiString::npos)
        return true;
    m_moduleFileName = exe;
    return false;
}

void TfrmRadical::LoadLauncherSettings() {
    const TVantorIniC ini;
    LauncherSettings.ClientPath = ini.ClientPath();
    LauncherSettings.UICodePage = ini.UICodePage();
    LauncherSettings.DBCodePage = ini.DBCodePage();
    LauncherSettings.Unqualified = false;
}

// Hides first, so the parameters are handled off-screen. Parameters are read by position from the
// low bound: 0 user, 1 company, 2 company database, 3 host window, 4 module parameter.
bool TfrmRadical::InitializeForm(const Variant& params) {
    Hide();
    int low = 0;
    int high = -1;
    // Anything but a one-dimensional array leaves low at 0 and high at -1, so every element reads
    // as an empty Variant.
    if (rt::VarIsArray(params) && rt::VarArrayDimCount(params) == 1) {
        low = rt::VarArrayLowBound(params, 1);
        high = rt::VarArrayHighBound(params, 1);
    }
    // A short array leaves the missing parameters empty rather than failing on them.
    auto element = [&](int index) {
        const int at = low + index;
        return at <= high ? params.GetElement({at}) : Variant();
    };
    // A hosted start with fewer than five elements shows coded message E/000038 and posts
    // WM_CLOSE. The close arrives only through the message loop, so start-up continues and still
    // returns true. Example: three elements give high - low + 1 = 3.
    if (IsHosted()) {
        if (high - low + 1 > 4) {
            ModuleParam = element(4);
        } else {
            m_brokers->ShowMessageCode("E", "000038");
            rt::PostMessage(Handle(), rt::WM_CLOSE, 0, 0);
        }
    }
    LoadLauncherSettings();
    m_brokers->UserID = rt::VarToStr(element(0));
    m_brokers->CompanyID = rt::VarToStr(element(1));
    m_brokers->CompanyDB = rt::VarToStr(element(2));
    // Empty when the module path has no digit before its first dot.
    m_brokers->ProgID = rt::UpperCase(ProgramCode());
    const Variant host = element(3);
    // A non-numeric element 3, including a missing one, gives 0.
    HostWindow = rt::VarIsNumeric(host) ? host.AsInteger() : 0;
    LauncherSettings.CompanyDB = m_brokers->CompanyDB;
    return true;
}

} // namespace kc
