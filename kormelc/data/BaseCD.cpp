// The maintenance data module: its components, the login's last steps, the main dataset's
// handlers and the audit stamping.

#include "data/BaseCD.h"

#include <utility>

#include "data/Brokers.h"
#include "lib/PropUtils.h"
#include "rt/Exceptions.h"
#include "rt/SysUtils.h"
#include "rt/automation/SocketConnection.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/DataSource.h"
#include "rt/data/Field.h"
#include "rt/data/FieldTypes.h"

namespace kc {

using rt::AnsiString;
using rt::Variant;

RT_REGISTER_CLASS(TdmBase, [](rt::ClassBuilder<TdmBase>& b) {
    b.method<&TdmBase::cdsMainNewRecord>("cdsMainNewRecord");
    b.method<&TdmBase::cdsMainAfterEdit>("cdsMainAfterEdit");
    b.method<&TdmBase::cdsMainBeforePost>("cdsMainBeforePost");
    b.method<&TdmBase::cdsMainBeforeScroll>("cdsMainBeforeScroll");
    b.method<&TdmBase::cdsMainAfterScroll>("cdsMainAfterScroll");
    b.method<&TdmBase::cdsMainBeforeOpen>("cdsMainBeforeOpen");
    b.method<&TdmBase::cdsMainAfterOpen>("cdsMainAfterOpen");
    b.method<&TdmBase::MoneyFieldGetText>("MoneyFieldGetText");
    b.method<&TdmBase::QuantityFieldGetText>("QuantityFieldGetText");
    b.method<&TdmBase::NumberFieldSetText>("NumberFieldSetText");
    b.method<&TdmBase::CurrencyFieldChange>("CurrencyFieldChange");
})

namespace {

constexpr std::string_view baseLayout = R"(inherited dmBase: TdmBase
  object cdsMain: TClientDataSet
    RemoteServer = MIDAS
    FetchOnDemand = False
    PacketRecords = 20
    BeforeOpen = cdsMainBeforeOpen
    AfterOpen = cdsMainAfterOpen
    AfterEdit = cdsMainAfterEdit
    BeforePost = cdsMainBeforePost
    BeforeScroll = cdsMainBeforeScroll
    AfterScroll = cdsMainAfterScroll
    OnNewRecord = cdsMainNewRecord
  end
  object dsMain: TDataSource
    DataSet = cdsMain
  end
  object cdsMainColor: TClientDataSet
    RemoteServer = MIDAS
    FetchOnDemand = False
    PacketRecords = 20
  end
  object dsMainColor: TDataSource
  end
end
)";

// Runs a restoring step when it leaves scope.
template <class F> class TRestoreOnExit {
public:
    explicit TRestoreOnExit(F restore) : m_restore(std::move(restore)) {}
    ~TRestoreOnExit() { m_restore(); }
    TRestoreOnExit(const TRestoreOnExit&) = delete;
    TRestoreOnExit& operator=(const TRestoreOnExit&) = delete;

private:
    F m_restore;
};

// The field's value as an integer; empty or unreadable text counts as 0.
int flagValue(const rt::TField* field) {
    if (!field || field->IsNull())
        return 0;
    const double value = rt::StrToFloatDef(rt::Trim(field->AsString()), 0);
    return static_cast<int>(value);
}

// Writes text into the field of that name; a missing field is skipped.
void setField(rt::TDataSet* dataSet, std::string_view name, std::string_view text) {
    if (rt::TField* field = dataSet->FindField(name))
        field->SetAsString(text);
}

// Puts every record of dataSet whose FLAG is negative in edit and makes it positive; a nested
// detail is walked completely from its last row, the master only at its current record.
void finaliseFlags(rt::TDataSet* dataSet, bool wholeDataSet) {
    rt::TField* flag = dataSet->FindField("FLAG");
    auto finaliseRecord = [&] {
        for (int i = 0; i < dataSet->FieldCount(); ++i)
            if (auto* nested = dynamic_cast<rt::TDataSetField*>(dataSet->Fields()->Fields(i)))
                if (rt::TDataSet* detail = nested->NestedDataSet(); detail && detail->Active())
                    finaliseFlags(detail, true);
        if (!flag || dataSet->IsEmpty())
            return;
        const int value = flagValue(flag);
        if (value >= 0)
            return;
        if (dataSet->State() != rt::dsEdit && dataSet->State() != rt::dsInsert)
            dataSet->Edit();
        flag->SetAsString(rt::IntToStr(-value % 1000));
        dataSet->Post();
    };
    if (!wholeDataSet) {
        finaliseRecord();
        return;
    }
    if (dataSet->State() == rt::dsEdit || dataSet->State() == rt::dsInsert)
        dataSet->Post();
    for (dataSet->Last(); !dataSet->Bof(); dataSet->Prior()) {
        finaliseRecord();
    }
}

} // namespace

