// The user's rights: the sets a form starts with and the server's POWER_DATA text.

#include <vector>

#include "forms/RadicalCF.h"

namespace kc {

namespace {

std::uint64_t range(int from, int to) {
    std::uint64_t bits = 0;
    for (int n = from; n <= to; ++n)
        bits |= PowerBit(n);
    return bits;
}

bool isYes(std::string_view piece) {
    return piece == "Y" || piece == "y";
}

// Piece 3: the right of each 1-based character position (0: none).
struct ActionFlag {
    int position;
    int yes;
    int readOnly;
};
constexpr ActionFlag actionFlags[] = {
    {2, power::Edit, 0},
    {3, power::Delete, 0},
    {4, 40, 0},
    {5, 41, 0},
    {6, power::Print, 0},
    {7, power::GroupAVisible, power::GroupAReadOnly},
    {8, power::GroupBVisible, power::GroupBReadOnly},
    {9, power::Add, 0},
    {10, 43, 0},
    {11, 44, 0},
    {12, 45, 0},
};

} // namespace

std::uint64_t InitialUserPowers() {
    return ~std::uint64_t{0} & ~range(15, 21) & ~range(60, 63);
}

std::uint64_t UnparsedUserPowers() {
    return range(15, 29);
}

std::uint64_t ParsePowerData(std::string_view powerData, std::uint64_t current) {
    if (powerData.empty())
        return current;
    std::vector<std::string_view> pieces;
    for (std::string_view rest = powerData;;) {
        const auto comma = rest.find(',');
        pieces.push_back(rest.substr(0, comma));
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    auto piece = [&](std::size_t i) { return i < pieces.size() ? pieces[i] : std::string_view(); };
    // The character at 1-based position of a piece, '\0' beyond its end.
    auto at = [](std::string_view text, int position) {
        return static_cast<std::size_t>(position) <= text.size()
                   ? text[static_cast<std::size_t>(position - 1)]
                   : '\0';
    };

    // The parsed text replaces the rights held before it, the page locks 15 to 29 included.
    std::uint64_t powers = range(0, 14) | PowerBit(power::Query);
    if (isYes(piece(1)))
        powers |= PowerBit(30);
    if (isYes(piece(2)))
        powers |= PowerBit(power::OwnerRecordRights);
    for (const ActionFlag& flag : actionFlags) {
        const char c = at(piece(3), flag.position);
        if (c == 'Y')
            powers |= PowerBit(flag.yes);
        else if (c == 'R' && flag.readOnly != 0)
            powers |= PowerBit(flag.readOnly);
    }
    for (int i = 1; i <= 7; ++i) {
        if (at(piece(4), i) == 'Y')
            powers |= PowerBit(45 + i);
        if (at(piece(5), i) == 'Y')
            powers |= PowerBit(52 + i);
    }
    return powers;
}

} // namespace kc
