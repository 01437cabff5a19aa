#pragma once
// The picture of a colour condition beside its caption in the colour menu.

#include <string>

#include "query/ColorManage.h"

namespace kc {

// A size x size BMP: a grey frame around the condition's background colour, with a bar across
// the middle in its font colour, as a coloured row reads. A colour that is not a number leaves
// the grid's own: white background, black font.
std::string ColorConditionSwatch(const TColorCondition& condition, int size = 16);

} // namespace kc
