// The script reader.

#include "Script.h"

#include <string>

#include "rt/Exceptions.h"
#include "rt/Graphics.h"
#include "rt/SysUtils.h"

namespace host {

using namespace scriptcodes;

namespace {

// Each command's accepted word count, the command word included. ParseScript compares a split line
// against minWords and maxWords before any argument is checked, so checkArguments may index words
// up to minWords - 1 without testing the size.
struct CommandShape {
    const char* name;
    // Words including the command word.
    std::size_t minWords;
    std::size_t maxWords;
};

// Looked up by exact, case-sensitive match on the first word; a command missing here is rejected
// as unknown. For example click has 2 to 3 words: a name alone, or a menu name and an item
// caption.
constexpr CommandShape kCommands[] = {
    {"option", 3, 3},
    {"open", 2, 2},
    {"work-centre", 1, 1},
    {"login-window", 1, 1},
    {"characters-window", 1, 1},
    {"key", 2, 2},
    {"type", 3, 3},
    {"click", 2, 3},
    {"popup", 2, 2},
    {"select", 3, 3},
    {"answer", 2, 3},
    {"in-modal", 2, 2},
    {"end", 1, 1},
    {"expect-message", 2, 2},
    {"expect-modal", 2, 2},
    {"expect-all-answered", 1, 1},
    {"expect-code", 3, 3},
    {"expect-field", 3, 3},
    {"expect-data", 3, 3},
    {"expect-item", 4, 4},
    {"expect-cell", 5, 5},
    {"cell", 5, 5},
    {"expect-store-count", 3, 3},
    {"expect-rows", 3, 3},
    {"expect-fits", 3, 3},
    {"expect-cell-shown", 2, 3},
    {"expect-enabled", 3, 3},
    {"expect-visible", 3, 3},
    {"expect-color", 3, 3},
    {"expect-mode", 2, 2},
    {"expect-status", 3, 3},
    {"expect-property", 4, 4},
    {"expect-event", 2, 2},
    {"expect-menu", 3, 3},
    {"expect-counter-calls", 3, 3},
    {"expect-file", 2, 2},
    {"expect-no-file", 2, 2},
    {"screenshot", 2, 2},
    {"expect-language", 2, 3},
    {"dump-texts", 2, 2},
    {"close", 1, 1},
    {"close-window", 1, 1},
    {"await", 2, 2},
    {"when-shown", 3, 4},
    {"drag", 4, 4},
    {"hover", 2, 5},
    {"window", 2, 2},
    {"click-cell", 4, 5},
    {"expect-store", 3, 3},
    {"store-exec", 2, 2},
};

// Commands that act on the program as a whole, not on the window a modal block runs on.
constexpr std::string_view kOutsideBlocks[] = {"option",       "open",  "work-centre", "close",
                                               "close-window", "await", "window"};

[[noreturn]] void fail(int line, const std::string& what) {
    throw rt::Exception("line " + std::to_string(line) + ": " + what);
}

// Splits one line at blanks, tabs and carriage returns. A quoted word may hold blanks and knows
// only the escapes \" and \\, so "a\"b" gives a"b while "a\nb" keeps the backslash and the n. An
// unquoted word runs to the next blank, even through quote characters, and "" gives an empty word.
std::vector<rt::AnsiString> splitWords(std::string_view text, int line) {
    std::vector<rt::AnsiString> words;
    std::size_t i = 0;
    while (true) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r'))
            ++i;
        if (i >= text.size())
            return words;
        rt::AnsiString word;
        if (text[i] == '"') {
            ++i;
            bool closed = false;
            while (i < text.size()) {
                const char c = text[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                // A backslash at the very end of the text, or before any other character, is kept
                // as a plain character.
                if (c == '\\' && i < text.size() && (text[i] == '"' || text[i] == '\\'))
                    word += text[i++];
                else
                    word += c;
            }
            if (!closed)
                fail(line, "unclosed quote");
        } else {
            while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r')
                word += text[i++];
        }
        words.push_back(std::move(word));
    }
}

// A key word matched ignoring case; letters, digits and F1..F12 are handled by ParseKeyWord itself
// and are not listed here.
struct KeyName {
    const char* name;
    rt::Word key;
};

constexpr KeyName kKeys[] = {
    {"Enter", vk::RETURN},  {"Escape", vk::ESCAPE},  {"Tab", vk::TAB},       {"Up", vk::UP},
    {"Down", vk::DOWN},     {"Left", vk::LEFT},      {"Right", vk::RIGHT},   {"Home", vk::HOME},
    {"End", vk::END},       {"PageUp", vk::PRIOR},   {"PageDown", vk::NEXT}, {"Insert", vk::INSERT},
    {"Delete", vk::DELETE}, {"Backspace", vk::BACK}, {"Space", vk::SPACE},
};

// The coded-message kinds: confirm, delete, error, information, question, tip, warning.
constexpr std::string_view kMessageKinds = "CDEIQTW";

// ASCII letters, digits and underscore only; bytes from 0x80 up never count, so a name is always
// ASCII.
bool isNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// A name, or names joined by dots.
bool isPropertyPath(std::string_view word) {
    // Rejects an empty word and a leading, trailing or doubled dot: "Font.Name" passes, while
    // ".Name", "Font." and "Font..Name" fail.
    if (word.empty() || word.front() == '.' || word.back() == '.')
        return false;
    for (char c : word)
        if (!isNameChar(c) && c != '.')
            return false;
    return word.find("..") == std::string_view::npos;
}

bool isName(std::string_view word) {
    // A single name with no dot, as used for controls, windows, menus and users.
    return isPropertyPath(word) && word.find('.') == std::string_view::npos;
}

// Called only once the shape guarantees three words. condition and password take any text; user
// must be a name; mode-param is parsed now so that its own error message carries this line's
// number.
void checkOption(int line, const std::vector<rt::AnsiString>& words) {
    int number = 0;
    if (words[1] == "rights") {
        if (!ParseScriptNumber(words[2], 0, 65535, number))
            fail(line, "\"" + words[2] + "\" is no rights mask (0 to 65535)");
    } else if (words[1] == "mode") {
        if (!ParseScriptNumber(words[2], 0, 255, number))
            fail(line, "\"" + words[2] + "\" is no open mode (0 to 255)");
    } else if (words[1] == "user") {
        if (!isName(words[2]))
            fail(line, "\"" + words[2] + "\" is no user ID");
    } else if (words[1] == "mode-param") {
        try {
            ParseModeParam(words[2]);
        } catch (const rt::Exception& e) {
            fail(line, e.Message());
        }
    } else if (words[1] != "condition" && words[1] != "password") {
        fail(line, "unknown option \"" + words[1] +
                       "\" (rights, mode, mode-param, condition, user or password)");
    }
}

// Refuses the arguments of a command whose shape is right but whose words are not.
void checkArguments(int line, const std::vector<rt::AnsiString>& words) {
    // Each test below runs only for its own command. The shape check has already passed, so every
    // index up to minWords - 1 exists.
    const rt::AnsiString& command = words[0];
    int number = 0;
    bool flag = false;
    rt::Word key = 0;
    if (command == "key" && !ParseKeyWord(words[1], key, number))
        fail(line, "unknown key \"" + words[1] + "\"");
    if (command == "answer") {
        // With three words the first argument must be pick: "answer pick 3" passes, while "answer
        // ok 3" and "answer pick" fail.
        if (words.size() == 3) {
            if (words[1] != "pick")
                fail(line, "answer takes a result or \"pick ROW\"");
            if (!ParseScriptNumber(words[2], 1, 1000000, number))
                fail(line, "\"" + words[2] + "\" is no row number (1 or more)");
        } else if (words[1] == "pick") {
            fail(line, "answer pick needs the row number");
        } else if (!ParseModalResultWord(words[1], number)) {
            fail(line, "unknown modal result \"" + words[1] + "\"");
        }
    }
    if (command == "expect-code") {
        // & ~0x20 upper-cases an ASCII letter, so "e" matches E. The code must be exactly six
        // digits: "000123" passes, "123" fails.
        if (words[1].size() != 1 ||
            kMessageKinds.find(static_cast<char>(words[1][0] & ~0x20)) == std::string_view::npos)
            fail(line, "\"" + words[1] + "\" is no message kind (C, D, E, I, Q, T, W)");
        if (words[2].size() != 6 || !ParseScriptNumber(words[2], 0, 999999, number))
            fail(line, "\"" + words[2] + "\" is no six-digit message code");
    }
    if ((command == "expect-enabled" || command == "expect-visible") &&
        !ParseYesNoWord(words[2], flag))
        fail(line, command + " takes yes or no, not \"" + words[2] + "\"");
    if (command == "expect-color") {
        try {
            rt::StringToColor(words[2]);
        } catch (const rt::Exception&) {
            fail(line, "\"" + words[2] + "\" is no colour (a name such as clRed, or a number)");
        }
    }
    if (command == "expect-mode" && !ParseScriptNumber(words[1], 0, 2, number))
        fail(line, "\"" + words[1] + "\" is no form mode (0 browse, 1 edit, 2 add)");
    if (command == "expect-status" && !ParseScriptNumber(words[1], 0, 999, number))
        fail(line, "\"" + words[1] + "\" is no panel number (0 or more)");
    if (command == "expect-property" && !isPropertyPath(words[2]))
        fail(line, "\"" + words[2] + "\" is no property name");
    if (command == "expect-event" && !ParseScriptNumber(words[1], 0, 65535, number))
        fail(line, "\"" + words[1] + "\" is no event code");
    if (command == "option")
        checkOption(line, words);
    if (command == "drag") {
        if (!ParseScriptNumber(words[2], 0, 999999, number))
            fail(line, "\"" + words[2] + "\" is no item index (0 or more)");
        // The drop target is an index or the word end, in any case.
        if (!rt::SameText(words[3], "end") && !ParseScriptNumber(words[3], 0, 999999, number))
            fail(line, "\"" + words[3] + "\" is no item index (0 or more) nor end");
    }
    if (command == "hover" && words.size() == 3 && !ParseScriptNumber(words[2], 0, 999999, number))
        fail(line, "\"" + words[2] + "\" is no item index (0 or more)");
    if (command == "when-shown" && (!isName(words[1]) || !isName(words[2])))
        fail(line, "when-shown takes a window class or name and a control name");
    if ((command == "in-modal" || command == "expect-modal") && !isName(words[1]))
        fail(line, "\"" + words[1] + "\" is no window class or name");
    if (command == "expect-data" && !isPropertyPath(words[1]))
        fail(line, "\"" + words[1] + "\" is no field name (FIELD or DATASET.FIELD)");
    if (command == "expect-item" && !ParseScriptNumber(words[2], 0, 999999, number))
        fail(line, "\"" + words[2] + "\" is no item index (0 or more)");
    if (command == "window" && !ParseScriptNumber(words[1], 1, 99, number))
        fail(line, "\"" + words[1] + "\" is no program number (1 the first opened)");
    if (command == "expect-store" && !ParseScriptNumber(words[2], 0, 999999999, number))
        fail(line, "\"" + words[2] + "\" is no count");
    // hover with 4 or 5 words is a grid cell; hover with 3 words is a list item index.
    const bool gridHover = command == "hover" && words.size() >= 4;
    if ((command == "click-cell" || gridHover) && words.size() == 5 &&
        !rt::SameText(words[4], "ctrl"))
        fail(line, command + " holds down ctrl or nothing, not \"" + words[4] + "\"");
    // Row 0 (the titles) is allowed only for expect-cell. A column is a number 1..99999 or a name
    // that does not start with a digit, so "0" and "100000" are refused rather than read as names.
    if (command == "expect-cell" || command == "cell" || command == "click-cell" || gridHover) {
        if (!ParseScriptNumber(words[2], 0, 999999999, number))
            fail(line, "\"" + words[2] + "\" is no row number (0 for the titles, rows from 1)");
        if (command != "expect-cell" && number < 1)
            fail(line, command + " takes a data row (1 or more), not \"" + words[2] + "\"");
        if (!ParseScriptNumber(words[3], 1, 99999, number) &&
            (!isName(words[3]) || (words[3][0] >= '0' && words[3][0] <= '9')))
            fail(line, "\"" + words[3] + "\" is no column (a number from 1, or a field name)");
    }
    if ((command == "expect-fits" || (command == "expect-cell-shown" && words.size() == 3)) &&
        !ParseScriptNumber(words[2], 1, 99999, number) &&
        (!isName(words[2]) || (words[2][0] >= '0' && words[2][0] <= '9')))
        fail(line, "\"" + words[2] + "\" is no column (a number from 1, or a field name)");
    if ((command == "popup" || command == "expect-menu") && !isName(words[1]))
        fail(line, "\"" + words[1] + "\" is no menu name");
    if (command == "expect-counter-calls") {
        if (!isName(words[1]))
            fail(line, "\"" + words[1] + "\" is no counter service name");
        if (!ParseScriptNumber(words[2], 0, 999999, number))
            fail(line, "\"" + words[2] + "\" is no call count");
    }
    if (command == "expect-rows" && !ParseScriptNumber(words[2], 0, 999999999, number))
        fail(line, "\"" + words[2] + "\" is no row count");
    // The language is the first argument of expect-language or the fourth word of when-shown. The
    // index is computed for every command, which stays in range because words is never empty.
    const bool languageWord =
        command == "expect-language" || (command == "when-shown" && words.size() == 4);
    const rt::AnsiString& language = words[command == "expect-language" ? 1 : words.size() - 1];
    if (languageWord && !rt::SameText(language, "ENG") && !rt::SameText(language, "CHS") &&
        !rt::SameText(language, "CHT"))
        fail(line, "\"" + language + "\" is no language (ENG, CHS, CHT)");
}

// word (UTF-8) in codePage; fails for bytes that are not UTF-8 and for characters codePage
// cannot hold, so a script never compares with '?' in place of what its author wrote.
rt::AnsiString toCodePage(int line, const rt::AnsiString& word, rt::Cardinal codePage) {
    // A word of pure ASCII is returned unchanged, with no conversion.
    bool ascii = true;
    for (char c : word)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii)
        return word;
    const rt::WideString wide = rt::Utf8ToWide(word);
    // Decoding to wide and encoding back must give the same bytes; text that is not UTF-8 does not
    // survive the round trip.
    if (rt::WideToUtf8(wide) != word)
        fail(line, "\"" + word + "\" is not UTF-8 text");
    const rt::Cardinal target = rt::ResolveCodePage(codePage);
    rt::AnsiString converted = rt::WideToAnsi(wide, target);
    // Converting back to wide and comparing catches any character the code page replaced. target
    // is both the page converted to and the number named in the error.
    if (rt::AnsiToWide(converted, target) != wide)
        fail(line, "\"" + word + "\" holds characters code page " + std::to_string(target) +
                       " cannot show");
    return converted;
}

// A checked line before blocks are built: its script line number and its words, already converted
// to the code page.
struct RawLine {
    int line = 0;
    std::vector<rt::AnsiString> words;
};

// The lines from index on up to the end of the block (or of the script at top level), with
// their blocks; index ends after the block's "end".
std::vector<ScriptLine> buildLines(const std::vector<RawLine>& raw, std::size_t& index,
                                   const RawLine* opening) {
    // index is shared by reference: the nested call made for in-modal consumes its block and its
    // end, and this loop then continues with the line after them.
    std::vector<ScriptLine> lines;
    while (index < raw.size()) {
        const RawLine& r = raw[index++];
        const rt::AnsiString& command = r.words[0];
        // end closes the innermost open block; at top level it has nothing to close.
        if (command == "end") {
            if (!opening)
                fail(r.line, "end without in-modal");
            // An empty block is reported at its in-modal line, not at the end.
            if (lines.empty())
                fail(opening->line, "the in-modal block is empty");
            return lines;
        }
        // option is among the refused commands, so options never appear inside a block; a nested
        // in-modal is allowed.
        if (opening)
            for (std::string_view outside : kOutsideBlocks)
                if (command == outside)
                    fail(r.line, command + " cannot run inside an in-modal block");
        // At top level an option is accepted only while every earlier line is an option. For
        // "option user x", "open P", "option mode 1", the third line fails.
        if (command == "option" && !lines.empty() && lines.back().Words[0] != "option")
            fail(r.line, "options come before the first command");
        ScriptLine line{r.line, r.words, {}};
        // The recursive call reads the block's lines into Block, so they never appear in lines.
        if (command == "in-modal")
            line.Block = buildLines(raw, index, &r);
        lines.push_back(std::move(line));
    }
    // The script ended with a block still open.
    if (opening)
        fail(opening->line, "in-modal has no end");
    return lines;
}

} // namespace

