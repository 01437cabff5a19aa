#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kormel/sql/Policy.h"
#include "kormel/sql/Refusal.h"
#include "kormel/sql/Renderer.h"

namespace kormel::sql {

// The backend text for a client text, or why the client text was refused.
struct Translation {
    Rendered rendered;
    Refusal refusal;
};

// Parse, check and render one statement of the simple-SQL or transaction service.
Translation translateStatement(std::string_view text, const Policy& policy,
                               const RenderTarget& target);

// Parse, check and render the condition of a data request (blank gives an empty text).
Translation translateCondition(std::string_view text, const std::vector<std::string>& visibleNames,
                               const Policy& policy, const RenderTarget& target,
                               std::size_t firstParameter = 1);

// Parse, check and render the sort list of a data request (blank gives an empty text).
Translation translateOrderBy(std::string_view text, const std::vector<std::string>& visibleNames,
                             const Policy& policy, const RenderTarget& target,
                             std::size_t firstParameter = 1);

} // namespace kormel::sql
