#include "SqliteLike.h"

#include <cstdint>
#include <memory>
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
    return pattern;
}

enum class Match { No, Yes, Stopped };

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
        const Character c = characterAt(value, v);
        if (p < pattern.size() && (pattern[p] == kOne || pattern[p] == c.code)) {
            ++p;
            v += c.length;
        } else if (anyAt != SIZE_MAX) {
            p = anyAt + 1;
            resumeAt += characterAt(value, resumeAt).length;
            v = resumeAt;
        } else {
            return Match::No;
        }
    }
    while (p < pattern.size() && pattern[p] == kAny)
        ++p;
    return p == pattern.size() ? Match::Yes : Match::No;
}

void like(sqlite3_context* context, int argc, sqlite3_value** argv) {
    auto* data = static_cast<LikeData*>(sqlite3_user_data(context));
    const unsigned char* patternText = sqlite3_value_text(argv[0]);
    const unsigned char* valueText = sqlite3_value_text(argv[1]);
    if (patternText == nullptr || valueText == nullptr)
        return; // NULL
    const std::string_view patternBytes(reinterpret_cast<const char*>(patternText),
                                        static_cast<std::size_t>(sqlite3_value_bytes(argv[0])));
    const int patternLimit =
        sqlite3_limit(sqlite3_context_db_handle(context), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1);
    if (patternBytes.size() > static_cast<std::size_t>(patternLimit)) {
        sqlite3_result_error(context, "LIKE or GLOB pattern too complex", -1);
        return;
    }
    std::uint32_t escape = kAny;
    if (argc == 3) {
        const unsigned char* escapeText = sqlite3_value_text(argv[2]);
        if (escapeText == nullptr)
            return;
        const auto escapeChars =
            characters(std::string_view(reinterpret_cast<const char*>(escapeText),
                                        static_cast<std::size_t>(sqlite3_value_bytes(argv[2]))));
        if (escapeChars.size() != 1) {
            sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = escapeChars[0];
    }

    // A pattern that stays the same over the statement's rows (a literal or a bound value) is
    // compiled once: SQLite keeps the auxiliary data of a constant argument only.
    const auto* pattern = static_cast<const Pattern*>(sqlite3_get_auxdata(context, 0));
    std::unique_ptr<Pattern> fresh;
    if (pattern == nullptr || pattern->escape != escape) {
        fresh = compile(patternBytes, escape);
        pattern = fresh.get();
    }
    const Match answer =
        pattern->endsInEscape
            ? Match::No
            : match(pattern->tokens,
                    std::string_view(reinterpret_cast<const char*>(valueText),
                                     static_cast<std::size_t>(sqlite3_value_bytes(argv[1]))),
                    *data);
    // SQLite may free the data at once, so it is handed over after its last use.
    if (fresh)
        sqlite3_set_auxdata(context, 0, fresh.release(),
                            [](void* p) { delete static_cast<Pattern*>(p); });
    if (answer == Match::Stopped)
        sqlite3_result_error_code(context, SQLITE_INTERRUPT);
    else
        sqlite3_result_int(context, answer == Match::Yes ? 1 : 0);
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
