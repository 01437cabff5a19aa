#pragma once
// The completeness check of saved document types: which records' accounts break the rules of
// their nature (records that came in by import or straight into the database never passed the
// window's save check). The rules are the window's (KormelNatureRules.h).

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "rt/Types.h"
#include "rt/Variant.h"

namespace kc {

class TBrokers;

// The text of a field of one saved record.
using TRecordText = std::function<rt::AnsiString(std::string_view field)>;

// One saved document type whose accounts break its nature's rules.
struct TTypeFinding {
    rt::AnsiString Nature;
    rt::AnsiString Type;
    rt::AnsiString TypeName;
    // The nature is none the window offers.
    bool UnknownNature = false;
    // Accounts a save of the nature needs and the record lacks, in the order a save asks them.
    std::vector<std::string_view> Missing;
    // Accounts the record holds that its nature does not use (vouchers never read them).
    std::vector<std::string_view> Unused;
};

// What is wrong with one record; nullopt when its accounts satisfy its nature.
std::optional<TTypeFinding> CheckTypeAccounts(const TRecordText& record);

// The validator's query of every saved document type of the session's company: service
// "AJSMB", key "02", columns as SavedTypeColumns.
inline constexpr std::string_view SavedTypesService = "AJSMB";
inline constexpr std::string_view SavedTypesKey = "02";
inline constexpr std::string_view SavedTypeColumns[] = {"MB001", "MB002", "MB002C", "MB006",
                                                        "MB007", "MB012", "MB013",  "MB008",
                                                        "MB015", "MB014", "MB016"};

// The findings over rows answered by that query (an array of rows of SavedTypeColumns), in
// the rows' order.
std::vector<TTypeFinding> FindIncompleteTypes(const rt::Variant& rows);
// Asks the validator for every saved document type and checks them. A failed call is raised
// (the check must not report "all complete" for rows it never read).
std::vector<TTypeFinding> ReadIncompleteTypes(TBrokers& brokers);

} // namespace kc
