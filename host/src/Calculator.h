#pragma once
// The arithmetic the pick-list service's GetCalcValue evaluates.

#include <string_view>

#include "rt/Types.h"

namespace host {

// The value of text: numbers, + - * /, unary signs, parentheses and blanks. Raises
// rt::Exception naming the position of the first fault (and "Division by zero").
double EvaluateExpression(std::string_view text);

// EvaluateExpression's value as text (integers without decimals).
rt::AnsiString CalcValueText(std::string_view text);

} // namespace host
