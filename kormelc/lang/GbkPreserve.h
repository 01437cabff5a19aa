#pragma once
// GBK preservation on Big5 processes: GBK characters that Big5 lacks survive the runtime's
// conversions to UTF-16 and back when the process's ANSI code page is 950. Double-byte pairs
// that are invalid in Big5 map to otherwise unused UTF-16 characters, and back exactly.

#include <string_view>

#include "rt/Types.h"

namespace kc {

// Code page 950 bytes to UTF-16, keeping GBK pairs: a lead byte above 0x80 with a trail byte
// 0x80-0xA0 gives (trail + 0x20) * 256 + (lead - 0x80); 0xA3 with 0xC0-0xFE but 0xE1 (the
// euro sign) gives trail + 0xC041; everything else converts as the platform does.
rt::WideString PreservingAnsiToWide(std::string_view text);
// The exact inverse of PreservingAnsiToWide for UTF-16 to code page 950 bytes.
rt::AnsiString PreservingWideToAnsi(std::u16string_view text);

// True when preservation applies to this process: ANSI code page 950 and the launcher's
// "UseKBIG5" not "0".
bool GbkPreservationWanted();
// Installs the two conversions into the runtime's conversion hook (for code page 950 only).
void InstallGbkPreservation();
// Removes the hook installed by InstallGbkPreservation.
void RemoveGbkPreservation();
// True while the hook is installed.
bool GbkPreservationInstalled();

} // namespace kc
