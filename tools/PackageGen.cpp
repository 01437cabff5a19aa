// Writes the language packages (".Lng") of the three interface languages from their sources:
//
//   <sources>/Glossary.tsv       simplified term, Taiwan term, English term(s) ("a|b": either)
//   <sources>/packages/<P>.tsv   element, property path (or "Msg"), simplified text, English
//
// Both files are UTF-8 with tab-separated columns; '#' starts a comment line; "\t", "\n" and
// "\r" in a text stand for a tab, a line feed and a carriage return. For each package P it writes
//   <out>/CHS/P.Lng  the simplified texts, GB2312 (code page 936);
//   <out>/CHT/P.Lng  the glossary's Taiwan terms put in, the rest converted by character with
//                    the GB/Big5 mapping file, Big5 (code page 950);
//   <out>/ENG/P.Lng  the English texts;
// and <out>/CHT/Replaced.txt: the traditional spelling (Big5) of every simplified term the
// glossary replaces, which no traditional text may hold.
//
// It refuses (exit 1, naming file and line) a row without English, English that is not ASCII, a
// text the code page cannot hold, an English text that leaves out a glossary term's English
// while its simplified text holds the term, and a traditional text that still holds a replaced
// form.
//
// Usage: kormel-packagegen <sources folder> <mapping file "Language"> <output folder>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "lang/LanguageTable.h"
#include "rt/CodePage.h"

namespace {

namespace fs = std::filesystem;

struct Term {
    std::string Simplified;
    std::string Taiwan;
    std::vector<std::string> English; // alternatives, lower case
};

struct Row {
    std::string Element;
    std::string Path;
    std::string Simplified;
    std::string English;
    int Line = 0;
};

[[noreturn]] void fail(const fs::path& file, int line, const std::string& why) {
    throw std::runtime_error(file.string() + ":" + std::to_string(line) + ": " + why);
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> split(const std::string& line, char sep) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(line);
    while (std::getline(in, part, sep))
        parts.push_back(part);
    if (!line.empty() && line.back() == sep)
        parts.emplace_back();
    return parts;
}

std::string unescape(const std::string& text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (text[i] == '\\' && (next == 't' || next == 'n' || next == 'r')) {
            result += next == 't' ? '\t' : next == 'n' ? '\n' : '\r';
            ++i;
            continue;
        }
        result += text[i];
    }
    return result;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool isAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The data lines of a source file, split into columns: comments and blank lines skipped.
template <class F> void eachLine(const fs::path& file, std::size_t columns, F&& take) {
    std::istringstream in(readFile(file));
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> parts = split(line, '\t');
        if (parts.size() != columns)
            fail(file, number,
                 "expected " + std::to_string(columns) + " columns, found " +
                     std::to_string(parts.size()));
        take(parts, number);
    }
}

// UTF-8 text in codePage; fails when a character is missing there.
std::string encode(const std::string& utf8, unsigned codePage, const fs::path& file, int line) {
    const std::string text = rt::Utf8ToAnsi(utf8, codePage);
    if (rt::AnsiToUtf8(text, codePage) != utf8)
        fail(file, line,
             "\"" + utf8 + "\" has characters code page " + std::to_string(codePage) + " lacks");
    return text;
}

std::string xmlEscaped(const std::string& text) {
    std::string result;
    for (char c : text) {
        switch (c) {
        case '&':
            result += "&amp;";
            break;
        case '<':
            result += "&lt;";
            break;
        case '>':
            result += "&gt;";
            break;
        case '"':
            result += "&quot;";
            break;
        case '\t':
            result += "&#9;";
            break;
        case '\n':
            result += "&#10;";
            break;
        case '\r':
            result += "&#13;";
            break;
        default:
            result += c;
        }
    }
    return result;
}

class Generator {
public:
    Generator(const fs::path& sources, const fs::path& mapping)
        : m_sources(sources), m_tables(kc::ParseLanguageText(readFile(mapping))) {
        const fs::path glossary = sources / "Glossary.tsv";
        eachLine(glossary, 3, [&](std::vector<std::string>& parts, int line) {
            Term term{parts[0], parts[1], {}};
            if (term.Simplified.empty() || (term.Taiwan.empty() && parts[2].empty()))
                fail(glossary, line, "a term needs its simplified form and a translation");
            for (const std::string& english : split(parts[2], '|'))
                if (!english.empty())
                    term.English.push_back(lower(english));
            if (!isAscii(parts[2]))
                fail(glossary, line, "the English term is not ASCII");
            m_terms.push_back(std::move(term));
        });
        // Longest first, so that 会计科目 wins over 科目.
        std::stable_sort(m_terms.begin(), m_terms.end(), [](const Term& a, const Term& b) {
            return a.Simplified.size() > b.Simplified.size();
        });
        // Only where the Taiwan term differs from what the character conversion would give.
        for (const Term& term : m_terms) {
            if (term.Taiwan.empty())
                continue;
            const std::string converted =
                toBig5ByCharacter(encode(term.Simplified, 936, glossary, 0));
            if (converted != encode(term.Taiwan, 950, glossary, 0))
                m_replaced.push_back(converted);
        }
    }

