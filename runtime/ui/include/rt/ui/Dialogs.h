#pragma once
// Message dialogs: MessageDlg, ShowMessage, CreateMessageDialog. All of them are shown through
// the modal door (ModalDoor.h).
//
// The dialog form holds a label "Message" and one TButton per requested button, named like
// the platform's ("OK", "Cancel", "Yes", "No", "Abort", "Retry", "Ignore", "All", "NoToAll",
// "YesToAll", "Help"), so code can find and change them with FindComponent before showing.
//
// Deviations from the platform: no icon is drawn; button captions are English ("&Yes", "OK")
// as the platform's resource strings; the Help button does nothing.

#include <string_view>

#include "rt/TypInfo.h"
#include "rt/ui/Forms.h"

namespace rt {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn {
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp
};
using TMsgDlgButtons = TSet<TMsgDlgBtn>;

constexpr TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
constexpr TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
constexpr TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};

// Builds (does not show) a message dialog; the caller owns it. The first of OK/Yes is the
// default button; Cancel, else No, else a lone OK is the cancel button.
TForm* CreateMessageDialog(std::string_view msg, TMsgDlgType dlgType, TMsgDlgButtons buttons);
// Shows a message dialog and returns the button's modal result (mrYes, mrOk...).
int MessageDlg(std::string_view msg, TMsgDlgType dlgType, TMsgDlgButtons buttons, int helpCtx = 0);
// An information-less message with an OK button, captioned with Application's title.
void ShowMessage(std::string_view msg);
// The modal result a dialog button gives (mbYes -> mrYes...).
TModalResult ModalResultOfButton(TMsgDlgBtn button);

// The form CreateMessageDialog makes: its ShowModal tells the door it is a message dialog.
class TMessageForm : public TForm {
    RT_CLASS(TMessageForm, TForm)
public:
    explicit TMessageForm(TComponent* owner = nullptr);
    TModalResult ShowModal() override;

    const AnsiString& Message() const { return m_message; }
    TMsgDlgType DlgType() const { return m_dlgType; }
    TMsgDlgButtons Buttons() const { return m_buttons; }

private:
    friend TForm* CreateMessageDialog(std::string_view, TMsgDlgType, TMsgDlgButtons);
    AnsiString m_message;
    TMsgDlgType m_dlgType = mtCustom;
    TMsgDlgButtons m_buttons;
};

} // namespace rt
