#pragma once
// The application server inside the host process, for the address 127.0.0.1.

#include <string_view>

namespace host {

// Registers the server's login, named services, session and lookup objects for in-process
// creation on the SQLite folder storeFolder (raises when the folder cannot be opened).
void RegisterInProcessServer(std::string_view storeFolder);

} // namespace host

namespace host {

// Creates the demo company in the SQLite folder storeFolder unless it is there; true when it
// was created now.
bool InitDemoStore(std::string_view storeFolder);

} // namespace host

namespace host {

// The single number the query sql answers on the SQLite store in storeFolder, with the
// company's tables reachable as c_<company> (sql is in the process's code page). Raises with
// the store's message when it cannot be run or answers anything else.
long long StoreCount(std::string_view storeFolder, std::string_view company, std::string_view sql);

// Runs the one statement sql on the SQLite store in storeFolder, as StoreCount reads it, and
// returns the rows it changed: a script prepares its data with it. Raises with the store's
// message when the store refuses it.
long long StoreExecute(std::string_view storeFolder, std::string_view company,
                       std::string_view sql);

} // namespace host
