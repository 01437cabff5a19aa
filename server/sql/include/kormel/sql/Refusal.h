#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kormel::sql {

// A place in the statement text: byte offset from 0, line and column (in bytes) from 1.
struct SourcePos {
    std::size_t offset = 0;
    std::uint32_t line = 1;
    std::uint32_t column = 1;
};

// Why a text was refused and where; an empty reason means the text was accepted.
struct Refusal {
    SourcePos pos;
    std::string reason;

    bool refused() const { return !reason.empty(); }
};

} // namespace kormel::sql
