#pragma once
// The validator and counter services the manager hands out; they forward to the server.

#include <memory>
#include <vector>

#include "HostContext.h"
#include "rt/automation/AutoObject.h"

namespace host {

// The validator service: CheckValue, QueryData, QueryMaxSeq; properties ProductID, BaseLimited.
class TValidatorService : public rt::TAutoObject<TValidatorService> {
public:
    explicit TValidatorService(std::shared_ptr<const HostContext> context);

    // (service, key, &companyDB, &values, &result) -> bool; result is the found row.
    rt::Variant CheckValue(std::vector<rt::Variant>& args);
    // (service, key, &companyDB, &values, &result) -> bool; result is an array of rows.
    rt::Variant QueryData(std::vector<rt::Variant>& args);
    // (&table, &keyFields, keyValues, &field, &progID, &companyDB, &value) -> bool.
    rt::Variant QueryMaxSeq(std::vector<rt::Variant>& args);

    rt::Integer GetProductID() { return m_productID; }
    void SetProductID(rt::Integer v) { m_productID = v; }
    rt::Variant GetBaseLimited() { return m_baseLimited; }
    void SetBaseLimited(const rt::Variant& v) { m_baseLimited = v; }

private:
    std::shared_ptr<const HostContext> m_context;
    rt::Integer m_productID = 3;
    rt::Variant m_baseLimited;
};

// The counter service: GetSysInfo and the named services of GETCOUNTER.
class TCounterService : public rt::TAutoObject<TCounterService> {
public:
    explicit TCounterService(std::shared_ptr<const HostContext> context);

    // (&companyID) -> [0..1, 0..n-1] names and values.
    rt::Variant GetSysInfo(std::vector<rt::Variant>& args);
    // (&name, &args, [companyID, companyDB]) -> the named service's answer.
    rt::Variant GETCOUNTER(std::vector<rt::Variant>& args);

private:
    std::shared_ptr<const HostContext> m_context;
};

} // namespace host
