// TStrings: the operations every string list shares, built on Get/Put/Insert/Delete.

#include <optional>

#include "AsciiChars.h"
#include "rt/CodePage.h"
#include "rt/Exceptions.h"
#include "rt/FileUtils.h"
#include "rt/StringList.h"
#include "rt/SysUtils.h"
#include "rt/TypInfo.h"

namespace rt {

RT_REGISTER_CLASS(TStrings)

namespace {

// GetTextStr appends this after every line, the last included.
constexpr std::string_view kLineBreak = "\r\n";

} // namespace

void TStrings::IndexError(int index) {
    throw EStringListError("List index out of bounds (" + IntToStr(index) + ")");
}

// The base class keeps no objects: GetObject always yields null and PutObject discards its
// argument. AddObject and the other object calls still work on such lists, but they lose the
// objects.
TObject* TStrings::GetObject(int) const {
    return nullptr;
}

void TStrings::PutObject(int, TObject*) {}

void TStrings::Put(int index, std::string_view s) {
    // The default Put deletes and reinserts at the same index, carrying the old object across, so
    // a subclass needs only Insert and Delete.
    TObject* object = GetObject(index);
    Delete(index);
    InsertObject(index, s, object);
}

void TStrings::SetUpdateState(bool) {}

int TStrings::Add(std::string_view s) {
    const int index = GetCount();
    Insert(index, s);
    return index;
}

int TStrings::AddObject(std::string_view s, TObject* object) {
    // The object goes to whatever index Add reports. In a sorted TStringList with dupIgnore, that
    // is the existing duplicate, whose object is replaced.
    const int index = Add(s);
    PutObject(index, object);
    return index;
}

void TStrings::AddStrings(const TStrings* strings) {
    // A null source adds nothing.
    if (!strings)
        return;
    Updating([&] {
        // The count is read once, so adding a list to itself doubles it.
        const int count = strings->GetCount();
        for (int i = 0; i < count; ++i)
            AddObject(strings->Get(i), strings->GetObject(i));
    });
}

void TStrings::Assign(const TPersistent* source) {
    if (const auto* strings = dynamic_cast<const TStrings*>(source)) {
        // Self-assignment returns early because Clear would also empty the source. Anything that
        // is not a TStrings is passed to TPersistent::Assign.
        if (strings == this)
            return;
        Updating([&] {
            Clear();
            AddStrings(strings);
        });
        return;
    }
    TPersistent::Assign(source);
}

void TStrings::Exchange(int index1, int index2) {
    Updating([&] {
        TObject* object = GetObject(index1);
        // The first string and object are copied before index1 is overwritten. Both slots are then
        // rewritten through Put and PutObject.
        const AnsiString s = Get(index1);
        Put(index1, Get(index2));
        PutObject(index1, GetObject(index2));
        Put(index2, s);
        PutObject(index2, object);
    });
}

void TStrings::InsertObject(int index, std::string_view s, TObject* object) {
    Insert(index, s);
    PutObject(index, object);
}

void TStrings::Move(int curIndex, int newIndex) {
    if (curIndex == newIndex)
        return;
    Updating([&] {
        // The string and object are read before Delete, and newIndex counts positions after the
        // removal. Example: ["a","b","c"], Move(0,2) deletes "a" giving ["b","c"], then inserts at
        // 2 giving ["b","c","a"].
        const AnsiString s = Get(curIndex);
        TObject* object = GetObject(curIndex);
        Delete(curIndex);
        InsertObject(newIndex, s, object);
    });
}

bool TStrings::Equals(const TStrings* strings) const {
    if (!strings)
        return false;
    const int count = GetCount();
    if (count != strings->GetCount())
        return false;
    for (int i = 0; i < count; ++i) {
        // Strings are compared with != rather than AnsiSameText as in IndexOf, and objects are not
        // compared.
        if (Get(i) != strings->Get(i))
            return false;
    }
    return true;
}

int TStrings::IndexOf(std::string_view s) const {
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        // Returns the first line equal to s under AnsiSameText.
        if (AnsiSameText(Get(i), s))
            return i;
    }
    return -1;
}

