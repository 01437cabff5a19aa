// The own texts of a window, and the checks of their language.

#include "WindowTexts.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <string>

#include "rt/CodePage.h"
#include "rt/Collection.h"
#include "rt/Exceptions.h"
#include "rt/FileUtils.h"
#include "rt/StringList.h"
#include "rt/SysUtils.h"
#include "rt/TypInfo.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/DBGrids.h"
#include "rt/ui/Grids.h"
#include "rt/ui/Menus.h"

namespace host {

namespace {

// Walks a component tree depth first and appends every non-empty own text to the vector the caller
// passes in. The vector must outlive the collector.
class TextCollector {
public:
    explicit TextCollector(std::vector<WindowText>& texts) : m_texts(texts) {}

    void Component(const rt::TComponent& c) {
        // The set stops a component from being listed twice, or from being walked in a loop, when
        // it is reached both through ownership and through a menu's items.
        if (!m_seen.insert(&c).second)
            return;
        // A property is read only when it exists and is a string. For example, a control with
        // Caption but no Hint adds one entry at path "Caption".
        for (const char* prop : {"Caption", "Hint", "ButtonHint", "DisplayLabel"})
            if (const rt::TPropInfo* info = rt::GetPropInfo(&c, prop);
                info && info->Kind == rt::TTypeKind::String)
                add(c, prop, rt::GetStrProp(&c, prop));
        // Menu items are left out here; their sub-items are visited as components further down.
        if (!dynamic_cast<const rt::TMenuItem*>(&c)) {
            // Items counts only when it is a class property holding a TStrings, and each line gets
            // path Items_0, Items_1 and so on.
            if (auto* items = dynamic_cast<rt::TStrings*>(objectProp(c, "Items")))
                for (int i = 0; i < items->Count(); ++i)
                    add(c, "Items_" + std::to_string(i), items->Strings(i));
            if (auto* columns = dynamic_cast<rt::TCollection*>(objectProp(c, "Columns")))
                collectionTexts(c, "Columns_", *columns);
        }
        if (auto* bar = dynamic_cast<const rt::TStatusBar*>(&c)) {
            for (int i = 0; i < bar->Panels()->Count(); ++i)
                add(c, "Panels.Items_" + std::to_string(i) + ".Text",
                    bar->Panels()->Items(i)->Text());
        }
        // Data-grid titles are keyed by field name, not by position, so reordering the columns
        // keeps their paths.
        if (auto* grid = dynamic_cast<const rt::TDBGrid*>(&c))
            for (int i = 0; i < grid->FieldCount(); ++i)
                add(c, "Titles_" + grid->ColumnFieldName(i), grid->ColumnTitle(i));
        if (auto* grid = dynamic_cast<const rt::TStringGrid*>(&c)) {
            // Only the fixed (caption) rows are read, and never beyond RowCount. A grid with one
            // fixed row and 3 columns yields Cells_0_0, Cells_1_0 and Cells_2_0.
            for (int row = 0; row < grid->FixedRows() && row < grid->RowCount(); ++row)
                for (int col = 0; col < grid->ColCount(); ++col)
                    add(c, "Cells_" + std::to_string(col) + "_" + std::to_string(row),
                        grid->Cells(col, row));
        }
        // The menu is walked through its item tree rather than through ownership, so items added
        // at run time are found too.
        if (auto* menu = dynamic_cast<const rt::TMenu*>(&c))
            Component(*menu->Items());
        if (auto* item = dynamic_cast<const rt::TMenuItem*>(&c))
            for (int i = 0; i < item->Count(); ++i)
                Component(*item->Items(i));
        // Owned components come last; m_seen skips any already reached through a menu.
        for (int i = 0; i < c.ComponentCount(); ++i)
            Component(*c.Components(i));
    }

private:
    // Answers null unless the property exists and is of class kind, so GetObjectProp is called
    // only on class properties.
    static rt::TObject* objectProp(const rt::TComponent& c, const char* name) {
        const rt::TPropInfo* info = rt::GetPropInfo(&c, name);
        return info && info->Kind == rt::TTypeKind::Class ? rt::GetObjectProp(&c, name) : nullptr;
    }

