#pragma once
// File names, the file system and the process environment with the platform's semantics.
//
// Paths may be composed with '\' as on the platform; every function that touches the file system
// maps '\' to '/' first (ToOsPath). A path starting with '/' counts as absolute, like one with a
// drive letter. File names are bytes: no code page conversion happens at the file system border.
// The name helpers split at delimiters only where a character starts in the ACP, so a Big5 or GBK
// trail byte 0x5C is not taken for '\'.
//
// Deviations from the platform:
// - ForceDirectories("") returns false instead of raising.
// - ExpandFileName answers with '/' separators, without resolving symbolic links.
// - RenameFile fails when the new name exists, like the platform (POSIX rename would replace it).
// - ShellExecute "properties" shows nothing and fails with 31 (no association): the desktop has
//   no such dialog; rt/ui/FileProperties.h shows a window of ours instead.

#include <optional>
#include <string>
#include <string_view>

#include "rt/Types.h"

namespace rt {

// path with every '\' (that starts a character in the ACP) turned into '/'.
std::string ToOsPath(std::string_view path);

// True when path names an existing file that is not a directory.
bool FileExists(std::string_view path);
// True when path names an existing directory.
bool DirectoryExists(std::string_view path);
// Creates dir and every missing parent; true when the directory exists afterwards.
bool ForceDirectories(std::string_view dir);
// Creates one directory; false when it cannot (missing parent, already there...).
bool CreateDir(std::string_view dir);
// Removes a directory, which must be empty.
bool RemoveDir(std::string_view dir);
// Deletes a file; false when it cannot.
bool DeleteFile(std::string_view path);
// Renames or moves a file; false when it cannot or when newName exists.
bool RenameFile(std::string_view oldName, std::string_view newName);

// The whole file, read in binary; nullopt when it cannot be opened or read (a directory opens
// but cannot be read), errno then telling why.
std::optional<AnsiString> ReadFileBytes(std::string_view path);
// How writing a whole file ended.
enum class TFileWrite { Written, NotCreated, NotWritten };
// Creates or empties the file and writes bytes; a write or close that fails is NotWritten.
TFileWrite WriteFileBytes(std::string_view path, std::string_view bytes);

// True when the byte at the 1-based index is a single-byte '\' or '/'.
bool IsPathDelimiter(std::string_view s, int index);
// The drive and directory part, up to and including the last '\', '/' or ':'.
AnsiString ExtractFilePath(std::string_view fileName);
// ExtractFilePath without the trailing delimiter, unless that would leave a root ("/", "C:\").
AnsiString ExtractFileDir(std::string_view fileName);
// The name after the last '\', '/' or ':'.
AnsiString ExtractFileName(std::string_view fileName);
// The extension of the name with its dot ("" when the name has none).
AnsiString ExtractFileExt(std::string_view fileName);
// fileName with its extension replaced by extension (which includes the dot), or added.
AnsiString ChangeFileExt(std::string_view fileName, std::string_view extension);
// path with a '\' appended unless it already ends with '\' or '/'.
AnsiString IncludeTrailingBackslash(std::string_view path);
// path without one trailing '\' or '/'.
AnsiString ExcludeTrailingBackslash(std::string_view path);
// True when path starts with '/', '\' or a drive ("C:").
bool IsAbsolutePath(std::string_view path);
// The absolute form of fileName (relative names are taken from the current directory), with
// "." and ".." parts resolved.
AnsiString ExpandFileName(std::string_view fileName);

// The current directory.
AnsiString GetCurrentDir();
// Changes the current directory; false when it cannot.
bool SetCurrentDir(std::string_view dir);
// $TMPDIR, or /tmp, with a trailing '/'.
AnsiString GetTempPath();
// Login name of the user the process runs as (password database, then $USER); "" if unknown.
AnsiString GetUserName();
// Full path of the shared library or executable that contains addressInModule; the
// executable's for nullptr; "" when unknown.
AnsiString GetModuleFileName(const void* addressInModule);

// Runs an action on a file like the platform's shell, without waiting for it:
//  - "open" (or an empty verb): an executable file is started with params (split at blanks,
//    "double quotes" group); any other file, folder or URL ("scheme:...") is handed to xdg-open
//    (params are not passed on).
//    Returns a value > 32 on success; 2 when the file does not exist, 31 when nothing can open
//    it, 5 when access is denied, 8 when no process can be started.
//  - "properties": logs a line and returns 31 (see the note at the top).
//  - any other verb: 31 (no association).
Integer ShellExecute(std::string_view verb, std::string_view file, std::string_view params = {});

} // namespace rt
