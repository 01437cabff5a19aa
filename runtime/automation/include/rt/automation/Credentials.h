#pragma once
// The process's credential provider: the host registers one after the user logged in, and a
// socket connection asks it for the session ticket it sends in its handshake. One of the
// process-wide registries of the runtime; thread-safe.

#include <functional>

#include "rt/Types.h"

namespace rt {

// Answers the ticket for a connection to serverName at address:port (empty: no ticket).
using CredentialProvider =
    std::function<AnsiString(const AnsiString& address, int port, const AnsiString& serverName)>;

// Installs the provider, replacing any earlier one.
void SetCredentialProvider(CredentialProvider provider);
// Removes the provider; tickets are empty from then on.
void ClearCredentialProvider();
// The provider's ticket for that connection; empty when no provider is installed. A provider
// that raises lets the exception through (the connection attempt fails with it).
AnsiString CurrentTicket(const AnsiString& address, int port, const AnsiString& serverName);

} // namespace rt
