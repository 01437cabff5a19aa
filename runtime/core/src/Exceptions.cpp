/*
 * Abort throws EAbort with a fixed message.
 */
#include "rt/Exceptions.h"

namespace rt {

void Abort() {
    throw EAbort("Operation aborted");
}

} // namespace rt
