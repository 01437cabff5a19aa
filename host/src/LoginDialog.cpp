// The login dialog.

#include "LoginDialog.h"

#include <memory>

#include "HostLanguage.h"
#include "rt/ui/Forms.h"
#include "rt/ui/StdCtrls.h"

namespace host {

namespace {

// Builds one row of the dialog: a caption label and an edit beside it, returning the edit so the
// caller can read it back. The label sits 4 pixels lower so its text lines up with the
// 24-pixel-high edit. Names get the lbl/edt prefixes, so name "User" gives lblUser and edtUser.
rt::TEdit* addField(rt::TForm& form, const char* name, const char* caption, int top,
                    std::string_view text) {
    // The control is released from the unique_ptr as soon as it is built, with the form passed as
    // its owner, so this scope never deletes it.
    auto* label = std::make_unique<rt::TLabel>(&form).release();
    label->SetName(std::string("lbl") + name);
    label->SetParent(&form);
    label->SetCaption(caption);
    label->SetBounds(12, top + 4, 90, 20);
    auto* edit = std::make_unique<rt::TEdit>(&form).release();
    edit->SetName(std::string("edt") + name);
    edit->SetParent(&form);
    edit->SetBounds(110, top, 180, 24);
    edit->SetText(text);
    return edit;
}

} // namespace

// The edits start from the values in options. The typed values are written back only after OK, so
// a cancel leaves options exactly as they came in.
bool AskLogin(HostOptions& options) {
    rt::TForm form(nullptr);
    form.SetName("frmLogin");
    form.SetCaption("Kormel login");
    form.SetPosition(rt::poScreenCenter);
    form.SetClientWidth(304);
    form.SetClientHeight(150);
    rt::TEdit* user = addField(form, "User", "User", 12, options.User);
    rt::TEdit* password = addField(form, "Password", "Password", 44, options.Password);
    password->SetPasswordChar('*');
    rt::TEdit* company = addField(form, "Company", "Company", 76, options.Company);
    auto* ok = std::make_unique<rt::TButton>(&form).release();
    ok->SetName("btnOK");
    ok->SetParent(&form);
    ok->SetCaption("OK");
    ok->SetModalResult(rt::mrOk);
    ok->SetDefault(true);
    ok->SetBounds(130, 114, 76, 26);
    auto* cancel = std::make_unique<rt::TButton>(&form).release();
    cancel->SetName("btnCancel");
    cancel->SetParent(&form);
    cancel->SetCaption("Cancel");
    cancel->SetModalResult(rt::mrCancel);
    cancel->SetCancel(true);
    cancel->SetBounds(214, 114, 76, 26);
    // Runs once every control exists and has its name, with "TfrmLogin" as the key even though the
    // form is a plain TForm.
    TranslateHostWindow(form, "TfrmLogin");
    // Focus goes to User when no user is known yet; when one is already filled in, it goes
    // straight to Password.
    form.SetActiveControl(options.User.empty() ? user : password);
    if (form.ShowModal() != rt::mrOk)
        return false;
    options.User = user->Text();
    options.Password = password->Text();
    options.Company = company->Text();
    // CompanyDB follows the typed company only when nothing set it before. A CompanyDB that is
    // already present is kept even if the company is changed in the dialog.
    if (options.CompanyDB.empty())
        options.CompanyDB = options.Company;
    return true;
}

} // namespace host