// Digits only, with no sign or blanks. Nine digits keep n at most 999999999, within int. value is
// written only on success: "007" gives 7, while "-1" and "" give false.
bool ParseScriptNumber(std::string_view word, int low, int high, int& value) {
    if (word.empty() || word.size() > 9)
        return false;
    int n = 0;
    for (char c : word) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
    }
    if (n < low || n > high)
        return false;
    value = n;
    return true;
}

bool ParseYesNoWord(std::string_view word, bool& value) {
    if (rt::SameText(word, "yes")) {
        value = true;
        return true;
    }
    if (rt::SameText(word, "no")) {
        value = false;
        return true;
    }
    return false;
}

// Modifiers are peeled off one "X+" at a time. A '+' that ends the word stays as the key, so
// "Ctrl++" leaves "+" and fails. For "Ctrl+Shift+F5", shift = 4 | 1 = 5 and key = F1 + 4.
bool ParseKeyWord(std::string_view word, rt::Word& key, int& shift) {
    shift = 0;
    while (true) {
        const auto plus = word.find('+');
        if (plus == std::string_view::npos || plus + 1 == word.size())
            break;
        const std::string_view modifier = word.substr(0, plus);
        if (rt::SameText(modifier, "Ctrl"))
            shift |= 1 << shiftbit::Ctrl;
        else if (rt::SameText(modifier, "Shift"))
            shift |= 1 << shiftbit::Shift;
        else if (rt::SameText(modifier, "Alt"))
            shift |= 1 << shiftbit::Alt;
        else
            return false;
        word.remove_prefix(plus + 1);
    }
    if (word.size() == 1) {
        const char c = word[0];
        if (c >= '0' && c <= '9') {
            // A digit key is its character code itself.
            key = static_cast<rt::Word>(c);
            return true;
        }
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            // Lower case folds to upper: 'a' (0x61) & ~0x20 gives 'A' (0x41).
            key = static_cast<rt::Word>(c & ~0x20);
            return true;
        }
        return false;
    }
    if (word.size() >= 2 && (word[0] == 'F' || word[0] == 'f')) {
        int n = 0;
        for (char c : word.substr(1)) {
            // Testing n > 12 before multiplying stops long digit strings early. "F13" reaches 13
            // and fails below, and "F0" fails as n < 1.
            if (c < '0' || c > '9' || n > 12)
                return false;
            n = n * 10 + (c - '0');
        }
        if (n < 1 || n > 12)
            return false;
        key = static_cast<rt::Word>(vk::F1 + n - 1);
        return true;
    }
    for (const KeyName& k : kKeys)
        if (rt::SameText(word, k.name)) {
            key = k.key;
            return true;
        }
    return false;
}

