// The root data module's connection to the application server and the lookup server.

#include "data/RadicalCD.h"

#include <vector>

#include "config/VantorIniC.h"
#include "data/Brokers.h"
#include "lib/PropUtils.h"
#include "rt/DateUtils.h"
#include "rt/Dispatch.h"
#include "rt/Exceptions.h"
#include "rt/TypInfo.h"
#include "rt/VariantItems.h"
#include "rt/automation/ComObj.h"
#include "rt/automation/SocketConnection.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/FieldTypes.h"

namespace kc {

using rt::AnsiString;
using rt::Variant;

// Connects the root data module to the application server and to the lookup server. The
// registration publishes the field handlers and helpers by name so that layout text can bind them.
// The constructor loads the layout, which creates the broker, both socket connections and the
// saved-condition dataset; bindComponents then fetches them into members. ConnectServer takes the
// address from the launcher, attaches MIDAS through connect and sends a six-element login. It
// stores the server settings in the broker, connects the lookup server to the same host and port,
// calls AfterConnect and opens the nested datasets. RefreshServerDate later queries the connected
// AppServer.
RT_REGISTER_CLASS(TdmRadical, [](rt::ClassBuilder<TdmRadical>& b) {
    // The field handlers, bound to fields by name.
    b.method<&TdmRadical::TimeFieldEditMask>("TimeFieldEditMask");
    b.method<&TdmRadical::TimeFieldGetText>("TimeFieldGetText");
    b.method<&TdmRadical::TimeFieldSetText>("TimeFieldSetText");
    b.method<&TdmRadical::TimeFieldValidate>("TimeFieldValidate");
    b.method<&TdmRadical::DayFieldEditMask>("DayFieldEditMask");
    b.method<&TdmRadical::DayFieldSetText>("DayFieldSetText");
    b.method<&TdmRadical::DayFieldValidate>("DayFieldValidate");
    b.method<&TdmRadical::MonthFieldEditMask>("MonthFieldEditMask");
    b.method<&TdmRadical::MonthFieldSetText>("MonthFieldSetText");
    b.method<&TdmRadical::MonthFieldValidate>("MonthFieldValidate");
    b.method<&TdmRadical::DateFieldEditMask>("DateFieldEditMask");
    b.method<&TdmRadical::DateFieldGetText>("DateFieldGetText");
    b.method<&TdmRadical::DateFieldSetText>("DateFieldSetText");
    b.method<&TdmRadical::DateFieldValidate>("DateFieldValidate");
    b.method<&TdmRadical::MDFieldEditMask>("MDFieldEditMask");
    b.method<&TdmRadical::MDFieldGetText>("MDFieldGetText");
    b.method<&TdmRadical::MDFieldSetText>("MDFieldSetText");
    b.method<&TdmRadical::MDFieldValidate>("MDFieldValidate");
    b.method<&TdmRadical::YMFieldEditMask>("YMFieldEditMask");
    b.method<&TdmRadical::YMFieldGetText>("YMFieldGetText");
    b.method<&TdmRadical::YMFieldSetText>("YMFieldSetText");
    b.method<&TdmRadical::YMFieldValidate>("YMFieldValidate");
    b.method<&TdmRadical::YearFieldEditMask>("YearFieldEditMask");
    b.method<&TdmRadical::YearFieldGetText>("YearFieldGetText");
    b.method<&TdmRadical::YearFieldSetText>("YearFieldSetText");
    b.method<&TdmRadical::PercentFieldEditMask>("PercentFieldEditMask");
    b.method<&TdmRadical::PercentFieldGetText>("PercentFieldGetText");
    b.method<&TdmRadical::PercentFieldSetText>("PercentFieldSetText");
    b.method<&TdmRadical::SecondFieldEditMask>("SecondFieldEditMask");
    b.method<&TdmRadical::SecondFldGetText>("SecondFldGetText");
    b.method<&TdmRadical::SecondFldSetText>("SecondFldSetText");
    b.method<&TdmRadical::DateTimeFieldGetText>("DateTimeFieldGetText");
    b.method<&TdmRadical::NumberFieldDisplayFormat>("NumberFieldDisplayFormat");
    b.method<&TdmRadical::NumberFieldEditFormat>("NumberFieldEditFormat");
    b.method<&TdmRadical::DOGetText>("DOGetText");
    b.method<&TdmRadical::DOSetText>("DOSetText");
    b.method<&TdmRadical::BarCodeFieldSetText>("BarCodeFieldSetText");
    b.method<&TdmRadical::CustomerFieldSetText>("CustomerFieldSetText");
    b.method<&TdmRadical::ProviderFieldSetText>("ProviderFieldSetText");
    b.method<&TdmRadical::CostFieldSetText>("CostFieldSetText");
    b.method<&TdmRadical::SetAuditLabels>("SetAuditLabels");
    b.method<&TdmRadical::BindCodeConversion>("BindCodeConversion");
    b.method<&TdmRadical::ShowAuditColumns>("ShowAuditColumns");
})

namespace {

// Object text parsed by LoadLayout in the constructor; the object names must match the names
// bindComponents looks up. cdsSaveCondition is indexed on NCONDITION, CREATOR and PROGRAMME and
// fetches through provider pvdConSave on MIDAS.
constexpr std::string_view radicalLayout = R"(object dmRadical: TdmRadical
  object SOB: TSimpleObjectBroker
  end
  object MIDAS: TSocketConnection
    SupportCallbacks = False
  end
  object cdsSaveCondition: TClientDataSet
    IndexDefs = <
      item
        Name = 'Index1'
        Fields = 'NCONDITION;CREATOR;PROGRAMME'
      end>
    IndexName = 'Index1'
    ProviderName = 'pvdConSave'
    RemoteServer = MIDAS
    StoreDefs = True
  end
  object scLookUpData: TSocketConnection
    Address = '127.0.0.1'
    ServerGUID = '{BB19C8CE-93C6-11D2-B924-0080C8938389}'
    ServerName = 'F2WindowS.Class1'
    SupportCallbacks = False
  end
end
)";

// Points a connection at address and port; "127.0.0.1" installs the object of progId instead
// of opening a socket.
Variant connect(rt::TSocketConnection& connection, const AnsiString& address, int port,
                std::string_view progId) {
    // Disconnecting first lets the address and port change on an open connection. The broker is
    // cleared so that it plays no part in this connection.
    connection.SetConnected(false);
    connection.SetAddress(address);
    connection.SetObjectBroker(nullptr);
    connection.SetPort(port);
    if (address == InProcessAddress) {
        // In-process, the connection stays disconnected and AppServer holds the created object.
        connection.SetAppServer(rt::CreateOleObject(progId));
    } else {
        // An object installed by an earlier in-process start must not stand in for the socket.
        connection.SetAppServer(Variant());
        connection.SetConnected(true);
    }
    // The caller receives whatever object the connection now reports; ConnectServer checks it with
    // IsAutomationObject.
    return connection.AppServer();
}

} // namespace

