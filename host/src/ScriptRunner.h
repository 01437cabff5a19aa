#pragma once
// Runs a parsed script against a host session (see Script.h for the commands).

#include <vector>

#include "HostLog.h"
#include "HostSession.h"
#include "Script.h"
#include "rt/ui/ModalDoor.h"

namespace host {

// Answers modals from the script's queue while it exists; every modal nobody queued an answer
// for fails the line that caused it.
class TScriptRunner {
public:
    TScriptRunner(THostSession& session, THostLog& log);

    // Runs the lines in order; raises rt::Exception "line N: reason" at the first failure, and
    // "line N: terminated" when the session was asked to end (SIGTERM) during line N.
    void Run(const std::vector<ScriptLine>& lines);

private:
    void runLine(const ScriptLine& line);
    rt::TCustomForm& form() const;
    rt::TControl& control(const rt::AnsiString& name) const;
    // Queues the answer of a pick window: row (1-based) chosen, then OK.
    void answerPick(int row);

    THostSession& m_session;
    THostLog& m_log;
    rt::TScopedModalResponder m_responder;
    // Why a queued answer did not fit the modal it met; fails the current line.
    rt::AnsiString m_answerFailure;
};

} // namespace host
