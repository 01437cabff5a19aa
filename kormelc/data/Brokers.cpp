// The broker's identity, services, settings, code checks and program information.

#include "data/Brokers.h"

#include <vector>

#include "data/BrokerForm.h"
#include "lang/CodeConverter.h"
#include "lib/AlertLog.h"
#include "rt/CodePage.h"
#include "rt/Dispatch.h"
#include "rt/Exceptions.h"
#include "rt/SysUtils.h"
#include "rt/TypInfo.h"
#include "rt/VariantItems.h"
#include "rt/data/DataSet.h"
#include "rt/data/Field.h"
#include "rt/ui/Beep.h"
#include "rt/ui/Forms.h"

namespace kc {

using rt::AnsiString;
using rt::Variant;

RT_REGISTER_CLASS(TBrokers)

namespace {

// The code page text of the process: "936", "950", else the English interface's "437".
AnsiString systemCodePageText() {
    const rt::Cardinal acp = rt::GetACP();
    return acp == 936 || acp == 950 ? rt::IntToStr(static_cast<int>(acp)) : AnsiString("437");
}

} // namespace

// Both tests are needed, because a varDispatch variant can still carry a null interface. Every
// service method below runs this check before it uses Manager, Validator or Counter.
bool IsAutomationObject(const Variant& v) {
    return rt::VarType(v) == rt::varDispatch && v.AsDispatch() != nullptr;
}

TBrokers::TBrokers(rt::TComponent* owner)
    : rt::TComponent(owner), m_sysValues(std::make_unique<rt::TStringList>()),
      m_serverSettings(std::make_unique<rt::TStringList>()) {}

// Empties the four automation variants, in the order manager, pick-list, validator, counter. The
// two string lists go later, with their unique_ptrs.
TBrokers::~TBrokers() {
    Manager.Clear();
    F2Window.Clear();
    Validator.Clear();
    Counter.Clear();
}

// ---- The owner form ----

rt::TCustomForm* TBrokers::ownerForm() const {
    // Null when there is no owner or the owner is not a form, so FormWindow then answers 0.
    return dynamic_cast<rt::TCustomForm*>(Owner());
}

// When the owner implements IBrokerForm, the four code-page queries below take their answer from
// it and never look for a converter.
IBrokerForm* TBrokers::formLink() const {
    return dynamic_cast<IBrokerForm*>(Owner());
}

// Walks the owner's components in order and returns the first TCodeConverter, so a second
// converter on the same owner is never used.
const TCodeConverter* TBrokers::ownerConverter() const {
    if (Owner() == nullptr)
        return nullptr;
    for (int i = 0; i < Owner()->ComponentCount(); ++i)
        if (const auto* converter = dynamic_cast<const TCodeConverter*>(Owner()->Components(i)))
            return converter;
    return nullptr;
}

AnsiString TBrokers::InterfaceCodePage() const {
    if (const IBrokerForm* form = formLink())
        return form->InterfaceCodePage();
    const TCodeConverter* converter = ownerConverter();
    // With neither a form link nor a converter, the answer follows the process code page: 936 or
    // 950 pass through, and any other page gives "437".
    return converter ? converter->UICodePage() : systemCodePageText();
}

AnsiString TBrokers::DatabaseCodePage() const {
    if (const IBrokerForm* form = formLink())
        return form->DatabaseCodePage();
    const TCodeConverter* converter = ownerConverter();
    // Unlike InterfaceCodePage, the fallback here is a fixed "936", not the process's code page.
    return converter ? converter->DBCodePage() : AnsiString("936");
}

int TBrokers::DisplayConvertMode() const {
    if (const IBrokerForm* form = formLink())
        return form->DisplayConvertMode();
    const TCodeConverter* converter = ownerConverter();
    return converter ? converter->UIConvertMode() : 0;
}

AnsiString TBrokers::ToDisplayText(std::string_view text) const {
    if (const IBrokerForm* form = formLink())
        return form->ToDisplayText(text);
    const TCodeConverter* converter = ownerConverter();
    // The text goes to the converter wrapped in a Variant and comes back through VarToStr. Without
    // a converter it is returned unchanged.
    return converter ? rt::VarToStr(converter->ToUIText(Variant(text))) : AnsiString(text);
}

rt::Integer TBrokers::FormWindow() const {
    rt::TCustomForm* form = ownerForm();
    return form ? form->Handle() : 0;
}

// ---- Services ----

bool TBrokers::AttachServices() {
    // Without a manager nothing is attached, and the program information is not reloaded either.
    if (!IsAutomationObject(Manager))
        return false;
    try {
        struct Slot {
            rt::Byte bit;
            const char* method;
            Variant* service;
        };
        // Each slot pairs a ServiceMask bit with the manager method that hands out that service
        // and the variant it fills. The default mask 15 has bits 1, 2 and 3 set, so all three
        // services are taken.
        const Slot slots[] = {{SERVICE_VALIDATOR, "Com_Validator", &Validator},
                              {SERVICE_F2WINDOW, "Com_F2Window", &F2Window},
                              {SERVICE_COUNTER, "Com_Counter", &Counter}};
        // A variant that already holds an automation object is kept, so a repeated call only fills
        // the gaps. A cleared bit leaves its variant as it was.
        for (const Slot& slot : slots)
            if ((ServiceMask & slot.bit) != 0 && !IsAutomationObject(*slot.service))
                *slot.service = Manager.Call(slot.method);
        // Runs after the slots are filled because it reads through the validator's CheckValue.
        // Without a validator it leaves ProgramName empty.
        LoadProgramInfo();
        return true;
    } catch (const rt::Exception&) {
        // A failing Manager.Call lands here. Services attached before the failure stay attached.
        for (int i = 0; i < 3; ++i)
            rt::MessageBeep();
        return false;
    }
}

bool TBrokers::LoadSysInfo() {
    if (!IsAutomationObject(Counter))
        return false;
    std::vector<Variant> args{Variant(CompanyID)};
    const Variant info = rt::OleInvoke(Counter, "GetSysInfo", args);
    // A row of names over a row of values.
    if (rt::VarArrayDimCount(info) != 2 || rt::VarTableRowCount(info) < 2)
        return false;
    // Row 0 holds the names and row 1 the values, paired by column. For example, a column ("A",
    // "x") stores A=x in the system values. Rows after the second are ignored.
    const std::vector<std::vector<Variant>> rows = rt::VarTableRows(info);
    for (std::size_t i = 0; i < rows[0].size(); ++i)
        SetSysValue(rt::VarToStr(rows[0][i]), rt::VarToStr(rows[1][i]));
    return true;
}

AnsiString TBrokers::GetSysValue(std::string_view name) const {
    if (name.empty())
        return {};
    return m_sysValues->Values(name);
}

void TBrokers::SetSysValue(std::string_view name, std::string_view value) {
    if (name.empty())
        return;
    m_sysValues->SetValues(name, value);
}

int TBrokers::ProductID() {
    // Nothing is caught here, so a failing call raises to the caller. productIDOr3 is the catching
    // form.
    return Manager.Call("ProductID").AsInteger();
}

int TBrokers::productIDOr3() {
    try {
        return ProductID();
    } catch (const rt::Exception&) {
        return 3;
    }
}

// Runs before every validator call, so the validator sees the current ProductID and BaseLimited.
// Each property has its own try, so a failure on the first still lets the second be set, and each
// failure is logged under its own code.
void TBrokers::prepareValidator() {
    // A validator without the property still answers checks (without the base-data limit).
    try {
        Validator.SetProperty("ProductID", Variant(productIDOr3()));
    } catch (const rt::Exception& e) {
        WriteCaught("Brokers-201", "validator ProductID", e);
    }
    try {
        // BaseLimited is sent as the server settings' text, which is "" when that line is absent.
        Validator.SetProperty("BaseLimited", Variant(m_serverSettings->Values("BaseLimited")));
    } catch (const rt::Exception& e) {
        WriteCaught("Brokers-206", "validator BaseLimited", e);
    }
}

bool TBrokers::validatorCall(std::string_view method, std::string_view service,
                             std::string_view key, Variant& result, const Variant& values) {
    if (!IsAutomationObject(Validator))
        return false;
    try {
        prepareValidator();
        // The argument order is service, key, company database, values, and then result in the
        // fifth slot, which the validator fills.
        std::vector<Variant> args{Variant(service), Variant(key), Variant(CompanyDB), values,
                                  result};
        const Variant answer = rt::OleInvoke(Validator, method, args);
        // The validator's output comes back in the argument vector, so the result is read from
        // args[4] after the call. It is copied out even when the answer is false.
        result = args[4];
        return answer.AsBoolean();
    } catch (const rt::Exception&) {
        return false;
    }
}

bool TBrokers::CheckValue(std::string_view service, std::string_view key, Variant& result,
                          const Variant& values) {
    return validatorCall("CheckValue", service, key, result, values);
}

bool TBrokers::QueryData(std::string_view service, std::string_view key, Variant& result,
                         const Variant& values) {
    return validatorCall("QueryData", service, key, result, values);
}

void TBrokers::QueryMaxSeq(rt::TDataSet* dataSet, std::string_view table, AnsiString& seq,
                           std::string_view field, std::string_view keyFields) {
    // Set first so that every early return and every failure leaves the UnknownSeq seed.
    seq = AnsiString(UnknownSeq);
    if (!IsAutomationObject(Validator) || dataSet == nullptr)
        return;
    try {
        prepareValidator();
        std::vector<Variant> keyValues;
        std::string_view rest = keyFields;
        // Splits keyFields at commas, trims each name and skips blanks. For example, "A, B,,C"
        // reads fields A, B and C of the current record, in that order.
        while (!rest.empty()) {
            const auto comma = rest.find(',');
            const AnsiString name = rt::Trim(rest.substr(0, comma));
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            if (!name.empty())
                keyValues.push_back(dataSet->FieldByName(name)->Value());
        }
        // keyFields is sent as the original text next to the array of its values. The seventh slot
        // is the output, read back from args[6].
        std::vector<Variant> args{Variant(table), Variant(keyFields), rt::VarArrayOf(keyValues),
                                  Variant(field), Variant(ProgID),    Variant(CompanyDB),
                                  Variant()};
        // seq changes only when the validator answers true; a false answer keeps UnknownSeq.
        if (rt::OleInvoke(Validator, "QueryMaxSeq", args).AsBoolean())
            seq = rt::VarToStr(args[6]);
    } catch (const rt::Exception&) {
        seq = AnsiString(UnknownSeq);
    }
}

Variant TBrokers::CallCounter(std::string_view name, const Variant& args) {
    if (!IsAutomationObject(Counter))
        return {};
    // Every counter call sends the service name, the caller's arguments and an array of the
    // company ID and database. Failures of the call are not caught here.
    std::vector<Variant> call{Variant(name), args,
                              rt::VarArrayOf({Variant(CompanyID), Variant(CompanyDB)})};
    return rt::OleInvoke(Counter, "GETCOUNTER", call);
}

// ---- Program ----

void TBrokers::LoadProgramInfo() {
    // Only ProgramName is cleared. A failed or empty answer therefore leaves ProgramReport and
    // ProgramLoginFlag at their earlier values.
    ProgramName.clear();
    Variant info;
    if (!CheckValue("ADMMB", "06", info, rt::VarArrayOf({Variant(ProgID), Variant(CompanyDB)})))
        return;
    const int count = rt::VarArrayCount(info);
    if (count == 0)
        return;
    // A short answer leaves the missing values empty.
    auto text = [&](int i) { return rt::VarToStr(rt::VarArrayItem(info, i)); };
    // Element 0 is the name and element 1 the report. Element 7 must equal "Y" exactly, so "y"
    // gives false.
    ProgramName = text(0);
    ProgramReport = text(1);
    ProgramLoginFlag = text(7) == "Y";
    // Element 9 replaces the name only when the answer has at least ten elements and the interface
    // is "437".
    if (count > 9 && InterfaceCodePage() == "437")
        ProgramName = text(9);
}

AnsiString TBrokers::LookupProgramName(std::string_view program) {
    AnsiString name(program);
    // The program ID is quoted into the SQL with QuotedStr, and the column list is also passed as
    // the second argument, followed by the database and "N".
    const AnsiString sql =
        "SELECT MB002,MB011,MB012,MB013 FROM ADMMB WHERE MB001=" + rt::QuotedStr(program);
    const Variant rows =
        CallCounter("SimpleSQL", rt::VarArrayOf({Variant(sql), Variant("MB002,MB011,MB012,MB013"),
                                                 Variant(CompanyDB), Variant("N")}));
    // Any non-array answer, including Empty when there is no counter, keeps the program ID as the
    // name.
    if (!rt::VarIsArray(rows))
        return name;
    // Reads row 0, column 1 (MB011) on a "437" interface and column 0 (MB002) otherwise. An empty
    // or null cell keeps the program ID.
    const Variant found = rt::VarTableCell(rows, 0, InterfaceCodePage() == "437" ? 1 : 0);
    if (!rt::VarIsEmptyOrNull(found))
        name = rt::VarToStr(found);
    return name;
}

int TBrokers::GetMaxRecord() const {
    // For example, " 25 " gives 25, "100" gives 40, "-5" gives 0, and "abc" or an absent line
    // gives 0.
    const int value = rt::StrToIntDef(rt::Trim(m_serverSettings->Values("MAX_RECORD")), 0);
    if (value < 0)
        return 0;
    return value > MaxRecordCap ? MaxRecordCap : value;
}

} // namespace kc
