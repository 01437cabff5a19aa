// The maintenance form root's keys, window messages, help and the pick window's exchange.

#include "data/Brokers.h"
#include "data/KnlRadical.h"
#include "data/RadicalCD.h"
#include "forms/RadicalCF.h"
#include "lang/CodeConverter.h"
#include "rt/Exceptions.h"
#include "rt/FileUtils.h"
#include "rt/SysUtils.h"
#include "rt/ui/DBGrids.h"
#include "rt/ui/Grids.h"
#include "rt/ui/Messages.h"

namespace kc {

using rt::AnsiString;
using rt::Variant;

namespace {

// The messages by which controls ask the form to open its F2, F3, F4 and F11 windows.
constexpr rt::UINT msgOpenF2 = rt::WM_USER + 10;
// The four messages are consecutive, so msg - msgOpenF2 indexes functionKeys and selects the
// handler. For example, WM_USER + 12 gives index 2, which is VK_F4 and OpenF4Window.
constexpr rt::UINT msgOpenF11 = rt::WM_USER + 13;
constexpr rt::Word functionKeys[] = {rt::VK_F2, rt::VK_F3, rt::VK_F4, rt::VK_F11};

bool isGrid(const rt::TControl* control) {
    return dynamic_cast<const rt::TDBGrid*>(control) != nullptr ||
           dynamic_cast<const rt::TStringGrid*>(control) != nullptr;
}

// The control a message's long parameter names: a control the form owns (compared by address,
// never dereferenced before it is found) or a window handle; nullptr for anything else.
rt::TWinControl* messageControl(rt::TComponent& form, rt::LPARAM lParam) {
    // A zero parameter never names a control.
    if (lParam == 0)
        return nullptr;
    for (int i = 0; i < form.ComponentCount(); ++i) {
        rt::TComponent* component = form.Components(i);
        auto* control = dynamic_cast<rt::TWinControl*>(component);
        // The owned controls are compared as integers against the parameter first, so a value that
        // is not one of them is never followed as a pointer.
        if (control && reinterpret_cast<rt::LPARAM>(control) == lParam)
            return control;
    }
    // When no address matches, the parameter is tried as a window handle, but only a control whose
    // parent form is this form is accepted.
    rt::TWinControl* byHandle = rt::TWinControl::FindControl(static_cast<rt::HWND>(lParam));
    return byHandle && rt::GetParentForm(byHandle) == &form ? byHandle : nullptr;
}

} // namespace

// Walks the parent chain, so a control placed anywhere inside a data grid or string grid counts as
// being in a grid, not only the grid itself.
bool IsInGrid(const rt::TControl* control) {
    for (const rt::TControl* c = control; c != nullptr; c = c->Parent())
        if (isGrid(c))
            return true;
    return false;
}

// Builds the help base from the fourth character and the last two characters of the code. For
// example, "XYZQ05" gives "1" for Q, then "4", then "05", which makes "1405". Codes shorter than
// four characters, or any fourth letter other than I, Q, A or M, give an empty base.
AnsiString HelpTopicBaseOf(std::string_view programCode) {
    if (programCode.size() < 4)
        return {};
    const char c = programCode[3];
    const char* digit = c == 'I' || c == 'Q' ? "1" : c == 'A' ? "6" : c == 'M' ? "8" : nullptr;
    if (!digit)
        return {};
    return AnsiString(digit) + (c == 'I' ? "1" : "4") +
           AnsiString(programCode.substr(programCode.size() - 2));
}

// Registers one handler for each of the four open-window messages. Each handler captures its own
// msg, and the handler for the first message resets PickState to Idle in the same way the F2 key
// does.
void TfrmRadical::installMessageHandlers() {
    for (rt::UINT msg = msgOpenF2; msg <= msgOpenF11; ++msg) {
        SetMessageHandler(msg, [this, msg](rt::WPARAM, rt::LPARAM lParam) -> rt::LRESULT {
            rt::Word key = functionKeys[msg - msgOpenF2];
            // The control named by lParam may be null, and the open methods accept that.
            rt::TWinControl* control = messageControl(*this, lParam);
            switch (msg - msgOpenF2) {
            case 0:
                PickState = TPickPhase::Idle;
                OpenF2Window(key, control);
                break;
            case 1:
                OpenF3Window(key, control);
                break;
            case 2:
                OpenF4Window(key, control);
                break;
            default:
                OpenF11Window(key, control);
                break;
            }
            return 0;
        });
    }
    // Every move of the form repaints the host window, if one is set.
    SetMessageHandler(rt::WM_MOVE, [this](rt::WPARAM, rt::LPARAM) -> rt::LRESULT {
        repaintHostWindow();
        return 0;
    });
}

// A host handle of zero means there is no host. A handle that no longer maps to a control is
// ignored.
void TfrmRadical::repaintHostWindow() {
    if (HostWindow == 0)
        return;
    if (rt::TWinControl* host = rt::TWinControl::FindControl(HostWindow))
        host->Invalidate();
}

namespace {

// Focus moves only to a focusable control outside any grid. For a control inside a grid, the focus
// stays where it is.
void focusUnlessInGrid(rt::TWinControl* control) {
    if (control && !IsInGrid(control) && control->CanFocus())
        control->SetFocus();
}

} // namespace

// The key is not used. Each of these four open methods only moves focus to the control, if it is
// allowed.
void TfrmRadical::OpenF2Window(rt::Word&, rt::TWinControl* control) {
    focusUnlessInGrid(control);
}

void TfrmRadical::OpenF3Window(rt::Word&, rt::TWinControl* control) {
    focusUnlessInGrid(control);
}

void TfrmRadical::OpenF4Window(rt::Word&, rt::TWinControl* control) {
    focusUnlessInGrid(control);
}

void TfrmRadical::OpenF11Window(rt::Word&, rt::TWinControl* control) {
    focusUnlessInGrid(control);
}

// F1 to F4 and F11 are handled here and return before the shortcut check. Any other key reaches
// the Ctrl+Alt+V test only.
void TfrmRadical::FormKeyDown(rt::TObject*, rt::Word& Key, rt::TShiftState Shift) {
    rt::TWinControl* active = ActiveControl();
    switch (Key) {
    case rt::VK_F1:
        ShowHelp();
        return;
    case rt::VK_F2:
        PickState = TPickPhase::Idle;
        OpenF2Window(Key, active);
        return;
    case rt::VK_F3:
        OpenF3Window(Key, active);
        return;
    case rt::VK_F4:
        OpenF4Window(Key, active);
        return;
    case rt::VK_F11:
        OpenF11Window(Key, active);
        return;
    default:
        break;
    }
    if (Key == 'V' && Shift.Contains(rt::ssCtrl) && Shift.Contains(rt::ssAlt))
        ShowFileProperties();
}

// Enter outside a grid is cleared so that no one else handles it, and focus moves on instead.
// Inside a grid, Enter keeps its normal behaviour.
void TfrmRadical::FormKeyPress(rt::TObject*, char& Key) {
    if (Key != '\r' || IsInGrid(ActiveControl()))
        return;
    Key = '\0';
    // WM_NEXTDLGCTL with a zero wParam and lParam moves focus to the next control in tab order, as
    // Tab would.
    Perform(rt::WM_NEXTDLGCTL, 0, 0);
}

// ---- Help ----

AnsiString TfrmRadical::HelpTopicBase() const {
    return HelpTopicBaseOf(ProgramCode());
}

// Appends four zeros to the base, so "1405" becomes "14050000".
AnsiString TfrmRadical::HelpTopic(std::string_view base) {
    return AnsiString(base) + "0000";
}

void TfrmRadical::ShowHelp() {
    const AnsiString base = HelpTopicBase();
    // There is no help when the code gives no base or when the broker's manager is not an
    // automation object.
    if (base.empty() || !IsAutomationObject(m_brokers->Manager))
        return;
    // The first three characters of the program code go with the topic, so "XYZQ05" sends "XYZ"
    // and "14050000".
    const AnsiString program = ProgramCode().substr(0, 3);
    m_brokers->Manager.Call("CallHelp",
                            rt::VarArrayOf({Variant(program), Variant(HelpTopic(base))}));
}

void TfrmRadical::ShowFileProperties() {
    kc::ShowFileProperties(m_moduleFileName);
}

// ---- The pick window's exchange ----

void TfrmRadical::GetBaseClassParam(rt::TObject* sender, TPickParams& param) {
    // While OpenF2Window runs, PickState is Gathering and PickOpenParam starts cleared. Whatever
    // PickOpenParam holds afterwards is copied into param.
    PickState = TPickPhase::Gathering;
    PickOpenParam.Clear();
    rt::Word key = rt::VK_F2;
    try {
        OpenF2Window(key, dynamic_cast<rt::TWinControl*>(sender));
    } catch (...) {
        PickState = TPickPhase::Idle;
        throw;
    }
    param.OpenParam = PickOpenParam;
    param.DateFormatType = DateFormatType;
    param.DateSeparator = DateSeparator;
    // A read-only right on its own is enough to make a group visible to the pick window.
    param.GroupAVisible = HasPower(power::GroupAVisible) || HasPower(power::GroupAReadOnly);
    param.GroupBVisible = HasPower(power::GroupBVisible) || HasPower(power::GroupBReadOnly);
    param.FastInputEnabled = FastInputEnabled();
    // These converters capture this form, so param must not call them after the form is destroyed.
    param.ToUIText = [this](const Variant& v) { return ToUIText(v); };
    param.FromDBText = [this](const Variant& v) { return FromDBText(v); };
    param.Caption = Caption();
    param.UICodePage = ZvConverter->UICodePage();
    PickState = TPickPhase::Idle;
}

// Keeps the pick window's result in PickReturnValue while OpenF2Window runs under the Returning
// phase. The phase is back to Idle afterwards, even if the call throws.
void TfrmRadical::SetReturn(rt::TObject* sender, const Variant& result) {
    PickState = TPickPhase::Returning;
    PickReturnValue = result;
    rt::Word key = rt::VK_F2;
    try {
        OpenF2Window(key, dynamic_cast<rt::TWinControl*>(sender));
    } catch (...) {
        PickState = TPickPhase::Idle;
        throw;
    }
    PickState = TPickPhase::Idle;
}

// ---- Conversions and what the broker asks of the form ----

Variant TfrmRadical::ToUIText(const Variant& value) const {
    return ZvConverter->ToUIText(value);
}

Variant TfrmRadical::FromUIText(const Variant& value) const {
    return ZvConverter->FromUIText(value);
}

Variant TfrmRadical::FromDBText(const Variant& value) const {
    return ZvConverter->FromDBText(value);
}

Variant TfrmRadical::ConvertText(int direction, const Variant& value) const {
    return ZvConverter->Convert(direction, value);
}

AnsiString TfrmRadical::InterfaceCodePage() const {
    return ZvConverter->UICodePage();
}

AnsiString TfrmRadical::DatabaseCodePage() const {
    return ZvConverter->DBCodePage();
}

int TfrmRadical::DisplayConvertMode() const {
    return ZvConverter->UIConvertMode();
}

AnsiString TfrmRadical::ToDisplayText(std::string_view text) const {
    // Wraps the text in a Variant for the converter and turns the converted value back into a
    // string.
    return rt::VarToStr(ZvConverter->ToUIText(Variant(text)));
}

// Packs the four group rights into bits 0 to 3 in this order: A visible, B visible, A read-only, B
// read-only. Holding A visible and B read-only gives 1 | 8 = 9.
unsigned TfrmRadical::DataRightsMask() const {
    unsigned mask = 0;
    const int bits[] = {power::GroupAVisible, power::GroupBVisible, power::GroupAReadOnly,
                        power::GroupBReadOnly};
    for (unsigned i = 0; i < 4; ++i)
        if (HasPower(bits[i]))
            mask |= 1u << i;
    return mask;
}

// Refocuses the active control only when it can still take focus.
void TfrmRadical::RestoreFocusAfterMessage() {
    if (rt::TWinControl* active = ActiveControl(); active && active->CanFocus())
        active->SetFocus();
}

} // namespace kc
