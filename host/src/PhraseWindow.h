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

    // The chosen row's phrase; "" when nothing is listed.
    rt::AnsiString ChosenPhrase() const;

protected:
    // The phrases containing the typed text, as one column.
    rt::Variant FetchRows() override;

private:
    std::vector<rt::AnsiString> m_phrases;
};

// The session user's phrases from the server (none: empty).
std::vector<rt::AnsiString> ReadPhrases(const HostContext& context);

} // namespace host
