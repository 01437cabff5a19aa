#include "lib/SubsystemCodes.h"

namespace kc {

const std::array<std::string_view, 11> SubsystemGroups = {
    "Sys01", "Sys02", "Sys03", "Sys04", "Sys05", "Sys06",
    "Sys07", "Sys08", "Sys09", "Sys10", "Sys11",
};

const std::array<TSubsystemCode, 31> SubsystemCodes = {{
    {"ADM", "管理维护系统(ADM)"},     {"CMS", "基本信息管理系统(CMS)"},
    {"INV", "库存管理系统(INV)"},     {"BOM", "产品结构管理系统(BOM)"},
    {"COP", "销售管理系统(COP)"},     {"EPS", "出口管理系统(EPS)"},
    {"SAS", "销售分析系统(SAS)"},     {"PUR", "采购管理系统(PUR)"},
    {"IPS", "进口管理系统(IPS)"},     {"MOC", "工单委外管理系统(MOC)"},
    {"SFC", "车间管理系统(SFC)"},     {"PAL", "人事薪资管理系统(PAL)"},
    {"AMS", "行政管理系统(AMS)"},     {"LRP", "批次需求计划系统(LRP)"},
    {"MRP", "物料需求计划系统(MRP)"}, {"MPS", "主生产计划系统(MPS)"},
    {"CST", "成本计算系统(CST)"},     {"AJS", "自动分录系统(AJS)"},
    {"AST", "设备资产管理系统(AST)"}, {"ACT", "会计总帐管理系统(ACT)"},
    {"FTS", "资金管理系统(FTS)"},     {"NOT", "票据管理系统(NOT)"},
    {"TAX", "营业税管理系统(TAX)"},   {"ACR", "应收管理系统(ACR)"},
    {"ACP", "应付管理系统(ACP)"},     {"QMS", "品质管理系统(QMS)"},
    {"WSC", "网上服务系统(WSC)"},     {"BCS", "条码管理系统(BCS)"},
    {"RMA", "退货维修管理系统(RMA)"}, {"PMS", "项目管理系统(PMS)"},
    {"POS", "零售管理系统(POS)"},
}};

const std::array<TSubsystemCode, 21> ExtraSubsystemCodes = {{
    {"RGR", "自订报表系统(RGR)"},     {"ECT", "B2B转钥系统(ECT)"},
    {"MTP", "模具管理系统(MTP)"},     {"IFB", "银行接口系统(IFB)"},
    {"IFG", "总帐接口系统(IFG)"},     {"TIS", "税务发票系统(TIS)"},
    {"PXM", "产品数据管理系统(PXM)"}, {"PDA", "移动数据采集系统(PDA)"},
    {"FEP", "费用管理系统(FEP)"},     {"EIB", "预算管理系统(EIB)"},
    {"EIP", "企业信息门户系统(EIP)"}, {"EII", "主管信息系统(EII)"},
    {"EIM", "管理报表系统(EIM)"},     {"EIF", "财务分析系统(EIF)"},
    {"CUS", "客户关系管理系统(CUS)"}, {"FCS", "销售预测系统(FCS)"},
    {"FRS", "合并报表系统(FRS)"},     {"GSP", "药品经营管理系统(GSP)"},
    {"GMP", "药品生产管理系统(GMP)"}, {"DHQ", "连锁总部管理系统(DHQ)"},
    {"DSD", "门店管理系统(DSD)"},
}};

std::string_view SubsystemCaption(std::string_view code) {
    for (const TSubsystemCode& s : SubsystemCodes)
        if (s.Code == code)
            return s.Caption;
    for (const TSubsystemCode& s : ExtraSubsystemCodes)
        if (s.Code == code)
            return s.Caption;
    return {};
}

} // namespace kc