// The ten names are matched ignoring case; result is untouched when false is returned.
bool ParseModalResultWord(std::string_view word, int& result) {
    struct Name {
        const char* name;
        int result;
    };
    static constexpr Name names[] = {
        {"ok", mr::Ok},           {"cancel", mr::Cancel},
        {"abort", mr::Abort},     {"retry", mr::Retry},
        {"ignore", mr::Ignore},   {"yes", mr::Yes},
        {"no", mr::No},           {"all", mr::All},
        {"notoall", mr::NoToAll}, {"yestoall", mr::YesToAll},
    };
    for (const Name& n : names)
        if (rt::SameText(word, n.name)) {
            result = n.result;
            return true;
        }
    return false;
}

// Every line is split, checked for shape and arguments, and converted, in order, so the first
// faulty line stops the whole parse. Only after all lines pass does buildLines group the in-modal
// blocks.
std::vector<ScriptLine> ParseScript(std::string_view text, rt::Cardinal codePage) {
    // A UTF-8 byte-order mark is dropped so it does not stick to the first command word.
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (text.substr(0, bom.size()) == bom)
        text.remove_prefix(bom.size());
    std::vector<RawLine> raw;
    int number = 0;
    while (!text.empty()) {
        // number counts every line, blank and comment lines included, so errors name the line an
        // editor shows.
        ++number;
        // Splits only at \n; the \r of CRLF text is treated as a blank by splitWords.
        const auto eol = text.find('\n');
        const std::string_view line = text.substr(0, eol);
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        // A comment is skipped whole: its quotes are no words.
        const auto first = line.find_first_not_of(" \t\r");
        // Only '#' as the first non-blank character starts a comment; a '#' later on the line
        // belongs to a word.
        if (first == std::string_view::npos || line[first] == '#')
            continue;
        std::vector<rt::AnsiString> words = splitWords(line, number);
        const CommandShape* shape = nullptr;
        for (const CommandShape& c : kCommands)
            if (words[0] == c.name)
                shape = &c;
        if (!shape)
            fail(number, "unknown command \"" + words[0] + "\"");
        if (words.size() < shape->minWords || words.size() > shape->maxWords) {
            // Counts exclude the command word. For click, which has 2 to 3 words, a 4-word line
            // gives "click takes 1 or 2 argument(s), not 3".
            const std::string expected = shape->minWords == shape->maxWords
                                             ? std::to_string(shape->minWords - 1)
                                             : std::to_string(shape->minWords - 1) + " or " +
                                                   std::to_string(shape->maxWords - 1);
            fail(number, words[0] + " takes " + expected + " argument(s), not " +
                             std::to_string(words.size() - 1));
        }
        // Arguments are checked in UTF-8; only afterwards is every word, the command included,
        // converted.
        checkArguments(number, words);
        for (rt::AnsiString& word : words)
            word = toCodePage(number, word, codePage);
        raw.push_back({number, std::move(words)});
    }
    std::size_t index = 0;
    return buildLines(raw, index, nullptr);
}

// Reads only the leading option lines, since buildLines put every option first, and stops at the
// first command. A later option overrides an earlier one of the same name.
void ApplyScriptOptions(const std::vector<ScriptLine>& lines, HostOptions& options) {
    for (const ScriptLine& line : lines) {
        if (line.Words[0] != "option")
            break;
        const rt::AnsiString& name = line.Words[1];
        const rt::AnsiString& value = line.Words[2];
        if (name == "condition") {
            options.Condition = value;
            // HasCondition records that a condition was given, even an empty one.
            options.HasCondition = true;
        } else if (name == "user") {
            options.User = value;
        } else if (name == "password") {
            options.Password = value;
        } else if (name == "mode-param") {
            options.ModeParam = value;
        } else {
            // Only rights and mode reach here, as checkOption accepts no other names. Their values
            // are already checked, so this parse cannot fail, and mode's 0..255 lies within the
            // 0..65535 used.
            int number = 0;
            ParseScriptNumber(value, 0, 65535, number);
            (name == "rights" ? options.Rights : options.Mode) = number;
        }
    }
}

} // namespace host