TServerAddress LauncherServerAddress() {
    TServerAddress server;
    const TVantorIniC ini;
    const Variant& list = ini.ServerList();
    // The first column holds the address over the port.
    if (rt::VarArrayDimCount(list) != 2)
        return server;
    // Example: a two-dimensional list with "srv01" in cell (0,0) and 212 in cell (1,0) gives
    // {"srv01", 212}. A non-numeric port keeps DefaultServerPort, and any other shape of list
    // gives "" and 211.
    server.Address = rt::VarToStr(rt::VarTableCell(list, 0, 0));
    const Variant port = rt::VarTableCell(list, 1, 0);
    if (rt::VarIsNumeric(port))
        server.Port = port.AsInteger();
    return server;
}

TdmRadical::TdmRadical(rt::TComponent* owner) : rt::TDataModule(owner) {
    // The layout must be loaded before bindComponents, which finds its components by name.
    LoadLayout(Layout(), false);
    bindComponents();
}

TdmRadical::~TdmRadical() = default;

std::string_view TdmRadical::Layout() {
    return radicalLayout;
}

void TdmRadical::bindComponents() {
    SOB = LayoutComponent<rt::TSimpleObjectBroker>(*this, "SOB");
    MIDAS = LayoutComponent<rt::TSocketConnection>(*this, "MIDAS");
    cdsSaveCondition = LayoutComponent<rt::TClientDataSet>(*this, "cdsSaveCondition");
    scLookUpData = LayoutComponent<rt::TSocketConnection>(*this, "scLookUpData");
}

