#pragma once
// The one way into every modal interaction: ShowModal of any form, message dialogs, and the
// input and pick dialogs built on them all call ModalDoor().Run.
//
// A test or a script installs a TModalResponder (TScopedModalResponder does it for a scope).
// The responder answers each modal from its queue, in order — either with a modal result or
// with a callback that gets the shown form (to fill it, click its buttons and set
// ModalResult) — and records what was asked.
//
// Without a responder: when nobody can answer (offscreen/minimal Qt platform, or
// SetUnattended(true), or the environment variable KORMEL_UNATTENDED set) the door raises
// EUnexpectedModal carrying the text the window would have shown; otherwise it runs a real
// nested event loop until the form's ModalResult is set or the form is closed.

#include <deque>
#include <functional>
#include <string_view>
#include <vector>

#include "rt/Exceptions.h"
#include "rt/ui/Dialogs.h"
#include "rt/ui/Forms.h"

namespace rt {

enum class TModalKind { MessageDialog, Form };

// What a modal interaction asked.
struct TModalRequest {
    TModalKind Kind = TModalKind::Form;
    // Message dialogs: the type, text and buttons; Caption is the window's caption.
    TMsgDlgType DlgType = mtCustom;
    AnsiString Text;
    AnsiString Caption;
    TMsgDlgButtons Buttons;
    // The form's class and component name (the dialog's for message dialogs).
    AnsiString FormClass;
    AnsiString FormName;
};

// A short description of a request for messages: "message dialog mtError: <text>".
AnsiString DescribeModal(const TModalRequest& request);

// Raised for a modal nobody can answer; Message() holds its description.
class EUnexpectedModal : public EInvalidOperation {
public:
    explicit EUnexpectedModal(TModalRequest request);
    const char* ClassName() const override { return "EUnexpectedModal"; }
    const TModalRequest& Request() const { return m_request; }

private:
    TModalRequest m_request;
};

// Answers to modals, used in order.
class TModalResponder {
public:
    using Callback = std::function<void(TCustomForm& form)>;

    // The next modal ends with result.
    TModalResponder& Answer(TModalResult result);
    // The next modal's form is handed to callback, which must leave a ModalResult set.
    TModalResponder& Answer(Callback callback);
    // What was asked so far, the oldest first.
    const std::vector<TModalRequest>& Asked() const { return m_asked; }
    // Answers not used yet.
    int Pending() const { return static_cast<int>(m_answers.size()); }

    // Used by the door: records request and takes the next answer (false when none is left).
    struct Entry {
        TModalResult result = mrNone;
        Callback callback;
    };
    bool Take(const TModalRequest& request, Entry& entry);

private:
    std::deque<Entry> m_answers;
    std::vector<TModalRequest> m_asked;
};

class TModalDoor {
public:
    // Shows form modally as described by request and returns its modal result.
    TModalResult Run(TCustomForm& form, const TModalRequest& request);

    // Installs responder (nullptr removes); the door does not own it.
    void SetResponder(TModalResponder* responder) { m_responder = responder; }
    TModalResponder* Responder() const { return m_responder; }
    // Forces "nobody can answer" on or off; by default it follows the platform.
    void SetUnattended(bool v) { m_unattended = v; }
    bool Unattended() const;

private:
    TModalResponder* m_responder = nullptr;
    bool m_unattended = false;
};

// The process's modal door (a platform registry).
TModalDoor& ModalDoor();

// Installs itself as the door's responder for its lifetime, restoring the previous one.
class TScopedModalResponder : public TModalResponder {
public:
    TScopedModalResponder() : m_previous(ModalDoor().Responder()) {
        ModalDoor().SetResponder(this);
    }
    ~TScopedModalResponder() { ModalDoor().SetResponder(m_previous); }
    TScopedModalResponder(const TScopedModalResponder&) = delete;
    TScopedModalResponder& operator=(const TScopedModalResponder&) = delete;

private:
    TModalResponder* m_previous;
};

} // namespace rt
