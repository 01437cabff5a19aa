#pragma once
// The texts a window shows as its own (captions, hints, menu items, list and combo items, grid
// titles, status panels) as opposed to the data it holds; and the checks that they are in the
// user's language.

#include <string_view>
#include <vector>

#include "rt/Component.h"
#include "rt/Types.h"

namespace host {

// One text of a window: the component holding it, the property path it sits at (the path a
// language package would assign) and the text in the process's code page.
struct WindowText {
    rt::AnsiString Component;
    rt::AnsiString Path;
    rt::AnsiString Text;
};

// Every non-empty own text of root and of the components it owns, recursively: Caption, Hint
// ButtonHint and DisplayLabel; the lines of Items; the titles of Columns and of data grids; the
// texts of status-bar Panels; the fixed cells of string grids; the items of menus (also those made
// at run time).
std::vector<WindowText> CollectWindowTexts(const rt::TComponent& root);

// Raises, listing the offending texts, when a text of root is not in language: "ENG" allows
// ASCII only; "CHT" needs every text to be valid Big5 (code page 950) and free of the
// replacedForms (the traditional spelling of simplified terms a glossary replaces); "CHS"
// needs valid GBK (code page 936); in either Chinese an all-ASCII text with a word in lower
// case or the word OK (English left untranslated) fails too. dataTexts names the texts that show
// data rather than the window's own words (a component name for all its texts, or COMPONENT.PATH
// for one): they are not checked.
void ExpectWindowLanguage(const rt::TComponent& root, std::string_view language,
                          const std::vector<rt::AnsiString>& replacedForms,
                          const std::vector<rt::AnsiString>& dataTexts = {});
// The blank-separated names of a list of data texts.
std::vector<rt::AnsiString> SplitDataTexts(std::string_view names);

// Appends every own text of root to file, one a line in UTF-8: root's class, component, path and
// text, separated by tabs (tabs and line breaks in a text written as \t and \n). Raises when
// the file cannot be written.
void DumpWindowTexts(const rt::TComponent& root, std::string_view fileName);

// The replaced forms listed in a file, one a line in the process's code page (blank lines and
// lines starting with '#' skipped); none when the file does not exist.
std::vector<rt::AnsiString> ReadReplacedForms(std::string_view fileName);

} // namespace host
