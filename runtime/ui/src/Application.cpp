// Application, Screen and TDataModule.

#include <algorithm>

#include "HandleTable.h"
#include "WindowSystem.h"
#include "rt/Streaming.h"
#include "rt/ui/Dialogs.h"
#include "rt/ui/Forms.h"

namespace rt {

// Holds the process-wide application and screen singletons and the data module base. TApplication
// sits on the window system: Initialize starts it, Run shows the main form and loops until
// terminated, and ProcessMessages drains events and posted messages. Exceptions and MessageBox
// calls end in message dialogs, and the application tracks the control under the mouse to keep the
// current hint text. TScreen lists the live forms and data modules and resolves root names through
// those lists for global component lookup. Data modules join the list when constructed and leave
// it when destroyed.
RT_REGISTER_CLASS(TApplication)
RT_REGISTER_CLASS(TScreen)
RT_REGISTER_CLASS(TDataModule, [](ClassBuilder<TDataModule>& b) {
    b.event("OnCreate", &TDataModule::OnCreate);
    b.event("OnDestroy", &TDataModule::OnDestroy);
})

// ---- Application -----------------------------------------------------------------------------

TApplication* Application() {
    // Lives as long as the process: forms and widgets may still refer to it at exit.
    static TApplication* app = std::make_unique<TApplication>().release();
    return app;
}

TApplication::TApplication() = default;
TApplication::~TApplication() = default;

void TApplication::Initialize(int& argc, char** argv) {
    windowsystem::Initialize(argc, argv);
}

void TApplication::ProcessMessages() {
    // Posted messages may post more and events may post messages: go round until quiet.
    for (int round = 0; round < 16; ++round) {
        windowsystem::ProcessEvents();
        if (!handles::DeliverPosted() && handles::PendingPosted() == 0)
            break;
    }
}

void TApplication::Run() {
    // Clearing the flag lets Run loop again after an earlier termination; the loop ends once the
    // predicate sees m_terminated true.
    m_terminated = false;
    if (m_mainForm && !m_mainForm->Visible())
        m_mainForm->Show();
    windowsystem::RunModalLoop([this] { return m_terminated; });
}

void TApplication::HandleException(TObject* sender, const Exception& e) {
    // EAbort is dropped silently. An assigned OnException replaces the default error dialog
    // entirely.
    if (dynamic_cast<const EAbort*>(&e))
        return;
    if (OnException.Assigned()) {
        OnException(sender, e);
        return;
    }
    MessageDlg(e.Message(), mtError, {mbOK});
}

int TApplication::MessageBox(std::string_view text, std::string_view caption, int flags) {
    TMsgDlgButtons buttons;
    // The low nibble picks the button set, and any unlisted value falls back to OK alone. For
    // example, MB_YESNO | MB_ICONQUESTION yields {mbYes, mbNo} with mtConfirmation.
    switch (flags & 0x0F) {
    case MB_OKCANCEL:
        buttons = {mbOK, mbCancel};
        break;
    case MB_ABORTRETRYIGNORE:
        buttons = {mbAbort, mbRetry, mbIgnore};
        break;
    case MB_YESNOCANCEL:
        buttons = {mbYes, mbNo, mbCancel};
        break;
    case MB_YESNO:
        buttons = {mbYes, mbNo};
        break;
    case MB_RETRYCANCEL:
        buttons = {mbRetry, mbCancel};
        break;
    default:
        buttons = {mbOK};
        break;
    }
    TMsgDlgType type = mtCustom;
    switch (flags & 0xF0) {
    case MB_ICONERROR:
        type = mtError;
        break;
    case MB_ICONQUESTION:
        type = mtConfirmation;
        break;
    case MB_ICONWARNING:
        type = mtWarning;
        break;
    case MB_ICONINFORMATION:
        type = mtInformation;
        break;
    default:
        break;
    }
    // ShowModal passes through the modal door, so a responder can answer this box or an unattended
    // run raises EUnexpectedModal; unique_ptr deletes the dialog in both cases.
    std::unique_ptr<TForm> dialog(CreateMessageDialog(text, type, buttons));
    dialog->SetCaption(caption);
    // The answers share their numbers with the modal results (IDOK = mrOk...).
    return dialog->ShowModal();
}

void TApplication::SetHint(std::string_view hint) {
    // An unchanged hint fires no OnHint.
    if (hint == m_hint)
        return;
    m_hint = AnsiString(hint);
    OnHint(this);
}

namespace {
// The innermost control with a hint speaks for the place under the mouse.
AnsiString hintOf(const TControl* control) {
    // Walks up the parents to the first non-empty hint; the result is empty when no control in the
    // chain has one.
    const TControl* c = control;
    while (c && c->Hint().empty())
        c = c->Parent();
    return c ? c->Hint() : AnsiString();
}
} // namespace

AnsiString TApplication::HintTextFor(const TControl* control) const {
    // ShowHint is checked on the control itself, although the text may come from an ancestor.
    if (!control || !m_showHint || !control->ShowHint())
        return {};
    return GetShortHint(hintOf(control));
}

void TApplication::HintMouseEnter(TControl* control) {
    m_hintControl = control;
    // HintMouseLeave clears the hint only for the control recorded here, so a late leave from the
    // previous control keeps the new control's hint.
    SetHint(GetLongHint(hintOf(control)));
}

void TApplication::HintMouseLeave(TControl* control) {
    if (control != m_hintControl)
        return;
    m_hintControl = nullptr;
    SetHint("");
}

void TApplication::ControlDestroying(TControl* control) {
    // Drops the pointer so it never outlives the control.
    if (control == m_hintControl)
        m_hintControl = nullptr;
}

void TApplication::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    // A freed main form must not stay referenced.
    if (operation == opRemove && component == m_mainForm)
        m_mainForm = nullptr;
}

