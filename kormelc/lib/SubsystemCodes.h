#pragma once
// The ERP's subsystem codes with their Chinese display names ("name(CODE)"), and the group
// identifiers "Sys01".."Sys11". Reference data for the other modules of the suite.

#include <array>
#include <string_view>

namespace kc {

// One subsystem: its three-letter code and its display name.
struct TSubsystemCode {
    std::string_view Code;
    std::string_view Caption;
};

// The group identifiers "Sys01" to "Sys11".
extern const std::array<std::string_view, 11> SubsystemGroups;
// The core subsystems, in the suite's order.
extern const std::array<TSubsystemCode, 31> SubsystemCodes;
// The extension subsystems, in the suite's order.
extern const std::array<TSubsystemCode, 21> ExtraSubsystemCodes;

// The display name of a code from either list; "" when unknown.
std::string_view SubsystemCaption(std::string_view code);

} // namespace kc
