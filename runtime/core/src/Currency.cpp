#include <cmath>

#include "rt/Types.h"

namespace rt {

Currency Currency::fromDouble(double v) {
    // Round half away from zero to four decimals, as the platform stores currency values.
    return Currency{static_cast<std::int64_t>(std::llround(v * static_cast<double>(Scale)))};
}

} // namespace rt
