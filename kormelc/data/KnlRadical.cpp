// Grid column layouts in ".ugs" files and the shell's file properties.

#include "data/KnlRadical.h"

#include <exception>
#include <memory>

#include "config/VantorIniC.h"
#include "lib/AlertLog.h"
#include "lib/StrUtils.h"
#include "rt/FileUtils.h"
#include "rt/IniFiles.h"
#include "rt/StringList.h"
#include "rt/SysUtils.h"
#include "rt/data/DataSet.h"
#include "rt/data/Field.h"
#include "rt/ui/Dialogs.h"
#include "rt/ui/FileProperties.h"

namespace kc {

using rt::AnsiString;

namespace {

// Stores and restores each dataset's field order, display width and numeric display format in
// INI-format layout files. sharedFolder reads the folder from the launcher's INI file, and
// withUser appends a user subfolder. LoadGridLayout prefers the user's file and falls back to the
// shared one, applying each "index;width[;format]" value through applyField. SaveGridLayout writes
// into GridLayoutFolder(userFolder) and rewrites the whole section. ShowFileProperties opens the
// shell properties window and shows an error dialog when it fails.
constexpr std::string_view componentsSection = "Client Components";
constexpr std::string_view gridPathKey = "GridViewDataPath";

// The configured folder without the user's part.
AnsiString sharedFolder() {
    const TVantorIniC ini;
    // The fallback also serves as the default for a missing key, so an INI file without
    // GridViewDataPath yields the same folder as having no INI file.
    const AnsiString fallback = ini.ClientPath() + "c_Data\\";
    if (ini.IniFileName().empty())
        return fallback;
    return rt::TIniFile(ini.IniFileName()).ReadString(componentsSection, gridPathKey, fallback);
}

AnsiString withUser(const AnsiString& folder, std::string_view userFolder) {
    if (userFolder.empty())
        return folder;
    return rt::IncludeTrailingBackslash(folder) + AnsiString(userFolder) + "\\";
}

// Index, width and, for numbers, display format of value "index;width;format".
void applyField(rt::TField* field, const AnsiString& value) {
    // Both numbers are parsed before any setter runs, so a throw from either leaves the field
    // unchanged. Example: "3;80;#,##0.00" gives index 3, width 80 and format "#,##0.00".
    const int index = rt::StrToInt(rt::Trim(GetDelimitedField(value, ";", 1)));
    const int width = rt::StrToInt(rt::Trim(GetDelimitedField(value, ";", 2)));
    field->SetDisplayWidth(width);
    if (auto* number = dynamic_cast<rt::TNumericField*>(field)) {
        // The format is everything after the second ';', so a format that itself contains ';'
        // stays whole. A value like "3;80" leaves the current format in place.
        const std::size_t first = value.find(';');
        const std::size_t second =
            first == AnsiString::npos ? AnsiString::npos : value.find(';', first + 1);
        const AnsiString format =
            second == AnsiString::npos ? AnsiString() : value.substr(second + 1);
        if (!format.empty())
            number->SetDisplayFormat(format);
    }
    field->SetIndex(index);
}

} // namespace

AnsiString GridLayoutFolder(std::string_view userFolder) {
    return withUser(sharedFolder(), userFolder);
}

AnsiString GridLayoutSection(const rt::TDataSet* dataSet, int detailIndex) {
    const AnsiString name = dataSet->Name();
    // Example: dataset "cdsBody2" with detailIndex 1 gives "1_cdsBody2". A detailIndex of -1, or a
    // name without CDSBODY in any case, gives the bare name.
    if (detailIndex >= 0 && rt::UpperCase(name).find("CDSBODY") != AnsiString::npos)
        return rt::IntToStr(detailIndex) + "_" + name;
    return name;
}

void LoadGridLayout(std::string_view userFolder, std::string_view layoutName, rt::TDataSet* dataSet,
                    int detailIndex) {
    if (!dataSet)
        return;
    const AnsiString shared = sharedFolder();
    const AnsiString fileName = AnsiString(layoutName) + AnsiString(GridLayoutExt);
    AnsiString path = withUser(shared, userFolder) + fileName;
    // The user's file is used only when a user folder is given and that file exists; otherwise the
    // shared file of the same name is used.
    if (userFolder.empty() || !rt::FileExists(path))
        path = shared + fileName;
    const rt::TMemIniFile ini(path);
    auto lines = std::make_unique<rt::TStringList>();
    ini.ReadSectionValues(GridLayoutSection(dataSet, detailIndex), lines.get());
    for (int i = 0; i < lines->Count(); ++i) {
        // Keys are field names. Keys for fields the dataset no longer has, and empty values, are
        // ignored.
        rt::TField* field = dataSet->FindField(lines->Names(i));
        const AnsiString value = lines->ValueFromIndex(i);
        if (!field || value.empty())
            continue;
        // A field whose entry cannot be read keeps its place.
        try {
            applyField(field, value);
        } catch (const std::exception& e) {
            // A bad entry is logged with the file path and the raw line, and the loop continues
            // with the next field.
            WriteCaught("knlRadical-90", "grid layout " + path + ", " + lines->Strings(i), e);
        }
    }
}

void SaveGridLayout(std::string_view userFolder, std::string_view layoutName, rt::TDataSet* dataSet,
                    int detailIndex) {
    if (!dataSet)
        return;
    const AnsiString folder = GridLayoutFolder(userFolder);
    // Created first so that a new user's file can be written.
    rt::ForceDirectories(folder);
    rt::TMemIniFile ini(folder + AnsiString(layoutName) + AnsiString(GridLayoutExt));
    const AnsiString section = GridLayoutSection(dataSet, detailIndex);
    // Erasing the section drops keys of fields that no longer exist; every current field is then
    // written afresh.
    ini.EraseSection(section);
    for (int i = 0; i < dataSet->FieldCount(); ++i) {
        const rt::TField* field = dataSet->Fields()->Fields(i);
        // Example: a numeric field at index 2 with width 12 and format "0.00" is stored as
        // "2;12;0.00", the form applyField reads back. Other fields get no third part.
        AnsiString value = rt::IntToStr(field->Index()) + ";" + rt::IntToStr(field->DisplayWidth());
        if (const auto* number = dynamic_cast<const rt::TNumericField*>(field))
            value += ";" + number->DisplayFormat();
        ini.WriteString(section, field->FieldName(), value);
    }
    // The writes made above reach the file only here.
    ini.UpdateFile();
}

bool ShowFileProperties(std::string_view fileName) {
    AnsiString reason;
    // On failure the runtime call fills reason, which then ends the error message.
    if (rt::ShowFileProperties(fileName, &reason))
        return true;
    rt::MessageDlg("Cannot show the properties of " + AnsiString(fileName) + ": " + reason,
                   rt::mtError, {rt::mbOK});
    return false;
}

} // namespace kc