    // A TColumn gives its title at PREFIXi.Title.Caption. Any other item with a string Caption
    // gives PREFIXi.Caption. Items with neither are skipped.
    void collectionTexts(const rt::TComponent& c, const std::string& prefix,
                         const rt::TCollection& columns) {
        for (int i = 0; i < columns.Count(); ++i) {
            const rt::TCollectionItem* item = columns.Items(i);
            const std::string path = prefix + std::to_string(i);
            if (auto* column = dynamic_cast<const rt::TColumn*>(item))
                add(c, path + ".Title.Caption", column->Title()->Caption());
            else if (const rt::TPropInfo* info = rt::GetPropInfo(item, "Caption");
                     info && info->Kind == rt::TTypeKind::String)
                add(c, path + ".Caption", rt::GetStrProp(item, "Caption"));
        }
    }

    // Empty texts are dropped. A component with no name is listed as its class name in
    // parentheses, so its entries still identify a source.
    void add(const rt::TComponent& c, const std::string& path, const rt::AnsiString& text) {
        if (!text.empty())
            m_texts.push_back(
                {c.Name().empty() ? rt::AnsiString("(" + c.ClassName() + ")") : c.Name(), path,
                 text});
    }

    std::vector<WindowText>& m_texts;
    std::set<const rt::TComponent*> m_seen;
};

// The text survives a trip through UTF-16 in codePage unchanged: every character is one the
// code page has.
bool validIn(const rt::AnsiString& text, rt::Cardinal codePage) {
    // Each byte of 0x80 or above must be a lead byte followed by a trail byte of codePage, and the
    // pair is consumed together. A high byte as the last byte fails at once.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80)
            continue;
        if (i + 1 >= text.size() || !rt::IsLeadByte(lead, codePage) ||
            !rt::IsTrailByte(static_cast<unsigned char>(text[i + 1]), codePage))
            return false;
        ++i;
    }
    // The byte-pair test alone accepts pairs the code page does not map. The round trip through
    // UTF-16 rejects those, because they come back changed.
    return rt::WideToAnsi(rt::AnsiToWide(text, codePage), codePage) == text;
}

bool isAscii(const rt::AnsiString& text) {
    for (char ch : text)
        if (static_cast<unsigned char>(ch) >= 0x80)
            return false;
    return true;
}

// An ASCII text holding a word in lower case ("&Cancel", "Status") or the button word "OK":
// English left in a Chinese window. Words in capitals are field names and keywords ("MB001",
// "AND"), which the Chinese window shows as they are.
bool englishWords(const rt::AnsiString& text) {
    if (!isAscii(text))
        return false;
    // Accelerator marks are dropped first, so "&Cancel" is tested as "Cancel" and "&OK" matches
    // the OK rule.
    rt::AnsiString bare;
    for (char ch : text)
        if (ch != '&')
            bare += ch;
    if (bare == "OK")
        return true;
    int letters = 0;
    bool lower = false;
    // The extra blank ends the last word. Digits do not end a word, while any other non-letter
    // does. "MB001" has two letters but none in lower case, so it passes; "Status" has 6 letters
    // with lower case and returns true; a lone "a" is too short.
    for (char ch : bare + " ") {
        if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) {
            ++letters;
            lower = lower || ch >= 'a';
        } else if (ch < '0' || ch > '9') {
            if (letters >= 2 && lower)
                return true;
            letters = 0;
            lower = false;
        }
    }
    return false;
}

} // namespace

std::vector<WindowText> CollectWindowTexts(const rt::TComponent& root) {
    std::vector<WindowText> texts;
    TextCollector(texts).Component(root);
    return texts;
}

// Splits at single blanks without producing empty names: "a  b " gives "a" and "b". When no blank
// is left, find answers npos, and min turns it into the end of the text.
std::vector<rt::AnsiString> SplitDataTexts(std::string_view names) {
    std::vector<rt::AnsiString> result;
    std::size_t i = 0;
    while (i < names.size()) {
        const std::size_t end = std::min(names.find(' ', i), names.size());
        if (end > i)
            result.emplace_back(names.substr(i, end - i));
        i = end + 1;
    }
    return result;
}

