/*
 * Holds one caller-gone check per thread; a CallerScope swaps in its check for its lifetime and
 * restores the previous one on destruction, so scopes nest.
 */
#include "rt/CallerGone.h"

#include <utility>

namespace rt {

namespace {

thread_local CallerGoneCheck currentCheck;

} // namespace

const CallerGoneCheck& CurrentCallerGoneCheck() {
    return currentCheck;
}

CallerScope::CallerScope(CallerGoneCheck check) : m_previous(std::move(currentCheck)) {
    currentCheck = std::move(check);
}

CallerScope::~CallerScope() {
    currentCheck = std::move(m_previous);
}

} // namespace rt
