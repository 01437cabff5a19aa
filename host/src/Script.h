#pragma once
// Scripted sessions: a line-based script of commands run against the host and its module.
//
//   # comment                    blank lines and lines starting with '#' are skipped
//   option rights|mode N, option mode-param "F=V|...", option condition "TEXT",
//   option user NAME, option password "TEXT"
//                                the first program's rights mask, open mode, its parameter or
//                                condition, or the login, as the command line's --rights,
//                                --mode, --mode-param, --condition, --user, --password (only
//                                before the first command)
//   open PROGRAM                 opens a program modelessly (options' mode, rights, condition)
//   window N                     later commands act on the Nth program opened (1 the first)
//   login-window                 shows the login window (answered from the queue); what is
//                                entered is only logged
//   characters-window            shows the special-characters window through the pick-list
//                                service (answered from the queue); the choice is only logged
//   work-centre                  shows the work-centre window (answered from the queue); the
//                                program chosen there is opened as with open
//   key [Ctrl+][Shift+][Alt+]KEY  F1..F12, Enter, Escape, Tab, Up, Down, Left, Right, Home, End,
//                                PageUp, PageDown, Insert, Delete, Backspace, Space, A..Z, 0..9
//   type CONTROL "TEXT"          focuses the form's control and types the text (one that cannot
//                                take the focus gets the characters as stray input)
//   click NAME                   clicks a menu item (its name) or a control of the form
//   click MENU "ITEM"            clicks the sub-item of menu item MENU captioned ITEM
//   popup MENU                   pops up the form's popup menu MENU (its OnPopup runs)
//   select CONTROL "ITEM"        picks the item of a combo box, list box or radio group
//   drag LIST FROM TO|end        drags item FROM (0-based) of a list view with the mouse and
//                                drops it on item TO, or below the last item
//   hover CONTROL [ITEM]         moves the mouse, no button held, over item ITEM (0-based) of a
//                                list, or to the control's top left corner
//   click-cell GRID ROW COLUMN [ctrl]  clicks a data grid's cell, with Ctrl held when ctrl
//   hover GRID ROW COLUMN [ctrl]  the mouse rests over a data grid's cell (Ctrl held when ctrl)
//   answer RESULT                the next modal ends with ok, cancel, yes, no, abort, retry,
//                                ignore, all, notoall or yestoall
//   answer pick ROW              the next modal is a pick window: row ROW (1-based) is chosen
//                                and the window answers OK
//   in-modal WINDOW ... end      the next modal is WINDOW (class or name); the lines of the
//                                block run on it while it is open and must end it
//   expect-message "TEXT"        the last modal asked contained TEXT
//   expect-modal WINDOW          the last modal asked was WINDOW (class or name)
//   expect-all-answered          every answer queued so far was used
//   expect-code KIND CODE        the last coded message the program fetched was KIND/CODE
//   expect-field CONTROL "TEXT"  the control's text is TEXT
//   expect-data FIELD "TEXT"     the field of cdsMain's current record (DATASET.FIELD: another
//                                dataset) reads TEXT
//   expect-item CONTROL INDEX "TEXT"  item INDEX (0-based) of a combo, list or radio group
//   expect-cell GRID ROW COLUMN "TEXT"  a grid's cell (ROW 1-based, 0 the titles; COLUMN
//                                1-based or a field name)
//   expect-store "SQL" N         the in-process server's store answers SQL with the number N
//   store-exec "SQL"             runs the statement SQL on the in-process server's store
//   expect-rows GRID N           the grid has N rows (titles not counted)
//   expect-fits GRID COLUMN      a data grid's column shows its title and every row's text whole
//   expect-enabled CONTROL yes|no, expect-visible CONTROL yes|no
//   expect-color CONTROL COLOUR  the control's Color (clRed, $0000FF or 255)
//   expect-mode N                the form's FormMode (0 browse, 1 edit, 2 add)
//   expect-status PANEL "TEXT"   panel PANEL (0-based) of the form's first status bar
//   expect-property CONTROL PROP "TEXT"  a published property (Font.Name paths too) as text
//   expect-event CODE            the program raised event CODE (256 created, 272 shown...)
//   expect-menu MENU "ITEMS"     the sub-items of menu item MENU, "|" between them, each its
//                                caption with " [x]" when checked and " [off]" when disabled
//   expect-counter-calls NAME N  the counter service NAME was called N times so far
//   expect-file PATTERN          one complete file matches (relative: under the client folder)
//   expect-no-file PATTERN       no file matches
//   screenshot FILE              PNG of the program's window
//   close                        closes the program's window
//   await FILE                   waits until FILE exists (a test acting on the session meanwhile)
//   when-shown WINDOW CONTROL    the next window that opens beside the program's window (not a
//                                modal: a progress window) must be WINDOW; CONTROL on it is
//                                clicked as soon as it shows
//
// Words are separated by blanks; a word in double quotes may hold blanks, \" and \\. Scripts
// are UTF-8; every word is converted to the window's code page when the script is read.

#include <string_view>
#include <vector>

#include "CommandLine.h"
#include "rt/CodePage.h"
#include "rt/Types.h"

namespace host {

// The platform's key codes, modal results and shift bits the reader produces, kept here so the
// reader needs no window-system header (ScriptRunner.cpp checks them against the runtime's).
namespace scriptcodes {
namespace vk {
inline constexpr rt::Word BACK = 0x08, TAB = 0x09, RETURN = 0x0D, ESCAPE = 0x1B, SPACE = 0x20,
                          PRIOR = 0x21, NEXT = 0x22, END = 0x23, HOME = 0x24, LEFT = 0x25,
                          UP = 0x26, RIGHT = 0x27, DOWN = 0x28, INSERT = 0x2D, DELETE = 0x2E,
                          F1 = 0x70;
}
namespace mr {
inline constexpr int Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7, All = 8,
                     NoToAll = 9, YesToAll = 10;
}
namespace shiftbit {
inline constexpr int Shift = 0, Alt = 1, Ctrl = 2;
}
} // namespace scriptcodes

// One command of a script with its words (the command word first) and its line number; an
// in-modal line holds the lines of its block.
struct ScriptLine {
    int Line = 0;
    std::vector<rt::AnsiString> Words;
    std::vector<ScriptLine> Block;
};

// Parses UTF-8 text, converting every word to codePage; raises rt::Exception "line N: reason"
// for an unknown command, a wrong number of words, an unclosed quote, text that is not UTF-8 or
// that codePage cannot hold, an argument that cannot be right (key, result, message kind or
// code, yes/no, colour, mode, panel, property name, event code, row, index, field), an option
// after the first command, a command a modal block cannot run, or a block without its end.
std::vector<ScriptLine> ParseScript(std::string_view text, rt::Cardinal codePage = rt::CP_ACP);

// The option lines of a parsed script applied over the command line's options.
void ApplyScriptOptions(const std::vector<ScriptLine>& lines, HostOptions& options);

// A key word as a virtual key and shift flags (ssShift, ssAlt, ssCtrl bits); false if unknown.
bool ParseKeyWord(std::string_view word, rt::Word& key, int& shift);

// A modal result word (ok, cancel…); false if unknown.
bool ParseModalResultWord(std::string_view word, int& result);

// A decimal number of at most nine digits between low and high; false otherwise.
bool ParseScriptNumber(std::string_view word, int low, int high, int& value);

// "yes" or "no" (any case); false otherwise.
bool ParseYesNoWord(std::string_view word, bool& value);

} // namespace host
