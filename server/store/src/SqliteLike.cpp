#include "SqliteLike.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kormel::store {

namespace {

constexpr std::uint32_t kAny = 0xFFFFFFFF; // "%"
constexpr std::uint32_t kOne = 0xFFFFFFFE; // "_"
constexpr std::uint64_t kStepsBetweenChecks = 4096;

// One character of UTF-8 text and its length in bytes.
struct Character {
    std::uint32_t code;
    std::size_t length;
};

// The character at byte i of UTF-8 text, ASCII letters folded to lower case; bytes that are no
// UTF-8 count as one character each, as SQLite reads them.
Character characterAt(std::string_view text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::uint32_t c = lead;
    std::size_t length = 1;
    if (lead >= 0xC0) {
        length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        c = lead & (0x3F >> (length - 1));
        std::size_t j = 1;
        for (; j < length && i + j < text.size(); ++j) {
            const auto next = static_cast<unsigned char>(text[i + j]);
            if ((next & 0xC0) != 0x80)
                break;
            c = (c << 6) | (next & 0x3F);
        }
        length = j;
    }
    if (c >= 'A' && c <= 'Z')
        c += 'a' - 'A';
    return {c, length};
}

// characterAt, with the ASCII bytes of most texts read in line.
inline Character nextCharacter(std::string_view text, std::size_t i) {
    const std::uint32_t lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80)
        return {lead >= 'A' && lead <= 'Z' ? lead + ('a' - 'A') : lead, 1};
    return characterAt(text, i);
}

std::vector<std::uint32_t> characters(std::string_view text) {
    std::vector<std::uint32_t> out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Character c = characterAt(text, i);
        out.push_back(c.code);
        i += c.length;
    }
    return out;
}

struct LikeData {
    std::function<bool()> stop;
};

// A pattern as tokens (kAny, kOne or a character to match) under one escape character.
struct Pattern {
    std::vector<std::uint32_t> tokens;
    std::uint32_t escape = kAny;
    bool endsInEscape = false; // such a pattern matches nothing
    // For "%text%" with text of ASCII characters but "_" and no escape character (the grid's
    // "contains"): the text, in lower case.
    std::string asciiInfix;
};

std::unique_ptr<Pattern> compile(std::string_view text, std::uint32_t escape) {
    auto pattern = std::make_unique<Pattern>();
    pattern->escape = escape;
    const auto raw = characters(text);
    std::vector<std::uint32_t>& tokens = pattern->tokens;
    tokens.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == escape) {
            if (++i == raw.size()) {
                pattern->endsInEscape = true;
                break;
            }
            tokens.push_back(raw[i]);
        } else if (raw[i] == '%') {
            if (tokens.empty() || tokens.back() != kAny)
                tokens.push_back(kAny);
        } else if (raw[i] == '_') {
            tokens.push_back(kOne);
        } else {
            tokens.push_back(raw[i]);
        }
    }
    if (escape == kAny && tokens.size() >= 3 && tokens.front() == kAny && tokens.back() == kAny &&
        std::all_of(tokens.begin() + 1, tokens.end() - 1, [](std::uint32_t t) { return t < 0x80; }))
        for (auto t = tokens.begin() + 1; t != tokens.end() - 1; ++t)
            pattern->asciiInfix.push_back(static_cast<char>(*t));
    return pattern;
}

enum class Match { No, Yes, Stopped };

// A pattern's ASCII infix looked for in an ASCII value, letters without regard to case: the
// answer of match() for such a pair, without decoding characters. Nothing for a value that is
// not ASCII, whose other bytes may decode to ASCII characters.
std::optional<Match> containsAscii(std::string_view infix, std::string_view value,
                                   const LikeData& data) {
    for (const char c : value)
        if (static_cast<unsigned char>(c) >= 0x80)
            return std::nullopt;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; };
    std::uint64_t steps = 0, nextCheck = kStepsBetweenChecks;
    for (std::size_t i = 0; i + infix.size() <= value.size(); ++i) {
        std::size_t j = 0;
        while (j < infix.size() && lower(value[i + j]) == infix[j])
            ++j;
        if (j == infix.size())
            return Match::Yes;
        steps += j + 1;
        if (steps >= nextCheck) {
            nextCheck = steps + kStepsBetweenChecks;
            if (data.stop())
                return Match::Stopped;
        }
    }
    return Match::No;
}

