/*
 * Reads and writes INI-style settings files through an ini::Document. TIniFile loads the file on
 * every read and reads, edits and rewrites it on each change, while TMemIniFile loads it once in
 * its constructor, edits that copy, and writes only on UpdateFile. TCustomIniFile builds the
 * integer, bool, float and date readers and writers on the subclasses' ReadString and WriteString,
 * and shares helpers that fill a TStrings and that save or throw EIniFileException. A missing file
 * reads as empty; an existing file that cannot be read also reads as empty through
 * ReadIniDocument, but makes TIniFile's writes fail.
 */
#include "rt/IniFiles.h"

#include <cerrno>
#include <optional>

#include "rt/DateUtils.h"
#include "rt/Exceptions.h"
#include "rt/FileUtils.h"
#include "rt/StringList.h"
#include "rt/SysUtils.h"

namespace rt {

namespace {

// The file's document; an empty one when the file does not exist, nullopt when it exists but
// cannot be read.
std::optional<ini::Document> readDocument(std::string_view fileName) {
    // A ReadFileBytes failure is classified by errno: ENOENT or ENOTDIR means there is no such
    // file, and any other error means it exists but cannot be read.
    const std::optional<AnsiString> bytes = ReadFileBytes(fileName);
    if (!bytes) {
        if (errno == ENOENT || errno == ENOTDIR)
            return ini::Document();
        return std::nullopt;
    }
    return ini::ParseText(*bytes).document;
}

// Fills strings between BeginUpdate and EndUpdate after clearing it.
template <class F> void refill(TStrings* strings, F&& fill) {
    if (!strings)
        return;
    // Clear and the fill run between BeginUpdate and EndUpdate. The catch ends the update before
    // rethrowing, so the list's updates stay balanced; a null list is ignored.
    strings->BeginUpdate();
    try {
        strings->Clear();
        fill();
    } catch (...) {
        strings->EndUpdate();
        throw;
    }
    strings->EndUpdate();
}

} // namespace

ini::Document ReadIniDocument(std::string_view fileName) {
    // Turns both failures into an empty document, so reads return their defaults.
    return readDocument(fileName).value_or(ini::Document());
}

// ---- TCustomIniFile ----

void TCustomIniFile::WriteError() const {
    throw EIniFileException("Unable to write to " + m_fileName);
}

ini::Document TCustomIniFile::LoadDocument() const {
    return ReadIniDocument(m_fileName);
}

void TCustomIniFile::SaveDocument(const ini::Document& doc) const {
    // Any result other than Written throws EIniFileException naming the file.
    if (WriteFileBytes(m_fileName, doc.Serialize()) != TFileWrite::Written)
        WriteError();
}

void TCustomIniFile::FillSection(const ini::Document& doc, std::string_view section,
                                 TStrings* strings) {
    refill(strings, [&] {
        for (const AnsiString& key : doc.KeyNames(section))
            strings->Add(key);
    });
}

void TCustomIniFile::FillSections(const ini::Document& doc, TStrings* strings) {
    refill(strings, [&] {
        for (const AnsiString& name : doc.SectionNames())
            strings->Add(name);
    });
}

void TCustomIniFile::FillSectionValues(const ini::Document& doc, std::string_view section,
                                       TStrings* strings) {
    refill(strings, [&] {
        for (const auto& [key, value] : doc.Entries(section))
            strings->Add(key + '=' + value);
    });
}

Integer TCustomIniFile::ReadInteger(std::string_view section, std::string_view key,
                                    Integer def) const {
    // An absent key reads as "", which StrToIntDef turns into def; text that is not an integer
    // gives def as well.
    return StrToIntDef(ReadString(section, key, ""), def);
}

void TCustomIniFile::WriteInteger(std::string_view section, std::string_view key, Integer value) {
    WriteString(section, key, IntToStr(value));
}

bool TCustomIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    // Any nonzero integer reads as true; text such as "yes" is not an integer and gives def.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

double TCustomIniFile::ReadFloat(std::string_view section, std::string_view key, double def) const {
    const AnsiString text = ReadString(section, key, "");
    double value = 0;
    // Empty text skips the parse and returns def.
    return !text.empty() && TryStrToFloat(text, value) ? value : def;
}

void TCustomIniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
    WriteString(section, key, FloatToStr(value));
}

TDateTime TCustomIniFile::ReadDate(std::string_view section, std::string_view key,
                                   TDateTime def) const {
    TDateTime value = 0;
    // An absent or unparsable value returns def; the time and date-time readers below do the same.
    return TryStrToDate(ReadString(section, key, ""), value) ? value : def;
}