int TStrings::IndexOfName(std::string_view name) const {
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        const AnsiString s = Get(i);
        const auto eq = s.find('=');
        // The name is the text before the first '='. Lines without '=' never match. Example:
        // "Key=a=b" has the name "Key".
        if (eq != AnsiString::npos && AnsiSameText(std::string_view(s).substr(0, eq), name))
            return i;
    }
    return -1;
}

int TStrings::IndexOfObject(const TObject* object) const {
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        if (GetObject(i) == object)
            return i;
    }
    return -1;
}

AnsiString TStrings::Names(int index) const {
    AnsiString s = Get(index);
    const auto eq = s.find('=');
    // Lines without '=' and lines such as "=x" both give an empty name.
    if (eq == AnsiString::npos)
        return {};
    s.resize(eq);
    return s;
}

AnsiString TStrings::Values(std::string_view name) const {
    const int index = IndexOfName(name);
    // A missing name and a line like "name=" both give an empty value.
    return index >= 0 ? ValueFromIndex(index) : AnsiString();
}

void TStrings::SetValues(std::string_view name, std::string_view value) {
    int index = IndexOfName(name);
    // An empty value removes the entry instead of storing "name=".
    if (value.empty()) {
        if (index >= 0)
            Delete(index);
        return;
    }
    if (index < 0)
        index = Add("");
    AnsiString line(name);
    line += '=';
    line += value;
    Put(index, line);
}

AnsiString TStrings::ValueFromIndex(int index) const {
    const AnsiString s = Get(index);
    const auto eq = s.find('=');
    return eq == AnsiString::npos ? AnsiString() : s.substr(eq + 1);
}

AnsiString TStrings::GetTextStr() const {
    const int count = GetCount();
    AnsiString text;
    for (int i = 0; i < count; ++i) {
        text += Get(i);
        text += kLineBreak;
    }
    return text;
}

void TStrings::SetTextStr(std::string_view text) {
    Updating([&] {
        Clear();
        std::size_t pos = 0;
        while (pos < text.size()) {
            // CR, LF and CRLF each end one line; a trailing break adds no empty line. Example:
            // "a\r\nb\n\nc" gives ["a","b","","c"], and "a\n\rb" gives ["a","","b"] because LF
            // followed by CR counts as two breaks.
            std::size_t end = text.find_first_of("\r\n", pos);
            if (end == std::string_view::npos)
                end = text.size();
            Add(text.substr(pos, end - pos));
            pos = end;
            if (pos < text.size() && text[pos] == '\r')
                ++pos;
            if (pos < text.size() && text[pos] == '\n')
                ++pos;
        }
    });
}

AnsiString TStrings::joinDelimited(char delimiter, char quote) const {
    const int count = GetCount();
    // A lone empty item becomes two quote characters so it can be told apart from an empty list,
    // which yields empty text.
    if (count == 1 && Get(0).empty())
        return AnsiString(2, quote);
    const Cardinal codePage = GetACP();
    AnsiString text;
    for (int i = 0; i < count; ++i) {
        const AnsiString s = Get(i);
        bool needsQuotes = false;
        for (std::size_t p = 0; p < s.size() && !needsQuotes; ++p) {
            const char c = s[p];
            // An item is quoted when it holds a blank, the quote or the delimiter. Trail bytes of
            // double-byte characters are skipped, not tested. Example: ["a b","c"] with ',' and
            // '"' gives "\"a b\",c".
            needsQuotes = isBlank(c) || c == quote || c == delimiter;
            if (IsLeadByte(static_cast<unsigned char>(c), codePage))
                ++p;
        }
        if (i > 0)
            text += delimiter;
        text += needsQuotes ? AnsiQuotedStr(s, quote) : s;
    }
    return text;
}

