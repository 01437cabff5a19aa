#include "kormel/store/ResultSet.h"

#include <algorithm>

namespace kormel::store {

std::size_t ResultSet::columnIndex(const std::string& name) const {
    return static_cast<std::size_t>(std::find(columns.begin(), columns.end(), name) -
                                    columns.begin());
}

} // namespace kormel::store