// ---- Screen ----------------------------------------------------------------------------------

TScreen* Screen() {
    // Lives as long as the process, like Application.
    static TScreen* screen = std::make_unique<TScreen>().release();
    return screen;
}

TScreen::TScreen()
    : m_iconFont(std::make_unique<TFont>()), m_hintFont(std::make_unique<TFont>()),
      m_menuFont(std::make_unique<TFont>()) {
    // Gives the three screen fonts the same face and size.
    for (TFont* f : {m_iconFont.get(), m_hintFont.get(), m_menuFont.get()}) {
        f->SetName("Tahoma");
        f->SetSize(8);
    }
    // Global component lookup goes through FindRoot, so forms and data modules are found by name.
    SetFindGlobalComponent([this](std::string_view name) { return FindRoot(name); });
}

TScreen::~TScreen() = default;

TCustomForm* TScreen::Forms(int index) const {
    if (index < 0 || index >= FormCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return m_forms[static_cast<std::size_t>(index)];
}

TDataModule* TScreen::DataModules(int index) const {
    if (index < 0 || index >= DataModuleCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return m_dataModules[static_cast<std::size_t>(index)];
}

TWinControl* TScreen::ActiveControl() const {
    return m_activeForm ? m_activeForm->ActiveControl() : nullptr;
}

void TScreen::SetCursor(TCursor cursor) {
    m_cursor = cursor;
    windowsystem::SetOverrideCursor(cursor);
}

int TScreen::Width() const {
    return windowsystem::ScreenWidth();
}

int TScreen::Height() const {
    return windowsystem::ScreenHeight();
}

TComponent* TScreen::FindRoot(std::string_view name) const {
    // Forms are searched before data modules and the first match wins, so a form hides a data
    // module of the same name.
    for (TCustomForm* f : m_forms)
        if (SameIdent(f->Name(), name))
            return f;
    for (TDataModule* d : m_dataModules)
        if (SameIdent(d->Name(), name))
            return d;
    return nullptr;
}

void TScreen::AddForm(TCustomForm* form) {
    m_forms.push_back(form);
}

void TScreen::RemoveForm(TCustomForm* form) {
    // Also clears the form as the active form and as the application's main form, so neither keeps
    // a dangling pointer.
    std::erase(m_forms, form);
    if (m_activeForm == form)
        m_activeForm = nullptr;
    if (Application()->MainForm() == form)
        Application()->SetMainForm(nullptr);
}

void TScreen::AddDataModule(TDataModule* module) {
    m_dataModules.push_back(module);
}

void TScreen::RemoveDataModule(TDataModule* module) {
    std::erase(m_dataModules, module);
}

// ---- Data modules ----------------------------------------------------------------------------

TDataModule::TDataModule(TComponent* owner) : TComponent(owner) {
    Screen()->AddDataModule(this);
}

TDataModule::~TDataModule() {
    Screen()->RemoveDataModule(this);
}

void TDataModule::LoadLayout(std::string_view utf8Layout, bool fireCreate) {
    LoadComponentFromText(this, utf8Layout);
    if (fireCreate)
        DoCreate();
}

void TDataModule::DoCreate() {
    // Keeps OnCreate to at most one firing, even when LoadLayout runs more than once with
    // fireCreate.
    if (m_created)
        return;
    m_created = true;
    OnCreate(this);
}

void TDataModule::Free() {
    // OnDestroy runs while the module is still whole. After delete, the destructor removes it from
    // Screen, and the object must not be touched again.
    OnDestroy(this);
    delete this;
}

} // namespace rt
