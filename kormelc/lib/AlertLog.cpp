/*
 * Writes the client's alert lines and the generator's log lines to dated text files. Each folder
 * comes from the launcher's registry values, falling back to the host program's folder or the
 * temporary folder. WriteAlert and WriteVARNOXAlert each copy the line to rt::LogModule first,
 * then build the folder and file name and pass the line to appendLine, which creates the folder,
 * appends the line with CR LF and notes a lost line in the module log. Failures on the way are
 * caught and returned as false. LogException drives WriteVARNOXAlert several times: a header line,
 * then logErrors, which picks the exception's kind by dynamic_cast and writes one line per error
 * it carries.
 */
#include "lib/AlertLog.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "lib/DBErrors.h"
#include "rt/Cp936Literal.h"
#include "rt/DateUtils.h"
#include "rt/Exceptions.h"
#include "rt/FileUtils.h"
#include "rt/Format.h"
#include "rt/Log.h"
#include "rt/Registry.h"
#include "rt/SysUtils.h"

namespace kc {

namespace {

// Frames the LogException header on both sides; with a source the header reads dashes, " on ", the
// source, a blank, then dashes again.
constexpr std::string_view DashRun = "----------------------------------";
// The longest temporary folder the generator log accepts, as the system call's buffer did.
constexpr std::size_t MaxTempPath = 255;

// ClientPath, else ServerPath, from the launcher's key; "" when neither is set.
AnsiString configuredFolder() {
    // A non-empty ClientPath wins, and ServerPath is read only when ClientPath is empty; anything
    // the registry read raises leaves this function and is caught by its callers.
    for (const char* name : {"ClientPath", "ServerPath"}) {
        AnsiString path = rt::ReadRegistryString(rt::HKEY_LOCAL_MACHINE, VantorRegistryKey, name);
        if (!path.empty())
            return path;
    }
    return {};
}

AnsiString logBelow(std::string_view folder) {
    // Any trailing backslash is dropped first, so a folder given with or without one yields the
    // same "\Log" path.
    return rt::ExcludeTrailingBackslash(folder) + "\\Log";
}

// Appends line and CR LF to fileName, creating its folder first.
bool writeLine(std::string_view folder, std::string_view fileName, std::string_view line) {
    // Fails only when the folder is missing and cannot be made; an existing folder is used as it
    // is.
    if (!rt::DirectoryExists(folder) && !rt::ForceDirectories(folder))
        return false;
    // The unique_ptr closes the file on every early return; "ab" appends the bytes unchanged, so
    // the CR LF reaches the file as written.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
        std::fopen(rt::ToOsPath(fileName).c_str(), "ab"), &std::fclose);
    if (!file)
        return false;
    AnsiString text(line);
    text += "\r\n";
    if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size())
        return false;
    // release() takes the handle from the unique_ptr before the explicit fclose, so the deleter
    // does not close it a second time, and an error reported on close still returns false.
    return std::fclose(file.release()) == 0;
}

// writeLine, noting a lost line under the module's logging category.
bool appendLine(std::string_view folder, std::string_view fileName, std::string_view line) {
    if (writeLine(folder, fileName, line))
        return true;
    rt::LogModule.Write("alert not written: " + AnsiString(fileName) + " cannot be appended to");
    return false;
}

bool isBlank(std::string_view text) {
    return rt::Trim(text).empty();
}

// The class name of an exception that is not one of the runtime's.
AnsiString foreignClassName(const std::exception& e) {
    // typeid on a reference to a polymorphic type gives the dynamic type; its mangled name is
    // demangled, the mangled form is kept when demangling fails, and the buffer it allocates is
    // freed with std::free.
    const char* mangled = typeid(e).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    return status == 0 && name ? AnsiString(name.get()) : AnsiString(mangled);
}

// Writes the lines describing e and returns how many errors they listed.
int logErrors(const std::exception& e) {
    // The checks run from most specific to least; an engine error lists each sub-error numbered
    // from 01 and returns their count, so one with no sub-errors writes nothing and returns 0.
    if (const auto* db = dynamic_cast<const EDBEngineError*>(&e)) {
        for (int i = 0; i < db->ErrorCount(); ++i)
            WriteVARNOXAlert(rt::Format("EDBEngineError Error %.2d: Code: %d, Message: %s", i + 1,
                                        db->Errors(i).ErrorCode, db->Errors(i).Message));
        return db->ErrorCount();
    }
    if (const auto* os = dynamic_cast<const EWin32Error*>(&e)) {
        WriteVARNOXAlert(rt::Format("EWin32Error Error %.2d: Code: %d, Message: %s", 1,
                                    os->ErrorCode(), os->Message()));
        return 1;
    }
    if (const auto* io = dynamic_cast<const rt::EInOutError*>(&e)) {
        // The runtime's EInOutError has no code of its own, so the code is read from
        // EInOutErrorCode and written as 0 otherwise.
        const auto* coded = dynamic_cast<const EInOutErrorCode*>(io);
        WriteVARNOXAlert(rt::Format("EInOutError Error %.2d: Code: %d, Message: %s", 1,
                                    coded ? coded->ErrorCode() : 0, io->Message()));
        return 1;
    }
    const auto* rtError = dynamic_cast<const rt::Exception*>(&e);
    AnsiString className = rtError ? AnsiString(rtError->ClassName()) : foreignClassName(e);
    // what() is appended after formatting instead of being passed through Format, so a '%' in the
    // message is never read as a directive.
    WriteVARNOXAlert(rt::Format("Exception is %s\r\nMessage %.2d: ", className, 1) + e.what());
    return 1;
}

} // namespace

