#pragma once
// Where a form's settings document comes from: the application server's GetFormat, which
// answers the stored document of the session's user for a company and program.

#include <memory>
#include <string_view>

#include "config/MT_Doc.h"
#include "rt/Variant.h"

namespace kc {

// What reading the user's settings gave: always a document (the empty one when the server has
// none or its text could not be used), and the reason when something failed.
struct TMTDocLoad {
    std::unique_ptr<TMT_Doc> Doc;
    rt::AnsiString Failure;
};

// Asks appServer (the application server's automation object) GetFormat(companyID, progID),
// takes the answer as code page 936 text and loads it. An empty answer gives the empty
// document; a failing call or an unreadable answer gives the empty document with the reason.
TMTDocLoad LoadUserSettingsDoc(const rt::Variant& appServer, std::string_view companyID,
                               std::string_view progID);

} // namespace kc
