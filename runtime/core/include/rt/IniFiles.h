#pragma once
// INI files with the platform's TIniFile / TMemIniFile interface and the reading rules of the
// Windows profile functions (see IniParser.h for the line rules). Bytes are kept as they are;
// file names may be composed with '\\'.
//
// TIniFile reads the file anew for every call, so it sees changes made by others, and writes
// the whole file back for every change (lines end with CRLF). A missing file reads as empty.
// TMemIniFile reads the file once and writes it on UpdateFile.
//
// Platform rules kept on purpose:
// - ReadInteger uses StrToIntDef: decimal, "$FF" or "0xFF" hex; other text gives the default;
// - ReadBool is ReadInteger(...) != 0; WriteBool writes "1" / "0";
// - SectionExists is true only for a section with at least one key;
// - ReadSection / ReadSections / ReadSectionValues clear the list first.
// Deliberate differences:
// - a file name without a folder is relative to the current folder (Windows: its own folder);
// - values are not cut at 2047 bytes;
// - ReadSections lists each name once; writes that cannot read back raise EIniFileException;
// - TMemIniFile reads with the same rules as TIniFile (quotes removed, comments kept on write).

#include <string_view>

#include "rt/IniParser.h"
#include "rt/Types.h"

namespace rt {

class TStrings;

// The parsed text of a file (name may use '\\'); empty when the file is missing or unreadable.
ini::Document ReadIniDocument(std::string_view fileName);

// The interface shared by TIniFile and TMemIniFile.
class TCustomIniFile {
public:
    explicit TCustomIniFile(std::string_view fileName) : m_fileName(fileName) {}
    virtual ~TCustomIniFile() = default;
    TCustomIniFile(const TCustomIniFile&) = delete;
    TCustomIniFile& operator=(const TCustomIniFile&) = delete;

    // The file name as given.
    const AnsiString& FileName() const { return m_fileName; }

    // The value of key in section, or def when there is none.
    virtual AnsiString ReadString(std::string_view section, std::string_view key,
                                  std::string_view def) const = 0;
    // Sets key in section, creating both (and the file) when missing; EIniFileException
    // "Unable to write to <file>" on failure.
    virtual void WriteString(std::string_view section, std::string_view key,
                             std::string_view value) = 0;
    // The keys of section, in file order.
    virtual void ReadSection(std::string_view section, TStrings* strings) const = 0;
    // The section names, in file order.
    virtual void ReadSections(TStrings* strings) const = 0;
    // "key=value" lines of section.
    virtual void ReadSectionValues(std::string_view section, TStrings* strings) const = 0;
    virtual void EraseSection(std::string_view section) = 0;
    virtual void DeleteKey(std::string_view section, std::string_view key) = 0;
    // Writes pending changes (only TMemIniFile has any).
    virtual void UpdateFile() = 0;

    Integer ReadInteger(std::string_view section, std::string_view key, Integer def) const;
    void WriteInteger(std::string_view section, std::string_view key, Integer value);
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;
    void WriteBool(std::string_view section, std::string_view key, bool value);
    // StrToFloat of the value; def when missing or not a number.
    double ReadFloat(std::string_view section, std::string_view key, double def) const;
    void WriteFloat(std::string_view section, std::string_view key, double value);
    // StrToDate / StrToTime / StrToDateTime of the value; def when missing or not valid.
    TDateTime ReadDate(std::string_view section, std::string_view key, TDateTime def) const;
    TDateTime ReadTime(std::string_view section, std::string_view key, TDateTime def) const;
    TDateTime ReadDateTime(std::string_view section, std::string_view key, TDateTime def) const;
    // Writes DateToStr / TimeToStr / DateTimeToStr of value.
    void WriteDate(std::string_view section, std::string_view key, TDateTime value);
    void WriteTime(std::string_view section, std::string_view key, TDateTime value);
    void WriteDateTime(std::string_view section, std::string_view key, TDateTime value);
    // True when the section has at least one key.
    bool SectionExists(std::string_view section) const;
    // True when the section has that key.
    bool ValueExists(std::string_view section, std::string_view key) const;

protected:
    // Fills strings from a document, as the Read* functions do.
    static void FillSection(const ini::Document& doc, std::string_view section, TStrings* strings);
    static void FillSections(const ini::Document& doc, TStrings* strings);
    static void FillSectionValues(const ini::Document& doc, std::string_view section,
                                  TStrings* strings);
    // The document of the file; an empty one when the file is missing or unreadable.
    ini::Document LoadDocument() const;
    // Writes doc to the file; EIniFileException "Unable to write to <file>" on failure.
    void SaveDocument(const ini::Document& doc) const;
    [[noreturn]] void WriteError() const;

private:
    AnsiString m_fileName;
};

// An INI file read and written on every call, like the Windows profile functions.
class TIniFile : public TCustomIniFile {
public:
    explicit TIniFile(std::string_view fileName) : TCustomIniFile(fileName) {}

    AnsiString ReadString(std::string_view section, std::string_view key,
                          std::string_view def) const override;
    void WriteString(std::string_view section, std::string_view key,
                     std::string_view value) override;
    void ReadSection(std::string_view section, TStrings* strings) const override;
    void ReadSections(TStrings* strings) const override;
    void ReadSectionValues(std::string_view section, TStrings* strings) const override;
    void EraseSection(std::string_view section) override;
    void DeleteKey(std::string_view section, std::string_view key) override;
    // Nothing to do: every change is already written.
    void UpdateFile() override {}
};

// An INI file read once into memory; changes reach the file on UpdateFile.
class TMemIniFile : public TCustomIniFile {
public:
    explicit TMemIniFile(std::string_view fileName);

    AnsiString ReadString(std::string_view section, std::string_view key,
                          std::string_view def) const override;
    void WriteString(std::string_view section, std::string_view key,
                     std::string_view value) override;
    void ReadSection(std::string_view section, TStrings* strings) const override;
    void ReadSections(TStrings* strings) const override;
    void ReadSectionValues(std::string_view section, TStrings* strings) const override;
    void EraseSection(std::string_view section) override;
    void DeleteKey(std::string_view section, std::string_view key) override;
    void UpdateFile() override;

    // Drops the contents.
    void Clear() { m_doc = ini::Document(); }
    // The file's text as it would be written.
    AnsiString Text() const { return m_doc.Serialize(); }
    // Replaces the contents by text; TStrings::Text of the platform's GetStrings/SetStrings.
    void SetText(std::string_view text) { m_doc = ini::ParseText(text).document; }

private:
    ini::Document m_doc;
};

} // namespace rt
