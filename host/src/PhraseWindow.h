#pragma once
// The common-phrases window of the pick-list service's GetPhrase2.

#include <memory>
#include <vector>

#include "PickWindow.h"

namespace host {

// The pick window over the session user's common phrases (the server's GetPhrases: own ones,
// then the company's, then everyone's); typing filters, Enter picks, Escape cancels.
class TfrmPhrases : public TfrmPickList {
    RT_CLASS(TfrmPhrases, TfrmPickList)
public:
    // The row whose phrase is current (the field's text) is chosen at first.
    TfrmPhrases(std::shared_ptr<const HostContext> context, const rt::AnsiString& current);
    ~TfrmPhrases() override;

    // The chosen row's phrase as the server holds it (the database's code page); "" when
    // nothing is listed.
    rt::AnsiString ChosenPhrase() const;

protected:
    // The phrases containing the typed text, as one column.
    rt::Variant FetchRows() override;

private:
    // A phrase as stored and as the window shows it (in the interface's code page).
    struct Phrase {
        rt::AnsiString Stored;
        rt::AnsiString Shown;
    };
    std::vector<Phrase> m_phrases;
    // The phrases of the rows listed now, in order.
    std::vector<const Phrase*> m_listed;
};

// The session user's phrases from the server (none: empty).
std::vector<rt::AnsiString> ReadPhrases(const HostContext& context);

} // namespace host
