// The script reader.

#include "Script.h"

#include <string>

#include "rt/Exceptions.h"
#include "rt/Graphics.h"
#include "rt/SysUtils.h"

namespace host {

using namespace scriptcodes;

namespace {

struct CommandShape {
    const char* name;
    // Words including the command word.
    std::size_t minWords;
    std::size_t maxWords;
};

constexpr CommandShape kCommands[] = {
    {"open", 2, 2},           {"key", 2, 2},
    {"type", 3, 3},           {"click", 2, 2},
    {"answer", 2, 3},         {"expect-message", 2, 2},
    {"expect-code", 3, 3},    {"expect-field", 3, 3},
    {"expect-enabled", 3, 3}, {"expect-visible", 3, 3},
    {"expect-color", 3, 3},   {"expect-mode", 2, 2},
    {"expect-status", 3, 3},  {"expect-property", 4, 4},
    {"expect-event", 2, 2},   {"screenshot", 2, 2},
    {"close", 1, 1},
};

[[noreturn]] void fail(int line, const std::string& what) {
    throw rt::Exception("line " + std::to_string(line) + ": " + what);
}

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

bool isPropertyPath(std::string_view word) {
    if (word.empty() || word.front() == '.' || word.back() == '.')
        return false;
    for (char c : word)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '.'))
            return false;
    return word.find("..") == std::string_view::npos;
}

// Refuses the arguments of a command whose shape is right but whose words are not.
void checkArguments(int line, const std::vector<rt::AnsiString>& words) {
    const rt::AnsiString& command = words[0];
    int number = 0;
    bool flag = false;
    rt::Word key = 0;
    if (command == "key" && !ParseKeyWord(words[1], key, number))
        fail(line, "unknown key \"" + words[1] + "\"");
    if (command == "answer") {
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
}

} // namespace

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
            key = static_cast<rt::Word>(c);
            return true;
        }
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            key = static_cast<rt::Word>(c & ~0x20);
            return true;
        }
        return false;
    }
    if (word.size() >= 2 && (word[0] == 'F' || word[0] == 'f')) {
        int n = 0;
        for (char c : word.substr(1)) {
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

std::vector<ScriptLine> ParseScript(std::string_view text) {
    std::vector<ScriptLine> lines;
    int number = 0;
    while (!text.empty()) {
        ++number;
        const auto eol = text.find('\n');
        const std::string_view line = text.substr(0, eol);
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        std::vector<rt::AnsiString> words = splitWords(line, number);
        if (words.empty() || words[0][0] == '#')
            continue;
        const CommandShape* shape = nullptr;
        for (const CommandShape& c : kCommands)
            if (words[0] == c.name)
                shape = &c;
        if (!shape)
            fail(number, "unknown command \"" + words[0] + "\"");
        if (words.size() < shape->minWords || words.size() > shape->maxWords) {
            const std::string expected = shape->minWords == shape->maxWords
                                             ? std::to_string(shape->minWords - 1)
                                             : std::to_string(shape->minWords - 1) + " or " +
                                                   std::to_string(shape->maxWords - 1);
            fail(number, words[0] + " takes " + expected + " argument(s), not " +
                             std::to_string(words.size() - 1));
        }
        checkArguments(number, words);
        lines.push_back({number, std::move(words)});
    }
    return lines;
}

} // namespace host
