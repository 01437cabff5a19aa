#pragma once
// Small pieces of the condition texts the query window writes: literals, numbers, whole words of
// a select list, select-list entries, field kinds and typed dates. None of these raises.

#include <optional>
#include <string_view>
#include <vector>

#include "rt/Types.h"
#include "rt/data/DB.h"

namespace kc {

using rt::AnsiString;

// The text as an SQL literal: enclosed in single quotes, each quote inside doubled.
AnsiString QuoteSqlText(std::string_view text);

// The trimmed text read as a finite number and written back in its shortest decimal form
// ("007" gives "7"); nullopt for anything else, so the result is always a bare number.
std::optional<AnsiString> SqlNumberText(std::string_view text);

// The 1-based position of expression in selectList when it stands there as a whole word (it
// starts the text or follows a blank, comma, CR or LF, and ends the text or is followed by one
// of them); only the first occurrence counts. 0 otherwise, and for an empty expression.
std::size_t IsWholeWordIn(std::string_view expression, std::string_view selectList);

// The entries of a select list: split at commas, trimmed; "alias=expression" becomes
// "expression alias" when the part before "=" has no blank.
std::vector<AnsiString> SelectListEntries(std::string_view selectList);

// The field name ends in two digits reading as at least 1 (a physical column such as MB001).
bool HasColumnNumber(std::string_view fieldName);

// The field types the condition grid offers, as text or as number.
bool IsGridTextKind(rt::TFieldType type);
bool IsGridNumericKind(rt::TFieldType type);
// The field types the advanced pages write without quotes.
bool IsAdvancedNumericKind(rt::TFieldType type);

// The user's date entry settings: the style (DateFormatType 1 to 5) and the separator, of which
// only the first character counts.
struct QueryDateSettings {
    int DateFormatType = 1;
    AnsiString DateSeparator = "/";
};

// A date typed in the user's style (split as SplitTypedParts does) as "YYYYMMDD"
// ("%d%.2d%.2d"); years of styles 4 and 5 are ROC years. "" for an empty text, a text that does
// not split into three integers and an unknown style.
AnsiString ToStorageDate(std::string_view typed, const QueryDateSettings& settings);

} // namespace kc
