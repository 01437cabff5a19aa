// The pick-list window service.

#include "F2WindowService.h"

#include <memory>

#include "Calculator.h"
#include "PickWindow.h"
#include "rt/Exceptions.h"
#include "rt/SysUtils.h"

namespace host {

using rt::Variant;

namespace {

Variant element(const Variant& request, int index) {
    const int at = rt::VarArrayLowBound(request, 1) + index;
    return at <= rt::VarArrayHighBound(request, 1) ? request.GetElement({at}) : Variant();
}

} // namespace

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
        if (name.empty() || k >= columns.size() || k >= row.size())
            return row;
        ordered.push_back(row[k]);
        if (comma == std::string_view::npos)
            break;
        fieldList.remove_prefix(comma + 1);
    }
    return ordered;
}

TF2WindowService::TF2WindowService(std::shared_ptr<const HostContext> context)
    : m_context(std::move(context)) {
    method("F2GetData", &TF2WindowService::F2GetData);
    rawMethod("GetPhrase2", &TF2WindowService::GetPhrase2);
    rawMethod("ShowCharaters", &TF2WindowService::ShowCharaters);
    rawMethod("GetCalcValue", &TF2WindowService::GetCalcValue);
}

Variant TF2WindowService::F2GetData(const Variant& request) {
    if (!rt::VarIsArray(request) || rt::VarArrayDimCount(request) != 1 ||
        rt::VarArrayHighBound(request, 1) - rt::VarArrayLowBound(request, 1) + 1 < 2)
        throw rt::Exception("F2GetData needs a request array of at least [table, query number]");
    PickRequest pick;
    pick.Service = rt::VarToStr(element(request, pickreq::Table));
    pick.Key = rt::VarToStr(element(request, pickreq::Query));
    pick.Values = element(request, pickreq::Values);
    pick.TypedText = rt::VarToStr(element(request, pickreq::TypedText));
    pick.CompanyDB = rt::VarToStr(element(request, pickreq::CompanyDB));
    if (pick.CompanyDB.empty())
        pick.CompanyDB = m_context->CompanyDB;
    const rt::AnsiString fieldList = rt::VarToStr(element(request, pickreq::FieldList));

    std::unique_ptr<TfrmPickList> window = std::make_unique<TfrmPickList>(m_context, pick);
    if (window->ShowModal() != rt::mrOk)
        return Variant();
    const int chosen = window->ChosenRow();
    if (chosen < 0)
        return Variant();
    const std::vector<Variant> values =
        OrderByFieldList(window->Columns(), window->Row(chosen), fieldList);
    return rt::VarArrayOf({rt::VarArrayOf(std::span<const Variant>(values))});
}

namespace {
[[noreturn]] void notAvailable(std::string_view name) {
    throw rt::Exception(std::string(name) + " is not available in this host yet");
}
} // namespace

Variant TF2WindowService::GetPhrase2(std::vector<Variant>&) {
    notAvailable("GetPhrase2");
}
Variant TF2WindowService::ShowCharaters(std::vector<Variant>&) {
    notAvailable("ShowCharaters");
}
Variant TF2WindowService::GetCalcValue(std::vector<Variant>& args) {
    // (&expression, window handle): the expression's value as text.
    if (args.empty())
        throw rt::Exception("GetCalcValue needs an expression");
    return Variant(CalcValueText(rt::Trim(rt::VarToStr(args[0]))));
}

} // namespace host
