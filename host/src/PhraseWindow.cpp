// The common-phrases window.

#include "PhraseWindow.h"

#include "rt/Cp936Literal.h"
#include "rt/Exceptions.h"
#include "rt/SysUtils.h"
#include "rt/VariantItems.h"

namespace host {

using rt::Variant;

std::vector<rt::AnsiString> ReadPhrases(const HostContext& context) {
    std::vector<Variant> args{Variant(context.User), Variant(context.Company)};
    const Variant answer = ForwardToServices(context, "GetPhrases", args);
    std::vector<rt::AnsiString> phrases;
    if (rt::VarIsEmptyOrNull(answer))
        return phrases;
    if (!rt::VarIsArray(answer) || rt::VarArrayDimCount(answer) != 1)
        throw rt::Exception("GetPhrases: the server's answer is not a list");
    for (const Variant& phrase : rt::VarArrayItems(answer))
        phrases.push_back(rt::VarToStr(phrase));
    return phrases;
}

RT_REGISTER_CLASS(TfrmPhrases)

TfrmPhrases::TfrmPhrases(std::shared_ptr<const HostContext> context, const rt::AnsiString& current)
    : TfrmPickList(context, PickRequest{}, false), m_phrases(ReadPhrases(*context)) {
    SetName("frmPhrases");
    const bool english = context->UICodePage == "437";
    SetCaption(english ? "Common phrases" : "常用短语"_cp936);
    Reload();
    for (int i = 0; i < RowCount(); ++i)
        if (!current.empty() && rt::VarToStr(Row(i).front()) == current) {
            ChooseRow(i);
            break;
        }
}

TfrmPhrases::~TfrmPhrases() = default;

Variant TfrmPhrases::FetchRows() {
    // Matching ignores the case of ASCII letters; Chinese text matches byte for byte.
    const rt::AnsiString typed = rt::UpperCase(Request().TypedText);
    std::vector<Variant> rows;
    for (const rt::AnsiString& p : m_phrases)
        if (typed.empty() || rt::UpperCase(p).find(typed) != rt::AnsiString::npos)
            rows.push_back(rt::VarArrayOf({Variant(p)}));
    const bool english = Context().UICodePage == "437";
    return rt::VarArrayOf({rt::VarArrayOf({Variant("PHRASE")}),
                           rt::VarArrayOf({Variant(english ? "Phrase" : "常用短语"_cp936)}),
                           rt::VarArrayOf({Variant(400)}),
                           rows.empty() ? Variant() : rt::VarArrayOf(rows)});
}

rt::AnsiString TfrmPhrases::ChosenPhrase() const {
    const int chosen = ChosenRow();
    if (chosen < 0 || Row(chosen).empty())
        return "";
    return rt::VarToStr(Row(chosen).front());
}

} // namespace host
