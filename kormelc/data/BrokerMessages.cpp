// The broker's coded messages and the host's program launching.

#include <memory>
#include <vector>

#include "data/BrokerForm.h"
#include "data/Brokers.h"
#include "lang/CodeConverter.h"
#include "lib/StrUtils.h"
#include "rt/CodePage.h"
#include "rt/Cp936Literal.h"
#include "rt/Dispatch.h"
#include "rt/Exceptions.h"
#include "rt/Format.h"
#include "rt/SysUtils.h"
#include "rt/ui/Dialogs.h"
#include "rt/ui/StdCtrls.h"

namespace kc {

using rt::AnsiString;
using rt::Variant;

namespace {

// The dialog of one message kind.
struct KindDialog {
    rt::TMsgDlgType type;
    rt::TMsgDlgButtons buttons;
};

KindDialog dialogOfKind(std::string_view kind) {
    if (kind == "T")
        return {rt::mtError, {rt::mbYes, rt::mbNo, rt::mbCancel, rt::mbYesToAll}};
    if (kind == "C" || kind == "W")
        return {rt::mtWarning, rt::mbOKCancel};
    if (kind == "D")
        return {rt::mtWarning, rt::mbYesNoCancel};
    if (kind == "E")
        return {rt::mtError, {rt::mbOK}};
    if (kind == "I")
        return {rt::mtInformation, {rt::mbOK}};
    if (kind == "Q")
        return {rt::mtConfirmation, rt::mbOKCancel};
    return {rt::mtCustom, {rt::mbOK}};
}

// The template filled with the arguments. A template the arguments do not fit (a host text
// with other placeholders, or more of them) shows as it is, followed by the arguments.
AnsiString fillTemplate(const AnsiString& text, const std::vector<AnsiString>& args) {
    // For example, "Qty %s" with "5" gives "Qty 5". Only rt::Exception from Format falls back to
    // the appended form.
    std::vector<rt::FormatArg> formatArgs(args.begin(), args.end());
    try {
        return rt::Format(text, formatArgs, rt::DefaultFormatSettings());
    } catch (const rt::Exception&) {
        AnsiString shown = text;
        for (const AnsiString& a : args)
            shown += " " + a;
        return shown;
    }
}

// The button names in the order the default-button index counts them.
constexpr const char* buttonNames[] = {"Yes",    "No",  "OK",      "Cancel",   "Abort", "Retry",
                                       "Ignore", "All", "NoToAll", "YesToAll", "Help"};

} // namespace

// Non-negative answers give an empty text. -1 to -7 pick texts 0 to 6, so -3 gives the third;
// anything below -7 also gives the last.
AnsiString ExecWorkErrorText(int answer) {
    static constexpr const char* texts[] = {
        "[%s]作业程序文档不存在!"_cp936,
        "[%s]作业程序文档装入失败!"_cp936,
        "[%s]作业程序启动时无法录入公用元件!"_cp936,
        "[%s]作业程序启动时取作业权限错误!"_cp936,
        "[%s]作业程序无运行作业权限!"_cp936,
        "[%s]作业程序起始化错误!"_cp936,
        "[%s]作业程序发生不可预知的错误!"_cp936,
    };
    if (answer >= 0)
        return {};
    // The host reports -1 to -7; anything beyond is an error nobody foresaw.
    const int index = answer < -7 ? 6 : -answer - 1;
    return texts[index];
}

AnsiString TBrokers::GetMessageText(std::string_view kind, std::string_view code) {
    // An empty text, returned when there is no manager or the call throws, makes ShowMessageCode
    // treat the code as unknown.
    if (!IsAutomationObject(Manager))
        return {};
    try {
        return rt::VarToStr(Manager.Call("GetMessage", AnsiString(kind), AnsiString(code)));
    } catch (const rt::Exception&) {
        return {};
    }
}

int TBrokers::ShowMessageCode(std::string_view kind, std::string_view code, int defaultButton,
                              bool abortFlag, int codePage, const std::vector<AnsiString>& args) {
    (void)codePage;
    // Kind T shows the E text of the code, but with its own dialog and an added question.
    AnsiString text = GetMessageText(kind == "T" ? std::string_view("E") : kind, code);
    // Without the host's text the user still learns which message it was, and what about.
    const bool known = !text.empty();
    if (!known)
        text = AnsiString(kind) + ";" + AnsiString(code);
    // Conversion runs before the arguments are filled in, so argument texts appear as passed.
    text = ToDisplayText(text);
    if (InterfaceCodePage() == "950" || DatabaseCodePage() == "950")
        text += "    ";
    text = fillTemplate(text + " ", args);
    if (!known)
        for (const AnsiString& a : args)
            text += a + " ";
    // codePage is not read; the question is converted like the message.
    if (kind == "T")
        text += "\r\n" + ToDisplayText("是否继续?"_cp936);
    const int answer = showCodedDialog(kind, text, defaultButton);
    if (IBrokerForm* form = formLink())
        form->RestoreFocusAfterMessage();
    // Only W answered other than OK raises Abort, and only when abortFlag is set. Focus has
    // already been restored by then.
    if (kind == "W" && answer != rt::mrOk && abortFlag)
        rt::Abort();
    return answer;
}

int TBrokers::showCodedDialog(std::string_view kind, const AnsiString& message, int defaultButton) {
    const int mode = DisplayConvertMode();
    AnsiString text = message;
    // Six spaces are added when the convert mode is not 0 or the process code page is not 936.
    if (mode != 0 || rt::GetACP() != 936)
        text += "      ";
    const KindDialog shape = dialogOfKind(kind);
    std::unique_ptr<rt::TForm> dialog(rt::CreateMessageDialog(text, shape.type, shape.buttons));
    if (rt::TCustomForm* form = ownerForm())
        dialog->SetCaption(form->Caption());
    const bool translate = InterfaceCodePage() != "437";
    // The index counts buttonNames, so 2 picks OK. When the dialog has no such button, or the
    // index is outside 0 to 10, every button ends up non-default.
    const char* defaultName = defaultButton >= 0 && defaultButton < 11
                                  ? buttonNames[defaultButton]
                                  : static_cast<const char*>(nullptr);
    for (const char* name : buttonNames) {
        auto* button = dynamic_cast<rt::TButton*>(dialog->FindComponent(name));
        if (!button)
            continue;
        if (translate) {
            const AnsiString caption = ButtonCaptionToChinese(name);
            // Captions are translated unless the interface code page is 437, and are converted to
            // the display code page only in mode 2.
            button->SetCaption(mode == 2 ? ToDisplayText(caption) : caption);
        }
        const bool isDefault = defaultName && rt::SameText(name, defaultName);
        button->SetDefault(isDefault);
        if (isDefault) {
            button->SetTabOrder(0);
            dialog->SetActiveControl(button);
        }
    }
    TCodeConverter::FixFont(mode, dialog->Font());
    return dialog->ShowModal();
}

int TBrokers::ExecWork(std::string_view program, const Variant& params, bool showErrors,
                       Variant& result, const Variant& input) {
    // Without a manager, -1 is returned and no message is shown.
    if (!IsAutomationObject(Manager))
        return -1;
    const Variant caller = rt::VarArrayOf(
        {Variant(UserID), Variant(CompanyID), Variant(program), Variant(FormWindow())});
    // An empty input becomes {0, 4, empty}.
    const Variant given =
        rt::VarIsEmpty(input) ? rt::VarArrayOf({Variant(0), Variant(4), Variant()}) : input;
    std::vector<Variant> args{caller, params, given, Variant(2), result};
    const int answer = rt::OleInvoke(Manager, "ExecWork", args).AsInteger();
    // The fifth argument is passed by reference, so the host's result is read back from the
    // vector.
    result = args[4];
    if (!showErrors || answer >= 0)
        return answer;
    const AnsiString text = ToDisplayText(ExecWorkErrorText(answer));
    const AnsiString name = ToDisplayText(LookupProgramName(program));
    // Kind E with abortFlag set shows the error but never raises Abort, since ShowMessageCode
    // aborts only on W.
    ShowMessageCode("E", "000032", 2, true, 936, {fillTemplate(text, {name})});
    return answer;
}

} // namespace kc