TdmBase::TdmBase(rt::TComponent* owner)
    : TdmRadical(owner), m_numberPrecisions(std::make_unique<rt::TStringList>()),
      m_numberClasses(std::make_unique<rt::TStringList>()),
      m_currencyFieldMap(std::make_unique<rt::TStringList>()) {
    LoadLayout(Layout(), false);
    bindBaseComponents();
}

TdmBase::~TdmBase() {
    // The datasets close before the connection they fetch through goes away.
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* data = dynamic_cast<rt::TDataSet*>(Components(i)))
            data->Close();
    if (MIDAS && MIDAS->Connected())
        MIDAS->SetConnected(false);
}

std::string_view TdmBase::Layout() {
    return baseLayout;
}

void TdmBase::bindBaseComponents() {
    cdsMain = LayoutComponent<rt::TClientDataSet>(*this, "cdsMain");
    dsMain = LayoutComponent<rt::TDataSource>(*this, "dsMain");
    cdsMainColor = LayoutComponent<rt::TClientDataSet>(*this, "cdsMainColor");
    dsMainColor = LayoutComponent<rt::TDataSource>(*this, "dsMainColor");
}

bool TdmBase::IsLocalServer() const {
    return MIDAS && MIDAS->Address() == InProcessAddress;
}

void TdmBase::SetKeyFields(std::string_view names) {
    if (!rt::SameText(KeyFields, names))
        KeyFields = AnsiString(names);
}

bool TdmBase::AfterConnect() {
    // No usable row limit keeps the packet size (the layout's 20 at first): a packet of 0 rows
    // would bring the field definitions only, and scrolling would never fetch a row.
    const int limit = Brokers ? Brokers->GetMaxRecord() : 0;
    if (limit > 0)
        cdsMain->SetPacketRecords(limit);
    const int packet = cdsMain->PacketRecords();
    if (Brokers) {
        MainTable = Brokers->ServerSettings()->Values("M11_TABLE");
        SetKeyFields(Brokers->ServerSettings()->Values("M11_KEY"));
        const AnsiString select = Brokers->GetSysValue("SYS150");
        if (!select.empty() && select[0] == 'Y') {
            ParseMasterSelect(Brokers->ServerSettings()->Values("M11_SELECT"));
            ParseDetailSelect(Brokers->ServerSettings()->Values("D11_SELECT"));
        }
    }
    cdsMain->Open();
    SetAuditLabels(cdsMain);
    // Without colour rows the window simply colours nothing.
    try {
        cdsMainColor->SetPacketRecords(packet);
        cdsMainColor->SetRemoteServer(MIDAS);
        cdsMainColor->SetProviderName("pvdColor");
        cdsMainColor->Open();
    } catch (const std::exception&) {
    }
    return cdsMain->Active();
}