AnsiString AlertLogFolder() {
    AnsiString folder;
    // A registry read that raises is noted and treated like an unset value, so the host program's
    // folder is used instead.
    try {
        folder = configuredFolder();
    } catch (const std::exception& e) {
        rt::LogModule.Write(AnsiString("alert log folder: launcher settings not read: ") +
                            e.what());
        folder.clear();
    }
    if (folder.empty())
        folder = rt::ExtractFilePath(rt::GetModuleFileName(nullptr));
    return logBelow(folder);
}

AnsiString AlertFileName(std::string_view folder, std::string_view source, std::string_view period,
                         TDateTime date) {
    // Any period other than "M" or "Y", including the default "D", gives a daily file; source
    // "Sales" with period "M" gives Alert_Sales_ followed by the year and month digits.
    std::string_view pattern = period == "M" ? "yyyymm" : period == "Y" ? "yyyy" : "yyyymmdd";
    AnsiString name = AnsiString(folder) + "\\Alert_" + AnsiString(source) + "_" +
                      rt::FormatDateTime(pattern, date);
    // A source with a dot, such as "Sync.txt", is taken to carry its own extension, so the name
    // ends right after the date.
    if (source.find('.') == std::string_view::npos)
        name += ".log";
    return name;
}

bool WriteAlert(std::string_view source, std::string_view message, std::string_view period) {
    // The module log gets the message before any file work, so it survives a folder or file
    // failure.
    rt::LogModule.Write("alert " + AnsiString(source) + ": " + AnsiString(message));
    try {
        TDateTime now = rt::Now();
        AnsiString folder = AlertLogFolder();
        AnsiString line = "[" + rt::FormatDateTime("yyyy/mm/dd hh:nn:ss:zzz", now) + "] ";
        line += message;
        return appendLine(folder, AlertFileName(folder, source, period, now), line);
    } catch (const std::exception& e) {
        rt::LogModule.Write(AnsiString("alert not written: ") + e.what());
        return false;
    }
}

void WriteCaught(std::string_view place, std::string_view what, const std::exception& e) {
    // An abort is skipped before anything is written, neither to the file nor to the module log.
    if (dynamic_cast<const rt::EAbort*>(&e))
        return;
    WriteAlert(place, AnsiString(what) + ": " + e.what());
}

AnsiString VARNOXLogFolder() {
    AnsiString folder;
    try {
        folder = configuredFolder();
        if (folder.empty()) {
            folder = rt::GetTempPath();
            // The temporary folder is used only when no registry folder is set; a path longer than
            // MaxTempPath is dropped, and FallbackTempFolder is used instead.
            if (folder.size() > MaxTempPath)
                folder.clear();
        }
    } catch (const std::exception& e) {
        rt::LogModule.Write(AnsiString("generator log folder: not found: ") + e.what());
        folder.clear();
    }
    if (folder.empty())
        folder = FallbackTempFolder;
    return logBelow(folder);
}

bool WriteVARNOXAlert(std::string_view message) {
    rt::LogModule.Write("alert VARNOXGenerator: " + AnsiString(message));
    try {
        TDateTime now = rt::Now();
        AnsiString folder = VARNOXLogFolder();
        AnsiString name =
            folder + "\\Alert_VARNOXGenerator_" + rt::FormatDateTime("yyyymmdd", now) + ".log";
        // Unlike WriteAlert, the stamp uses the runtime's date and time conversions instead of a
        // fixed pattern.
        AnsiString line = "[" + rt::DateToStr(now) + " " + rt::TimeToStr(now) + "] ";
        line += message;
        return appendLine(folder, name, line);
    } catch (const std::exception& e) {
        rt::LogModule.Write(AnsiString("alert not written: ") + e.what());
        return false;
    }
}

void LogException(const std::exception* e, std::string_view source,
                  std::string_view programmerMessage) {
    AnsiString header(DashRun);
    // A blank or whitespace-only source gives two dash runs joined with nothing between them.
    if (!isBlank(source))
        header += " on " + AnsiString(source) + " ";
    header += DashRun;
    WriteVARNOXAlert(header);
    // The error block appears only for a non-null e; the count line repeats what logErrors
    // returned.
    if (e) {
        WriteVARNOXAlert("讯息信息:"_cp936);
        int count = logErrors(*e);
        WriteVARNOXAlert(rt::Format("ErrorMessage Count: %d", count));
    }
    if (!isBlank(programmerMessage))
        WriteVARNOXAlert("Programer Message: " + AnsiString(programmerMessage));
}

} // namespace kc
