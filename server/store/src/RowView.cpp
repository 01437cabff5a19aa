/*
 * Converts between owned Values and CellViews, whose bytes only view text or blob storage held
 * elsewhere, such as a statement's current row.
 */
#include "kormel/store/RowView.h"

#include <string>

namespace kormel::store {

// Text and blob bytes are copied into the Value, so it stays valid after the viewed row moves on;
// a Null cell gives std::monostate.
Value valueOf(const CellView& cell) {
    switch (cell.type) {
    case ColumnType::Integer:
        return cell.integer;
    case ColumnType::Real:
        return cell.real;
    case ColumnType::Text:
        return std::string(cell.bytes);
    case ColumnType::Blob:
        return Blob{std::string(cell.bytes)};
    case ColumnType::Null:
        break;
    }
    return std::monostate{};
}

// The cell's bytes point into the value's own string, so the cell must not outlive or see a change
// of that value.
CellView cellOf(const Value& value) {
    CellView cell;
    cell.type = typeOf(value);
    if (const auto* n = std::get_if<std::int64_t>(&value))
        cell.integer = *n;
    else if (const auto* d = std::get_if<double>(&value))
        cell.real = *d;
    else if (const auto* s = std::get_if<std::string>(&value))
        cell.bytes = *s;
    else if (const auto* blob = std::get_if<Blob>(&value))
        cell.bytes = blob->bytes;
    return cell;
}

// When both sides are text, the existing string's buffer is reused instead of being reallocated;
// any other pairing replaces the whole value.
void assign(Value& value, const CellView& cell) {
    if (auto* text = std::get_if<std::string>(&value); text && cell.type == ColumnType::Text)
        text->assign(cell.bytes);
    else
        value = valueOf(cell);
}

} // namespace kormel::store
