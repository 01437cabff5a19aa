// A run of the host.

#include "HostSession.h"

#include <dlfcn.h>

#include "ExcelApplication.h"
#include "Manager.h"
#include "Programs.h"
#include "rt/Exceptions.h"
#include "rt/FileUtils.h"
#include "rt/SysUtils.h"
#include "rt/Variant.h"
#include "rt/ui/Forms.h"

namespace host {

using rt::Variant;

namespace {

// The open mode's parameter as the module takes it: a row of field names over a row of values;
// Empty without one.
Variant modeParamValue(const rt::AnsiString& text) {
    // Without a parameter the module gets an Empty Variant, not an empty array.
    if (text.empty())
        return Variant();
    const auto pairs = ParseModeParam(text);
    // Bounds {0, 1, 0, n-1} make two rows of n columns. Two pairs give a 2×2 array: names in row
    // 0, values in row 1.
    Variant table =
        rt::VarArrayCreate({0, 1, 0, static_cast<int>(pairs.size()) - 1}, rt::varVariant);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        table.PutElement({0, static_cast<int>(i)}, Variant(pairs[i].first));
        table.PutElement({1, static_cast<int>(i)}, Variant(pairs[i].second));
    }
    return table;
}

// True when file is mapped in this process: the loader took it, so a failure after that is
// the module's own, not the loader's.
bool LibraryIsMapped(const rt::AnsiString& file) {
    // RTLD_NOLOAD never loads anything; it only succeeds when the file is already mapped. The
    // handle it returns raises the reference count, hence the dlclose.
    void* handle = ::dlopen(rt::ToOsPath(file).c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return false;
    ::dlclose(handle);
    return true;
}

} // namespace

// One opened program: the library and the controller it produced, both owned here and held by
// m_programs.
struct THostSession::OpenedProgram {
    rt::AnsiString Program;
    std::unique_ptr<TModuleLibrary> Library;
    std::unique_ptr<kc::TDLLBaseController> Controller;

