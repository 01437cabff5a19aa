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

    // Runs the lines in order; raises rt::Exception "line N: reason" at the first failure.
    void Run(const std::vector<ScriptLine>& lines);

private:
    void runLine(const ScriptLine& line);
    rt::TCustomForm& form() const;
    rt::TControl& control(const rt::AnsiString& name) const;

    THostSession& m_session;
    THostLog& m_log;
    rt::TScopedModalResponder m_responder;
};

} // namespace host
