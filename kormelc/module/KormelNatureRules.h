#pragma once
// The accounts of a document type by its nature, as the window applies them (KormelNature.cpp
// holds the tables): the tools that read saved records without the window ask the same rules.

#include <string_view>
#include <vector>

namespace kc {

// The account fields of a document type, in the order the window's pages show them.
inline constexpr std::string_view KormelAccountFields[] = {"MB006", "MB007", "MB012", "MB013",
                                                           "MB008", "MB015", "MB014", "MB016"};

// The accounts a save of nature cannot do without, in the order a missing one is reported.
std::vector<std::string_view> NatureRequiredAccounts(std::string_view nature);
// Whether the window lets account field be entered for a record of nature.
bool NatureUsesAccount(std::string_view nature, std::string_view field);
// Whether nature is one of the document natures the window offers.
bool IsDocumentNature(std::string_view nature);

} // namespace kc
