// The colour provider's reader of a program's colour document: a text is refused with a reason
// or read; every attribute text made from what it read reads back as the same values (no value
// can carry a ";" into the next one).

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "kormel/app/ColourDocument.h"

namespace {

// The value of name in an attribute text, up to the next ";".
std::string valueOf(const std::string& text, const std::string& name) {
    const std::string key = ";" + name + "=";
    const std::size_t at = (";" + text).find(key);
    if (at == std::string::npos)
        __builtin_trap();
    const std::size_t start = at + key.size() - 1;
    return text.substr(start, text.find(';', start) - start);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<kormel::app::ColourDocComponent> components;
    try {
        components = kormel::app::parseColourDocument(text);
    } catch (const std::runtime_error& e) {
        if (std::string_view(e.what()).empty())
            __builtin_trap();
        return 0;
    }
    for (const auto& component : components)
        for (const auto& condition : component.conditions) {
            const std::string attributes = kormel::app::colourAttributeText(condition);
            if (valueOf(attributes, "bold") != (condition.bold ? "Y" : "N") ||
                valueOf(attributes, "italic") != (condition.italic ? "Y" : "N") ||
                valueOf(attributes, "msg").size() != condition.msg.size() ||
                attributes.back() != ';')
                __builtin_trap();
            const std::string bk = valueOf(attributes, "bkcolor");
            if (!bk.empty() && bk != condition.bkcolor)
                __builtin_trap();
        }
    return 0;
}
