#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "kormel/store/Value.h"

namespace kormel::store {

// One row of a query read in place (Database::queryEach): valid only during the call that
// receives it, so a caller keeps what it needs without the backend's row being copied first.
class RowView {
public:
    virtual std::size_t size() const = 0;
    // Whether the column's value is NULL.
    virtual bool null(std::size_t column) const = 0;
    // The column's value, as query() would give it.
    virtual Value value(std::size_t column) const = 0;
    // The column's text without a copy when its value is text; nothing for any other value.
    virtual std::optional<std::string_view> text(std::size_t column) const = 0;
    // text() and null() together, from one look at the column where a backend can give both:
    // the text when the value is text, and isNull set when it is NULL.
    virtual std::optional<std::string_view> textOrNull(std::size_t column, bool& isNull) const {
        isNull = null(column);
        return isNull ? std::nullopt : text(column);
    }

protected:
    ~RowView() = default;
};

} // namespace kormel::store
