// How stored values become the fields of a data packet's rows.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "kormel/app/CodeBorder.h"
#include "kormel/store/RowView.h"
#include "kormel/store/Value.h"
#include "rt/Variant.h"
#include "rt/data/DataPacket.h"

namespace kormel::app {

// Cuts client bytes to at most size bytes without splitting a double-byte character.
std::string cutToSize(std::string text, std::size_t size, unsigned codePage);
// A stored value as text (numbers as the server writes them; NULL as "").
std::string valueText(const store::Value& v);
// A stored value as a number (text read as far as it is one; NULL as 0).
double valueNumber(const store::Value& v);

// One field of a packet row; with consume, a text that needs no conversion is moved out of v.
rt::Variant packetCell(const rt::PacketFieldDef& def, store::Value& v, bool consume,
                       const CodeBorder& border);
// The packet row of a stored row (its first defs.size() values).
rt::PacketRow packetRowOf(const rt::PacketFieldDefs& defs, std::vector<store::Value>& row,
                          bool consume, const CodeBorder& border);
// The same for a row read in place: texts are converted from where the backend holds them,
// with the same fields as a result.
rt::PacketRow packetRowOf(const rt::PacketFieldDefs& defs, const store::RowView& row,
                          const CodeBorder& border);

} // namespace kormel::app
