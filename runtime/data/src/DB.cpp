/*
 * Turns database failures into thrown EDatabaseError exceptions and keeps a fixed list of field
 * type names.
 */
#include "rt/data/DB.h"

namespace rt {

// Every call throws, so a caller can end a failing check with it and never reach the lines after
// it.
void DatabaseError(std::string_view message) {
    throw EDatabaseError(AnsiString(message));
}

// The function-local static is built once, on first use, and lives until the program ends, so the
// reference handed back stays valid for every caller.
const std::vector<AnsiString>& FieldTypeNames() {
    static const std::vector<AnsiString> names = {
        "ftUnknown",    "ftString",     "ftSmallint", "ftInteger",     "ftWord",      "ftBoolean",
        "ftFloat",      "ftCurrency",   "ftBCD",      "ftDate",        "ftTime",      "ftDateTime",
        "ftBytes",      "ftVarBytes",   "ftAutoInc",  "ftBlob",        "ftMemo",      "ftGraphic",
        "ftFmtMemo",    "ftParadoxOle", "ftDBaseOle", "ftTypedBinary", "ftCursor",    "ftFixedChar",
        "ftWideString", "ftLargeint",   "ftADT",      "ftArray",       "ftReference", "ftDataSet",
        "ftOraBlob",    "ftOraClob",    "ftVariant",  "ftInterface",   "ftIDispatch", "ftGuid"};
    return names;
}

} // namespace rt
