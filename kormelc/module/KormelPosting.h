#pragma once
// The posting shape of a document type: the debit and credit lines a voucher generated under
// it carries, in voucher order (debits first), and the summary text of a line built from the
// chosen summary sources.
//
// A record's account goes on the side its meaning gives it: tax on purchases (MB007) is
// debited, payables (MB012) and purchase fees (MB013) credited, sale proceeds (MB008), sale
// tax (MB015) and the tax of a disposal (MB016) credited, disposal fees (MB014) debited. The
// counter account (MB006) stands against the asset: credited when the asset's value rises
// (acquisition, revaluation, adjustment), debited when it goes (scrapping) or is provided for
// (impairment). The asset's own accounts come from its category, a sale's receivable from the
// customer.

#include <functional>
#include <string_view>
#include <vector>

#include "rt/Types.h"

namespace kc {

enum class TPostingSide { Debit, Credit };

// Accounts a voucher takes from outside the document-type record.
enum class TOutsideAccount {
    None,                    // the record's own account (Field)
    Asset,                   // the asset's account (its category)
    AccumulatedDepreciation, // the category's accumulated depreciation
    DepreciationExpense,     // the category's depreciation expense
    ImpairmentProvision,     // the category's impairment provision
    ConstructionInProgress,  // the construction-in-progress account
    Receivable,              // the customer's receivable
};

struct TPostingLine {
    TPostingSide Side = TPostingSide::Debit;
    // The record's account field ("MB006"), "" for an account from outside.
    std::string_view Field;
    TOutsideAccount Outside = TOutsideAccount::None;
};

// The lines of a voucher of nature, for a record whose fields record answers: the outside
// accounts always, the record's accounts the nature uses when filled, or when the nature needs
// them (a missing one shows as a line without an account). Nothing for an unknown nature.
std::vector<TPostingLine>
PostingLines(std::string_view nature,
             const std::function<rt::AnsiString(std::string_view)>& record);

// Every line a nature's vouchers may carry, whatever the record holds.
std::vector<TPostingLine> NaturePostingShape(std::string_view nature);

// The summary text of sources (the digits of MB018 or MB022, in order): each digit's document
// datum, blank-separated; a digit without a datum adds nothing.
rt::AnsiString SummaryText(std::string_view sources,
                           const std::function<rt::AnsiString(char digit)>& datum);

} // namespace kc
