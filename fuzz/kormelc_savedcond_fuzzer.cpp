// The saved condition reader on altered texts: it never fails other than by naming a fault, what
// it reads holds no separator or control character the window could not show, and what it read
// is written and read back to the same contents.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "query/SavedConditionText.h"

namespace {

bool holdsSeparator(std::string_view text) {
    return text.find_first_of(std::string_view("\x03\x07\x08", 3)) != std::string_view::npos;
}

bool same(const kc::SavedCondition& a, const kc::SavedCondition& b, int page) {
    if (a.topRows != b.topRows)
        return false;
    if (page == 0)
        return a.rows == b.rows;
    if (a.mainText != b.mainText || a.detail != b.detail || a.detailText != b.detailText ||
        a.sortItems.size() != b.sortItems.size())
        return false;
    for (std::size_t i = 0; i < a.sortItems.size(); ++i)
        if (a.sortItems[i].item != b.sortItems[i].item ||
            a.sortItems[i].descending != b.sortItems[i].descending)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const int page = data[0] % 4;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const kc::SavedConditionRead read = kc::ReadSavedCondition(page, text);
    if (page == 3) {
        if (read.ok())
            __builtin_trap();
        return 0;
    }
    const kc::SavedCondition& c = read.condition;
    if (c.topRows.find_first_not_of("0123456789") != std::string::npos)
        __builtin_trap();
    if (c.rows.size() > kc::MaxConditionRows)
        __builtin_trap();
    for (const kc::GridRow& row : c.rows)
        for (const rt::AnsiString& cell : row)
            for (char ch : cell)
                if (static_cast<unsigned char>(ch) < 0x20)
                    __builtin_trap();
    if (holdsSeparator(c.mainText) || holdsSeparator(c.detailText))
        __builtin_trap();
    for (const kc::SavedSortItem& item : c.sortItems)
        if (holdsSeparator(item.item) || item.item.find('\t') == std::string::npos)
            __builtin_trap();
    if (!read.ok())
        return 0;
    const kc::SavedConditionRead again =
        kc::ReadSavedCondition(page, kc::WriteSavedCondition(page, c));
    if (!again.ok() || !same(c, again.condition, page))
        __builtin_trap();
    return 0;
}
