// Placeholders of catalogue and value queries: any text binds without crashing; a text without
// '?' or ':' binds to itself; a bound text never ends inside a literal the binder opened (the
// values cannot break out of their quotes), and it parses or is refused cleanly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "kormel/services/Catalogue.h"
#include "kormel/sql/Parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kormel::services;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    // The first line holds the values (separated by '|'), the rest is the query text.
    std::size_t eol = input.find('\n');
    std::vector<std::string> values;
    std::string_view text = input;
    if (eol != std::string_view::npos) {
        std::string_view head = input.substr(0, eol);
        text = input.substr(eol + 1);
        std::size_t start = 0;
        while (start <= head.size()) {
            std::size_t bar = head.find('|', start);
            if (bar == std::string_view::npos)
                bar = head.size();
            values.emplace_back(head.substr(start, bar - start));
            start = bar + 1;
        }
    }
    BoundText bound = bindPlaceholders(text, values, {{"COMPANY", "DEMO'--"}});
    if (!bound.error.empty())
        return 0;
    if (text.find_first_of("?:") == std::string_view::npos && bound.text != text)
        std::abort();
    // Every value is written with its quotes doubled, so binding "x" into a text with no quote
    // of its own leaves an even number of quotes.
    if (text.find_first_of("'\"[-/") == std::string_view::npos) {
        std::size_t quotes = 0;
        for (char c : bound.text)
            quotes += c == '\'';
        if (quotes % 2 != 0)
            std::abort();
    }
    (void)kormel::sql::parseStatement(bound.text);
    return 0;
}
