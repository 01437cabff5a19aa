#pragma once

#include <string>
#include <string_view>

#include "kormel/sql/Refusal.h"

namespace kormel::sql {

// The kinds of token the lexer produces.
enum class TokenKind {
    End,
    Identifier,       // plain word (keywords included), value upper-cased for matching
    QuotedIdentifier, // [name] or "name", value unquoted
    Integer,
    Decimal,
    String,    // 'text' or N'text', value unquoted with '' undone
    Company,   // $$, the session's company database followed by ".."
    Symbol,    // operators and punctuation, value is the symbol text
    Semicolon, // statement terminator
};

// One token; `text` is the raw spelling, `value` the meaning (see TokenKind).
struct Token {
    TokenKind kind = TokenKind::End;
    std::string_view text;
    std::string value;
    SourcePos pos;

    bool isWord(std::string_view upperWord) const {
        return kind == TokenKind::Identifier && value == upperWord;
    }
    bool isSymbol(std::string_view symbol) const {
        return kind == TokenKind::Symbol && value == symbol;
    }
};

} // namespace kormel::sql
