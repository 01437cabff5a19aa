/*
 * Parses INI text into a list of classified lines that keeps each line's original text, so a
 * document can be edited and written back with the untouched lines unchanged. ParseText splits the
 * bytes into lines, classify gives each line a kind, name and value, and ParseText records an
 * issue for each line it cannot place. The Document methods then search m_lines, where a section
 * runs from its header to the next header. Names compare case-insensitively through AnsiSameText,
 * and reads use the first matching section and key. Edits build new lines through ClassifyLine and
 * refuse text that would not read back as given.
 */
#include "rt/IniParser.h"

#include <algorithm>

#include "rt/CodePage.h"

namespace rt::ini {

namespace {

// Serialize writes this back only when ParseText found it. It is stripped before splitting, so it
// never becomes part of the first line's text.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Control bytes and the space count as blank. Bytes of 0x80 and up do not, because the unsigned
// cast makes them larger than ' '.
bool isBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool isQuote(char c) {
    return c == '"' || c == '\'';
}

// SetValue refuses any part that contains CR or LF, because ParseText would split such text into
// separate lines when reading it back.
bool hasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// Position of the first ']' that is not the second byte of a double-byte character.
std::size_t findClosingBracket(std::string_view s, std::size_t from, Cardinal codePage) {
    // Skipping the byte after a lead byte keeps a trail byte that equals ']' from closing the
    // header. A lead byte in the last position just ends the loop.
    for (std::size_t i = from; i < s.size(); ++i) {
        if (s[i] == ']')
            return i;
        if (IsLeadByte(static_cast<unsigned char>(s[i]), codePage))
            ++i;
    }
    return std::string_view::npos;
}

// Trims blanks without cutting a double-byte character whose second byte looks like a blank, so
// that the name reads back the same inside "[...]".
std::string_view trimmedName(std::string_view s, Cardinal codePage) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    // end marks the byte just past the last kept character. A double-byte character is always
    // kept, even when its trail byte is blank, and std::min makes a lead byte at the very end
    // count as one byte. Leading blanks can be removed byte by byte, because a lead byte is never
    // blank.
    std::size_t end = 0;
    for (std::size_t i = 0; i < s.size();) {
        const bool lead = IsLeadByte(static_cast<unsigned char>(s[i]), codePage);
        const std::size_t next = lead ? std::min(i + 2, s.size()) : i + 1;
        if (lead || !isBlank(s[i]))
            end = next;
        i = next;
    }
    return s.substr(0, end);
}

// The trimmed text decides the kind, but line.text keeps the untrimmed original so Serialize
// reproduces it exactly.
Line classify(std::string_view text, Cardinal codePage) {
    Line line;
    line.text = AnsiString(text);
    const std::string_view t = trimmed(text);
    // A line of only blanks keeps the kind a default Line has.
    if (t.empty())
        return line;
    if (t.front() == ';') {
        line.kind = LineKind::Comment;
        return line;
    }
    if (t.front() == '[') {
        // The search starts after '[' and any text after the ']' is ignored, so "[a] x" is the
        // section "a".
        const std::size_t close = findClosingBracket(t, 1, codePage);
        if (close == std::string_view::npos) {
            line.kind = LineKind::Other;
            return line;
        }
        line.kind = LineKind::Section;
        // close - 1 is the length between the brackets, so "[]" gives an empty name.
        line.name = AnsiString(trimmedName(t.substr(1, close - 1), codePage));
        return line;
    }
    // Only the first '=' splits the line, so "a=b=c" has key "a" and value "b=c". A line with no
    // '=' or only blanks before it becomes Other.
    const std::size_t eq = t.find('=');
    const std::string_view key = eq == std::string_view::npos ? "" : trimmed(t.substr(0, eq));
    if (key.empty()) {
        line.kind = LineKind::Other;
        return line;
    }
    std::string_view value = trimmed(t.substr(eq + 1));
    // One pair of matching outer quotes is removed and the blanks inside are kept: ' x ' (in
    // single quotes) gives " x ". Mismatched quotes such as "x' stay as written.
    if (value.size() >= 2 && isQuote(value.front()) && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    line.kind = LineKind::Entry;
    line.name = AnsiString(key);
    line.value = AnsiString(value);
    return line;
}

// ParseText calls this only for Other lines, so it works out why classify gave up. A leading '['
// means the ']' was missing, an '=' means the key was empty, and anything else had no '='.
IssueKind issueOf(const Line& line) {
    const std::string_view t = trimmed(line.text);
    if (!t.empty() && t.front() == '[')
        return IssueKind::UnclosedSection;
    if (t.find('=') != std::string_view::npos)
        return IssueKind::EmptyKey;
    return IssueKind::NoEquals;
}

} // namespace

const char* IssueText(IssueKind kind) {
    switch (kind) {
    case IssueKind::EntryOutsideSection:
        return "entry before the first section";
    case IssueKind::NoEquals:
        return "line without '='";
    case IssueKind::EmptyKey:
        return "entry without a key";
    case IssueKind::UnclosedSection:
        return "section header without ']'";
    }
    return "unknown";
}

// Uses the process's ANSI code page, as ParseText does, so lines built for edits are classified
// the same way as parsed lines.
Line ClassifyLine(std::string_view text) {
    return classify(text, GetACP());
}

ParseResult ParseText(std::string_view bytes) {
    ParseResult result;
    Document& doc = result.document;
    if (bytes.starts_with(kByteOrderMark)) {
        doc.m_byteOrderMark = true;
        bytes.remove_prefix(kByteOrderMark.size());
    }
    const Cardinal codePage = GetACP();
    bool inSection = false;
    std::size_t pos = 0;
    // Each line ends at the first CR or LF. One CR and then one LF are consumed, so CRLF is a
    // single break but "\r\r" leaves an empty line between. A final break adds no empty line at
    // the end.
    while (pos < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = bytes.size();
        Line line = classify(bytes.substr(pos, end - pos), codePage);
        // The number is 1-based and counts every earlier line, including blank and comment lines,
        // so it matches the line numbers of the file.
        const int number = static_cast<int>(doc.m_lines.size()) + 1;
        // inSection is never reset, so only entries before the first header are reported.
        if (line.kind == LineKind::Section)
            inSection = true;
        else if (line.kind == LineKind::Entry && !inSection)
            result.issues.push_back({number, IssueKind::EntryOutsideSection});
        else if (line.kind == LineKind::Other)
            result.issues.push_back({number, issueOf(line)});
        doc.m_lines.push_back(std::move(line));
        pos = end;
        if (pos < bytes.size() && bytes[pos] == '\r')
            ++pos;
        if (pos < bytes.size() && bytes[pos] == '\n')
            ++pos;
    }
    return result;
}

// Quotes a value only when classify would otherwise change it: outer blanks would be trimmed and
// an outer matching quote pair would be stripped. For example, 'x' (in single quotes) becomes
// "'x'", which classify reads back as 'x'.
AnsiString EncodeValue(std::string_view value) {
    if (value.empty())
        return {};
    const bool quote =
        isBlank(value.front()) || isBlank(value.back()) ||
        (value.size() >= 2 && isQuote(value.front()) && value.back() == value.front());
    if (!quote)
        return AnsiString(value);
    AnsiString out;
    out.reserve(value.size() + 2);
    out += '"';
    out += value;
    out += '"';
    return out;
}

// Every line is followed by CRLF, the last one included. size is the exact output length, so the
// string allocates once.
AnsiString Document::Serialize() const {
    std::size_t size = m_byteOrderMark ? kByteOrderMark.size() : 0;
    for (const Line& line : m_lines)
        size += line.text.size() + 2;
    AnsiString out;
    out.reserve(size);
    if (m_byteOrderMark)
        out += kByteOrderMark;
    for (const Line& line : m_lines) {
        out += line.text;
        out += "\r\n";
    }
    return out;
}

// Trims the argument the same way classify trims header names. Returns the index of the first
// matching header, or -1.
int Document::findSection(std::string_view section) const {
    section = trimmedName(section, GetACP());
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == LineKind::Section && AnsiSameText(m_lines[i].name, section))
            return static_cast<int>(i);
    }
    return -1;
}

