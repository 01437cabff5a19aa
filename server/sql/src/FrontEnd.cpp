/*
 * Runs a statement, a condition or an order-by list through the same three stages: parse under the
 * policy's limits, check against the policy, then render for the target. Each stage runs only
 * while no refusal has been recorded, so the first refusal stops all later stages.
 */
#include "kormel/sql/FrontEnd.h"

#include "kormel/sql/Checker.h"
#include "kormel/sql/Parser.h"

namespace kormel::sql {

Translation translateStatement(std::string_view text, const Policy& policy,
                               const RenderTarget& target) {
    Translation result;
    StatementResult parsed = parseStatement(text, policy.limits);
    result.refusal = std::move(parsed.refusal);
    if (!result.refusal.refused())
        result.refusal = checkStatement(parsed.statement, policy);
    if (!result.refusal.refused())
        result.rendered = renderStatement(parsed.statement, policy, target);
    return result;
}

Translation translateCondition(std::string_view text, const std::vector<std::string>& visibleNames,
                               const Policy& policy, const RenderTarget& target,
                               std::size_t firstParameter) {
    Translation result;
    ConditionResult parsed = parseCondition(text, policy.limits);
    result.refusal = std::move(parsed.refusal);
    if (!result.refusal.refused())
        result.refusal = checkCondition(parsed.condition.get(), visibleNames, policy);
    // An empty condition text parses to no expression. It is still checked with a null pointer,
    // but nothing is rendered, so the result can hold neither a refusal nor rendered text.
    if (!result.refusal.refused() && parsed.condition)
        result.rendered = renderCondition(*parsed.condition, policy, target, firstParameter);
    return result;
}

Translation translateOrderBy(std::string_view text, const std::vector<std::string>& visibleNames,
                             const Policy& policy, const RenderTarget& target,
                             std::size_t firstParameter) {
    Translation result;
    OrderResult parsed = parseOrderBy(text, policy.limits);
    result.refusal = std::move(parsed.refusal);
    if (!result.refusal.refused())
        result.refusal = checkOrderBy(parsed.items, visibleNames, policy);
    if (!result.refusal.refused())
        result.rendered = renderOrderBy(parsed.items, policy, target, firstParameter);
    return result;
}

} // namespace kormel::sql
