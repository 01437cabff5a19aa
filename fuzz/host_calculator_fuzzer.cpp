// The host's calculator: any text either evaluates to a finite value or is refused with
// rt::Exception; nothing else escapes and nesting cannot exhaust the stack.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Calculator.h"
#include "rt/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        if (!std::isfinite(host::EvaluateExpression(text)))
            std::abort();
    } catch (const rt::Exception&) {
    }
    return 0;
}
