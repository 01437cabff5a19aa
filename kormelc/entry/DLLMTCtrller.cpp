// The maintenance module's controller.

#include "entry/DLLMTCtrller.h"

#include "data/Brokers.h"
#include "entry/DLLFunc.h"
#include "forms/RadicalCF.h"
#include "rt/CodePage.h"
#include "rt/Exceptions.h"
#include "rt/FileUtils.h"
#include "rt/ui/Dialogs.h"

namespace kc {

using rt::AnsiString;
using rt::Variant;

RT_REGISTER_CLASS(TDLLMTCtrller)

namespace {

constexpr const char* kHostTooOld = "TolvarWorkCenter version too old,please update.";
constexpr const char* kModuleTooOld = "This program's version is too old, please update.";
constexpr const char* kVersionFailed = "TolvarWorkCenter version too old,please update!";

// Host flag bit n clears form rights bit kRightOfHostBit[n] when it is 0.
constexpr std::uint16_t kRightOfHostBit[8] = {RIGHT_ADD,   RIGHT_DELETE, RIGHT_QUERY, RIGHT_EDIT,
                                              RIGHT_PRINT, 32,           64,          128};

// Counts InitializeDLLMTCtrller calls, so only the first call registers and only the matching last
// finalisation unregisters.
int unitCount = 0;

// An address inside this library, to ask the system for the library's file.
const char moduleAnchor = 0;

} // namespace

// Walks host bits 0 to 7 and, for each zero bit, clears the form bit it maps to, so rights only
// shrink. Bits above 7 are ignored and form bit 8 is never touched. Example: hostFlags 253 has bit
// 1 clear, which maps to RIGHT_DELETE (8), so 511 becomes 503.
std::uint16_t NarrowRights(std::uint16_t rights, std::int32_t hostFlags) {
    for (int bit = 0; bit < 8; ++bit) {
        if ((hostFlags & (1 << bit)) == 0)
            rights = static_cast<std::uint16_t>(rights & ~kRightOfHostBit[bit]);
    }
    return rights;
}

// Host modes 10, 12 and 13 shift down to form modes 9, 10 and 11. Only the three cases returning
// true let SetOpenMode store the host's parameter. Every unlisted value, such as 6, 9, 11 or a
// negative, falls back to mode 0.
TOpenModeMapping MapOpenMode(std::int32_t hostMode) {
    switch (hostMode) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
        return {static_cast<std::uint8_t>(hostMode), false};
    case 7:
        return {7, true};
    case 8:
        return {8, true};
    case 10:
        return {9, true};
    case 12:
        return {10, false};
    case 13:
        return {11, false};
    default:
        return {0, false};
    }
}

// Post-increment: only the call that finds the count at 0 registers the class; later calls only
// count up.
void InitializeDLLMTCtrller() {
    if (unitCount++ == 0)
        DLLControllerClass = &ControllerClassOf<TDLLMTCtrller>();
}

// The guard keeps an extra finalisation from driving the count negative; the class is cleared only
// when the count returns to 0.
void FinalizeDLLMTCtrller() {
    if (unitCount > 0 && --unitCount == 0)
        DLLControllerClass = nullptr;
}

// CloseForm(0) reports the close, and freeing a hooked form runs DoDestroy, so a controller freed
// with a live form still emits 0x140 and then 0x130. The qualified call avoids virtual dispatch
// during destruction.
TDLLMTCtrller::~TDLLMTCtrller() {
    if (Form)
        TDLLMTCtrller::CloseForm(0);
}

// Converts the form's ANSI version text to wide; without a form the caller's text is left as it
// was.
void TDLLMTCtrller::GetVersionText(rt::WideString& text) {
    if (Form)
        text = rt::AnsiToWide(Form->VersionText);
}

bool TDLLMTCtrller::GetVisible() {
    return Form && Form->Visible();
}

// Any nonzero flag counts as show. Showing also restores a minimised window and raises it; hiding
// only clears visibility.
void TDLLMTCtrller::SetVisible(std::uint16_t flag) {
    if (!Form)
        return;
    Form->SetVisible(flag != 0);
    if (flag != 0) {
        if (Form->WindowState() == rt::wsMinimized)
            Form->SetWindowState(rt::wsNormal);
        Form->BringToFront();
    }
}