// Returns the next header's index or m_lines.size(). Comments and blank lines belong to the
// section above them.
std::size_t Document::sectionEnd(std::size_t header) const {
    std::size_t i = header + 1;
    while (i < m_lines.size() && m_lines[i].kind != LineKind::Section)
        ++i;
    return i;
}

// An entry with an empty value returns an empty string, not nullopt. Later sections with the same
// name are not searched.
std::optional<AnsiString> Document::Value(std::string_view section, std::string_view key) const {
    const int header = findSection(section);
    if (header < 0)
        return std::nullopt;
    key = trimmed(key);
    const std::size_t end = sectionEnd(static_cast<std::size_t>(header));
    for (std::size_t i = static_cast<std::size_t>(header) + 1; i < end; ++i) {
        const Line& line = m_lines[i];
        if (line.kind == LineKind::Entry && AnsiSameText(line.name, key))
            return line.value;
    }
    return std::nullopt;
}

bool Document::HasSection(std::string_view section) const {
    return findSection(section) >= 0;
}

// The quadratic scan keeps the first spelling of each name in file order, so headers that differ
// only in case give one name.
std::vector<AnsiString> Document::SectionNames() const {
    std::vector<AnsiString> names;
    for (const Line& line : m_lines) {
        if (line.kind != LineKind::Section)
            continue;
        bool seen = false;
        for (const AnsiString& name : names)
            seen = seen || AnsiSameText(name, line.name);
        if (!seen)
            names.push_back(line.name);
    }
    return names;
}

