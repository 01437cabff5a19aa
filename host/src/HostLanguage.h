#pragma once
// The host's own windows in the user's language: the language package of a window
// (<client>/MultiLanguage/<CHS|CHT|ENG>/<package>.Lng, the format the module's windows use)
// applied to it, and the package's messages. The windows are designed in English, which stays
// when there is no package or no entry.

#include <string_view>

#include "rt/Component.h"
#include "rt/Types.h"

namespace host {

// Where the packages are: the client folder and the interface code page (936 CHS, 950 CHT,
// 437 ENG; any other: no packages). Set when the client settings are read.
void SetHostLanguage(std::string_view clientPath, std::string_view uiCodePage);

// Applies package to window: the document element's attributes to the window, each element
// named after a component (the first one anywhere) to that component, each attribute a
// property path ("Caption", "Hint", "Font.Name") or "Cells_<col>_<row>" of a string grid. What
// does not apply is skipped (logged).
void TranslateHostWindow(rt::TComponent& window, std::string_view package);

// The "Msg" text of key in package, englishText when there is none.
rt::AnsiString HostLanguageText(std::string_view package, std::string_view key,
                                std::string_view englishText);

} // namespace host
