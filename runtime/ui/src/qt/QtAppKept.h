// A store kept for the life of the Qt application.

#pragma once

#include <QCoreApplication>

namespace rt::qt {

// The one Store of its type, cleared (Store::clear) when the application goes: what such stores
// keep, fonts and laid-out texts, holds font engines that must not outlive the application.
template <typename Store> Store& AppKept() {
    static Store kept;
    static const bool hooked = [] {
        qAddPostRoutine([] { kept.clear(); });
        return true;
    }();
    (void)hooked;
    return kept;
}

} // namespace rt::qt