rt::HWND TDLLMTCtrller::GetHandle() {
    return Form ? Form->Handle() : 0;
}

// DependencyVersion is asked once per comparison, so a passing check costs two manager calls. The
// catch also receives the exceptions thrown inside the try, so a mismatch shows two dialogs and
// raises the generic text followed by the specific one. A failed manager call shows only the
// generic text, followed by the call's own error.
void TDLLMTCtrller::checkHostVersion() {
    try {
        if (Manager.Call("DependencyVersion").AsInteger() > ModuleInterfaceVersion) {
            rt::ShowMessage(kModuleTooOld);
            throw rt::Exception(kModuleTooOld);
        }
        if (Manager.Call("DependencyVersion").AsInteger() < ModuleInterfaceVersion) {
            rt::ShowMessage(kHostTooOld);
            throw rt::Exception(kHostTooOld);
        }
    } catch (const rt::Exception& e) {
        rt::ShowMessage(kVersionFailed);
        throw rt::Exception(AnsiString(kVersionFailed) + e.Message());
    }
}

void TDLLMTCtrller::hookFormEvents() {
    // A second Initialize finds our own handlers installed: saving them would make a hook
    // call itself, so only a handler that is not ours is saved and replaced.
    const auto onShow = rt::TNotifyEvent::bind<&TDLLMTCtrller::DoShow>(this);
    // The current handler is saved only when it differs from this controller's binding, so a
    // handler the form gained between two Initialize calls is still saved and chained.
    if (!(Form->OnShow == onShow)) {
        FSavedOnShow = Form->OnShow;
        Form->OnShow = onShow;
    }
    const auto onHide = rt::TNotifyEvent::bind<&TDLLMTCtrller::DoHide>(this);
    if (!(Form->OnHide == onHide)) {
        FSavedOnHide = Form->OnHide;
        Form->OnHide = onHide;
    }
    const auto onDestroy = rt::TNotifyEvent::bind<&TDLLMTCtrller::DoDestroy>(this);
    if (!(Form->OnDestroy == onDestroy)) {
        FSavedOnDestroy = Form->OnDestroy;
        Form->OnDestroy = onDestroy;
    }
    const auto onClose = rt::TCloseEvent::bind<&TDLLMTCtrller::DoClose>(this);
    if (!(Form->OnClose == onClose)) {
        FSavedOnClose = Form->OnClose;
        Form->OnClose = onClose;
    }
}

// The form is created only on the first call; later calls re-hook the form and rerun
// InitializeForm on it. The result is 0 only when InitializeForm succeeds. Exceptions from the
// registration check and the version check reach the caller.
std::int32_t TDLLMTCtrller::Initialize(const Variant& params) {
    std::int32_t result = -1;
    if (!Form) {
        if (!frmRadicalClass)
            throw rt::Exception("ZEV DLL Internal Error :\rNot Assign \"frmRadicalClass\" varible");
        // The program path is known before the form's creation handler asks whether it runs
        // inside a host.
        Form = CreateRadicalForm(*frmRadicalClass, rt::GetModuleFileName(&moduleAnchor));
        // If this throws, Form is already set but the form is neither hooked nor announced.
        // Freeing the controller then reports only the close, because DoDestroy was never
        // installed.
        checkHostVersion();
        // The broker needs the manager for its coded messages, which InitializeForm can show when
        // the host passes too few parameters.
        Form->Brokers()->Manager = Manager;
        DoCreated();
    }
    // Hooking happens before InitializeForm, so a close that start-up posts is still routed
    // through the controller's handlers.
    hookFormEvents();
    if (Form->InitializeForm(params))
        result = 0;
    return result;
}

// Needs an array whose element 1 is either a scalar, stored as the condition text, or a nested
// [condition, value] array. A non-array, a null or a missing element gives -1.
std::int32_t TDLLMTCtrller::SetQueryCondition(const Variant& condition) {
    if (!Form || rt::VarIsNull(condition) || !rt::VarIsArray(condition))
        return -1;
    try {
        // GetElement throws on a missing index, which the catch turns into -1. A null element 1
        // stores an empty condition and keeps the old value.
        const Variant inner = condition.GetElement({1});
        if (rt::VarIsNull(inner) || !rt::VarIsArray(inner)) {
            Form->InitialCondition = rt::VarToStr(inner);
        } else {
            // The condition is written before the inner element 1 is read, so a one-element inner
            // array returns -1 yet leaves its condition text stored.
            Form->InitialCondition = rt::VarToStr(inner.GetElement({0}));
            Form->InitialConditionValue = inner.GetElement({1});
        }
    } catch (const rt::Exception&) {
        return -1;
    }
    return 0;
}

