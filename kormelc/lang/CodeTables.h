#pragma once
// GB <-> Big5 conversion by the "Language" mapping file, for texts exchanged with the
// application server. The tables are loaded once per process on first use.

#include <memory>
#include <string_view>

#include "rt/Types.h"

namespace kc {

// The name of the mapping file, looked up in ClientPath, then in the host program's folder.
inline constexpr std::string_view LanguageFileName = "Language";
// Shown when the mapping file is in neither folder.
inline constexpr std::string_view ErrNoLanguageFile = "Can't find file Language !!";

struct TLanguageTables;

// The process's tables, loading the mapping file on first use; nullptr (after the message
// ErrNoLanguageFile) when the file is missing or cannot be read.
std::shared_ptr<const TLanguageTables> LanguageTables();
// GB/GBK text to Big5 by the mapping file (the platform route for characters it lacks).
rt::AnsiString GBToBig5ByTable(std::string_view text);
// Big5 text to GB/GBK by the mapping file (the platform route for characters it lacks).
rt::AnsiString Big5ToGBByTable(std::string_view text);
// Forgets the loaded tables; the next conversion loads the file again.
void UnloadLanguageTables();

} // namespace kc
