/*
 * Upper-cases ASCII letters only; every other byte, UTF-8 sequences included, passes through
 * unchanged.
 */
#include "kormel/sql/Ascii.h"

namespace kormel::sql {

std::string upperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

} // namespace kormel::sql