// NarrowRights starts from the form's current mask, so repeated calls can only remove rights.
// RefreshActionStates runs right away so the enabled actions follow the new mask.
std::int32_t TDLLMTCtrller::SetOpenMode(std::int32_t mode, std::int32_t rights,
                                        const Variant& param) {
    if (!Form)
        return -1;
    Form->Rights = NarrowRights(Form->Rights, rights);
    Form->RefreshActionStates();
    const TOpenModeMapping mapped = MapOpenMode(mode);
    Form->OpenMode = mapped.OpenMode;
    // Modes that do not keep the parameter leave any earlier OpenModeParam in place rather than
    // clearing it.
    if (mapped.KeepsParam)
        Form->OpenModeParam = param;
    return 0;
}

// Blocks in the form's modal loop. The result value is copied out before CloseForm frees the form.
void TDLLMTCtrller::ShowModalForm(Variant& result) {
    if (!Form)
        return;
    Form->ShowModal();
    // The modal loop may have freed the form (its OnDestroy cleared Form).
    if (!Form)
        return;
    result = Form->ResultValue;
    CloseForm(0);
}

// A form already being destroyed is left alone; its DoDestroy clears Form instead.
void TDLLMTCtrller::CloseForm(std::int32_t flag) {
    if (!Form || Form->ComponentState().Contains(rt::csDestroying))
        return;
    // Only flag 0 takes the OnClose path, with caFree: the form's saved close handler runs, then
    // event 0x140 is reported. Any other flag frees the form, so only the destroy event is
    // reported.
    if (flag == 0) {
        rt::TCloseAction action = rt::caFree;
        DoClose(Form, action);
    }
    // DoClose may reach host code that already freed the form.
    if (Form)
        Form->Free();
    // Freeing a hooked form has already cleared Form through DoDestroy; this assignment covers a
    // form whose destroy handler was never installed.
    Form = nullptr;
}

// Builds a zero-based, four-element array from the broker. Element 2 is the program code taken
// from the module's file name.
std::int32_t TDLLMTCtrller::GetLoginInfo(Variant& info) {
    if (!Form)
        return -1;
    const TBrokers* brokers = Form->Brokers();
    info = rt::VarArrayOf({Variant(brokers->UserID), Variant(brokers->CompanyID),
                           Variant(brokers->ProgID), Variant(brokers->ProgramName)});
    return 0;
}

bool TDLLMTCtrller::IsEmpty() {
    return Form == nullptr;
}

// Chains the form's own handler first, then reports 0x110 through the base class; DoHide and
// DoClose follow the same order.
void TDLLMTCtrller::DoShow(rt::TObject* Sender) {
    FSavedOnShow(Sender);
    TDLLBaseController::DoShow(Sender);
}

void TDLLMTCtrller::DoHide(rt::TObject* Sender) {
    FSavedOnHide(Sender);
    TDLLBaseController::DoHide(Sender);
}

// The result is copied before the saved handler and the host callback run, so the host already
// sees ReturnCode and ReturnValue when 0x130 arrives.
void TDLLMTCtrller::DoDestroy(rt::TObject* Sender) {
    if (Form) {
        ReturnCode = Form->ResultCode;
        ReturnValue = Form->ResultValue;
        FSavedOnDestroy(Sender);
        TDLLBaseController::DoDestroy(Sender);
    }
    // Cleared even when there was no form, so that CloseForm, IsEmpty and the destructor all see
    // an empty controller afterwards.
    Form = nullptr;
    // The saved handlers belonged to that form.
    FSavedOnShow.Clear();
    FSavedOnHide.Clear();
    FSavedOnDestroy.Clear();
    FSavedOnClose.Clear();
}

void TDLLMTCtrller::DoClose(rt::TObject* Sender, rt::TCloseAction& Action) {
    FSavedOnClose(Sender, Action);
    TDLLBaseController::DoClose(Sender, Action);
}

} // namespace kc
