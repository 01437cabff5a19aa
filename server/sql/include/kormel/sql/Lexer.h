#pragma once

#include <string_view>
#include <vector>

#include "kormel/sql/Refusal.h"
#include "kormel/sql/Token.h"

namespace kormel::sql {

// Tokens of a whole text, or the first lexical fault. The last token is always End.
struct LexResult {
    std::vector<Token> tokens;
    Refusal refusal;
};

// Splits a T-SQL text into tokens; comments count as blanks. Never throws on bad input.
LexResult tokenize(std::string_view text);

// Position (line, column) of a byte offset in text.
SourcePos positionOf(std::string_view text, std::size_t offset);

} // namespace kormel::sql