    void Package(const fs::path& source, const fs::path& out) {
        std::vector<Row> rows;
        eachLine(source, 4, [&](std::vector<std::string>& parts, int line) {
            Row row{parts[0], parts[1], unescape(parts[2]), unescape(parts[3]), line};
            if (row.Element.empty() || row.Path.empty())
                fail(source, line, "element and property path are needed");
            if (row.English.empty() && !row.Simplified.empty())
                fail(source, line, "no English for \"" + row.Simplified + "\"");
            if (!isAscii(row.English))
                fail(source, line, "the English text is not ASCII: \"" + row.English + "\"");
            checkEnglishTerms(source, row);
            rows.push_back(std::move(row));
        });
        const std::string name = source.stem().string();
        write(out / "CHS" / (name + ".Lng"), name, "GB2312", rows,
              [&](const Row& row) { return encode(row.Simplified, 936, source, row.Line); });
        write(out / "CHT" / (name + ".Lng"), name, "Big5", rows,
              [&](const Row& row) { return traditional(row, source); });
        write(out / "ENG" / (name + ".Lng"), name, "UTF-8", rows,
              [](const Row& row) { return row.English; });
    }

    void WriteReplaced(const fs::path& out) const {
        fs::create_directories(out / "CHT");
        std::ofstream file(out / "CHT" / "Replaced.txt", std::ios::binary);
        file << "# Big5 spellings of simplified terms the glossary replaces by Taiwan terms\n";
        for (const std::string& form : m_replaced)
            file << form << "\n";
    }

private:
    std::string toBig5ByCharacter(const std::string& gb) const {
        return kc::GBToBig5WithTables(gb, &m_tables);
    }

    // The Taiwan text: glossary terms replaced, every other character converted by the table.
    std::string traditional(const Row& row, const fs::path& source) const {
        const std::string& text = row.Simplified;
        std::string big5;
        std::string pending; // simplified UTF-8 not yet converted
        const auto flush = [&] {
            big5 += toBig5ByCharacter(encode(pending, 936, source, row.Line));
            pending.clear();
        };
        for (std::size_t i = 0; i < text.size();) {
            const Term* hit = nullptr;
            for (const Term& term : m_terms)
                if (!term.Taiwan.empty() &&
                    text.compare(i, term.Simplified.size(), term.Simplified) == 0) {
                    hit = &term;
                    break;
                }
            if (hit) {
                flush();
                big5 += encode(hit->Taiwan, 950, source, row.Line);
                i += hit->Simplified.size();
            } else {
                pending += text[i++];
            }
        }
        flush();
        if (rt::WideToAnsi(rt::AnsiToWide(big5, 950), 950) != big5)
            fail(source, row.Line, "the traditional text of \"" + text + "\" is not Big5");
        for (const std::string& form : m_replaced)
            if (big5.find(form) != std::string::npos)
                fail(source, row.Line,
                     "the traditional text of \"" + text +
                         "\" still holds a form the glossary replaces");
        return big5;
    }

    void checkEnglishTerms(const fs::path& source, const Row& row) const {
        // Accelerator marks do not count: "Prin&t" holds "print".
        std::string english = lower(row.English);
        english.erase(std::remove(english.begin(), english.end(), '&'), english.end());
        std::string rest = row.Simplified;
        for (const Term& term : m_terms) {
            const std::size_t at = rest.find(term.Simplified);
            if (at == std::string::npos)
                continue;
            // A longer term already checked covers the shorter ones inside it.
            rest.replace(at, term.Simplified.size(), std::string(1, '\x01'));
            if (term.English.empty())
                continue;
            const bool found =
                std::any_of(term.English.begin(), term.English.end(), [&](const std::string& e) {
                    return english.find(e) != std::string::npos;
                });
            if (!found)
                fail(source, row.Line,
                     "\"" + row.English + "\" lacks the glossary's English \"" +
                         term.English.front() + "\" for " + term.Simplified);
        }
    }

    template <class Text>
    void write(const fs::path& file, const std::string& root, const char* encoding,
               const std::vector<Row>& rows, Text&& text) const {
        // Attributes grouped by element, elements in the order they first appear.
        std::vector<std::string> order;
        std::map<std::string, std::vector<std::pair<std::string, std::string>>> elements;
        for (const Row& row : rows) {
            if (!elements.count(row.Element))
                order.push_back(row.Element);
            elements[row.Element].emplace_back(row.Path, text(row));
        }
        fs::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"" << encoding << "\"?>\n<" << root << ">\n";
        for (const std::string& element : order) {
            out << "  <" << element;
            for (const auto& [path, value] : elements[element])
                out << " " << path << "=\"" << xmlEscaped(value) << "\"";
            out << "/>\n";
        }
        out << "</" << root << ">\n";
        if (!out)
            throw std::runtime_error("cannot write " + file.string());
    }

    fs::path m_sources;
    kc::TLanguageTables m_tables;
    std::vector<Term> m_terms;
    std::vector<std::string> m_replaced;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <sources folder> <mapping file> <output folder>\n",
                     argv[0]);
        return 2;
    }
    try {
        const fs::path sources = argv[1];
        const fs::path out = argv[3];
        Generator generator(sources, argv[2]);
        std::vector<fs::path> packages;
        for (const auto& entry : fs::directory_iterator(sources / "packages"))
            if (entry.path().extension() == ".tsv")
                packages.push_back(entry.path());
        std::sort(packages.begin(), packages.end());
        for (const fs::path& package : packages)
            generator.Package(package, out);
        generator.WriteReplaced(out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kormel-packagegen: %s\n", e.what());
        return 1;
    }
    return 0;
}
