#pragma once

#include <string>
#include <vector>

#include "kormel/app/CodeBorder.h"
#include "kormel/services/NamedServices.h"
#include "rt/Variant.h"

namespace kormel::services {

// A client value as UTF-8 text: strings through the border, wide strings from UTF-16, Empty
// and Null as "", other values in the runtime's text form.
std::string storeText(const rt::Variant& value, const app::CodeBorder& border);

// A client value as a list of UTF-8 texts: each element of an array (of one dimension), or the
// value itself when it is a non-blank scalar.
std::vector<std::string> storeTextList(const rt::Variant& value, const app::CodeBorder& border);

// A stored value as the client receives it (texts in the client's code page, NULL as Null).
rt::Variant clientValue(const store::Value& value, const app::CodeBorder& border);

// One row as a variant array 0..n-1.
rt::Variant clientRow(const Row& row, const app::CodeBorder& border);

// Rows as an array of row arrays; Empty when there are none.
rt::Variant clientRows(const Rows& rows, const app::CodeBorder& border);

} // namespace kormel::services
