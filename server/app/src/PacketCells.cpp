#include "kormel/app/PacketCells.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace kormel::app {

namespace {

// Cuts client bytes to at most size bytes, where they stand, without splitting a double-byte
// character.
void cutInPlace(std::string& text, std::size_t size, unsigned codePage) {
    if (text.size() <= size)
        return;
    std::size_t i = 0;
    const bool dbcs = codePage == 936 || codePage == 950;
    while (i < text.size()) {
        const std::size_t len =
            dbcs && static_cast<unsigned char>(text[i]) >= 0x81 && i + 1 < text.size() ? 2 : 1;
        if (i + len > size)
            break;
        i += len;
    }
    text.resize(i);
}

// Packet fields whose values are converted as numbers or bytes; all others carry client text.
bool holdsText(rt::PacketFieldType type) {
    return type != rt::PacketFieldType::Integer && type != rt::PacketFieldType::Largeint &&
           type != rt::PacketFieldType::Float && type != rt::PacketFieldType::Blob;
}

// How many bytes of an ASCII text of size bytes the field keeps.
std::size_t asciiKept(const rt::PacketFieldDef& def, std::size_t size) {
    return def.DataType == rt::PacketFieldType::String && def.Size > 0
               ? std::min(size, static_cast<std::size_t>(def.Size))
               : size;
}

// Client text cut to the field's size where it stands, so a cell's text is copied once: from
// where it is stored into the string the cell keeps.
void cutToField(const rt::PacketFieldDef& def, std::string& text, unsigned codePage) {
    if (def.DataType == rt::PacketFieldType::String && def.Size > 0)
        cutInPlace(text, static_cast<std::size_t>(def.Size), codePage);
}

} // namespace

// Cuts client bytes to at most size bytes without splitting a double-byte character.
std::string cutToSize(std::string text, std::size_t size, unsigned codePage) {
    cutInPlace(text, size, codePage);
    return text;
}

std::string valueText(const store::Value& v) {
    if (const auto* s = std::get_if<std::string>(&v))
        return *s;
    if (const auto* n = std::get_if<std::int64_t>(&v))
        return std::to_string(*n);
    if (const auto* d = std::get_if<double>(&v)) {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%.15g", *d);
        return buffer;
    }
    if (const auto* blob = std::get_if<store::Blob>(&v))
        return blob->bytes;
    return {};
}

double valueNumber(const store::Value& v) {
    if (const auto* n = std::get_if<std::int64_t>(&v))
        return static_cast<double>(*n);
    if (const auto* d = std::get_if<double>(&v))
        return *d;
    if (const auto* s = std::get_if<std::string>(&v))
        return std::strtod(s->c_str(), nullptr);
    return 0;
}

rt::Variant packetCell(const rt::PacketFieldDef& def, store::Value& v, bool consume,
                       const CodeBorder& border) {
    if (std::holds_alternative<std::monostate>(v))
        return rt::Variant::Null();
    switch (def.DataType) {
    case rt::PacketFieldType::Integer:
        return rt::Variant(static_cast<rt::Integer>(std::llround(valueNumber(v))));
    case rt::PacketFieldType::Largeint:
        return rt::Variant(std::holds_alternative<std::int64_t>(v)
                               ? std::get<std::int64_t>(v)
                               : static_cast<rt::Int64>(std::llround(valueNumber(v))));
    case rt::PacketFieldType::Float:
        return rt::Variant(valueNumber(v));
    case rt::PacketFieldType::Blob:
        return rt::Variant(rt::AnsiString(valueText(v)));
    default: {
        auto* stored = std::get_if<std::string>(&v);
        std::string text = !stored   ? border.toClient(valueText(v))
                           : consume ? border.intoClient(std::move(*stored))
                                     : border.toClient(*stored);
        cutToField(def, text, border.codePage());
        return rt::Variant(std::move(text));
    }
    }
}

rt::PacketRow packetRowOf(const rt::PacketFieldDefs& defs, std::vector<store::Value>& row,
                          bool consume, const CodeBorder& border) {
    rt::PacketRow out;
    out.reserve(defs.size());
    for (std::size_t i = 0; i < defs.size(); ++i)
        out.push_back(packetCell(defs[i], row[i], consume, border));
    return out;
}

rt::PacketRow packetRowOf(const rt::PacketFieldDefs& defs, const store::RowView& row,
                          const CodeBorder& border) {
    rt::PacketRow out;
    out.reserve(defs.size());
    // Most stored values are NULL: they are told apart first, and copied from one.
    const rt::Variant null = rt::Variant::Null();
    for (std::size_t i = 0; i < defs.size(); ++i) {
        const rt::PacketFieldDef& def = defs[i];
        const store::CellView cell = row.cell(i);
        if (cell.type == store::ColumnType::Null) {
            out.push_back(null);
            continue;
        }
        // A stored text goes to the client's bytes straight from the backend's row, without
        // the copy packetCell starts from; an ASCII one (most) is copied once, into its field,
        // cut where it stands (a byte is a character).
        if (cell.type == store::ColumnType::Text && holdsText(def.DataType)) {
            if (isAsciiText(cell.bytes)) {
                out.emplace_back(cell.bytes.substr(0, asciiKept(def, cell.bytes.size())));
                continue;
            }
            std::string client = border.toClient(cell.bytes);
            cutToField(def, client, border.codePage());
            out.emplace_back(std::move(client));
            continue;
        }
        store::Value v = store::valueOf(cell);
        out.push_back(packetCell(def, v, true, border));
    }
    return out;
}

} // namespace kormel::app
