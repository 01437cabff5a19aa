#pragma once
// INI text as a list of lines, with the lookups and edits of the Windows profile functions.
// Parsing is a pure function of the bytes (and the ACP): it never throws and reports the lines
// it ignored.
// Edits keep every other line (comments, blank lines, order) as written.
//
// Reading rules (those of the Windows profile functions):
// - line ends are CRLF, LF or a lone CR; a UTF-8 byte order mark at the start is skipped;
// - "[name]" starts a section; the name is trimmed (never inside a double-byte character of the
//   ACP, whose second byte may look like ']' or a blank), text after ']' is ignored;
// - "key=value": key and value are trimmed (bytes <= ' '), and a value enclosed in matching
//   single or double quotes loses them;
// - lines starting with ';' are comments;
// - section and key names compare case-insensitively (AnsiSameText);
// - the first section of a name wins, and the first entry of a key within it.
// Deliberate differences:
// - a line without '=' inside a section is not a key at all (Windows lists it as a key without a
//   value); it is reported and ignored, and so are entries before the first section;
// - an edit writes a value that would not read back as written (blanks at an end, enclosing
//   quotes) in double quotes, so that it does; a name or value that no line can hold (a line
//   break, '=' in a key, ']' closing a section name early) is refused;
// - EraseSection and DeleteKey remove every section / entry of that name, so that an erased
//   name does not come back from a later duplicate.

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "rt/Types.h"

namespace rt::ini {

enum class LineKind {
    Blank,   // only blanks
    Comment, // starts with ';'
    Section, // "[name]"
    Entry,   // "key=value"
    Other,   // anything else: ignored
};

// One line of the text as written (without its line end), and what it means.
struct Line {
    LineKind kind = LineKind::Blank;
    AnsiString text;
    // Section: the section name; Entry: the key.
    AnsiString name;
    // Entry: the value, trimmed and without enclosing quotes.
    AnsiString value;

    friend bool operator==(const Line&, const Line&) = default;
};

// Why a line of the text was ignored.
enum class IssueKind {
    EntryOutsideSection, // "key=value" before the first section
    NoEquals,            // a line inside a section with no '='
    EmptyKey,            // "=value"
    UnclosedSection,     // '[' without a closing ']'
};

// An ignored line, 1-based.
struct Issue {
    int line = 0;
    IssueKind kind = IssueKind::NoEquals;
};

// Text describing an issue, for logs.
const char* IssueText(IssueKind kind);

// Classifies one line (no line end in it).
Line ClassifyLine(std::string_view text);

struct ParseResult;
// Splits and classifies the bytes of an INI text. Never throws.
ParseResult ParseText(std::string_view bytes);

// The lines of an INI text, with profile-style lookups and edits.
class Document {
public:
    const std::vector<Line>& Lines() const { return m_lines; }
    bool HasByteOrderMark() const { return m_byteOrderMark; }
    bool Empty() const { return m_lines.empty(); }

    // The text again, every line followed by CRLF.
    AnsiString Serialize() const;

    // The value of key in the first section named section; nullopt when there is none.
    std::optional<AnsiString> Value(std::string_view section, std::string_view key) const;
    // True when a section header of that name exists (even without entries).
    bool HasSection(std::string_view section) const;
    // Section names in file order, each name once (first spelling).
    std::vector<AnsiString> SectionNames() const;
    // Keys of the first section of that name in file order, each once (first wins).
    std::vector<AnsiString> KeyNames(std::string_view section) const;
    // (key, value) pairs of the first section of that name, each key once (first wins).
    std::vector<std::pair<AnsiString, AnsiString>> Entries(std::string_view section) const;

    // Sets key to value in the first section of that name, adding the section at the end and
    // the key after the section's last entry when missing. False, with nothing changed, when the
    // names or the value cannot be written as lines that read back the same.
    bool SetValue(std::string_view section, std::string_view key, std::string_view value);
    // Removes every section of that name with its lines; true when something was removed.
    bool EraseSection(std::string_view section);
    // Removes every entry of key in the first section of that name; true when one was removed.
    bool DeleteKey(std::string_view section, std::string_view key);

private:
    friend ParseResult ParseText(std::string_view bytes);

    // Index of the first header of that name, or -1.
    int findSection(std::string_view section) const;
    // One past the last line of the section whose header is at index header.
    std::size_t sectionEnd(std::size_t header) const;

    std::vector<Line> m_lines;
    bool m_byteOrderMark = false;
};

// Outcome of a parse: the document and the lines that were ignored.
struct ParseResult {
    Document document;
    std::vector<Issue> issues;
};

// The value as it must be written after '=' to read back unchanged (quoted when needed).
AnsiString EncodeValue(std::string_view value);

} // namespace rt::ini