    ~OpenedProgram() {
        // The controller's code lives in the library: free it first.
        Controller.reset();
        Library.reset();
    }
};

// m_server is built from config. A store folder is set only for an in-process server, and the
// options' Store wins over the registry's ServerPath.
THostSession::THostSession(HostOptions options, HostConfig config, THostLog& log)
    : m_options(std::move(options)), m_log(log), m_server(config),
      m_context(std::make_shared<HostContext>()) {
    m_context->UICodePage = config.UICodePage;
    if (config.InProcess())
        m_storeFolder = m_options.Store.empty() && !config.ServerPath.empty() ? config.ServerPath
                                                                              : m_options.Store;
    m_context->DependencyVersion = m_options.DependencyVersion;
    // The hook captures this; the destructor clears it because the shared context is also handed
    // to the manager.
    m_context->OpenProgram = [this](const rt::AnsiString& program, const Variant& params) {
        return OpenProgram(program, params);
    };
    // The manager gets the same shared context, so the login data LogIn writes later is visible to
    // it.
    m_manager = rt::CreateAutoObject<TWorkCenterManager>(m_context);
    m_excel = RegisterExcelApplication();
}

THostSession::~THostSession() {
    // Programs close before the OpenProgram hook is cleared.
    CloseAll();
    m_context->OpenProgram = nullptr;
}

void THostSession::LogIn() {
    m_log.Line("login " + m_options.User + "@" + m_options.Company + " via " +
               m_server.Config().Address());
    try {
        // A refusal is logged and rethrown before the context is filled, so User stays empty and
        // LoggedIn() stays false.
        m_server.LogIn(m_options.User, m_options.Password, m_options.Company);
    } catch (const rt::Exception& e) {
        m_log.Line("login refused: " + e.Message());
        throw;
    }
    m_context->Services = m_server.Services();
    m_context->User = m_options.User;
    m_context->Company = m_options.Company;
    m_context->CompanyDB = m_options.CompanyDB.empty() ? m_options.Company : m_options.CompanyDB;
    keepMessageTexts();
}

void THostSession::keepMessageTexts() {
    try {
        std::vector<Variant> args{Variant(m_context->UICodePage)};
        // Expects a two-dimensional array whose first dimension runs over rows, with columns 0
        // kind, 1 code and 2 template. A row ("e", "1001", text) is kept under "E;1001". Any other
        // shape is silently ignored.
        const Variant table = m_context->Services.Invoke("GetMessages", args);
        if (!rt::VarIsArray(table) || rt::VarArrayDimCount(table) != 2)
            return;
        for (int i = rt::VarArrayLowBound(table, 1); i <= rt::VarArrayHighBound(table, 1); ++i)
            m_context->MessageTexts[rt::UpperCase(rt::VarArrayGet(table, {i, 0}).AsString()) + ";" +
                                    rt::VarArrayGet(table, {i, 1}).AsString()] =
                rt::VarArrayGet(table, {i, 2}).AsString();
    } catch (const rt::Exception& e) {
        // The messages are then read one by one, and only while the server answers.
        m_log.Line("message texts not kept: " + e.Message());
    }
}

std::vector<rt::AnsiString> THostSession::moduleFolders() const {
    // The command line's module folders come first in the list, ahead of the INI's work-DLL
    // folders.
    std::vector<rt::AnsiString> folders = m_options.ModuleDirs;
    for (const rt::AnsiString& f : m_server.Config().WorkDLLPaths)
        folders.push_back(f);
    return folders;
}

int THostSession::OpenProgram(const rt::AnsiString& program, const Variant& condition) {
    // Taken before anything is pushed. Only a successful open is pushed, so after a failed first
    // attempt the next one still counts as first.
    const bool first = m_programs.empty();
    const rt::AnsiString file = FindModuleFile(program, moduleFolders());
    if (file.empty()) {
        m_log.Line("program " + program + ": no " + program + "C.so in the work-DLL folders");
        return -1;
    }
    auto opened = std::make_unique<OpenedProgram>();
    opened->Program = program;
    try {
        // When loading raises, LibraryIsMapped tells a library that was mapped but unusable (-3)
        // from one the loader refused (-2).
        opened->Library = std::make_unique<TModuleLibrary>(file);
    } catch (const rt::Exception& e) {
        m_log.Line("program " + program + ": " + e.Message());
        // Loaded but without its entry point: the module's components cannot be reached.
        return LibraryIsMapped(file) ? -3 : -2;
    }
    try {
        opened->Controller = opened->Library->NewController();
    } catch (const rt::Exception& e) {
        m_log.Line("program " + program + ": GetController raised: " + e.Message());
        return -3;
    }
    if (!opened->Controller) {
        m_log.Line("program " + program + ": GetController answered no controller");
        return -3;
    }
    // Rights are checked only after a controller exists. On every early return, opened is
    // destroyed, controller first and then library.
    int rights = 0;
    try {
        // A failure to read the list gives -4; a program missing from it gives -5.
        const std::vector<ProgramEntry> programs = ListUserPrograms(*m_context);
        const ProgramEntry* entry = FindProgramEntry(programs, program);
        if (!entry) {
            m_log.Line("program " + program + ": " + m_context->User + " may not run it");
            return -5;
        }
        rights = entry->Rights;
    } catch (const rt::Exception& e) {
        m_log.Line("program " + program + ": the rights cannot be read: " + e.Message());
        return -4;
    }
    try {
        kc::TDLLBaseController& c = *opened->Controller;
        c.Manager = m_manager;
        c.OnEvent = kc::TDLLEvent::bind<&THostSession::onEvent>(this);
        // Initialize gets user, company, company database, 0 and an Empty Variant, in that order.
        const Variant params =
            rt::VarArrayOf({Variant(m_context->User), Variant(m_context->Company),
                            Variant(m_context->CompanyDB), Variant(0), Variant()});
        if (c.Initialize(params) != 0) {
            m_log.Line("program " + program + ": Initialize refused");
            return -6;
        }
        // For the first program, a command-line condition replaces the condition argument.
        // Otherwise the argument is used only when it is not Empty.
        if (first && m_options.HasCondition)
            c.SetQueryCondition(rt::VarArrayOf({Variant(0), Variant(m_options.Condition)}));
        else if (!rt::VarIsEmpty(condition))
            c.SetQueryCondition(rt::VarArrayOf({Variant(0), condition}));
        // The command line's rights only take away from what the user holds.
        if (first) {
            // A bitwise AND: the user holding 7 with options' rights 5 gives 5.
            rights &= m_options.Rights;
            c.SetOpenMode(m_options.Mode, rights, modeParamValue(m_options.ModeParam));
            m_log.Line("program " + program + ": mode " + std::to_string(m_options.Mode) +
                       ", rights " + std::to_string(rights));
        } else {
            // Later programs open in mode 0 with the user's full rights and are shown at once;
            // only the main program waits for RunMainProgram.
            c.SetOpenMode(0, rights, Variant());
            c.SetVisible(1);
        }
    } catch (const rt::Exception& e) {
        m_log.Line("program " + program + ": " + e.Message());
        return -7;
    }
    m_log.Line("program " + program + " opened from " + file);
    // The program is kept only once every step succeeded.
    m_programs.push_back(std::move(opened));
    return 0;
}

kc::TDLLBaseController* THostSession::MainController() const {
    return m_programs.empty() ? nullptr : m_programs.front()->Controller.get();
}

kc::TDLLBaseController* THostSession::Controller(std::size_t index) const {
    return index < m_programs.size() ? m_programs[index]->Controller.get() : nullptr;
}

void THostSession::RunMainProgram() {
    kc::TDLLBaseController* main = MainController();
    if (!main)
        return;
    if (m_endRequested)
        return;
    if (m_options.Modal) {
        Variant result;
        // The modal call blocks until the window closes and fills result; no host loop is run.
        main->ShowModalForm(result);
        m_log.Line("modal result " + rt::VarToStr(result));
        return;
    }
    main->SetVisible(1);
    // m_running lets onEvent terminate the loop only while RunMainProgram is inside it.
    m_running = true;
    // Showing the window runs events, in which an end may have been asked for.
    if (!main->IsEmpty() && main->GetVisible() && !m_endRequested)
        rt::Application()->Run();
    m_running = false;
}

void THostSession::EndMainProgram() {
    // Set first, so a RunMainProgram that has not reached its loop returns without starting it.
    m_endRequested = true;
    if (kc::TDLLBaseController* main = MainController(); main && !main->IsEmpty())
        if (auto* form =
                dynamic_cast<rt::TCustomForm*>(rt::TWinControl::FindControl(main->GetHandle())))
            form->SetModalResult(rt::mrCancel);
    // Terminate is called even when no loop runs; RunMainProgram's check of m_endRequested covers
    // that case.
    rt::Application()->Terminate();
}

void THostSession::CloseAll() {
    // The last opened closes first, as their windows stack.
    while (!m_programs.empty()) {
        // Taken out of m_programs before closing, and destroyed at the end of the pass, controller
        // before library.
        std::unique_ptr<OpenedProgram> p = std::move(m_programs.back());
        m_programs.pop_back();
        if (p->Controller) {
            try {
                // A raising CloseForm is logged, and closing goes on with the return code and the
                // next program.
                p->Controller->CloseForm(0);
            } catch (const rt::Exception& e) {
                m_log.Line("closing " + p->Program + ": " + e.Message());
            }
            m_log.Line("program " + p->Program + " closed, return code " +
                       rt::IntToStr(p->Controller->ReturnCode));
        }
    }
}

void THostSession::onEvent(rt::Integer code, kc::TDLLBaseController* controller) {
    // Every event is recorded, including those from controllers other than the main one.
    m_events.push_back(code);
    m_log.Line("event " + rt::IntToStr(code));
    // The main window hidden or gone ends the host's loop.
    const bool main = controller == MainController();
    if (m_running && main && (code == kc::DLL_EVENT_DESTROY || code == kc::DLL_EVENT_HIDE))
        rt::Application()->Terminate();
}

} // namespace host
