#pragma once
// The client's alert logs: plain-text files, one per source and day (or month, or year), that
// collect the failures the framework catches without showing them. Log writers never raise.
//
// Folders come from the launcher's registry values ClientPath, else ServerPath, below
// HKEY_LOCAL_MACHINE\Software\ZEV\Vantor. Lines end with CR LF, as every other text file the
// launcher and the framework write.

#include <exception>
#include <string_view>

#include "config/VantorIni.h"
#include "rt/Types.h"

namespace kc {

using rt::AnsiString;
using rt::TDateTime;

// Last resort of the generator log when no folder is configured. Not absolute on Linux: the
// runtime maps it to the relative folder "C:/Temp" below the current directory.
inline constexpr std::string_view FallbackTempFolder = "C:\\Temp";

// The alert log folder: ClientPath, else ServerPath, else the host program's folder, then
// "\Log". Not created here.
AnsiString AlertLogFolder();
// folder + "\Alert_" + source + "_" + date + ".log"; the date is "YYYYMMDD", "YYYYMM" for period
// "M" or "YYYY" for "Y"; a source containing "." gets no ".log".
AnsiString AlertFileName(std::string_view folder, std::string_view source, std::string_view period,
                         TDateTime date);
// Appends "[YYYY/MM/DD hh:nn:ss:zzz] message" to the source's log, creating folder and file as
// needed; false when the line could not be written. The line is also copied to the module's
// logging category (rt::LogModule), with a note when the file was not written.
bool WriteAlert(std::string_view source, std::string_view message, std::string_view period = "D");
// A failure caught on purpose at place (a tag naming the unit and a number, such as
// "BaseCD-190"): writes "what: message" to the place's alert log. A silent abort is not
// written: the user has been told already.
void WriteCaught(std::string_view place, std::string_view what, const std::exception& e);

// The generator log folder: ClientPath, else ServerPath, else the temporary folder, else
// FallbackTempFolder, then "\Log".
AnsiString VARNOXLogFolder();
// Appends "[short date long time] message" to today's "Alert_VARNOXGenerator_YYYYMMDD.log";
// false when the line could not be written.
bool WriteVARNOXAlert(std::string_view message);

// Writes a block to the generator log: a dash line naming source, the exception's errors one
// per line with their count (when e is given), and the programmer's message (when not blank).
void LogException(const std::exception* e, std::string_view source,
                  std::string_view programmerMessage);

} // namespace kc