void TStrings::splitDelimited(std::string_view text, char delimiter, char quote) {
    // As the platform reads a PChar, the text ends at the first NUL.
    text = text.substr(0, text.find('\0'));
    const Cardinal codePage = GetACP();
    // Steps over a double-byte character as a unit, unless its lead byte is the last byte of the
    // text.
    auto next = [&](std::size_t p) {
        if (IsLeadByte(static_cast<unsigned char>(text[p]), codePage) && p + 1 < text.size())
            return p + 2;
        return p + 1;
    };
    auto skipBlanks = [&](std::size_t p) {
        while (p < text.size() && isBlank(text[p]))
            ++p;
        return p;
    };
    Updating([&] {
        Clear();
        // Blanks before an item are skipped, and an unquoted item also ends at a blank. Example:
        // "a b,c" gives ["a","b","c"].
        std::size_t p = skipBlanks(0);
        while (p < text.size()) {
            AnsiString item;
            if (text[p] == quote) {
                // A doubled quote stands for one quote; the item ends at a single one.
                ++p;
                while (p < text.size()) {
                    if (text[p] == quote) {
                        if (p + 1 < text.size() && text[p + 1] == quote) {
                            item += quote;
                            p += 2;
                            continue;
                        }
                        ++p;
                        break;
                    }
                    const std::size_t n = next(p);
                    item.append(text.substr(p, n - p));
                    p = n;
                }
            } else {
                const std::size_t start = p;
                while (p < text.size() && !isBlank(text[p]) && text[p] != delimiter)
                    p = next(p);
                item.assign(text.substr(start, p - start));
            }
            Add(item);
            p = skipBlanks(p);
            if (p < text.size() && text[p] == delimiter) {
                // A delimiter at the very end adds a final empty item, so "a," gives ["a",""].
                if (p + 1 == text.size())
                    Add("");
                p = skipBlanks(p + 1);
            }
        }
    });
}

AnsiString TStrings::CommaText() const {
    // Always uses ',' and '"', whatever m_delimiter and m_quoteChar hold.
    return joinDelimited(',', '"');
}

void TStrings::SetCommaText(std::string_view text) {
    splitDelimited(text, ',', '"');
}

AnsiString TStrings::DelimitedText() const {
    return joinDelimited(m_delimiter, m_quoteChar);
}

void TStrings::SetDelimitedText(std::string_view text) {
    splitDelimited(text, m_delimiter, m_quoteChar);
}

void TStrings::BeginUpdate() {
    // Calls nest. Only the outermost BeginUpdate and the matching final EndUpdate call
    // SetUpdateState, and an EndUpdate without a matching BeginUpdate is ignored.
    if (m_updateCount == 0)
        SetUpdateState(true);
    ++m_updateCount;
}

void TStrings::EndUpdate() {
    if (m_updateCount == 0)
        return;
    --m_updateCount;
    if (m_updateCount == 0)
        SetUpdateState(false);
}

void TStrings::LoadFromFile(std::string_view fileName) {
    // The raw file bytes go straight to SetTextStr, so lines split on CR and LF as described
    // there. A failed read throws EFOpenError.
    const std::optional<AnsiString> bytes = ReadFileBytes(fileName);
    if (!bytes)
        throw EFOpenError("Cannot open file " + AnsiString(fileName));
    SetTextStr(*bytes);
}

void TStrings::SaveToFile(std::string_view fileName) const {
    // Writes GetTextStr, so the file ends with a line break unless the list is empty. Failure to
    // create and failure to write map to different exceptions.
    switch (WriteFileBytes(fileName, GetTextStr())) {
    case TFileWrite::Written:
        return;
    case TFileWrite::NotCreated:
        throw EFCreateError("Cannot create file " + AnsiString(fileName));
    case TFileWrite::NotWritten:
        throw EFilerError("Stream write error");
    }
}

} // namespace rt