void TdmBase::StampAudit(rt::TDataSet* dataSet) {
    if (!dataSet)
        return;
    // A table without the revision counter carries no audit stamp.
    rt::TField* flag = dataSet->FindField("FLAG");
    if (!flag)
        return;
    const int value = flagValue(flag);
    if (value < 0)
        return;
    const auto identity = [this](AnsiString TBrokers::*member) {
        return Brokers ? Brokers->*member : AnsiString();
    };
    if (dataSet->State() == rt::dsInsert) {
        setField(dataSet, "COMPANY", identity(&TBrokers::CompanyID));
        setField(dataSet, "CREATOR", identity(&TBrokers::UserID));
        setField(dataSet, "CREATE_DATE", ServerDate);
        setField(dataSet, "USR_GROUP", identity(&TBrokers::UserGroup));
        setField(dataSet, "FLAG", "-1");
    } else if (dataSet->State() == rt::dsEdit) {
        setField(dataSet, "MODIFIER", identity(&TBrokers::UserID));
        setField(dataSet, "MODI_DATE", ServerDate);
        // 999 wraps to 0; its pending mark is -1000, since -0 could not tell it is pending.
        const int next = (value + 1) % 1000;
        setField(dataSet, "FLAG", rt::IntToStr(next == 0 ? -1000 : -next));
    }
}

bool TdmBase::ApplyDataSet(rt::TClientDataSet* dataSet) {
    if (dataSet->Active())
        finaliseFlags(dataSet, false);
    return TdmRadical::ApplyDataSet(dataSet);
}

void TdmBase::cdsMainNewRecord(rt::TDataSet* DataSet) {
    StampAudit(DataSet);
    NewRecordHook();
    for (int i = 0; i < DataSet->FieldCount(); ++i) {
        rt::TField* field = DataSet->Fields()->Fields(i);
        if (!field->IsNull())
            continue;
        // The defaults are not entries: the fields' validators stay silent meanwhile, and
        // read-only fields (names filled by code checks) take them too.
        const TRestoreOnExit restore(
            [field, validate = field->OnValidate, readOnly = field->ReadOnly()] {
                field->OnValidate = validate;
                field->SetReadOnly(readOnly);
            });
        field->OnValidate.Clear();
        field->SetReadOnly(false);
        switch (field->DataType()) {
        case rt::ftString:
        case rt::ftFixedChar:
        case rt::ftWideString:
            field->SetAsString("");
            break;
        case rt::ftSmallint:
        case rt::ftInteger:
            field->SetAsInteger(0);
            break;
        case rt::ftFloat:
            field->SetAsFloat(0);
            break;
        default:
            break;
        }
    }
}

void TdmBase::cdsMainAfterEdit(rt::TDataSet* DataSet) {
    // An added record was stamped when it was created.
    if (FormHooks.Mode && FormHooks.Mode() == TFormMode::Edit)
        StampAudit(DataSet);
}

void TdmBase::cdsMainBeforePost(rt::TDataSet*) {
    if (FormHooks.BeforePost && !FormHooks.BeforePost())
        rt::Abort();
}

void TdmBase::cdsMainBeforeScroll(rt::TDataSet* DataSet) {
    auto* data = dynamic_cast<rt::TClientDataSet*>(DataSet);
    if (!FetchOnScroll || !data || !data->Eof() || data->State() != rt::dsBrowse)
        return;
    // The controls and the source's listeners hear of the new rows once, afterwards.
    const TRestoreOnExit restore([this, data, dataChange = dsMain->OnDataChange] {
        data->EnableControls();
        dsMain->OnDataChange = dataChange;
    });
    dsMain->OnDataChange.Clear();
    data->DisableControls();
    data->GetNextPacket();
}

void TdmBase::cdsMainAfterScroll(rt::TDataSet*) {
    if (!FormHooks.AfterScroll)
        return;
    try {
        FormHooks.AfterScroll();
    } catch (const std::exception&) {
    }
}

void TdmBase::cdsMainBeforeOpen(rt::TDataSet*) {}

void TdmBase::cdsMainAfterOpen(rt::TDataSet*) {
    ApplyCurrencyBindings();
    if (IsAutomationObject(AppServer))
        ServerRecordCount = AppServer.Call("GetRecCount").AsInteger();
    AfterOpenHook();
}

} // namespace kc
