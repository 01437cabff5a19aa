#pragma once
// The document of an unattended data import, handed to a maintenance window as its initial
// condition:
//
//   <dataimport headfields="MB001|MB002" bodyfields="TC001|TC002">
//     <record><head><row MB001="C0" MB002="1104"/></head>
//             <body><row TC001="..." TC002="..."/></body></record>
//     ...
//   </dataimport>
//
// Every child element of dataimport is one record (its name is free); head/row carries the
// record's values as attributes named by headfields, each element under body one detail row
// with the attributes named by bodyfields.

#include <string_view>
#include <vector>

#include "rt/Exceptions.h"
#include "rt/Types.h"

namespace kc {

// The text is no import document; the message says why and where.
class EImportDocument : public rt::Exception {
public:
    using rt::Exception::Exception;
};

struct TImportRecord {
    // The values in the order of the field lists (the process's code page).
    std::vector<rt::AnsiString> Head;
    std::vector<std::vector<rt::AnsiString>> Body;
    // Why this record cannot be imported ("" when it can): a record is refused on its own, so
    // the records before it are still imported.
    rt::AnsiString Problem;
};

struct TImportDocument {
    std::vector<rt::AnsiString> HeadFields;
    std::vector<rt::AnsiString> BodyFields;
    std::vector<TImportRecord> Records;
};

// Reads text (the process's code page). Raises EImportDocument when it is not XML, has no
// dataimport element, or names no head field or an empty one.
TImportDocument ParseImportDocument(std::string_view text);

} // namespace kc
