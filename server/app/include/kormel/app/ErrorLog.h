#pragma once
// The server's own failures in detail (SQL text, schema names, backend messages) go to the
// server's log; a client only learns that the request failed.

#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace kormel::app {

// Where detailed failures are written; nullptr restores the default (the kormel.server log
// category). Process-wide, thread-safe.
void setErrorLog(std::function<void(const std::string&)> log);

// Writes one line to the error log.
void logError(std::string_view text);

// Logs "<place>: <what>" and answers the text a client may see instead.
std::string hiddenError(std::string_view place, const std::exception& e);

} // namespace kormel::app
