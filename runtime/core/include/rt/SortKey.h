#pragma once
// Sort keys of texts: byte strings that order as AnsiCompareStr / AnsiCompareText order the
// texts, so many texts are sorted by plain byte comparisons once each has its key.

#include <string_view>

#include "rt/CodePage.h"
#include "rt/Types.h"

namespace rt {

// The key of a text: for texts a and b, AnsiSortKey(a).compare(AnsiSortKey(b)) has the sign of
// AnsiCompareStr(a, b) when caseSensitive, else of AnsiCompareText(a, b), in the same code page.
AnsiString AnsiSortKey(std::string_view s, bool caseSensitive, Cardinal codePage = CP_ACP);
// Appends the key of s to key, for keys of many texts kept in one buffer.
void AppendAnsiSortKey(AnsiString& key, std::string_view s, bool caseSensitive,
                       Cardinal codePage = CP_ACP);

} // namespace rt