// Entries has already dropped duplicate keys. Moving out of its pairs is fine, because the
// range-for keeps the temporary vector alive until the loop ends.
std::vector<AnsiString> Document::KeyNames(std::string_view section) const {
    std::vector<AnsiString> keys;
    for (auto& entry : Entries(section))
        keys.push_back(std::move(entry.first));
    return keys;
}

// Only the first matching section is read. For a repeated key the first value in file order wins.
std::vector<std::pair<AnsiString, AnsiString>> Document::Entries(std::string_view section) const {
    std::vector<std::pair<AnsiString, AnsiString>> entries;
    const int header = findSection(section);
    if (header < 0)
        return entries;
    const std::size_t end = sectionEnd(static_cast<std::size_t>(header));
    for (std::size_t i = static_cast<std::size_t>(header) + 1; i < end; ++i) {
        const Line& line = m_lines[i];
        if (line.kind != LineKind::Entry)
            continue;
        bool seen = false;
        for (const auto& entry : entries)
            seen = seen || AnsiSameText(entry.first, line.name);
        if (!seen)
            entries.emplace_back(line.name, line.value);
    }
    return entries;
}

// Updates the first matching entry of the first matching section. If there is none, it inserts a
// new entry into that section, or appends a new section. It returns false and leaves the document
// unchanged when the text would not read back as given.
bool Document::SetValue(std::string_view section, std::string_view key, std::string_view value) {
    section = trimmedName(section, GetACP());
    key = trimmed(key);
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value))
        return false;

    const int header = findSection(section);
    if (header >= 0) {
        const std::size_t end = sectionEnd(static_cast<std::size_t>(header));
        // insertAt follows the last entry seen, so a new key goes after the existing entries but
        // before any trailing comments or blank lines. In a section with no entries it goes right
        // after the header.
        std::size_t insertAt = static_cast<std::size_t>(header) + 1;
        for (std::size_t i = insertAt; i < end; ++i) {
            Line& line = m_lines[i];
            if (line.kind != LineKind::Entry)
                continue;
            if (AnsiSameText(line.name, key)) {
                // Keeps the key as spelled in the file, as the profile functions do.
                line.text = line.name + '=' + EncodeValue(value);
                line.value = AnsiString(value);
                return true;
            }
            insertAt = i + 1;
        }
        // Round-trip check: a key "a=b" would read back as key "a", and a key starting with ';' or
        // '[' would become a comment or Other. Any mismatch returns false before anything is
        // inserted.
        Line entry = ClassifyLine(AnsiString(key) + '=' + EncodeValue(value));
        if (entry.kind != LineKind::Entry || entry.name != key || entry.value != value)
            return false;
        m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(entry));
        return true;
    }

    // A name containing ']' fails the check here, because "[a]b]" reads back as section "a".
    Line head = ClassifyLine('[' + AnsiString(section) + ']');
    Line entry = ClassifyLine(AnsiString(key) + '=' + EncodeValue(value));
    if (head.kind != LineKind::Section || head.name != section || entry.kind != LineKind::Entry ||
        entry.name != key || entry.value != value)
        return false;
    // A default Line is added as a separator unless the document is empty or already ends with a
    // blank line.
    if (!m_lines.empty() && m_lines.back().kind != LineKind::Blank)
        m_lines.push_back(Line{});
    m_lines.push_back(std::move(head));
    m_lines.push_back(std::move(entry));
    return true;
}

// Removes every section with the name, each header together with its lines up to the next header.
// After an erase, i stays where it is, so a matching header that directly follows is checked too.
bool Document::EraseSection(std::string_view section) {
    section = trimmedName(section, GetACP());
    bool removed = false;
    std::size_t i = 0;
    while (i < m_lines.size()) {
        if (m_lines[i].kind == LineKind::Section && AnsiSameText(m_lines[i].name, section)) {
            const std::size_t end = sectionEnd(i);
            m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(i),
                          m_lines.begin() + static_cast<std::ptrdiff_t>(end));
            removed = true;
        } else {
            ++i;
        }
    }
    return removed;
}

// Removes every entry with the key from the first matching section only. The loop re-checks the
// bound each time, because each erase shifts the later lines down.
bool Document::DeleteKey(std::string_view section, std::string_view key) {
    const int header = findSection(section);
    if (header < 0)
        return false;
    key = trimmed(key);
    bool removed = false;
    std::size_t i = static_cast<std::size_t>(header) + 1;
    while (i < m_lines.size() && m_lines[i].kind != LineKind::Section) {
        if (m_lines[i].kind == LineKind::Entry && AnsiSameText(m_lines[i].name, key)) {
            m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
        } else {
            ++i;
        }
    }
    return removed;
}

} // namespace rt::ini
