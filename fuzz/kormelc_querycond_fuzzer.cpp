// Condition grid rows as a restored saved condition fills them (field, operator, value and logic
// lines), and the same value on the advanced pages. Whatever the cells hold, a produced condition
// is the field's expression, one known operator, a value that is a bare number, a complete
// literal or a list of them, and one logic word: nothing typed may end up outside a literal.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "query/AdvancedCondition.h"
#include "query/GridCondition.h"

namespace {

// text with every complete '...' literal replaced by "L"; "" (never valid below) when a literal
// is left open.
std::string WithoutLiterals(std::string_view text, bool& open) {
    std::string rest;
    open = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\'') {
            rest += text[i];
            continue;
        }
        bool closed = false;
        for (++i; i < text.size(); ++i) {
            if (text[i] != '\'')
                continue;
            if (i + 1 < text.size() && text[i + 1] == '\'') {
                ++i;
                continue;
            }
            closed = true;
            break;
        }
        if (!closed)
            open = true;
        rest += 'L';
    }
    return rest;
}

bool IsNumber(std::string_view text) {
    if (text.empty())
        return false;
    for (const char c : text)
        if (std::string_view("0123456789.-+eE").find(c) == std::string_view::npos)
            return false;
    return true;
}

// One literal, one number, or a parenthesised list of them.
bool IsValue(std::string_view value) {
    if (value == "L" || IsNumber(value))
        return true;
    if (value.size() < 3 || value.front() != '(' || value.back() != ')')
        return false;
    value = value.substr(1, value.size() - 2);
    while (true) {
        const std::size_t comma = value.find(',');
        const std::string_view item = value.substr(0, comma);
        if (item != "L" && !IsNumber(item))
            return false;
        if (comma == std::string_view::npos)
            return true;
        value = value.substr(comma + 1);
    }
}

// text is expression, blank, operator, blank, value (and blank, logic word when withLogic),
// each value a bare number or a complete literal.
void CheckCondition(std::string_view text, std::string_view expression, bool withLogic) {
    if (text.substr(0, expression.size()) != expression)
        __builtin_trap();
    bool open = false;
    std::string rest = WithoutLiterals(text.substr(expression.size()), open);
    if (open || rest.empty() || rest[0] != ' ')
        __builtin_trap();
    rest.erase(0, 1);
    const std::size_t blank = rest.find(' ');
    if (blank == std::string::npos)
        __builtin_trap();
    const std::string op = rest.substr(0, blank);
    if (op != "like" && !kc::IsGridOperatorCode(op))
        __builtin_trap();
    std::string value = rest.substr(blank + 1);
    if (withLogic) {
        const std::size_t last = value.rfind(' ');
        if (last == std::string::npos)
            __builtin_trap();
        const std::string logic = value.substr(last + 1);
        if (logic != "AND" && logic != "OR")
            __builtin_trap();
        value.resize(last);
    }
    if (!IsValue(value))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    kc::GridRow row;
    std::size_t start = 0;
    for (std::size_t cell = 0; cell < row.size(); ++cell) {
        const std::size_t end = cell + 1 < row.size() ? bytes.find('\n', start) : bytes.size();
        row[cell] =
            std::string(bytes.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos || end == bytes.size()) {
            start = bytes.size();
            continue;
        }
        start = end + 1;
    }

    kc::TRecordInfoList catalogue;
    const struct {
        const char* caption;
        rt::TFieldType type;
        kc::FieldEntryKind entry;
        const char* pickList;
    } fields[] = {
        {"T", rt::ftString, kc::FieldEntryKind::Plain, "a\tx'y\nb\tB"},
        {"N", rt::ftFloat, kc::FieldEntryKind::Plain, ""},
        {"D", rt::ftString, kc::FieldEntryKind::Date, ""},
        {"M", rt::ftString, kc::FieldEntryKind::YearMonth, ""},
        {"I", rt::ftInteger, kc::FieldEntryKind::Date, ""},
    };
    for (const auto& field : fields) {
        kc::TRecordInfo info;
        info.FieldName = field.caption;
        info.Caption = field.caption;
        info.SqlExpr = std::string("A.") + field.caption;
        info.DataType = field.type;
        info.Entry = field.entry;
        info.PickList = field.pickList;
        catalogue.Add(std::move(info));
    }
    kc::GridConditionContext context;
    context.catalogue = &catalogue;
    context.operators = kc::DefaultGridOperators();
    context.dates = {static_cast<int>(size % 6), size % 2 ? "/" : "-"};

    const std::string condition = kc::RowCondition(row, context);
    if (!condition.empty()) {
        const kc::TRecordInfo* info = catalogue.FindCaption(condition.substr(2, 1));
        if (!info)
            __builtin_trap();
        CheckCondition(condition, info->SqlExpr, true);
    }
    const std::string where = kc::GridCondition({row, row}, context);
    if (condition.empty() != where.empty())
        __builtin_trap();

    const kc::AdvancedLineContext advanced{"A", "A.X, B.Y Z", 0};
    for (const rt::TFieldType type : {rt::ftString, rt::ftFloat}) {
        for (int op = 0; op < 9; ++op) {
            const auto line = kc::AdvancedLine({"F", "F", type, op, row[2]}, advanced);
            if (!line)
                continue;
            if (line->size() < 2 || line->front() != '(' || line->back() != ')')
                __builtin_trap();
            CheckCondition(std::string_view(*line).substr(1, line->size() - 2), "A.F", false);
        }
    }
    return 0;
}
