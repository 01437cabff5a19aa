#pragma once
// The administrator's colour document of a program (ADMNH.NH003): root colormanager, the head
// area's components, each with its conditions. Read by the colour provider.

#include <string>
#include <string_view>
#include <vector>

namespace kormel::app {

// One condition of a component as the document states it (texts in UTF-8).
struct ColourDocCondition {
    std::string value;
    std::string colorx;
    std::string bkcolor;
    std::string msg;
    bool bold = false;
    bool italic = false;
};

// An enabled component of the document's head area.
struct ColourDocComponent {
    std::string name;
    std::vector<ColourDocCondition> conditions;
};

// Reads the enabled components of the head area; std::runtime_error naming the fault when the
// text is not a colour document (no XML, a DOCTYPE, another root).
std::vector<ColourDocComponent> parseColourDocument(std::string_view utf8);

// "bkcolor=..;colorx=..;bold=Y|N;italic=Y|N;msg=..;": colours that are not decimal numbers are
// left empty and a ";" of the message becomes ",", so every value reads back whole.
std::string colourAttributeText(const ColourDocCondition& condition);

} // namespace kormel::app
