// The pick-list window service.

#include "F2WindowService.h"

#include <memory>
#include <string>

#include "Calculator.h"
#include "CalculatorWindow.h"
#include "CharacterWindow.h"
#include "PhraseWindow.h"
#include "PickWindow.h"
#include "rt/CodePage.h"
#include "rt/Exceptions.h"
#include "rt/SysUtils.h"
#include "rt/VariantItems.h"

namespace host {

using rt::Variant;

// Names are trimmed and matched case-insensitively, and the first matching column wins. With
// columns [CODE, NAME], the list "name, code" gives [row[1], row[0]]. An empty name ("A,,B" or a
// trailing comma) or an unknown one returns the whole row unchanged.
std::vector<Variant> OrderByFieldList(const std::vector<rt::AnsiString>& columns,
                                      const std::vector<Variant>& row, std::string_view fieldList) {
    std::vector<Variant> ordered;
    if (rt::Trim(fieldList).empty())
        return row;
    while (true) {
        const auto comma = fieldList.find(',');
        const rt::AnsiString name = rt::Trim(fieldList.substr(0, comma));
        std::size_t k = 0;
        while (k < columns.size() && !rt::SameText(columns[k], name))
            ++k;
        // k must also be inside the row, so a row shorter than the column list falls back to the
        // row as it is.
        if (name.empty() || k >= columns.size() || k >= row.size())
            return row;
        ordered.push_back(row[k]);
        if (comma == std::string_view::npos)
            break;
        fieldList.remove_prefix(comma + 1);
    }
    return ordered;
}

// F2GetData receives its request as one value. The raw methods receive the argument vector by
// reference, so they can write results back into it, as GetPhrase2 and ShowCharaters do.
TF2WindowService::TF2WindowService(std::shared_ptr<const HostContext> context)
    : m_context(std::move(context)) {
    method("F2GetData", &TF2WindowService::F2GetData);
    rawMethod("GetPhrase2", &TF2WindowService::GetPhrase2);
    rawMethod("ShowCharaters", &TF2WindowService::ShowCharaters);
    rawMethod("GetCalcValue", &TF2WindowService::GetCalcValue);
}

Variant TF2WindowService::F2GetData(const Variant& request) {
    // Only the table and the query number are required here. The other positions are read through
    // VarArrayItem.
    if (rt::VarArrayCount(request) < 2)
        throw rt::Exception("F2GetData needs a request array of at least [table, query number]");
    PickRequest pick;
    pick.Service = rt::VarToStr(rt::VarArrayItem(request, pickreq::Table));
    pick.Key = rt::VarToStr(rt::VarArrayItem(request, pickreq::Query));
    pick.Values = rt::VarArrayItem(request, pickreq::Values);
    pick.TypedText = rt::VarToStr(rt::VarArrayItem(request, pickreq::TypedText));
    const Variant multi = rt::VarArrayItem(request, pickreq::MultiSelect);
    // Only a genuine boolean true turns on multiple selection. A numeric 1 does not.
    pick.MultiSelect = multi.Type() == rt::varBoolean && multi.AsBoolean();
    pick.CompanyDB = rt::VarToStr(rt::VarArrayItem(request, pickreq::CompanyDB));
    // An empty company database in the request falls back to the one the host logged in with.
    if (pick.CompanyDB.empty())
        pick.CompanyDB = m_context->CompanyDB;
    const rt::AnsiString fieldList = rt::VarToStr(rt::VarArrayItem(request, pickreq::FieldList));

    std::unique_ptr<TfrmPickList> window = std::make_unique<TfrmPickList>(m_context, pick);
    if (window->ShowModal() != rt::mrOk)
        return Variant();
    // OK with no answered rows is treated like a cancel and returns Empty.
    const std::vector<std::vector<Variant>> chosen = window->AnsweredRows();
    if (chosen.empty())
        return Variant();
    std::vector<Variant> rows;
    for (const std::vector<Variant>& row : chosen) {
        const std::vector<Variant> values = OrderByFieldList(window->Columns(), row, fieldList);
        // Each row becomes its own variant array, and the answer is an array of those arrays, even
        // for a single row.
        rows.push_back(rt::VarArrayOf(std::span<const Variant>(values)));
    }
    return rt::VarArrayOf(std::span<const Variant>(rows));
}

Variant TF2WindowService::GetPhrase2(std::vector<Variant>& args) {
    // (user, company, window handle, &text) -> 0 with the chosen phrase in text; -1 when
    // cancelled or nothing is listed (text unchanged). Only the logged-in user's phrases are
    // listed, whoever the caller names.
    Variant* text = args.size() > 3 ? &args[3] : nullptr;
    TfrmPhrases window(m_context, text ? rt::VarToStr(*text) : "");
    // -1 is also returned when OK is pressed with no row chosen. The text argument is then left as
    // it was.
    if (window.ShowModal() != rt::mrOk || window.ChosenRow() < 0)
        return Variant(-1);
    if (text != nullptr)
        *text = Variant(window.ChosenPhrase());
    return Variant(0);
}

// Worked cases: asked 950 gives 950. Asked 0 with UICodePage "936" gives 936. Asked 1252 with
// UICodePage "1252" gives the system ANSI code page. A non-numeric request counts as 0.
rt::Cardinal TF2WindowService::AnswerCodePage(const Variant& asked) const {
    const int wanted = rt::VarIsNumeric(asked) ? asked.AsInteger() : 0;
    if (wanted == 936 || wanted == 950)
        return static_cast<rt::Cardinal>(wanted);
    if (m_context->UICodePage == "936" || m_context->UICodePage == "950")
        return static_cast<rt::Cardinal>(std::stoi(m_context->UICodePage));
    return rt::GetACP();
}

Variant TF2WindowService::ShowCharaters(std::vector<Variant>& args) {
    // (company, user, window handle, &code page, flag) -> the chosen character; Empty when
    // cancelled. The code page comes back as the one the character is in.
    const rt::Cardinal codePage = AnswerCodePage(args.size() > 3 ? args[3] : Variant());
    // The by-reference argument tells the caller which code page the answered bytes are in.
    if (args.size() > 3)
        args[3] = Variant(static_cast<rt::Integer>(codePage));
    TfrmCharacters window(codePage);
    if (window.ShowModal() != rt::mrOk || window.ChosenChar() < 0)
        return Variant();
    // The answer is the character's bytes in codePage, as kept by the window's round-trip check.
    return Variant(window.Char(window.ChosenChar()));
}

Variant TF2WindowService::GetCalcValue(std::vector<Variant>& args) {
    // (&expression, window handle): the expression's value as text; with no expression the
    // calculator window asks for one ("" when it is cancelled).
    const rt::AnsiString expression = args.empty() ? "" : rt::Trim(rt::VarToStr(args[0]));
    if (!expression.empty())
        return Variant(CalcValueText(expression));
    TfrmCalculator window;
    // A cancelled calculator answers an empty string, not Empty.
    if (window.ShowModal() != rt::mrOk)
        return Variant("");
    return Variant(window.Value());
}

} // namespace host
