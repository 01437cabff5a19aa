// The modal door: every modal interaction is answered here, by a responder or a real loop.

#include "rt/ui/ModalDoor.h"

#include <cstdlib>

#include "WindowSystem.h"

namespace rt {

namespace {

const char* dlgTypeName(TMsgDlgType type) {
    static const char* const names[] = {"mtWarning", "mtError", "mtInformation", "mtConfirmation",
                                        "mtCustom"};
    return names[type];
}

} // namespace

AnsiString DescribeModal(const TModalRequest& request) {
    if (request.Kind == TModalKind::MessageDialog)
        return AnsiString("message dialog ") + dlgTypeName(request.DlgType) + ": " + request.Text;
    return "form " + request.FormName + ": " + request.FormClass + " \"" + request.Caption + "\"";
}

EUnexpectedModal::EUnexpectedModal(TModalRequest request)
    : EInvalidOperation("Unexpected modal " + DescribeModal(request)),
      m_request(std::move(request)) {}

TModalResponder& TModalResponder::Answer(TModalResult result) {
    m_answers.push_back(Entry{result, {}});
    return *this;
}

// A callback answer stores mrNone as its result, so the callback itself must give the form a modal
// result, or Run throws.
TModalResponder& TModalResponder::Answer(Callback callback) {
    m_answers.push_back(Entry{mrNone, std::move(callback)});
    return *this;
}

// Every request is recorded in m_asked, including one that finds no answer. Answers are used first
// in, first out, so the third modal shown gets the third queued answer.
bool TModalResponder::Take(const TModalRequest& request, Entry& entry) {
    m_asked.push_back(request);
    if (m_answers.empty())
        return false;
    entry = std::move(m_answers.front());
    m_answers.pop_front();
    return true;
}

TModalDoor& ModalDoor() {
    static TModalDoor door;
    return door;
}

// Three sources are checked in turn: the explicit flag, then a KORMEL_UNATTENDED variable with a
// non-empty value (an empty value does not count), then the window system's headless state.
bool TModalDoor::Unattended() const {
    if (m_unattended)
        return true;
    const char* env = std::getenv("KORMEL_UNATTENDED");
    if (env && *env)
        return true;
    return windowsystem::Headless();
}

namespace {

// Ends the modal session on every way out of Run.
struct ModalSession {
    TCustomForm& form;
    // BeginModal runs in the constructor and EndModal in the destructor, so the session is ended
    // even when an answer callback or the modal loop throws.
    explicit ModalSession(TCustomForm& f) : form(f) { form.BeginModal(); }
    ~ModalSession() { form.EndModal(); }
    ModalSession(const ModalSession&) = delete;
    ModalSession& operator=(const ModalSession&) = delete;
};

} // namespace

// With a responder installed, the next queued answer is applied and the form must both hold a
// result and agree to close; no queued answer throws EUnexpectedModal. Without a responder, an
// unattended run throws rather than blocking, and otherwise a real loop runs.
TModalResult TModalDoor::Run(TCustomForm& form, const TModalRequest& request) {
    if (m_responder) {
        TModalResponder::Entry entry;
        if (!m_responder->Take(request, entry))
            throw EUnexpectedModal(request);
        // The session opens only after Take succeeds, so an unanswered request throws before
        // BeginModal is ever called.
        ModalSession session(form);
        if (entry.callback)
            entry.callback(form);
        else
            form.SetModalResult(entry.result);
        if (form.ModalResult() == mrNone)
            throw EInvalidOperation("The answer left " + DescribeModal(request) + " open");
        if (!form.CloseModal())
            throw EInvalidOperation("The answer could not close " + DescribeModal(request));
        return form.ModalResult();
    }
    if (Unattended())
        throw EUnexpectedModal(request);
    ModalSession session(form);
    // The predicate treats a form that was hidden without a result as cancelled. It reports done
    // only once a result is set and CloseModal agrees, so a form that refuses to close keeps the
    // loop going.
    windowsystem::RunModalLoop([&form] {
        if (!form.Visible() && form.ModalResult() == mrNone)
            form.SetModalResult(mrCancel);
        return form.ModalResult() != mrNone && form.CloseModal();
    });
    return form.ModalResult();
}

} // namespace rt
