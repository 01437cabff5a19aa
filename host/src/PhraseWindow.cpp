// The common-phrases window.

#include "PhraseWindow.h"

#include "DataText.h"
#include "HostLanguage.h"
#include "rt/Exceptions.h"
#include "rt/SysUtils.h"
#include "rt/VariantItems.h"

namespace host {

using rt::Variant;

// An empty or null answer means no phrases. Any other answer must be a one-dimensional array,
// whose items are kept as text in the database's code page.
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
    : TfrmPickList(context, PickRequest{}, false) {
    for (const rt::AnsiString& stored : ReadPhrases(*context))
        m_phrases.push_back({stored, DataTextToUI(stored)});
    SetName("frmPhrases");
    SetCaption("Common phrases");
    TranslateHostWindow(*this, "TfrmPhrases");
    Reload();
    // Chooses the first listed row whose stored or shown text equals current exactly. When current
    // is empty, no row is chosen here.
    for (int i = 0; i < RowCount() && i < static_cast<int>(m_listed.size()); ++i)
        if (!current.empty() && (m_listed[static_cast<std::size_t>(i)]->Stored == current ||
                                 m_listed[static_cast<std::size_t>(i)]->Shown == current)) {
            ChooseRow(i);
            break;
        }
}

TfrmPhrases::~TfrmPhrases() = default;

// m_listed is rebuilt in step with rows, so grid row i maps to m_listed[i]. Its pointers point
// into m_phrases, which nothing here changes after the constructor. The answer is [["PHRASE"],
// [caption], [400], rows], and an empty Variant stands in for rows when none match.
Variant TfrmPhrases::FetchRows() {
    // Matching ignores the case of ASCII letters; Chinese text matches byte for byte.
    const rt::AnsiString typed = rt::UpperCase(Request().TypedText);
    std::vector<Variant> rows;
    m_listed.clear();
    for (const Phrase& p : m_phrases)
        if (typed.empty() || rt::UpperCase(p.Shown).find(typed) != rt::AnsiString::npos) {
            rows.push_back(rt::VarArrayOf({Variant(p.Shown)}));
            m_listed.push_back(&p);
        }
    return rt::VarArrayOf(
        {rt::VarArrayOf({Variant("PHRASE")}),
         rt::VarArrayOf({Variant(HostLanguageText("TfrmPhrases", "sPhrase", "Phrase"))}),
         rt::VarArrayOf({Variant(400)}), rows.empty() ? Variant() : rt::VarArrayOf(rows)});
}

// A chosen row outside the listed range gives "".
rt::AnsiString TfrmPhrases::ChosenPhrase() const {
    const int chosen = ChosenRow();
    if (chosen < 0 || chosen >= static_cast<int>(m_listed.size()))
        return "";
    return m_listed[static_cast<std::size_t>(chosen)]->Stored;
}

} // namespace host
