#pragma once
// Connection components: what a client dataset's RemoteServer points at. TCustomRemoteServer
// holds the application server's dispatch Variant and the Connected state with its events;
// descendants (the socket connection of the automation layer) connect in DoConnect.
// TLocalConnection serves an object installed in-process with SetAppServer.
//
// Deviations from the platform:
// - Connected set while loading from a layout takes effect in Loaded, after all properties.
// - The destructor does not disconnect through DoDisconnect (a base destructor cannot reach
//   the descendant's override) and fires no events; descendants that hold a link close it in
//   their own destructor.

#include "rt/Component.h"
#include "rt/Events.h"
#include "rt/Variant.h"

namespace rt {

class TCustomRemoteServer : public TComponent {
    RT_CLASS(TCustomRemoteServer, TComponent)
public:
    explicit TCustomRemoteServer(TComponent* owner = nullptr) : TComponent(owner) {}

    bool Connected() const { return GetConnected(); }
    // Connects (BeforeConnect, DoConnect, AfterConnect) or disconnects (BeforeDisconnect,
    // DoDisconnect, AfterDisconnect); setting the current state does nothing.
    void SetConnected(bool value);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }

    // The application server's dispatch Variant, connecting first when needed.
    Variant AppServer() { return GetServer(); }
    virtual Variant GetServer();
    // Installs an in-process application server object; no socket is involved.
    void SetAppServer(const Variant& appServer) { m_appServer = appServer; }

    void Loaded() override;

    TNotifyEvent BeforeConnect;
    TNotifyEvent AfterConnect;
    TNotifyEvent BeforeDisconnect;
    TNotifyEvent AfterDisconnect;

protected:
    virtual bool GetConnected() const { return m_connected; }
    // Establishes the link; the base accepts when an application server is installed and
    // raises EInvalidOperation otherwise.
    virtual void DoConnect();
    virtual void DoDisconnect() { m_connected = false; }
    // The installed server, without connecting.
    const Variant& InstalledServer() const { return m_appServer; }
    void SetConnectedState(bool connected) { m_connected = connected; }

private:
    Variant m_appServer;
    bool m_connected = false;
    // Connected as read from a layout, applied in Loaded.
    bool m_streamedConnected = false;
};

// A connection to an application server object living in this process.
class TLocalConnection : public TCustomRemoteServer {
    RT_CLASS(TLocalConnection, TCustomRemoteServer)
public:
    explicit TLocalConnection(TComponent* owner = nullptr) : TCustomRemoteServer(owner) {}
};

} // namespace rt
