/*
 * Byte-oriented text helpers that return new AnsiString values, except CutToken, which edits its
 * text in place. GetDelimitedField and CountFields both split at each occurrence of the separator,
 * skipping each match whole, so they agree on where fields begin. ReplaceAllText chooses between a
 * single pass and a repeated leftmost replacement, and it caps the repeated one by its step count
 * and its growth.
 */
#include "lib/StrUtils.h"

#include <cctype>

#include "rt/Cp936Literal.h"
#include "rt/Format.h"
#include "rt/SysUtils.h"

namespace kc {

namespace {

// Upper bounds that keep a replacement loop whose rule keeps producing matches from running
// away; far beyond any text the framework handles.
constexpr std::size_t MaxReplaceSteps = 1000000;
// This allows 16 MiB of growth beyond the input length.
constexpr std::size_t MaxReplaceGrowth = 16u << 20;

} // namespace

AnsiString PadLeftStr(std::string_view text, int width, char fill) {
    AnsiString result;
    // A width at or below the text length, including a negative one, leaves the text unpadded.
    if (width > static_cast<int>(text.size()))
        result.assign(static_cast<std::size_t>(width) - text.size(), fill);
    result += text;
    return result;
}

AnsiString PadRightStr(std::string_view text, int width, char fill) {
    AnsiString result(text);
    if (width > static_cast<int>(text.size()))
        result.append(static_cast<std::size_t>(width) - text.size(), fill);
    return result;
}

AnsiString GetDelimitedField(std::string_view text, std::string_view separator, int n) {
    if (n < 1)
        return {};
    // Without a separator, the whole text is the single field.
    if (separator.empty())
        return n == 1 ? AnsiString(text) : AnsiString();
    std::size_t start = 0;
    for (int i = 1; i < n; ++i) {
        std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos)
            return {};
        // The search resumes after the separator, so "a,,b" has an empty second field and "b" as
        // its third.
        start = at + separator.size();
    }
    std::size_t end = text.find(separator, start);
    // npos as the length takes the rest of the text for the last field.
    return AnsiString(text.substr(start, end == std::string_view::npos ? end : end - start));
}

int CountFields(std::string_view text, std::string_view separator) {
    if (text.empty())
        return 0;
    int count = 1;
    if (separator.empty())
        return count;
    // Each match is skipped whole: "aaa" with "aa" counts 2 fields.
    for (std::size_t at = text.find(separator); at != std::string_view::npos;
         at = text.find(separator, at + separator.size()))
        ++count;
    return count;
}

void CutToken(AnsiString& text, std::string_view separator, AnsiString& head) {
    // An empty separator is treated as not found. With text "a;b;c" and ";", head becomes "a" and
    // text becomes "b;c".
    std::size_t at = separator.empty() ? AnsiString::npos : text.find(separator);
    if (at == AnsiString::npos) {
        head = text;
        text.clear();
        return;
    }
    head = text.substr(0, at);
    text.erase(0, at + separator.size());
}

AnsiString ReplaceAllText(std::string_view text, std::string_view oldText, std::string_view newText,
                          bool trim) {
    AnsiString result(text);
    // When the two texts are equal ignoring case, the input comes back unchanged, though it is
    // still trimmed if trim is set.
    if (!oldText.empty() && !rt::SameText(oldText, newText)) {
        if (newText.find(oldText) != std::string_view::npos) {
            // Replacing again would find the replacement itself and never end.
            result = rt::StringReplace(result, oldText, newText, rt::rfReplaceAll);
        } else {
            // Each step starts at the leftmost match, as a new match may straddle the last one.
            std::size_t limit = text.size() + MaxReplaceGrowth;
            std::size_t steps = 0;
            for (std::size_t at = result.find(oldText);
                 at != AnsiString::npos && steps < MaxReplaceSteps && result.size() <= limit;
                 at = result.find(oldText), ++steps)
                result.replace(at, oldText.size(), newText);
        }
    }
    return trim ? rt::Trim(result) : result;
}

AnsiString IntToZeroStr(int width, std::int64_t value) {
    // A negative width counts as 0, and the precision pads the digits after any minus sign.
    return rt::Format("%.*d", width < 0 ? 0 : width, value);
}

bool IsLocalHostAddress(std::string_view address) {
    return address == "127.0.0.1";
}

AnsiString ResolvePath(std::string_view path, std::string_view base) {
    // A letter followed by a colon counts as a drive, as in "C:" or "d:data".
    bool drive =
        path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
    bool share = path.starts_with("\\\\");
    if (drive || share || path.starts_with('/'))
        return AnsiString(path);
    // A single leading backslash is dropped because base already ends in one: "\a.ini" against
    // "D:\app\" gives "D:\app\a.ini".
    if (path.starts_with('\\'))
        path.remove_prefix(1);
    AnsiString result(base);
    result += path;
    return result;
}

AnsiString ButtonCaptionToChinese(std::string_view caption) {
    struct Caption {
        std::string_view english;
        const char* chinese;
    };
    static constexpr Caption captions[] = {
        {"Yes", "是(&Y)"_cp936},        {"No", "否(&N)"_cp936},      {"OK", "确定"_cp936},
        {"Cancel", "取消"_cp936},       {"Abort", "中断(&A)"_cp936}, {"Retry", "重试(&R)"_cp936},
        {"Ignore", "忽略(&I)"_cp936},   {"All", "全部(&A)"_cp936},   {"NoToAll", "全否(&o)"_cp936},
        {"YesToAll", "全是(&A)"_cp936}, {"Help", "帮助(&H)"_cp936},
    };
    // Matching is exact and case-sensitive, so "ok" comes back unchanged.
    for (const Caption& c : captions)
        if (c.english == caption)
            return c.chinese;
    return AnsiString(caption);
}

int ReadDecimal(std::string_view text) {
    // At most nine digits keeps the value below 10^9, under INT_MAX, so the accumulation cannot
    // overflow.
    if (text.empty() || text.size() > 9)
        return -1;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace kc
