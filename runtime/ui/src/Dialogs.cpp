// Message dialogs built as forms and shown through the modal door.

#include "rt/ui/Dialogs.h"

#include <algorithm>

#include "rt/ui/ModalDoor.h"
#include "rt/ui/StdCtrls.h"

namespace rt {

RT_REGISTER_CLASS(TMessageForm)

namespace {

// Ties each button to its component name, caption, and modal result. The array order also sets the
// left-to-right order of buttons in CreateMessageDialog.
struct ButtonInfo {
    TMsgDlgBtn button;
    const char* name;
    const char* caption;
    TModalResult result;
};

// In the platform's order of buttons on a dialog.
constexpr ButtonInfo buttonInfos[] = {
    {mbYes, "Yes", "&Yes", mrYes},
    {mbNo, "No", "&No", mrNo},
    {mbOK, "OK", "OK", mrOk},
    {mbCancel, "Cancel", "Cancel", mrCancel},
    {mbAbort, "Abort", "&Abort", mrAbort},
    {mbRetry, "Retry", "&Retry", mrRetry},
    {mbIgnore, "Ignore", "&Ignore", mrIgnore},
    {mbAll, "All", "&All", mrAll},
    {mbNoToAll, "NoToAll", "N&o to All", mrNoToAll},
    {mbYesToAll, "YesToAll", "Yes to &All", mrYesToAll},
    {mbHelp, "Help", "&Help", mrNone},
};

// mtCustom and any other unlisted type fall back to the application title.
AnsiString captionOf(TMsgDlgType type) {
    switch (type) {
    case mtWarning:
        return "Warning";
    case mtError:
        return "Error";
    case mtInformation:
        return "Information";
    case mtConfirmation:
        return "Confirm";
    default:
        return Application()->Title();
    }
}

// A rough text extent: the widest line at 7 pixels a byte, and the number of lines.
std::pair<int, int> textExtent(std::string_view text) {
    int widest = 0;
    int lines = 1;
    std::size_t start = 0;
    // The loop runs to i == size so the last line is measured. For example, "ab\ncde" gives a
    // widest line of 3, so 21 pixels, and 2 lines, so 26 pixels.
    for (std::size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == '\n') {
            widest = std::max(widest, static_cast<int>(i - start));
            start = i + 1;
            if (i < text.size())
                ++lines;
        }
    return {widest * 7, lines * 13};
}

} // namespace

// mbHelp and any button not in the table give mrNone.
TModalResult ModalResultOfButton(TMsgDlgBtn button) {
    for (const ButtonInfo& b : buttonInfos)
        if (b.button == button)
            return b.result;
    return mrNone;
}

TMessageForm::TMessageForm(TComponent* owner) : TForm(owner) {
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
}

TModalResult TMessageForm::ShowModal() {
    // A dialog that is already shown or modal cannot be shown modally again.
    if (Visible() || Modal())
        throw EInvalidOperation("Cannot make a visible window modal");
    TModalRequest request;
    request.Kind = TModalKind::MessageDialog;
    request.DlgType = m_dlgType;
    request.Text = m_message;
    request.Caption = Caption();
    request.Buttons = m_buttons;
    request.FormClass = ClassName();
    request.FormName = Name();
    return ModalDoor().Run(*this, request);
}

// Returns a raw pointer released from unique_ptr, so the caller owns the form.
TForm* CreateMessageDialog(std::string_view msg, TMsgDlgType dlgType, TMsgDlgButtons buttons) {
    auto form = std::make_unique<TMessageForm>(Application());
    form->m_message = AnsiString(msg);
    form->m_dlgType = dlgType;
    form->m_buttons = buttons;
    form->SetCaption(captionOf(dlgType));

    constexpr int margin = 16;
    constexpr int buttonWidth = 75;
    constexpr int buttonHeight = 25;
    constexpr int buttonGap = 8;
    auto [textWidth, textHeight] = textExtent(msg);

    auto* label = new TLabel(form.get());
    label->SetName("Message");
    label->SetParent(form.get());
    label->SetWordWrap(true);
    label->SetBounds(margin, margin, textWidth, textHeight);
    label->SetCaption(msg);

    int count = 0;
    for (const ButtonInfo& b : buttonInfos)
        if (buttons.Contains(b.button))
            ++count;
    // For example, 2 buttons give 2 × 75 + 8 = 158 pixels.
    int rowWidth = count * buttonWidth + std::max(count - 1, 0) * buttonGap;
    // The client area is at least 200 pixels wide and fits both the text and the button row with
    // margins.
    int clientWidth = std::max({textWidth + 2 * margin, rowWidth + 2 * margin, 200});
    int buttonTop = margin + textHeight + margin;
    form->SetClientWidth(clientWidth);
    form->SetClientHeight(buttonTop + buttonHeight + margin);

    // If neither OK nor Yes is present, no button is made the default or active control.
    TMsgDlgBtn defaultButton = buttons.Contains(mbOK) ? mbOK : mbYes;
    // Escape maps to Cancel if present, otherwise No, otherwise OK.
    TMsgDlgBtn cancelButton = buttons.Contains(mbCancel) ? mbCancel
                              : buttons.Contains(mbNo)   ? mbNo
                                                         : mbOK;
    // Centers the button row. For example, a width of 200 with a 158-pixel row starts at x = 21.
    int x = (clientWidth - rowWidth) / 2;
    for (const ButtonInfo& b : buttonInfos) {
        if (!buttons.Contains(b.button))
            continue;
        auto* button = new TButton(form.get());
        button->SetName(b.name);
        button->SetParent(form.get());
        button->SetCaption(b.caption);
        button->SetModalResult(b.result);
        button->SetBounds(x, buttonTop, buttonWidth, buttonHeight);
        button->SetDefault(b.button == defaultButton);
        button->SetCancel(b.button == cancelButton);
        if (b.button == defaultButton)
            form->SetActiveControl(button);
        x += buttonWidth + buttonGap;
    }
    return form.release();
}

int MessageDlg(std::string_view msg, TMsgDlgType dlgType, TMsgDlgButtons buttons, int helpCtx) {
    (void)helpCtx;
    // The form is deleted when the modal call returns.
    std::unique_ptr<TForm> dialog(CreateMessageDialog(msg, dlgType, buttons));
    return dialog->ShowModal();
}

void ShowMessage(std::string_view msg) {
    // mtCustom makes the caption the application title.
    MessageDlg(msg, mtCustom, {mbOK});
}

} // namespace rt
