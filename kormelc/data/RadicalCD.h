#pragma once
// TdmRadical: the root data module of every maintenance window, here its connection part: the
// socket connection MIDAS to the application server, the lookup server's connection
// scLookUpData, the saved-condition dataset and the login through the form's broker.
//
// Address "127.0.0.1" means the servers live in this process: their objects are created by
// ProgID and installed in the connections, and no socket is opened. Any other address (another
// loopback address or a host name too) connects the sockets.

#include <string_view>

#include "rt/Variant.h"
#include "rt/ui/Forms.h"

namespace rt {
class TClientDataSet;
class TSimpleObjectBroker;
class TSocketConnection;
} // namespace rt

namespace kc {

class TBrokers;

// The address that selects the in-process servers.
inline constexpr std::string_view InProcessAddress = "127.0.0.1";
// The application server's ProgID created in-process, and the lookup server's.
inline constexpr std::string_view AppServerProgID = "DEDAD01O.Class1";
inline constexpr std::string_view LookupServerProgID = "F2WindowS.Class1";
// The launcher's default application server port.
inline constexpr int DefaultServerPort = 211;

// The address and port of the application server the launcher names: its first host and that
// host's port; "" and DefaultServerPort when it names none.
struct TServerAddress {
    rt::AnsiString Address;
    int Port = DefaultServerPort;
};
TServerAddress LauncherServerAddress();

// The root data module's connection to the servers.
class TdmRadical : public rt::TDataModule {
    RT_CLASS(TdmRadical, rt::TDataModule)
public:
    explicit TdmRadical(rt::TComponent* owner = nullptr);
    ~TdmRadical() override;

    // ---- Components (the layout's) ----
    // Present for layouts; the connections never use it.
    rt::TSimpleObjectBroker* SOB = nullptr;
    rt::TSocketConnection* MIDAS = nullptr;
    // Saved query conditions (provider "pvdConSave").
    rt::TClientDataSet* cdsSaveCondition = nullptr;
    rt::TSocketConnection* scLookUpData = nullptr;

    // ---- State ----
    // The application server's automation object after ConnectServer.
    rt::Variant AppServer;
    // The server's date, YYYYMMDD (RefreshServerDate).
    rt::AnsiString ServerDate;
    // Sent with the login; set at creation.
    bool ConnectFlag = true;
    // The form's broker; the form owns it.
    TBrokers* Brokers = nullptr;

    // Connects MIDAS, logs in with the broker's identity, loads the server settings into the
    // broker, then AfterConnect, the lookup server and OpenDataSets. True when the server
    // accepted the login. Connection and call errors propagate.
    virtual bool ConnectServer();
    // Connects scLookUpData to MIDAS's address and port; errors propagate.
    virtual bool ConnectLookupServer();
    // The descendants' step after the login; false here.
    virtual bool AfterConnect();
    // Opens the closed nested detail datasets of the module.
    virtual void OpenDataSets();
    // Posts a pending edit and applies the change log with no tolerated errors; true when no
    // change was refused. Descendants finalise the audit flag first.
    virtual bool ApplyDataSet(rt::TClientDataSet* dataSet);
    // ServerDate from the server's "TODAY", else the local date; nothing without a server.
    void RefreshServerDate();

    // The module's layout (object text).
    static std::string_view Layout();

private:
    void bindComponents();
};

} // namespace kc
