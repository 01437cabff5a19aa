#pragma once
// The user's grid column layouts (".ugs" INI files, one per screen and user: a section per
// dataset, a key per field holding "index;width" and, for numbers, ";displayFormat"), and the
// shell's file properties.

#include <string_view>

#include "rt/Types.h"

namespace rt {
class TDataSet;
} // namespace rt

namespace kc {

// The file name extension of grid layouts.
inline constexpr std::string_view GridLayoutExt = ".ugs";

// The layouts' folder: "GridViewDataPath" of [Client Components] in the client launcher's INI
// file, else ClientPath + "c_Data\"; with a user folder, that folder and "\" below it.
rt::AnsiString GridLayoutFolder(std::string_view userFolder);
// The dataset's section: its name, or for "CDSBODY" datasets with a detail index of 0 or more,
// the index, "_" and the name.
rt::AnsiString GridLayoutSection(const rt::TDataSet* dataSet, int detailIndex);

// Applies the saved index, width and number format of each field; the user's file when it
// exists, else the shared one of the layouts' folder. A field's failure is skipped.
void LoadGridLayout(std::string_view userFolder, std::string_view layoutName, rt::TDataSet* dataSet,
                    int detailIndex);
// Writes the dataset's section anew into the user's file, creating its folders.
void SaveGridLayout(std::string_view userFolder, std::string_view layoutName, rt::TDataSet* dataSet,
                    int detailIndex);

// Shows the file's properties (name, folder, size, dates) in a window; when the file cannot
// be read, an error message saying why, and false.
bool ShowFileProperties(std::string_view fileName);

} // namespace kc
