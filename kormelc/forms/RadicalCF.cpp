// The maintenance form root: creation, start parameters, rights loading and the caption.

#include "forms/RadicalCF.h"

#include <memory>

#include "config/VantorIniC.h"
#include "data/Brokers.h"
#include "data/RadicalCD.h"
#include "lang/CodeConverter.h"
#include "lang/LangController.h"
#include "lib/TypedDates.h"
#include "rt/Cp936Literal.h"
#include "rt/Exceptions.h"
#include "rt/FileUtils.h"
#include "rt/SysUtils.h"
#include "rt/VariantItems.h"
#include "rt/automation/ComObj.h"
#include "rt/automation/SocketConnection.h"
#include "rt/ui/Messages.h"

namespace kc {

using rt::AnsiString;
using rt::Variant;

// Registers the seven handlers under their names, so each can be found by that name through the
// class information.
RT_REGISTER_CLASS(TfrmRadical, [](rt::ClassBuilder<TfrmRadical>& b) {
    b.method<&TfrmRadical::FormCreate>("FormCreate");
    b.method<&TfrmRadical::FormShow>("FormShow");
    b.method<&TfrmRadical::FormPaint>("FormPaint");
    b.method<&TfrmRadical::FormClose>("FormClose");
    b.method<&TfrmRadical::FormResize>("FormResize");
    b.method<&TfrmRadical::FormKeyDown>("FormKeyDown");
    b.method<&TfrmRadical::FormKeyPress>("FormKeyPress");
})

namespace {

// The edition suffix shown after the program name when the host is the public edition.
constexpr std::string_view publicEditionDefault = "-公用版"_cp936;
// The host's product number of the public edition.
constexpr int publicEditionProduct = 5;

// The start parameters of the standalone start.
Variant standaloneParams() {
    // The order is the one InitializeForm reads: user, company ID, company database, host window
    // (0), module parameter.
    return rt::VarArrayOf(
        {Variant("ZV"), Variant("PRTest65"), Variant("PRTest65"), Variant(0), Variant("")});
}

} // namespace

AnsiString ProgramCodeOf(std::string_view fileName) {
    const AnsiString name = rt::ExtractFileName(fileName);
    // The stem ends at the first ".", or is the whole name without one. For "AJSI05C.so" the stem
    // is "AJSI05C", its last digit is at index 5, and the code is "AJSI05". A stem without digits
    // gives "".
    const std::string_view stem = std::string_view(name).substr(0, name.find('.'));
    const auto lastDigit = stem.find_last_of("0123456789");
    if (lastDigit == std::string_view::npos)
        return {};
    return rt::UpperCase(stem.substr(0, lastDigit + 1));
}

TfrmRadical* CreateRadicalForm(const rt::TClassInfo& cls, std::string_view moduleFileName) {
    if (!cls.InheritsFrom(TfrmRadical::StaticClass()) || !cls.CanCreateComponent())
        throw rt::EInvalidOperation("Cannot create a maintenance form of class " + cls.ClassName());
    // The unique_ptr deletes the new component if SetModuleFileName or DoCreate throws. Only a
    // fully created form is released to the caller.
    std::unique_ptr<rt::TComponent> made(cls.CreateComponent(nullptr));
    auto* form = dynamic_cast<TfrmRadical*>(made.get());
    if (!form)
        throw rt::EInvalidOperation("Cannot create a maintenance form of class " + cls.ClassName());
    // The path must be set before DoCreate, because FormCreate calls IsHosted, which decides from
    // m_moduleFileName.
    if (!moduleFileName.empty())
        form->SetModuleFileName(moduleFileName);
    form->DoCreate();
    made.release();
    return form;
}

TfrmRadical::TfrmRadical(rt::TComponent* owner) : TZVForm(owner) {
    // Key preview lets FormKeyDown see the function keys before the focused control does.
    SetKeyPreview(true);
    OnCreate = rt::TNotifyEvent::bind<&TfrmRadical::FormCreate>(this);
    OnShow = rt::TNotifyEvent::bind<&TfrmRadical::FormShow>(this);
    OnPaint = rt::TNotifyEvent::bind<&TfrmRadical::FormPaint>(this);
    OnClose = rt::TCloseEvent::bind<&TfrmRadical::FormClose>(this);
    OnResize = rt::TNotifyEvent::bind<&TfrmRadical::FormResize>(this);
    OnKeyDown = rt::TKeyEvent::bind<&TfrmRadical::FormKeyDown>(this);
    OnKeyPress = rt::TKeyPressEvent::bind<&TfrmRadical::FormKeyPress>(this);
    installMessageHandlers();
}

TfrmRadical::~TfrmRadical() = default;

const rt::TClassInfo& TfrmRadical::DataModuleClass() const {
    return TdmRadical::StaticClass();
}

void TfrmRadical::FormCreate(rt::TObject* Sender) {
    TZVForm::FormCreate(Sender);
    m_brokers = std::make_unique<TBrokers>(this).release();
    m_brokers->SetName("Brokers");
    TranslateOnShow = false;
    UserPowers = InitialUserPowers();
    Rights = RIGHTS_ALL;
    PickState = TPickPhase::Idle;
    // IsHosted also stores the executable's path when it is not a host, and ProgramCode later
    // depends on that path.
    if (!IsHosted())
        startStandalone();
    clearImeNames();
}

void TfrmRadical::startStandalone() {
    try {
        m_brokers->Manager = rt::CreateOleObject("TolvarWorkCenter.Manager");
        m_brokers->Manager.Call("Connect");
        // A false result, an abort or any other exception only marks the form. FormPaint then
        // closes it at the next paint.
        m_closeOnPaint = !InitializeForm(standaloneParams());
    } catch (const rt::EAbort&) {
        m_closeOnPaint = true;
    } catch (const rt::Exception& e) {
        rt::Application()->MessageBox(e.Message(), "Error!!", rt::MB_OK | rt::MB_ICONERROR);
        m_closeOnPaint = true;
    }
}

void TfrmRadical::FormShow(rt::TObject* Sender) {
    TZVForm::FormShow(Sender);
    if (WindowState() == rt::wsMinimized)
        SetWindowState(rt::wsNormal);
    AfterShow();
    BringToFront();
}

void TfrmRadical::FormPaint(rt::TObject*) {
    if (m_closeOnPaint)
        Close();
}

void TfrmRadical::FormClose(rt::TObject*, rt::TCloseAction&) {
    if (!DataModule)
        return;
    // Either connection may be missing; only the connected ones are switched off.
    for (rt::TSocketConnection* connection : {DataModule->MIDAS, DataModule->scLookUpData})
        if (connection && connection->Connected())
            connection->SetConnected(false);
}

void TfrmRadical::FormResize(rt::TObject*) {
    repaintHostWindow();
}

void TfrmRadical::SetModuleFileName(std::string_view fileName) {
    m_moduleFileName = AnsiString(fileName);
}

AnsiString TfrmRadical::ProgramCode() const {
    return ProgramCodeOf(m_moduleFileName);
}

bool TfrmRadical::IsHosted() {
    // A known path decides by extension, ignoring case: "AJSI05C.so" is hosted, "PRTEST.EXE" is
    // not.
    if (!m_moduleFileName.empty())
        return !rt::SameText(rt::ExtractFileExt(m_moduleFileName), ".Exe");
    const AnsiString exe = rt::GetModuleFileName(nullptr);
    // Without a path, a host executable whose upper-cased name contains "TOLVAR" means hosted. Any
    // other executable becomes the program path, so the next call takes the first branch.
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

int TfrmRadical::RunWork(std::string_view program, std::string_view params) {
    Variant result;
    // The work's result is discarded; only ExecWork's return code is passed on.
    const Variant input = rt::VarArrayOf({Variant(0), Variant(0), Variant()});
    return m_brokers->ExecWork(program, Variant(params), true, result, input);
}

AnsiString TfrmRadical::ProgramNameOf(std::string_view program) {
    return m_brokers->LookupProgramName(program);
}

bool TfrmRadical::InitializeForm(const Variant& params) {
    Hide();
    // A short array leaves the missing parameters empty rather than failing on them.
    auto element = [&](int index) { return rt::VarArrayItem(params, index); };
    if (IsHosted()) {
        // A host must pass at least five elements. Otherwise the close is only posted, so the rest
        // of the initialization still runs before the form closes.
        if (rt::VarArrayCount(params) > 4) {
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
    // ProgramCode needs m_moduleFileName, which IsHosted above has filled in for a standalone
    // start.
    m_brokers->ProgID = rt::UpperCase(ProgramCode());
    m_brokers->AttachServices();
    m_brokers->LoadSysInfo();
    // The services and system information must be loaded first: LoadRights reads SYS001 and SYS002
    // through the broker.
    LoadRights();

    // The window's texts: converted once, then translated over the class chain.
    if (!Converted) {
        ZvConverter->ConvertForm(this, "");
        Converted = true;
    }
    TranslateForm(this, true);
    const int mode = ZvConverter->UIConvertMode();
    TCodeConverter::FixFont(mode, rt::Screen()->IconFont());
    TCodeConverter::FixFont(mode, rt::Screen()->HintFont());
    TCodeConverter::FixFont(mode, rt::Screen()->MenuFont());
    rt::Application()->SetShowHint(false);
    rt::Application()->SetShowHint(true);
    if (DataModule) {
        DataModule->BindCodeConversion();
        TranslateForm(DataModule, true);
    }
    setProgramCaption();
    // The caption set after the window's conversion takes the title bar's conversion too. Only
    // the caption: a second pass over the whole window would convert its texts twice.
    if (ZvConverter->Translator() && ZvConverter->SystemCodePage() == "950")
        SetCaption(rt::VarToStr(ZvConverter->Convert(cdGBToBig5, Variant(Caption()))));
    ApplyFieldRights();

    const Variant host = element(3);
    // A host value that is not numeric leaves no host window (0).
    HostWindow = rt::VarIsNumeric(host) ? host.AsInteger() : 0;
    const AnsiString report = rt::Trim(m_brokers->ProgramReport);
    // A blank report name from the broker keeps whatever PrintReportName the concrete form set.
    if (!report.empty())
        PrintReportName = report;
    LauncherSettings.CompanyDB = m_brokers->CompanyDB;
    return true;
}

void TfrmRadical::setProgramCaption() {
    // A failing ProductID falls back to product 3, which is not the public edition, so no suffix
    // is added.
    int product = 3;
    try {
        product = m_brokers->ProductID();
    } catch (const rt::Exception&) {
        product = 3;
    }
    // The program name comes from the database; the suffix is design text.
    AnsiString caption =
        rt::VarToStr(ZvConverter->FromDBText(Variant(m_brokers->GetProgramName())));
    if (product == publicEditionProduct) {
        const AnsiString suffix =
            GetLangMessage(dtClient, "TfrmRadical", "sPublicVer", publicEditionDefault);
        // The suffix is a language text with the design default. It goes through the UI
        // conversion, unlike the database texts around it.
        caption += rt::VarToStr(ZvConverter->ToUIText(Variant(suffix)));
    }
    // The company name is stored text, as the program name.
    caption += "[" +
               rt::VarToStr(ZvConverter->FromDBText(Variant(m_brokers->GetSysValue("ZEV002")))) +
               "]";
    SetCaption(caption);
}

void TfrmRadical::LoadRights() {
    // The date settings are read before the DataModule check, so forms without data get them too.
    DateFormatType = DateFormatTypeOf(m_brokers->GetSysValue("SYS001"));
    DateSeparator = m_brokers->GetSysValue("SYS002");
    if (!DataModule)
        return;
    // The broker, converter and text lookup are handed over before ConnectServer, which may need
    // them.
    DataModule->Brokers = m_brokers;
    DataModule->CodeConverter = ZvConverter;
    // The data module's translatable texts come from the same packages as the form's.
    DataModule->LanguageText = [this](std::string_view section, std::string_view key,
                                      std::string_view defaultText) {
        const AnsiString text = GetLangMessage(dtClient, section, key, "");
        // A key with no text in the language packages falls back to the default, converted for
        // display.
        return text.empty() ? rt::VarToStr(ToUIText(Variant(defaultText))) : text;
    };
    // On a refused login, loadServerRights and the SQLTYPE query are skipped, so SqlType keeps its
    // previous value.
    if (!DataModule->ConnectServer()) {
        // A refused login grants nothing beyond the rights every user holds.
        UserPowers = UnparsedUserPowers();
        return;
    }
    loadServerRights();
    DataModule->DateFormatType = DateFormatType;
    DataModule->DateSeparator = DateSeparator;
    const Variant sqlType = DataModule->AppServer.Call("Whatis", Variant("SQLTYPE"));
    // A SQLTYPE answer that is not a number gives dialect 0.
    SqlType = rt::StrToIntDef(rt::VarToStr(sqlType), 0);
}

void TfrmRadical::loadServerRights() {
    rt::TStringList* settings = m_brokers->ServerSettings();
    m_brokers->UserGroup = settings->Values("USER_GROUP");
    ExPower = settings->Values("EX_POWER");
    GroupList = settings->Values("GROUP_LIST");
    const AnsiString powerData = settings->Values("POWER_DATA");
    // The rights are reset first, so a missing POWER_DATA leaves exactly the unparsed rights (15
    // to 29) and ParsePowerData starts from them.
    UserPowers = UnparsedUserPowers();
    // A POWER_DATA of only spaces counts as missing and shows message E 000004.
    if (rt::Trim(powerData).empty()) {
        m_brokers->ShowMessageCode("E", "000004");
        return;
    }
    UserPowers = ParsePowerData(powerData, UserPowers);
}

} // namespace kc
