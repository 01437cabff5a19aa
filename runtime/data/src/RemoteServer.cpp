// Connection components: Connected state, its events, and the installed server.
#include "rt/data/RemoteServer.h"

#include "rt/Exceptions.h"
#include "rt/TypInfo.h"

namespace rt {

// Publishes Connected as a boolean with default 0, read and written through Connected and
// SetConnected, together with the four notify events.
RT_REGISTER_CLASS(TCustomRemoteServer, [](ClassBuilder<TCustomRemoteServer>& b) {
    b.boolean(
         "Connected", [](const TCustomRemoteServer& s) { return s.Connected(); },
         [](TCustomRemoteServer& s, bool v) { s.SetConnected(v); })
        .SetDefault(0);
    b.event("BeforeConnect", &TCustomRemoteServer::BeforeConnect);
    b.event("AfterConnect", &TCustomRemoteServer::AfterConnect);
    b.event("BeforeDisconnect", &TCustomRemoteServer::BeforeDisconnect);
    b.event("AfterDisconnect", &TCustomRemoteServer::AfterDisconnect);
})

RT_REGISTER_CLASS(TLocalConnection)

void TCustomRemoteServer::SetConnected(bool value) {
    // While streaming in, the value is only remembered; Loaded applies it once the other
    // properties, such as the server, are set.
    if (ComponentState().Contains(csLoading)) {
        m_streamedConnected = value;
        return;
    }
    // Setting the current state again fires no events.
    if (value == GetConnected())
        return;
    if (value) {
        // If DoConnect throws, AfterConnect is not fired and the state is unchanged, so listeners
        // see BeforeConnect alone.
        BeforeConnect(this);
        DoConnect();
        AfterConnect(this);
    } else {
        BeforeDisconnect(this);
        DoDisconnect();
        AfterDisconnect(this);
    }
}

void TCustomRemoteServer::Loaded() {
    TComponent::Loaded();
    if (m_streamedConnected)
        SetConnected(true);
}

// Reading the server connects first, so it throws when none is installed.
Variant TCustomRemoteServer::GetServer() {
    SetConnected(true);
    return m_appServer;
}

void TCustomRemoteServer::DoConnect() {
    // Connecting needs an installed server variant; the message names the component, or its class
    // when it has no name.
    if (VarIsEmptyOrNull(m_appServer))
        throw EInvalidOperation("No application server available for " +
                                (Name().empty() ? ClassName() : Name()));
    m_connected = true;
}

} // namespace rt
