#pragma once
// Runs a parsed script against a host session (see Script.h for the commands).

#include <deque>
#include <vector>

#include "HostLog.h"
#include "HostSession.h"
#include "Script.h"
#include "rt/ui/ModalDoor.h"

namespace host {

// Answers modals from the script's queue while it exists. A modal nobody queued an answer for
// fails the line that caused it, also when the program caught the error; an answer still queued
// at the end of the script fails the script.
class TScriptRunner {
public:
    TScriptRunner(THostSession& session, THostLog& log);

    // Runs the lines in order; raises rt::Exception "line N: reason" at the first failure,
    // "line N: terminated" when the session was asked to end (SIGTERM) during line N, and
    // "end of script: reason" when an answer was left unused.
    void Run(const std::vector<ScriptLine>& lines);

private:
    void runLine(const ScriptLine& line);
    // The window commands act on: the modal an in-modal block runs on, else the program's.
    rt::TCustomForm& form() const;
    rt::TControl& control(const rt::AnsiString& name) const;
    // Queues an answer given at line; it is marked as used when a modal takes it.
    void queue(int line, rt::TModalResponder::Callback answer);
    // Queues the answer of a pick window: row (1-based) chosen, then OK.
    void answerPick(int line, int row);
    // Runs the lines of an in-modal block on the modal shown; a failure is kept for the line
    // that showed it and the modal is cancelled.
    void runBlock(const ScriptLine& opening, rt::TCustomForm& shown);
    // Raises for a modal that appeared since the last check without an answer.
    void checkModals();
    // Raises when answers are still queued.
    void checkAllAnswered(const char* what) const;
    // Arms a click on control of the next window that opens beside the program's window and
    // becomes active (a progress window is not modal: the program goes on while it shows).
    void armShownClick(int line, const rt::AnsiString& window, const rt::AnsiString& control,
                       const rt::AnsiString& language);
    // The program's window lost the activation: the armed click goes to the window that took it.
    void programDeactivated(rt::TObject* Sender);
    void disarmShownClick();
    // The program's window goes: an armed click still waiting fails the line.
    void disarmBeforeClosing();
    void keepFailure(const rt::AnsiString& reason);
    // Raises when a text of window is not in language (see ExpectWindowLanguage).
    void expectLanguage(rt::TCustomForm& window, const rt::AnsiString& language,
                        const std::vector<rt::AnsiString>& dataTexts) const;
    void openProgram(const rt::AnsiString& program);
    // Waits, keeping the windows alive, until file exists; raises after kAwaitLimitSeconds.
    void awaitFile(const rt::AnsiString& file);
    static constexpr int kAwaitLimitSeconds = 120;

    THostSession& m_session;
    THostLog& m_log;
    rt::TScopedModalResponder m_responder;
    // Why a queued answer did not fit the modal it met; fails the current line.
    rt::AnsiString m_answerFailure;
    // The lines whose answers are still queued, oldest first (answers are taken in order).
    std::deque<int> m_queuedLines;
    // For each modal asked, whether a queued answer took it.
    std::vector<bool> m_answered;
    // Modals asked before this many were checked already.
    std::size_t m_checkedModals = 0;
    // The modals in-modal blocks run on now, the innermost last.
    std::vector<rt::TCustomForm*> m_modalForms;
    // The click armed by when-shown (Line 0: none) and the program window's own handler.
    struct ShownClick {
        int Line = 0;
        rt::AnsiString Window;
        rt::AnsiString Control;
        // Checked on the window before the click when not empty (ENG, CHS, CHT).
        rt::AnsiString Language;
        rt::TCustomForm* Program = nullptr;
        rt::TNotifyEvent Previous;
    };
    ShownClick m_shownClick;
    // The program whose window the commands act on (window N; 0 the first opened).
    std::size_t m_program = 0;
};

} // namespace host