bool TdmRadical::ConnectServer() {
    const TServerAddress server = LauncherServerAddress();
    AppServer = connect(*MIDAS, server.Address, server.Port, AppServerProgID);
    // Without an automation object there is nothing to call, so no login is attempted.
    if (!IsAutomationObject(AppServer))
        return false;

    // Without a broker the login names nobody and the server refuses it.
    auto identity = [this](AnsiString TBrokers::*member) {
        return Variant(Brokers ? Brokers->*member : AnsiString());
    };
    // Text elements: the two flags reach the server as the runtime's text of a boolean.
    Variant login = rt::VarArrayCreate({0, 5}, rt::varOleStr);
    // Elements 0 to 5 are program, user, company, company database, ConnectFlag, and the broker's
    // ProgramFlagY (false when there is no broker).
    login.PutElement({0}, identity(&TBrokers::ProgID));
    login.PutElement({1}, identity(&TBrokers::UserID));
    login.PutElement({2}, identity(&TBrokers::CompanyID));
    login.PutElement({3}, identity(&TBrokers::CompanyDB));
    login.PutElement({4}, Variant(ConnectFlag));
    login.PutElement({5}, Variant(Brokers && Brokers->ProgramFlagY));
    // The answer is read as an integer, and only 0 counts as acceptance.
    const int answer = AppServer.Call("Connect", login).AsInteger();
    // A refused login has no settings to give and no datasets to open.
    if (answer != 0)
        return false;

    const AnsiString settings = rt::VarToStr(AppServer.Call("SvrData"));
    if (Brokers)
        Brokers->ServerSettings()->SetText(settings);

    // Must follow the MIDAS connect, because it copies MIDAS's address and port. It runs before
    // AfterConnect and OpenDataSets, and ConnectServer ignores the results of it and of
    // AfterConnect.
    ConnectLookupServer();
    AfterConnect();
    OpenDataSets();
    return true;
}

bool TdmRadical::ConnectLookupServer() {
    // connect's returned object is discarded; the method returns true whenever connect does not
    // throw.
    connect(*scLookUpData, MIDAS->Address(), MIDAS->Port(), LookupServerProgID);
    return true;
}

bool TdmRadical::AfterConnect() {
    return false;
}

void TdmRadical::OpenDataSets() {
    for (int i = 0; i < ComponentCount(); ++i) {
        auto* data = dynamic_cast<rt::TClientDataSet*>(Components(i));
        // Only nested detail datasets, those with a DataSetField, are opened here; top-level
        // datasets are left as they were.
        if (data && data->DataSetField() != nullptr && !data->Active())
            data->Open();
    }
}

bool TdmRadical::ApplyDataSet(rt::TClientDataSet* dataSet) {
    // A pending edit or insert is posted first so that it enters the change log ApplyUpdates
    // sends.
    if (dataSet->State() == rt::dsEdit || dataSet->State() == rt::dsInsert)
        dataSet->Post();
    return dataSet->ApplyUpdates(0) == 0;
}

void TdmRadical::RefreshServerDate() {
    // Without a connected server, ServerDate keeps its previous value.
    if (!IsAutomationObject(AppServer))
        return;
    try {
        ServerDate = rt::VarToStr(AppServer.Call("Whatis", Variant("TODAY")));
    } catch (const rt::Exception&) {
        // A runtime exception from the call falls back to today's local date in the same YYYYMMDD
        // form.
        ServerDate = rt::FormatDateTime("yyyymmdd", rt::Date());
    }
}

} // namespace kc