// Greedy matching that returns to the last "%" on a mismatch: at most pattern x text steps,
// whatever the pattern. Positions in the text are byte offsets of its characters.
Match match(const std::vector<std::uint32_t>& pattern, std::string_view value,
            const LikeData& data) {
    std::size_t v = 0, p = 0;
    std::size_t anyAt = SIZE_MAX, resumeAt = 0;
    std::uint64_t steps = 0;
    while (v < value.size()) {
        if (++steps % kStepsBetweenChecks == 0 && data.stop())
            return Match::Stopped;
        if (p < pattern.size() && pattern[p] == kAny) {
            anyAt = p++;
            resumeAt = v;
            continue;
        }
        const Character c = nextCharacter(value, v);
        if (p < pattern.size() && (pattern[p] == kOne || pattern[p] == c.code)) {
            ++p;
            v += c.length;
        } else if (anyAt != SIZE_MAX) {
            p = anyAt + 1;
            resumeAt += nextCharacter(value, resumeAt).length;
            v = resumeAt;
        } else {
            return Match::No;
        }
    }
    while (p < pattern.size() && pattern[p] == kAny)
        ++p;
    return p == pattern.size() ? Match::Yes : Match::No;
}

// The text of a value as UTF-8 bytes; nothing when it is NULL.
std::optional<std::string_view> textOf(sqlite3_value* value) {
    const unsigned char* text = sqlite3_value_text(value);
    if (text == nullptr)
        return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(text),
                            static_cast<std::size_t>(sqlite3_value_bytes(value)));
}

void like(sqlite3_context* context, int argc, sqlite3_value** argv) {
    auto* data = static_cast<LikeData*>(sqlite3_user_data(context));
    const std::optional<std::string_view> patternBytes = textOf(argv[0]);
    const std::optional<std::string_view> value = textOf(argv[1]);
    if (!patternBytes || !value)
        return; // NULL
    // A pattern that stays the same over the statement's rows (a literal or a bound value) is
    // compiled once: SQLite keeps the auxiliary data of a constant argument only. A kept
    // pattern's length was checked when it was first read.
    const auto* pattern = static_cast<const Pattern*>(sqlite3_get_auxdata(context, 0));
    if (pattern == nullptr) {
        const int patternLimit =
            sqlite3_limit(sqlite3_context_db_handle(context), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1);
        if (patternBytes->size() > static_cast<std::size_t>(patternLimit)) {
            sqlite3_result_error(context, "LIKE or GLOB pattern too complex", -1);
            return;
        }
    }
    std::uint32_t escape = kAny;
    if (argc == 3) {
        const std::optional<std::string_view> escapeText = textOf(argv[2]);
        if (!escapeText)
            return;
        // One character, read without making a list of them.
        if (escapeText->empty() || characterAt(*escapeText, 0).length != escapeText->size()) {
            sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = characterAt(*escapeText, 0).code;
    }
    std::unique_ptr<Pattern> fresh;
    if (pattern == nullptr || pattern->escape != escape) {
        fresh = compile(*patternBytes, escape);
        pattern = fresh.get();
    }
    std::optional<Match> answer;
    if (pattern->endsInEscape)
        answer = Match::No;
    else if (!pattern->asciiInfix.empty())
        answer = containsAscii(pattern->asciiInfix, *value, *data);
    if (!answer)
        answer = match(pattern->tokens, *value, *data);
    // SQLite may free the data at once, so it is handed over after its last use.
    if (fresh)
        sqlite3_set_auxdata(context, 0, fresh.release(),
                            [](void* p) { delete static_cast<Pattern*>(p); });
    if (*answer == Match::Stopped)
        sqlite3_result_error_code(context, SQLITE_INTERRUPT);
    else
        sqlite3_result_int(context, *answer == Match::Yes ? 1 : 0);
}

} // namespace

int registerBoundedLike(sqlite3* db, std::function<bool()> stop) {
    for (int arguments : {2, 3}) {
        auto data = std::make_unique<LikeData>(LikeData{stop});
        // SQLite owns the data from here, also when the call fails.
        const int rc = sqlite3_create_function_v2(
            db, "like", arguments, SQLITE_UTF8 | SQLITE_DETERMINISTIC, data.release(), &like,
            nullptr, nullptr, [](void* p) { delete static_cast<LikeData*>(p); });
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

} // namespace kormel::store
