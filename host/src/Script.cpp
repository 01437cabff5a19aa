// The script reader.

#include "Script.h"

#include <string>

#include "rt/Exceptions.h"
#include "rt/SysUtils.h"

namespace host {

using namespace scriptcodes;

namespace {

struct CommandShape {
    const char* name;
    std::size_t words; // including the command word
};

constexpr CommandShape kCommands[] = {
    {"open", 2},           {"key", 2},          {"type", 3},       {"click", 2}, {"answer", 2},
    {"expect-message", 2}, {"expect-field", 3}, {"screenshot", 2}, {"close", 1},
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

} // namespace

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
        if (words.size() != shape->words)
            fail(number, words[0] + " takes " + std::to_string(shape->words - 1) +
                             " argument(s), not " + std::to_string(words.size() - 1));
        rt::Word key = 0;
        int value = 0;
        if (words[0] == "key" && !ParseKeyWord(words[1], key, value))
            fail(number, "unknown key \"" + words[1] + "\"");
        if (words[0] == "answer" && !ParseModalResultWord(words[1], value))
            fail(number, "unknown modal result \"" + words[1] + "\"");
        lines.push_back({number, std::move(words)});
    }
    return lines;
}

} // namespace host
