#pragma once
// The catalogue keys the client uses, with values and what the demo company answers.

#include <string>
#include <vector>

namespace kormel::services::testing {

struct CheckCase {
    const char* service;
    const char* key;
    std::vector<std::string> values;
    bool found;
    const char* first; // first value of the answer when found
};

// Every service/key pair the client uses, against the demo company.
inline const CheckCase kCheckCases[] = {
    {"CMSMQ", "06", {"C0"}, true, "1101"},
    {"CMSMQ", "08", {"1101", "C0"}, true, "资产取得单"},
    {"CMSMQ", "08", {"1101", "C4"}, false, ""}, // type of another nature
    {"CMSMQ", "08", {"9101", "91"}, true, "记账凭证"},
    {"CMSMQ", "08", {"9999", "C0"}, false, ""},
    {"CMSMQ", "08", {"1101' OR '1'='1", "C0"}, false, ""}, // quotes stay inside the value
    {"cmsmq", "08", {"1101", "C0"}, true, "资产取得单"},   // names ignore case
    {"CMSMQ", "23", {"91", "1"}, true, "9101"},
    {"CMSMQ", "25", {"9101", "91", "1"}, true, "记账凭证"},
    {"CMSMQ", "25", {"1101", "91", "1"}, false, ""}, // an asset type is no voucher type
    {"ACTMA", "01", {"1002"}, true, "银行存款"},     // summary accounts exist
    {"ACTMA", "01", {""}, false, ""},
    {"ACTMA", "06", {"1002"}, false, ""}, // but are not detail accounts
    {"ACTMA", "06", {"100201"}, true, "银行存款-工商银行"},
    {"ACTMA", "09", {}, true, "1001"},
    {"ACTMA", "66", {"1601"}, true, "1601"},
    {"ACTMA", "67", {"银行"}, true, "1002"},
    {"ACTMA", "68", {"1601"}, true, "1601"},
    {"ACTMA", "69", {"银行"}, true, "1002"},
    {"ACTMA", "78", {"1601"}, true, "160101"}, // detail accounts only
    {"ACTMA", "79", {"银行"}, true, "100201"},
    {"AJSMB", "01", {"C0", "1101"}, true, "1101"},
    {"AJSMB", "01", {"C4", "1101"}, false, ""},
    {"AJSMB", "02", {}, true, "C0"}, // every configured type, in key order
    {"ADMMB", "06", {"ajsi05", "DEMO"}, true, "固定资产单据性质设置"},
    {"ADMMB", "06", {"NOPROG", "DEMO"}, false, ""},
    {"NUMFD", "01", {"AJSMB"}, true, "FLAG"},
    {"DOCUS", "01", {"出售类单别", "DS", "AJSI05"}, true, "出售类单别"},
    // The session's own conditions, whatever user the caller names.
    {"DOCUS", "01", {"出售类单别", "LIN", "AJSI05"}, true, "出售类单别"},
    {"DOCUS", "01", {"出售类单别", "DS", "CMSI11"}, false, ""},
    {"ADMMD", "03", {"AJSMB"}, true, "UDF01"},
    {"COPMA", "61", {"K00"}, true, "K001"},
    {"COPMA", "62", {"华东"}, true, "K001"},
    {"PURMA", "01", {"V"}, true, "V001"},
    {"PURMA", "02", {"迅达"}, true, "V002"},
    {"PURMA", "61", {"V00"}, true, "V001"},
    {"PURMA", "62", {"精工"}, true, "V001"},
    {"INVMB", "63", {"6901234567908"}, true, "A-0002"}, // by bar code
    {"INVMB", "64", {"车床"}, true, "A-0001"},
    {"INVMH", "01", {"2000000000022"}, true, "A-0003"},
};

} // namespace kormel::services::testing
