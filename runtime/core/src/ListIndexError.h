// The error of an owned list (components, collection items) read outside its bounds.
#pragma once

#include "rt/Exceptions.h"

#include <string>

namespace rt {

[[noreturn]] inline void throwListIndexError(int index) {
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

} // namespace rt