TDateTime TCustomIniFile::ReadTime(std::string_view section, std::string_view key,
                                   TDateTime def) const {
    TDateTime value = 0;
    return TryStrToTime(ReadString(section, key, ""), value) ? value : def;
}

TDateTime TCustomIniFile::ReadDateTime(std::string_view section, std::string_view key,
                                       TDateTime def) const {
    TDateTime value = 0;
    return TryStrToDateTime(ReadString(section, key, ""), value) ? value : def;
}

void TCustomIniFile::WriteDate(std::string_view section, std::string_view key, TDateTime value) {
    WriteString(section, key, DateToStr(value));
}

void TCustomIniFile::WriteTime(std::string_view section, std::string_view key, TDateTime value) {
    WriteString(section, key, TimeToStr(value));
}

void TCustomIniFile::WriteDateTime(std::string_view section, std::string_view key,
                                   TDateTime value) {
    WriteString(section, key, DateTimeToStr(value));
}

bool TCustomIniFile::SectionExists(std::string_view section) const {
    // Built on the subclass's ReadSection, so for TIniFile it reads the file. A section with no
    // keys counts as absent.
    TStringList keys;
    ReadSection(section, &keys);
    return keys.Count() > 0;
}

bool TCustomIniFile::ValueExists(std::string_view section, std::string_view key) const {
    TStringList keys;
    ReadSection(section, &keys);
    return keys.IndexOf(key) >= 0;
}

// ---- TIniFile ----

AnsiString TIniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view def) const {
    // Loads and parses the whole file on every call.
    return LoadDocument().Value(section, key).value_or(AnsiString(def));
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    // Uses readDocument rather than LoadDocument, so an existing file that cannot be read throws
    // instead of being replaced by a document holding only this key. A missing file starts empty.
    std::optional<ini::Document> doc = readDocument(FileName());
    if (!doc || !doc->SetValue(section, key, value))
        WriteError();
    SaveDocument(*doc);
}

void TIniFile::ReadSection(std::string_view section, TStrings* strings) const {
    FillSection(LoadDocument(), section, strings);
}

void TIniFile::ReadSections(TStrings* strings) const {
    FillSections(LoadDocument(), strings);
}

void TIniFile::ReadSectionValues(std::string_view section, TStrings* strings) const {
    FillSectionValues(LoadDocument(), section, strings);
}

void TIniFile::EraseSection(std::string_view section) {
    std::optional<ini::Document> doc = readDocument(FileName());
    if (!doc)
        WriteError();
    // Saves only when something was erased, so erasing an absent section leaves the file
    // untouched; DeleteKey below works the same way.
    if (doc->EraseSection(section))
        SaveDocument(*doc);
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
    std::optional<ini::Document> doc = readDocument(FileName());
    if (!doc)
        WriteError();
    if (doc->DeleteKey(section, key))
        SaveDocument(*doc);
}

// ---- TMemIniFile ----

TMemIniFile::TMemIniFile(std::string_view fileName)
    : TCustomIniFile(fileName), m_doc(LoadDocument()) {}

AnsiString TMemIniFile::ReadString(std::string_view section, std::string_view key,
                                   std::string_view def) const {
    // Reads come from the document loaded in the constructor, so later changes to the file are not
    // seen.
    return m_doc.Value(section, key).value_or(AnsiString(def));
}

void TMemIniFile::WriteString(std::string_view section, std::string_view key,
                              std::string_view value) {
    if (!m_doc.SetValue(section, key, value))
        WriteError();
}

void TMemIniFile::ReadSection(std::string_view section, TStrings* strings) const {
    FillSection(m_doc, section, strings);
}

void TMemIniFile::ReadSections(TStrings* strings) const {
    FillSections(m_doc, strings);
}

void TMemIniFile::ReadSectionValues(std::string_view section, TStrings* strings) const {
    FillSectionValues(m_doc, section, strings);
}

void TMemIniFile::EraseSection(std::string_view section) {
    // The change stays in memory until UpdateFile, and the result is ignored, so nothing is thrown
    // here.
    m_doc.EraseSection(section);
}

void TMemIniFile::DeleteKey(std::string_view section, std::string_view key) {
    m_doc.DeleteKey(section, key);
}

void TMemIniFile::UpdateFile() {
    // Writes the whole in-memory document, throwing EIniFileException if the write fails.
    SaveDocument(m_doc);
}

} // namespace rt
