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

// The characters of UTF-8 text, ASCII letters folded to lower case; bytes that are no UTF-8
// count as one character each, as SQLite reads them.
std::vector<std::uint32_t> characters(std::string_view text) {
    std::vector<std::uint32_t> out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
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
        out.push_back(c);
        i += length;
    }
    return out;
}

struct LikeData {
    std::function<bool()> stop;
};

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

    // The pattern as tokens: kAny, kOne or a character to match.
    std::vector<std::uint32_t> pattern;
    const auto raw = characters(patternBytes);
    pattern.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == escape) {
            if (++i == raw.size()) {
                sqlite3_result_int(context, 0); // a pattern ending in its escape matches nothing
                return;
            }
            pattern.push_back(raw[i]);
        } else if (raw[i] == '%') {
            if (pattern.empty() || pattern.back() != kAny)
                pattern.push_back(kAny);
        } else if (raw[i] == '_') {
            pattern.push_back(kOne);
        } else {
            pattern.push_back(raw[i]);
        }
    }
    const auto value =
        characters(std::string_view(reinterpret_cast<const char*>(valueText),
                                    static_cast<std::size_t>(sqlite3_value_bytes(argv[1]))));

    // Greedy matching that returns to the last "%" on a mismatch: at most pattern x text
    // steps, whatever the pattern.
    std::size_t v = 0, p = 0;
    std::size_t anyAt = SIZE_MAX, resumeAt = 0;
    std::uint64_t steps = 0;
    while (v < value.size()) {
        if (++steps % kStepsBetweenChecks == 0 && data->stop()) {
            sqlite3_result_error_code(context, SQLITE_INTERRUPT);
            return;
        }
        if (p < pattern.size() && pattern[p] == kAny) {
            anyAt = p++;
            resumeAt = v;
        } else if (p < pattern.size() && (pattern[p] == kOne || pattern[p] == value[v])) {
            ++p;
            ++v;
        } else if (anyAt != SIZE_MAX) {
            p = anyAt + 1;
            v = ++resumeAt;
        } else {
            sqlite3_result_int(context, 0);
            return;
        }
    }
    while (p < pattern.size() && pattern[p] == kAny)
        ++p;
    sqlite3_result_int(context, p == pattern.size() ? 1 : 0);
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
