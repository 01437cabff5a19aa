/*
 * Converts between the client's runtime variants and the store's values. Inbound, storeText and
 * storeTextList turn variants into UTF-8 through the code border. Outbound, clientValue, clientRow
 * and clientRows build variants and variant arrays from stored rows, converting texts to the
 * client's code page.
 */
#include "VariantRows.h"

#include <variant>

#include "rt/VariantItems.h"

namespace kormel::services {

std::string storeText(const rt::Variant& value, const app::CodeBorder& border) {
    if (value.IsEmpty() || value.IsNull())
        return {};
    // Wide strings go straight from UTF-16 and skip the border.
    if (value.Type() == rt::varOleStr)
        return app::wideToStore(value.AsWideString());
    if (value.Type() == rt::varString)
        return border.toStore(value.AsString());
    // Arrays are refused here; storeTextList unpacks one level before calling this.
    if (value.IsArray())
        throw ServiceError("an array was given where a value was expected");
    return rt::VarToStr(value);
}

std::vector<std::string> storeTextList(const rt::Variant& value, const app::CodeBorder& border) {
    std::vector<std::string> list;
    if (value.IsArray()) {
        if (rt::VarArrayDimCount(value) != 1)
            throw ServiceError("a list of values must be a one-dimensional array");
        // Each element goes through storeText, so an element that is itself an array throws.
        for (const rt::Variant& item : rt::VarArrayItems(value))
            list.push_back(storeText(item, border));
        return list;
    }
    std::string text = storeText(value, border);
    // A scalar whose text is empty (Empty, Null or "") gives an empty list.
    if (!text.empty())
        list.push_back(std::move(text));
    return list;
}

rt::Variant clientValue(const store::Value& value, const app::CodeBorder& border) {
    if (auto* s = std::get_if<std::string>(&value))
        return rt::Variant(rt::AnsiString(border.toClient(*s)));
    if (auto* i = std::get_if<std::int64_t>(&value)) {
        // A value that fits 32 bits becomes an Integer and a larger one becomes an Int64: 5 stays
        // an Integer, while 3000000000 goes to Int64.
        if (*i >= INT32_MIN && *i <= INT32_MAX)
            return rt::Variant(static_cast<rt::Integer>(*i));
        return rt::Variant(static_cast<rt::Int64>(*i));
    }
    if (auto* d = std::get_if<double>(&value))
        return rt::Variant(*d);
    // Blob bytes are passed on as they are, without the border conversion.
    if (auto* b = std::get_if<store::Blob>(&value))
        return rt::Variant(rt::AnsiString(b->bytes));
    return rt::Variant::Null();
}

rt::Variant clientRow(const Row& row, const app::CodeBorder& border) {
    std::vector<rt::Variant> values;
    values.reserve(row.size());
    for (const auto& v : row)
        values.push_back(clientValue(v, border));
    return rt::VarArrayOf(values);
}

rt::Variant clientRows(const Rows& rows, const app::CodeBorder& border) {
    // No rows gives an Empty variant, not an empty array.
    if (rows.empty())
        return rt::Variant();
    std::vector<rt::Variant> list;
    list.reserve(rows.size());
    for (const auto& row : rows)
        list.push_back(clientRow(row, border));
    return rt::VarArrayOf(list);
}

} // namespace kormel::services
