#pragma once
// The login dialog shown when the command line names no user or password.

#include "CommandLine.h"

namespace host {

// Asks for user, password and company through the modal door; false when cancelled.
bool AskLogin(HostOptions& options);

} // namespace host
