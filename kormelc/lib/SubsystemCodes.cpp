/*
 * Holds fixed reference tables and one lookup over them. The tables are the eleven group
 * identifiers and two lists of three-letter subsystem codes, each paired with a caption: 31 core
 * entries and 21 extension entries. SubsystemCaption maps a code to its caption by scanning the
 * core list first and then the extension list.
 */
#include "lib/SubsystemCodes.h"
#include "rt/Cp936Literal.h"

namespace kc {

// The array size is part of the type in the header's extern declaration, so the two must stay
// equal.
const std::array<std::string_view, 11> SubsystemGroups = {
    "Sys01", "Sys02", "Sys03", "Sys04", "Sys05", "Sys06",
    "Sys07", "Sys08", "Sys09", "Sys10", "Sys11",
};

// Each caption ends with its own code in parentheses. Listing fewer than 31 entries would compile
// and leave the trailing entries with empty Code and Caption views.
const std::array<TSubsystemCode, 31> SubsystemCodes = {{
    {"ADM", "管理维护系统(ADM)"_cp936},     {"CMS", "基本信息管理系统(CMS)"_cp936},
    {"INV", "库存管理系统(INV)"_cp936},     {"BOM", "产品结构管理系统(BOM)"_cp936},
    {"COP", "销售管理系统(COP)"_cp936},     {"EPS", "出口管理系统(EPS)"_cp936},
    {"SAS", "销售分析系统(SAS)"_cp936},     {"PUR", "采购管理系统(PUR)"_cp936},
    {"IPS", "进口管理系统(IPS)"_cp936},     {"MOC", "工单委外管理系统(MOC)"_cp936},
    {"SFC", "车间管理系统(SFC)"_cp936},     {"PAL", "人事薪资管理系统(PAL)"_cp936},
    {"AMS", "行政管理系统(AMS)"_cp936},     {"LRP", "批次需求计划系统(LRP)"_cp936},
    {"MRP", "物料需求计划系统(MRP)"_cp936}, {"MPS", "主生产计划系统(MPS)"_cp936},
    {"CST", "成本计算系统(CST)"_cp936},     {"AJS", "自动分录系统(AJS)"_cp936},
    {"AST", "设备资产管理系统(AST)"_cp936}, {"ACT", "会计总帐管理系统(ACT)"_cp936},
    {"FTS", "资金管理系统(FTS)"_cp936},     {"NOT", "票据管理系统(NOT)"_cp936},
    {"TAX", "营业税管理系统(TAX)"_cp936},   {"ACR", "应收管理系统(ACR)"_cp936},
    {"ACP", "应付管理系统(ACP)"_cp936},     {"QMS", "品质管理系统(QMS)"_cp936},
    {"WSC", "网上服务系统(WSC)"_cp936},     {"BCS", "条码管理系统(BCS)"_cp936},
    {"RMA", "退货维修管理系统(RMA)"_cp936}, {"PMS", "项目管理系统(PMS)"_cp936},
    {"POS", "零售管理系统(POS)"_cp936},
}};

// No code here repeats one from SubsystemCodes, so the order in which SubsystemCaption searches
// the two lists never changes which caption it returns.
const std::array<TSubsystemCode, 21> ExtraSubsystemCodes = {{
    {"RGR", "自订报表系统(RGR)"_cp936},     {"ECT", "B2B转钥系统(ECT)"_cp936},
    {"MTP", "模具管理系统(MTP)"_cp936},     {"IFB", "银行接口系统(IFB)"_cp936},
    {"IFG", "总帐接口系统(IFG)"_cp936},     {"TIS", "税务发票系统(TIS)"_cp936},
    {"PXM", "产品数据管理系统(PXM)"_cp936}, {"PDA", "移动数据采集系统(PDA)"_cp936},
    {"FEP", "费用管理系统(FEP)"_cp936},     {"EIB", "预算管理系统(EIB)"_cp936},
    {"EIP", "企业信息门户系统(EIP)"_cp936}, {"EII", "主管信息系统(EII)"_cp936},
    {"EIM", "管理报表系统(EIM)"_cp936},     {"EIF", "财务分析系统(EIF)"_cp936},
    {"CUS", "客户关系管理系统(CUS)"_cp936}, {"FCS", "销售预测系统(FCS)"_cp936},
    {"FRS", "合并报表系统(FRS)"_cp936},     {"GSP", "药品经营管理系统(GSP)"_cp936},
    {"GMP", "药品生产管理系统(GMP)"_cp936}, {"DHQ", "连锁总部管理系统(DHQ)"_cp936},
    {"DSD", "门店管理系统(DSD)"_cp936},
}};

std::string_view SubsystemCaption(std::string_view code) {
    // The comparison is exact and case-sensitive: "INV" matches the third core entry, but "inv"
    // matches nothing.
    for (const TSubsystemCode& s : SubsystemCodes)
        if (s.Code == code)
            return s.Caption;
    // This loop is reached only when no core entry matched; "RGR", for example, is found here.
    for (const TSubsystemCode& s : ExtraSubsystemCodes)
        if (s.Code == code)
            return s.Caption;
    // An unknown or empty code gets an empty view, since every entry has a non-empty Code.
    return {};
}

} // namespace kc
