// The framework dialog base: broker and caption from the owner, keys, and converted combo
// texts.

#include "forms/ZVDialog.h"

#include "forms/RadicalCF.h"
#include "lang/CodeConverter.h"
#include "rt/ui/DBCtrls.h"
#include "rt/ui/Messages.h"
#include "rt/ui/StdCtrls.h"

namespace kc {

RT_REGISTER_CLASS(TfrmZVDialog, [](rt::ClassBuilder<TfrmZVDialog>& b) {
    // Registers the two key handlers by name, so they can be looked up by those names.
    b.method<&TfrmZVDialog::FormKeyDown>("FormKeyDown");
    b.method<&TfrmZVDialog::FormKeyPress>("FormKeyPress");
})

namespace {

// The messages by which controls ask for the F2, F3 and F4 windows.
constexpr rt::UINT msgF2 = rt::WM_USER + 10;
// Indexed together with msgF2: WM_USER+10 asks for F2, +11 for F3 and +12 for F4.
constexpr rt::Word functionKeys[] = {rt::VK_F2, rt::VK_F3, rt::VK_F4};

// Memos and controls inside a grid keep the Enter key for themselves.
bool takesEnter(const rt::TWinControl* control) {
    return dynamic_cast<const rt::TCustomMemo*>(control) != nullptr || IsInGrid(control);
}

} // namespace

TfrmZVDialog::TfrmZVDialog(rt::TComponent* owner) : TZVForm(owner) {
    // Key preview lets the form see keys before the focused control does.
    SetKeyPreview(true);
    OnKeyDown = rt::TKeyEvent::bind<&TfrmZVDialog::FormKeyDown>(this);
    OnKeyPress = rt::TKeyPressEvent::bind<&TfrmZVDialog::FormKeyPress>(this);
    for (int i = 0; i < 3; ++i)
        SetMessageHandler(msgF2 + i, [this, i](rt::WPARAM, rt::LPARAM lParam) -> rt::LRESULT {
            // The control that sent the message is found from lParam.
            functionKey(functionKeys[i], MessageControl(*this, lParam));
            return 0;
        });
}

TfrmZVDialog::~TfrmZVDialog() = default;

void TfrmZVDialog::FormCreate(rt::TObject* Sender) {
    TZVForm::FormCreate(Sender);
    auto* owner = dynamic_cast<TfrmRadical*>(Owner());
    // The broker is taken only from a TfrmRadical owner; with any other owner m_brokers keeps its
    // value.
    if (owner)
        m_brokers = owner->Brokers();
    ZvConverter->ConvertForm(this, "");
    Converted = true;
    if (auto* form = dynamic_cast<rt::TCustomForm*>(Owner()))
        SetCaption(form->Caption());
}

void TfrmZVDialog::FormShow(rt::TObject* Sender) {
    TZVForm::FormShow(Sender);
    if (ZvConverter->UIConvertMode() == 0 && ZvConverter->DBConvertMode() == 0)
        return;
    // A converted item reads "display<Tab>value": its display part is shown at once.
    for (int i = 0; i < ComponentCount(); ++i) {
        auto* combo = dynamic_cast<rt::TDBComboBox*>(Components(i));
        // An item with no tab is shown whole, because find returns npos and substr then keeps the
        // full string. For example, "Open\tO" shows as "Open".
        if (!combo || !combo->DataSource() || combo->DataField().empty() || combo->ItemIndex() < 0)
            continue;
        const rt::AnsiString item = combo->Items()->Strings(combo->ItemIndex());
        combo->SetText(item.substr(0, item.find('\t')));
    }
}

void TfrmZVDialog::functionKey(rt::Word key, rt::TWinControl* control) {
    if (key == rt::VK_F2)
        F2Key(key, control);
    else if (key == rt::VK_F3)
        F3Key(key, control);
    else
        F4Key(key, control);
}

void TfrmZVDialog::F2Key(rt::Word, rt::TWinControl* control) {
    // In this class F3 and F4 do what F2 does: they focus the control, if it can take focus.
    if (control && control->CanFocus())
        control->SetFocus();
}

void TfrmZVDialog::F3Key(rt::Word key, rt::TWinControl* control) {
    F2Key(key, control);
}

void TfrmZVDialog::F4Key(rt::Word key, rt::TWinControl* control) {
    F2Key(key, control);
}

void TfrmZVDialog::FormKeyDown(rt::TObject*, rt::Word& Key, rt::TShiftState) {
    if (Key == rt::VK_F2 || Key == rt::VK_F3 || Key == rt::VK_F4)
        functionKey(Key, ActiveControl());
}

void TfrmZVDialog::FormKeyPress(rt::TObject*, char& Key) {
    if (Key != '\r' || takesEnter(ActiveControl()))
        return;
    // Clearing the key keeps Enter from reaching the control. WM_NEXTDLGCTL with a wParam of 0
    // then moves focus to the next control.
    Key = '\0';
    Perform(rt::WM_NEXTDLGCTL, 0, 0);
}

} // namespace kc
