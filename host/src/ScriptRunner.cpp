// The script runner.

#include "ScriptRunner.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>

#include "InProcessServer.h"
#include "LoginDialog.h"
#include "PickWindow.h"
#include "Programs.h"
#include "ScriptChecks.h"
#include "WindowTexts.h"
#include "WorkCentreWindow.h"
#include "rt/CodePage.h"
#include "rt/Exceptions.h"
#include "rt/FileUtils.h"
#include "rt/SysUtils.h"
#include "rt/ui/Controls.h"
#include "rt/ui/Menus.h"
#include "rt/ui/Messages.h"
#include "rt/ui/TestDriver.h"

namespace host {

namespace sc = scriptcodes;
// Each script key code must equal the runtime's virtual key, because the key that ParseKeyWord
// returns goes to SendKeyTo unchanged; a mismatch stops the build instead of sending the wrong
// key.
static_assert(sc::vk::BACK == rt::VK_BACK && sc::vk::TAB == rt::VK_TAB &&
              sc::vk::RETURN == rt::VK_RETURN && sc::vk::ESCAPE == rt::VK_ESCAPE &&
              sc::vk::SPACE == rt::VK_SPACE && sc::vk::PRIOR == rt::VK_PRIOR &&
              sc::vk::NEXT == rt::VK_NEXT && sc::vk::END == rt::VK_END &&
              sc::vk::HOME == rt::VK_HOME && sc::vk::LEFT == rt::VK_LEFT &&
              sc::vk::UP == rt::VK_UP && sc::vk::RIGHT == rt::VK_RIGHT &&
              sc::vk::DOWN == rt::VK_DOWN && sc::vk::INSERT == rt::VK_INSERT &&
              sc::vk::DELETE == rt::VK_DELETE && sc::vk::F1 == rt::VK_F1);
// The modal-result numbers that ParseModalResultWord yields are handed straight to SetModalResult,
// so every script result has to equal the runtime's.
static_assert(sc::mr::Ok == rt::mrOk && sc::mr::Cancel == rt::mrCancel &&
              sc::mr::Abort == rt::mrAbort && sc::mr::Retry == rt::mrRetry &&
              sc::mr::Ignore == rt::mrIgnore && sc::mr::Yes == rt::mrYes &&
              sc::mr::No == rt::mrNo && sc::mr::All == rt::mrAll &&
              sc::mr::NoToAll == rt::mrNoToAll && sc::mr::YesToAll == rt::mrYesToAll);
// The shift bits from ParseKeyWord become a TShiftState through FromBits, so the script's bit
// values must be the runtime's.
static_assert(sc::shiftbit::Shift == rt::ssShift && sc::shiftbit::Alt == rt::ssAlt &&
              sc::shiftbit::Ctrl == rt::ssCtrl);

// Only references are kept: the session and the log must outlive the runner.
TScriptRunner::TScriptRunner(THostSession& session, THostLog& log)
    : m_session(session), m_log(log) {}

// Each top-level line runs, then pending messages are processed so that modals, answers and
// deactivation handlers it caused have fired. Only then are failures checked, in this order: a
// failed answer, a modal with no queued answer, a termination request. The first failure ends the
// script. After the last line, an armed click or a queued answer that was never used fails with
// the prefix "end of script: ".
void TScriptRunner::Run(const std::vector<ScriptLine>& lines) {
    for (const ScriptLine& line : lines) {
        if (line.Words[0] == "option")
            continue; // read before the session began
        // Other drivers of the session read this log line to follow progress.
        m_log.Line("script line " + std::to_string(line.Line) + ": " + line.Words[0]);
        try {
            runLine(line);
            // Without this step, work the line posted would still be queued when the checks below
            // run, and its modals would go unseen.
            rt::testdriver::ProcessMessages();
            // A queued answer that did not fit its modal fails the line that showed it.
            if (!m_answerFailure.empty())
                throw rt::Exception(std::exchange(m_answerFailure, {}));
            // Raises for the first modal shown since the last check that no queued answer took.
            checkModals();
            // A termination signal stops the script: it did not run to its end.
            if (m_session.EndRequested())
                throw rt::Exception("terminated");
        } catch (const rt::Exception& e) {
            // Every modal asked so far counts as checked and the stored answer failure is dropped,
            // so no stale state stays in the runner once the error leaves Run.
            m_answerFailure.clear();
            m_checkedModals = m_responder.Asked().size();
            throw rt::Exception("line " + std::to_string(line.Line) + ": " + e.Message());
        }
    }
    // An empty prefix is not used here: the text tells that the whole script ran before the check
    // failed.
    checkAllAnswered("end of script: ");
}

// While in-modal blocks run, the innermost shown modal is the target; otherwise it is the window
// of the program chosen by "window". Messages number programs from 1, so m_program 1 gives
// "program 2 has no window open".
rt::TCustomForm& TScriptRunner::form() const {
    if (!m_modalForms.empty())
        return *m_modalForms.back();
    kc::TDLLBaseController* controller = m_session.Controller(m_program);
    if (!controller || controller->IsEmpty())
        throw rt::Exception(m_program == 0 ? rt::AnsiString("no program window is open")
                                           : "program " + std::to_string(m_program + 1) +
                                                 " has no window open");
    // The controller's handle is mapped back to its control; the cast yields null when that
    // control is not a form.
    auto* form =
        dynamic_cast<rt::TCustomForm*>(rt::TWinControl::FindControl(controller->GetHandle()));
    if (!form)
        throw rt::Exception("the program's window cannot be found");
    return *form;
}

// Names resolve against form(), so inside an in-modal block they resolve in the modal window.
rt::TControl& TScriptRunner::control(const rt::AnsiString& name) const {
    return FindScriptControl(form(), name);
}

// Answers are used first in, first out: the line is recorded for unused-answer reports, and the
// callback removes the oldest one when a modal takes it. m_answered grows to the number of modals
// asked, and its last entry is marked so that checkModals accepts that modal.
void TScriptRunner::queue(int line, rt::TModalResponder::Callback answer) {
    m_queuedLines.push_back(line);
    m_responder.Answer([this, answer = std::move(answer)](rt::TCustomForm& shown) {
        // The door records the modal before it takes the answer.
        m_queuedLines.pop_front();
        // New entries for modals asked in between stay false, so checkModals still reports those.
        m_answered.resize(m_responder.Asked().size(), false);
        m_answered.back() = true;
        answer(shown);
    });
}

// Only the first failure is kept; failures that follow it are usually its consequences and are
// dropped.
void TScriptRunner::keepFailure(const rt::AnsiString& reason) {
    if (m_answerFailure.empty())
        m_answerFailure = reason;
}

// The answer selects the row in a pick window and confirms with mrOk. Any other window, or a
// missing row, records a failure and cancels, so the modal still closes.
void TScriptRunner::answerPick(int line, int row) {
    queue(line, [this, row](rt::TCustomForm& shown) {
        auto* pick = dynamic_cast<rt::TForm*>(&shown);
        if (pick && SelectPickRow(*pick, row)) {
            shown.SetModalResult(rt::mrOk);
            return;
        }
        keepFailure(shown.Name() + " (" + shown.ClassName() + ") is no pick window listing row " +
                    std::to_string(row));
        shown.SetModalResult(rt::mrCancel);
    });
}

// Runs an in-modal block's lines against the modal that took the answer. Failures are stored in
// m_answerFailure, not thrown out of the answer callback; Run raises them after the line that
// opened the modal.
void TScriptRunner::runBlock(const ScriptLine& opening, rt::TCustomForm& shown) {
    const rt::AnsiString& window = opening.Words[1];
    // An earlier modal of the same line failed: this one is not worked on.
    if (!m_answerFailure.empty()) {
        // Cancelling ends this modal without running its block.
        shown.SetModalResult(rt::mrCancel);
        return;
    }
    // The window word may be the form's class or its component name, compared without case.
    if (!rt::SameText(shown.ClassName(), window) && !rt::SameText(shown.Name(), window)) {
        keepFailure(shown.Name() + " (" + shown.ClassName() + ") opened, not " + window +
                    " (in-modal of line " + std::to_string(opening.Line) + ")");
        shown.SetModalResult(rt::mrCancel);
        return;
    }
    // While the modal is pushed, form() and control() resolve in it. Exceptions from runLine are
    // caught inside the loop, so the pop below runs on every path.
    m_modalForms.push_back(&shown);
    for (const ScriptLine& line : opening.Block) {
        m_log.Line("script line " + std::to_string(line.Line) + ": " + line.Words[0]);
        rt::AnsiString failure;
        try {
            runLine(line);
            rt::testdriver::ProcessMessages();
            checkModals();
        } catch (const rt::Exception& e) {
            // Kept and not rethrown, so the loop can stop and the modal can still be closed.
            failure = e.Message();
        }
        // A failure of a modal this line opened counts as the line's.
        if (failure.empty())
            failure = std::exchange(m_answerFailure, {});
        if (!failure.empty()) {
            m_answerFailure =
                "in " + window + ", line " + std::to_string(line.Line) + ": " + failure;
            // The rest of the block is skipped after the first failure.
            break;
        }
    }
    m_modalForms.pop_back();
    // A block that leaves the modal with no result is reported and cancelled, so the window does
    // not stay open.
    if (shown.ModalResult() == rt::mrNone) {
        keepFailure(window + " is still open after its in-modal block (line " +
                    std::to_string(opening.Line) + ")");
        shown.SetModalResult(rt::mrCancel);
    } else if (!m_answerFailure.empty()) {
        // After a failure even a result the block set is replaced by mrCancel, so a failed block
        // never confirms the window.
        shown.SetModalResult(rt::mrCancel);
    }
}

// Walks the modals asked since the last check and raises for the first unanswered one. The
// increment inside the throw moves past that modal, so it is not reported again; runBlock depends
// on this, since it does not reset m_checkedModals.
void TScriptRunner::checkModals() {
    const std::vector<rt::TModalRequest>& asked = m_responder.Asked();
    // Modals that no answer took have no entry yet; they are added as unanswered.
    m_answered.resize(asked.size(), false);
    for (; m_checkedModals < asked.size(); ++m_checkedModals)
        if (!m_answered[m_checkedModals])
            throw rt::Exception("no answer was queued for the " +
                                rt::DescribeModal(asked[m_checkedModals++]));
}

void TScriptRunner::checkAllAnswered(const char* what) const {
    if (m_shownClick.Line != 0)
        throw rt::Exception(rt::AnsiString(what) + "no " + m_shownClick.Window +
                            " opened for the click armed at line " +
                            std::to_string(m_shownClick.Line));
    if (m_queuedLines.empty())
        return;
    rt::AnsiString lines;
    for (int line : m_queuedLines)
        lines += (lines.empty() ? "" : ", ") + std::to_string(line);
    throw rt::Exception(rt::AnsiString(what) +
                        (m_queuedLines.size() == 1
                             ? "the answer queued at line " + lines + " was not used"
                             : "the answers queued at lines " + lines + " were not used"));
}

// Only CHT reads the replaced spellings, from MultiLanguage\CHT\Replaced.txt under the client
// folder; every other language passes an empty list.
void TScriptRunner::expectLanguage(rt::TCustomForm& window, const rt::AnsiString& language,
                                   const std::vector<rt::AnsiString>& dataTexts) const {
    // The traditional spellings the glossary replaces, written beside the packages.
    const std::vector<rt::AnsiString> replaced =
        rt::SameText(language, "CHT")
            ? ReadReplacedForms(rt::IncludeTrailingBackslash(m_session.Config().ClientPath) +
                                "MultiLanguage\\CHT\\Replaced.txt")
            : std::vector<rt::AnsiString>{};
    ExpectWindowLanguage(window, language, replaced, dataTexts);
}

// Only one click may be armed at a time; a Line of 0 means none is armed. The program form and its
// own OnDeactivate are saved, and the runner's handler is hooked in, so the control is clicked
// when another window takes the activation.
void TScriptRunner::armShownClick(int line, const rt::AnsiString& window,
                                  const rt::AnsiString& control, const rt::AnsiString& language) {
    if (m_shownClick.Line != 0)
        throw rt::Exception("the click armed at line " + std::to_string(m_shownClick.Line) +
                            " was not used yet");
    rt::TCustomForm& program = form();
    m_shownClick = {line, window, control, language, &program, program.OnDeactivate};
    program.OnDeactivate = rt::TNotifyEvent::bind<&TScriptRunner::programDeactivated>(this);
}

// Puts back the handler that was there before arming; a null Program means nothing was armed.
void TScriptRunner::disarmShownClick() {
    if (m_shownClick.Program)
        m_shownClick.Program->OnDeactivate = m_shownClick.Previous;
    m_shownClick = {};
}

// Disarms first, so the program window gets its own handler back before the close, and then fails
// the line, because the armed click never fired.
void TScriptRunner::disarmBeforeClosing() {
    const int armed = m_shownClick.Line;
    if (armed == 0)
        return;
    disarmShownClick();
    throw rt::Exception("the click armed at line " + std::to_string(armed) + " was not used");
}

// Fires once: the armed state is copied and disarmed before anything else, so events raised during
// the click do not reach it again. The saved handler still runs, so the program's own reaction is
// kept.
void TScriptRunner::programDeactivated(rt::TObject* Sender) {
    const ShownClick armed = m_shownClick;
    disarmShownClick();
    armed.Previous(Sender);
    // The window that takes the activation is visible already, not yet the active form.
    rt::TCustomForm* shown = nullptr;
    // Takes the first visible form, other than the program window, whose class or name matches the
    // word.
    for (int i = 0; i < rt::Screen()->FormCount() && !shown; ++i) {
        rt::TCustomForm* candidate = rt::Screen()->Forms(i);
        if (candidate != armed.Program && candidate->Visible() &&
            (rt::SameText(candidate->ClassName(), armed.Window) ||
             rt::SameText(candidate->Name(), armed.Window)))
            shown = candidate;
    }
    if (!shown) {
        keepFailure("the program's window lost the activation, but no " + armed.Window +
                    " opened (when-shown of line " + std::to_string(armed.Line) + ")");
        return;
    }
    // Failures are stored, not thrown, because this runs as an event handler; Run raises them
    // after the line.
    try {
        // The language check runs before the click, while the window still shows its first state.
        if (!armed.Language.empty())
            expectLanguage(*shown, armed.Language, {});
        rt::testdriver::Click(&FindScriptControl(*shown, armed.Control));
    } catch (const rt::Exception& e) {
        keepFailure("in " + armed.Window + " (when-shown of line " + std::to_string(armed.Line) +
                    "): " + e.Message());
    }
}

void TScriptRunner::openProgram(const rt::AnsiString& program) {
    // The name is upper-cased; a nonzero answer is the session's code, shown in the error text.
    const int answer = m_session.OpenProgram(rt::UpperCase(program));
    if (answer != 0)
        throw rt::Exception("cannot open " + program + " (" + std::to_string(answer) + ")");
    // Makes the main controller visible after a successful open.
    m_session.MainController()->SetVisible(1);
}

namespace {

// Seconds of the monotonic clock (<chrono> does not build in the window's code page).
double monotonicSeconds() {
    // Zeroed, so a failed clock call yields zero and not garbage.
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // For example, 5 s and 250000000 ns give 5.25 seconds.
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// "U+2605 (code page 936)": text read in codePage, as code points.
rt::AnsiString codePointsText(const rt::AnsiString& text, int codePage) {
    // Each UTF-16 unit becomes "U+" and four hex digits, so a character outside the basic plane
    // shows as two units.
    rt::AnsiString points;
    for (char16_t unit : rt::AnsiToWide(text, static_cast<rt::Cardinal>(codePage)))
        points += "U+" + rt::IntToHex(unit, 4) + " ";
    return points + "(code page " + std::to_string(codePage) + ")";
}

} // namespace

void TScriptRunner::awaitFile(const rt::AnsiString& file) {
    // Whoever drives the session from outside (a test stopping the server) reads this line.
    m_log.Line("awaiting " + file);
    // A monotonic deadline, so changes to the wall clock cannot shorten or stretch the wait.
    const double deadline = monotonicSeconds() + kAwaitLimitSeconds;
    std::error_code ec;
    // The error-code overload turns a file-system error into "not there yet" instead of an
    // exception.
    while (!std::filesystem::exists(rt::ToOsPath(file), ec)) {
        if (m_session.EndRequested())
            throw rt::Exception("terminated");
        if (monotonicSeconds() > deadline)
            throw rt::Exception(file + " did not appear within " +
                                std::to_string(kAwaitLimitSeconds) + " s");
        // Messages are processed between polls, so the program keeps working while the script
        // waits; each poll then sleeps 20 ms.
        rt::testdriver::ProcessMessages();
        ::usleep(20000);
    }
}

// Dispatches on the first word. Words are indexed without bounds checks, so each command's word
// count must already be right. An unknown command matches no branch and does nothing.
void TScriptRunner::runLine(const ScriptLine& line) {
    const std::vector<rt::AnsiString>& w = line.Words;
    const rt::AnsiString& command = w[0];
    if (command == "open") {
        openProgram(w[1]);
    } else if (command == "work-centre") {
        // An empty choice means the work centre was closed; then nothing opens.
        const rt::AnsiString program = ChooseProgram(ListUserPrograms(m_session.Context()));
        m_log.Line("work centre: " + (program.empty() ? rt::AnsiString("closed") : program));
        if (!program.empty())
            openProgram(program);
    } else if (command == "login-window") {
        // The window the host asks the login with when the command line names no user or
        // password, filled as then; the session is logged in already, so what it takes is
        // only logged.
        HostOptions asked;
        // Prefilled with the session's user and company, as the host does.
        asked.User = m_session.Context().User;
        asked.Company = m_session.Context().Company;
        const bool ok = AskLogin(asked);
        m_log.Line("login window: " + (ok ? asked.User + "@" + asked.Company : "cancelled"));
    } else if (command == "characters-window") {
        // Through the pick-list service, as a program asks it, in the interface's code page;
        // the chosen symbol is logged as its code point, whatever the log's code page.
        std::vector<rt::Variant> args{rt::Variant(m_session.Context().Company),
                                      rt::Variant(m_session.Context().User), rt::Variant(0),
                                      rt::Variant(0), rt::Variant(false)};
        // After the call, the fourth argument is read as the code page that codePointsText decodes
        // the result with.
        const rt::Variant chosen =
            m_session.Manager().Call("Com_F2Window").Invoke("ShowCharaters", args);
        m_log.Line("characters window: " +
                   (rt::VarIsEmpty(chosen)
                        ? rt::AnsiString("cancelled")
                        : codePointsText(rt::VarToStr(chosen), args[3].AsInteger())));
    } else if (command == "key") {
        rt::Word key = 0;
        int shift = 0;
        // Fills the key and the shift bits that the static_asserts above tie to the runtime.
        ParseKeyWord(w[1], key, shift);
        // To the program's window: its focused control, else the form itself (a control that
        // was disabled or hidden while focused has lost the focus to the window).
        rt::TCustomForm& f = form();
        rt::TWinControl* active = f.ActiveControl();
        // Sends to the form when the active control can no longer take the focus.
        rt::TWinControl* target = active && active->CanFocus() ? active : &f;
        rt::testdriver::SendKeyTo(target, key,
                                  rt::TShiftState::FromBits(static_cast<unsigned>(shift)));
    } else if (command == "type") {
        // Only windowed controls take typed input; a graphic control fails here.
        auto* edit = dynamic_cast<rt::TWinControl*>(&control(w[1]));
        if (!edit)
            throw rt::Exception("\"" + w[1] + "\" cannot take input");
        if (edit->CanFocus()) {
            rt::testdriver::Focus(edit);
            rt::testdriver::TypeText(w[2]);
        } else {
            // A disabled or hidden control cannot be focused: the keys reach it as stray
            // input, which must change nothing.
            rt::testdriver::TypeTextInto(edit, w[2]);
        }
    } else if (command == "click") {
        rt::TCustomForm& f = form();
        // Three words name a menu and a sub-item caption. Otherwise a menu item named w[1] is
        // tried first, then a control of that name.
        if (w.size() == 3)
            ClickMenuSubItem(FindScriptComponent(f, w[1]), w[2]);
        else if (!rt::testdriver::ClickMenuItem(&f, w[1]))
            rt::testdriver::Click(&control(w[1]));
    } else if (command == "popup") {
        auto* menu = dynamic_cast<rt::TPopupMenu*>(&FindScriptComponent(form(), w[1]));
        if (!menu)
            throw rt::Exception(w[1] + " is no popup menu");
        // Opens the popup at screen point 0,0.
        menu->Popup(0, 0);
    } else if (command == "expect-menu") {
        ExpectMenu(FindScriptComponent(form(), w[1]), w[2]);
    } else if (command == "expect-counter-calls") {
        int expected = 0;
        ParseScriptNumber(w[2], 0, 999999, expected);
        const auto& calls = m_session.Context().CounterCalls;
        // Counter names are stored upper-cased; a service never called counts as 0.
        const auto it = calls.find(rt::UpperCase(w[1]));
        const int made = it == calls.end() ? 0 : it->second;
        if (made != expected)
            throw rt::Exception("the counter service " + w[1] + " was called " +
                                std::to_string(made) + " time(s), expected " +
                                std::to_string(expected));
    } else if (command == "select") {
        rt::TControl& c = control(w[1]);
        // Focus is set only on an enabled control; for a disabled one, SelectItem raises.
        if (auto* focusable = dynamic_cast<rt::TWinControl*>(&c); focusable && c.Enabled())
            rt::testdriver::Focus(focusable);
        SelectItem(c, w[2]);
    } else if (command == "answer") {
        int value = 0;
        if (w.size() == 3) {
            // A number as the second word answers a pick window with that row (1 to 1000000);
            // otherwise it is a modal-result word.
            ParseScriptNumber(w[2], 1, 1000000, value);
            answerPick(line.Line, value);
        } else {
            ParseModalResultWord(w[1], value);
            queue(line.Line, [value](rt::TCustomForm& shown) { shown.SetModalResult(value); });
        }
    } else if (command == "drag") {
        int from = 0;
        // The value -1 stands for "end".
        int to = -1;
        ParseScriptNumber(w[2], 0, 999999, from);
        if (!rt::SameText(w[3], "end"))
            ParseScriptNumber(w[3], 0, 999999, to);
        rt::testdriver::DragItem(&control(w[1]), from, to);
    } else if (command == "hover" && w.size() <= 3) {
        int item = 0;
        if (w.size() == 3 && ParseScriptNumber(w[2], 0, 999999, item))
            rt::testdriver::MoveOverItem(&control(w[1]), item);
        else
            rt::testdriver::MoveMouse(&control(w[1]), 2, 2);
    } else if (command == "when-shown") {
        // The language word is optional; empty means no language check.
        armShownClick(line.Line, w[1], w[2], w.size() == 4 ? w[3] : rt::AnsiString());
    } else if (command == "in-modal") {
        // The line is copied into the callback, so the block is still there when the modal shows
        // later.
        queue(line.Line, [this, block = line](rt::TCustomForm& shown) { runBlock(block, shown); });
    } else if (command == "expect-modal") {
        const auto& asked = m_responder.Asked();
        if (asked.empty())
            throw rt::Exception("no modal was shown, expected " + w[1]);
        // Only the latest modal counts; it may be matched by class or by name.
        if (!rt::SameText(asked.back().FormClass, w[1]) &&
            !rt::SameText(asked.back().FormName, w[1]))
            throw rt::Exception("the last modal was the " + rt::DescribeModal(asked.back()) +
                                ", expected " + w[1]);
    } else if (command == "expect-all-answered") {
        checkAllAnswered("");
    } else if (command == "expect-data") {
        ExpectData(form(), w[1], w[2]);
    } else if (command == "expect-item") {
        int index = 0;
        ParseScriptNumber(w[2], 0, 999999, index);
        ExpectItem(control(w[1]), index, w[3]);
    } else if (command == "expect-cell") {
        int row = 0;
        // Row 0 is allowed here to reach the titles; "cell" and "click-cell" start from 1.
        ParseScriptNumber(w[2], 0, 999999999, row);
        ExpectCell(control(w[1]), row, w[3], w[4]);
    } else if (command == "expect-fits") {
        ExpectColumnFits(control(w[1]), w[2]);
    } else if (command == "expect-cell-shown") {
        // An empty column means any column.
        ExpectCellShown(control(w[1]), w.size() == 3 ? std::string_view(w[2]) : "");
    } else if (command == "cell") {
        int row = 0;
        ParseScriptNumber(w[2], 1, 999999999, row);
        EnterCell(control(w[1]), row, w[3], w[4]);
    } else if (command == "window") {
        int number = 1;
        ParseScriptNumber(w[1], 1, 99, number);
        // The 1-based window number becomes an index; calling form() raises at once when that
        // program has no window.
        m_program = static_cast<std::size_t>(number - 1);
        form();
    } else if (command == "click-cell" || command == "hover") {
        int row = 0;
        ParseScriptNumber(w[2], 1, 999999999, row);
        if (command == "hover")
            HoverCell(control(w[1]), row, w[3], w.size() == 5);
        else
            ClickCell(control(w[1]), row, w[3], w.size() == 5);
    } else if (command == "expect-store") {
        int expected = 0;
        ParseScriptNumber(w[2], 0, 999999999, expected);
        const long long stored =
            StoreCount(m_session.StoreFolder(), m_session.Context().Company, w[1]);
        if (stored != expected)
            throw rt::Exception("the store answers " + std::to_string(stored) + ", expected " +
                                std::to_string(expected) + ": " + w[1]);
    } else if (command == "store-exec") {
        StoreExecute(m_session.StoreFolder(), m_session.Context().Company, w[1]);
    } else if (command == "expect-store-count") {
        const long long stored =
            StoreCount(m_session.StoreFolder(), m_session.Context().Company, w[2]);
        // The expected row count is what the store answers for the query in w[2].
        ExpectRows(control(w[1]), static_cast<int>(stored));
    } else if (command == "expect-rows") {
        int rows = 0;
        ParseScriptNumber(w[2], 0, 999999999, rows);
        ExpectRows(control(w[1]), rows);
    } else if (command == "expect-message") {
        const auto& asked = m_responder.Asked();
        if (asked.empty())
            throw rt::Exception("no message was shown, expected \"" + w[1] + "\"");
        // The text need only contain the word, not equal it.
        if (asked.back().Text.find(w[1]) == rt::AnsiString::npos)
            throw rt::Exception("the last message was \"" + asked.back().Text +
                                "\", expected it to contain \"" + w[1] + "\"");
    } else if (command == "expect-code") {
        const HostContext& context = m_session.Context();
        if (context.LastMessageCode.empty())
            throw rt::Exception("no coded message was fetched, expected " + w[1] + "/" + w[2]);
        // The kind is compared without case, the code exactly.
        if (!rt::SameText(context.LastMessageKind, w[1]) || context.LastMessageCode != w[2])
            throw rt::Exception("the last coded message was " + context.LastMessageKind + "/" +
                                context.LastMessageCode + ", expected " + w[1] + "/" + w[2]);
    } else if (command == "expect-field") {
        const rt::TControl& c = control(w[1]);
        // The whole text must match exactly, with case.
        if (c.Text() != w[2])
            throw rt::Exception(w[1] + " holds \"" + c.Text() + "\", expected \"" + w[2] + "\"");
    } else if (command == "expect-enabled" || command == "expect-visible") {
        bool expected = false;
        ParseYesNoWord(w[2], expected);
        if (command == "expect-enabled")
            ExpectEnabled(control(w[1]), expected);
        else
            ExpectVisible(control(w[1]), expected);
    } else if (command == "expect-color") {
        ExpectColor(control(w[1]), w[2]);
    } else if (command == "expect-mode") {
        int mode = 0;
        // Only modes 0 to 2 (browse, edit, add) are accepted.
        ParseScriptNumber(w[1], 0, 2, mode);
        ExpectFormMode(form(), mode);
    } else if (command == "expect-status") {
        int panel = 0;
        ParseScriptNumber(w[1], 0, 999, panel);
        ExpectStatusText(form(), panel, w[2]);
    } else if (command == "expect-property") {
        ExpectProperty(FindScriptComponent(form(), w[1]), w[2], w[3]);
    } else if (command == "expect-event") {
        int code = 0;
        ParseScriptNumber(w[1], 0, 65535, code);
        const std::vector<rt::Integer>& events = m_session.Events();
        // Passes when the code is anywhere among the raised events; otherwise every raised code is
        // listed in order.
        if (std::find(events.begin(), events.end(), code) == events.end()) {
            rt::AnsiString raised;
            for (rt::Integer e : events)
                raised += (raised.empty() ? "" : " ") + std::to_string(e);
            throw rt::Exception("the program did not raise event " + w[1] + " (raised: " +
                                (raised.empty() ? rt::AnsiString("none") : raised) + ")");
        }
    } else if (command == "expect-file" || command == "expect-no-file") {
        // Relative patterns resolve under the client folder.
        ExpectFiles(m_session.Config().ClientPath, w[1], command == "expect-file");
    } else if (command == "screenshot") {
        if (!rt::testdriver::GrabToPng(&form(), w[1]))
            throw rt::Exception("cannot write the screenshot " + w[1]);
    } else if (command == "expect-language") {
        expectLanguage(form(), w[1],
                       w.size() == 3 ? SplitDataTexts(w[2]) : std::vector<rt::AnsiString>{});
    } else if (command == "dump-texts") {
        DumpWindowTexts(form(), w[1]);
    } else if (command == "close") {
        // An armed click that never fired fails before anything closes.
        disarmBeforeClosing();
        m_session.CloseAll();
    } else if (command == "await") {
        awaitFile(w[1]);
    } else if (command == "close-window") {
        // As the title bar's close box: the window's own close question decides.
        disarmBeforeClosing();
        // Messages are processed so the close and its question finish before the check below.
        form().Close();
        rt::testdriver::ProcessMessages();
        // A window that went is the program's end: the next open starts afresh.
        if (kc::TDLLBaseController* main = m_session.MainController(); main && main->IsEmpty())
            m_session.CloseAll();
    }
}

} // namespace host
