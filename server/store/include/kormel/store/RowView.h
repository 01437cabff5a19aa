#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "kormel/store/Value.h"

namespace kormel::store {

// One column of a row as the backend holds it, told with one look: its type, and its number or
// its bytes (text or blob) without a copy, valid as the row is.
struct CellView {
    ColumnType type = ColumnType::Null;
    std::int64_t integer = 0;
    double real = 0;
    std::string_view bytes;
};

// The value a cell stands for.
Value valueOf(const CellView& cell);
// A value seen as a cell; its bytes are the value's own.
CellView cellOf(const Value& value);
// A value set to the one a cell stands for; a text goes into the room the value's text has.
void assign(Value& value, const CellView& cell);

// One row of a query read in place (Database::queryEach): valid only during the call that
// receives it, so a caller keeps what it needs without the backend's row being copied first.
class RowView {
public:
    virtual std::size_t size() const = 0;
    // The column as the backend holds it.
    virtual CellView cell(std::size_t column) const = 0;

    // Whether the column's value is NULL.
    bool null(std::size_t column) const { return cell(column).type == ColumnType::Null; }
    // The column's value, as query() would give it.
    Value value(std::size_t column) const { return valueOf(cell(column)); }
    // The column's text without a copy when its value is text; nothing for any other value.
    std::optional<std::string_view> text(std::size_t column) const {
        const CellView c = cell(column);
        return c.type == ColumnType::Text ? std::optional(c.bytes) : std::nullopt;
    }

protected:
    ~RowView() = default;
};

} // namespace kormel::store
