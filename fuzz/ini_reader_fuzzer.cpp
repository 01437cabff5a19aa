// INI text parser: parsing never throws, the text it writes reads back the same, and what the
// writer builds from the entries it read reads back as the same entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "rt/IniParser.h"

namespace {

using Entries = std::vector<std::pair<rt::AnsiString, rt::AnsiString>>;

void check(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const rt::ini::ParseResult parsed = rt::ini::ParseText(bytes);
    const rt::ini::Document& doc = parsed.document;

    // Serialized text parses to the same lines.
    const rt::ini::Document again = rt::ini::ParseText(doc.Serialize()).document;
    check(again.Lines() == doc.Lines());
    check(again.HasByteOrderMark() == doc.HasByteOrderMark());

    // Reads agree with the entry lists, and the writer reproduces them.
    rt::ini::Document rebuilt;
    std::vector<rt::AnsiString> written;
    for (const rt::AnsiString& section : doc.SectionNames()) {
        check(doc.HasSection(section));
        const Entries entries = doc.Entries(section);
        for (const auto& [key, value] : entries) {
            check(doc.Value(section, key) == value);
            check(rebuilt.SetValue(section, key, value));
        }
        if (!entries.empty())
            written.push_back(section);
    }
    const rt::ini::Document reread = rt::ini::ParseText(rebuilt.Serialize()).document;
    check(reread.SectionNames() == written);
    for (const rt::AnsiString& section : written)
        check(reread.Entries(section) == doc.Entries(section));

    // Edits remove what they say and leave the other sections alone.
    const std::vector<rt::AnsiString> names = doc.SectionNames();
    if (!names.empty()) {
        rt::ini::Document edited = doc;
        const Entries entries = doc.Entries(names.front());
        if (!entries.empty()) {
            check(edited.DeleteKey(names.front(), entries.front().first));
            check(!edited.Value(names.front(), entries.front().first));
        }
        check(edited.EraseSection(names.front()));
        const rt::ini::Document after = rt::ini::ParseText(edited.Serialize()).document;
        check(!after.HasSection(names.front()));
        for (std::size_t i = 1; i < names.size(); ++i)
            check(after.Entries(names[i]) == doc.Entries(names[i]));
    }
    return 0;
}