void ExpectWindowLanguage(const rt::TComponent& root, std::string_view language,
                          const std::vector<rt::AnsiString>& replacedForms,
                          const std::vector<rt::AnsiString>& dataTexts) {
    // A text is skipped when a data name equals its component name or COMPONENT.PATH, ignoring
    // case.
    const auto isData = [&](const WindowText& t) {
        for (const rt::AnsiString& name : dataTexts)
            if (rt::SameText(name, t.Component) || rt::SameText(name, t.Component + "." + t.Path))
                return true;
        return false;
    };
    const bool english = rt::SameText(language, "ENG");
    const bool traditional = rt::SameText(language, "CHT");
    if (!english && !traditional && !rt::SameText(language, "CHS"))
        throw rt::Exception("\"" + rt::AnsiString(language) + "\" is no language (ENG, CHS, CHT)");
    // The code page matters only for the two Chinese checks; for ENG it is never used.
    const rt::Cardinal codePage = traditional ? 950 : 936;
    rt::AnsiString faults;
    int count = 0;
    for (const WindowText& t : CollectWindowTexts(root)) {
        if (isData(t))
            continue;
        rt::AnsiString why;
        // Only the first failing check gives the reason. The replaced forms are tried only for
        // CHT, and only when the text already passed the code-page and English tests.
        if (english && !isAscii(t.Text))
            why = "not English";
        else if (!english && !validIn(t.Text, codePage))
            why = traditional ? "not Big5" : "not GBK";
        else if (!english && englishWords(t.Text))
            why = "English";
        else if (traditional)
            for (const rt::AnsiString& form : replacedForms)
                if (rt::AnsiPos(form, t.Text, codePage) > 0) {
                    // The first replaced form found in the text is named, and the rest are not
                    // tried.
                    why = "uses " + form;
                    break;
                }
        if (why.empty())
            continue;
        // Every fault is counted, but only the first 12 are listed. With 15 faults, the message
        // says 15 and shows 12 lines.
        if (++count <= 12)
            faults += "\n  " + t.Component + "." + t.Path + " \"" + t.Text + "\": " + why;
    }
    if (count > 0)
        throw rt::Exception(root.Name() + " has " + std::to_string(count) + " text(s) not in " +
                            rt::AnsiString(language) + ":" + faults);
}

void DumpWindowTexts(const rt::TComponent& root, std::string_view fileName) {
    // Append mode lets several windows be dumped into one file. Binary mode writes the line breaks
    // as bare '\n'.
    std::ofstream out(rt::ToOsPath(fileName), std::ios::binary | std::ios::app);
    if (!out)
        throw rt::Exception("cannot write " + rt::AnsiString(fileName));
    // Escaping tabs and line breaks keeps each text on one line of four tab-separated fields.
    const auto escaped = [](const std::string& text) {
        std::string result;
        for (char ch : text)
            result += ch == '\t'   ? std::string("\\t")
                      : ch == '\n' ? std::string("\\n")
                                   : std::string(1, ch);
        return result;
    };
    for (const WindowText& t : CollectWindowTexts(root))
        out << root.ClassName() << '\t' << t.Component << '\t' << t.Path << '\t'
            << escaped(rt::AnsiToUtf8(t.Text)) << '\n';
    // This second check catches write failures that happened after the file opened.
    if (!out)
        throw rt::Exception("cannot write " + rt::AnsiString(fileName));
}

std::vector<rt::AnsiString> ReadReplacedForms(std::string_view fileName) {
    std::vector<rt::AnsiString> forms;
    // When the file is missing, the stream fails and the loop never runs, so the result is empty
    // rather than an error.
    std::ifstream in(rt::ToOsPath(fileName), std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        // A trailing carriage return is removed so files saved with CRLF endings give the same
        // forms. The bytes are otherwise kept unconverted.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] != '#')
            forms.push_back(line);
    }
    return forms;
}

} // namespace host
