// The document-type data module's layout: the application server it names, cdsMain's provider
// and handlers, and cdsMain's fields in their declared order, which is the browse grid's column
// order. Name fields (…C) receive what a code check answers; MB005C is calculated on every read
// so browsed rows show it as well as the edited one.

#include "module/KormelCD.h"

namespace kc {

namespace {

// UTF-8 whatever the execution character set: the layout reader takes UTF-8.
constexpr std::u8string_view kormelLayout = u8R"(inherited dmKormel: TdmKormel
  inherited MIDAS: TSocketConnection
    ServerName = 'DedAD01O.Class1'
  end
  inherited cdsMain: TClientDataSet
    ProviderName = 'pvdMain'
    AfterScroll = cdsMainAfterScroll
    OnCalcFields = cdsMainCalcFields
    object cdsMainMB001: TStringField
      DisplayLabel = '单据性质'
      DisplayWidth = 12
      FieldName = 'MB001'
      OnValidate = cdsMainMB001Validate
      Size = 2
    end
    object cdsMainMB002: TStringField
      DisplayLabel = '单别'
      DisplayWidth = 4
      FieldName = 'MB002'
      OnValidate = cdsMainMB002Validate
      Size = 4
    end
    object cdsMainMB002C: TStringField
      DisplayLabel = '单别名称'
      DisplayWidth = 10
      FieldName = 'MB002C'
      Size = 10
    end
    object cdsMainMB003: TStringField
      DisplayLabel = '凭证单别'
      FieldName = 'MB003'
      OnValidate = cdsMainMB003Validate
      Size = 4
    end
    object cdsMainMB003C: TStringField
      DisplayLabel = '单别名称'
      FieldName = 'MB003C'
      Size = 10
    end
    object cdsMainMB006: TStringField
      DisplayLabel = '对方科目'
      FieldName = 'MB006'
      OnSetText = cdsMainMB006SetText
      OnValidate = cdsMainMB006Validate
      Size = 20
    end
    object cdsMainMB006C: TStringField
      DisplayLabel = '会计科目名称'
      FieldName = 'MB006C'
      Size = 60
    end
    object cdsMainMB048: TStringField
      DisplayLabel = '凭证生成方式'
      DisplayWidth = 6
      FieldName = 'MB048'
      Size = 1
    end
    object cdsMainMB005C: TStringField
      DisplayLabel = '账款科目缺省顺序'
      DisplayWidth = 14
      FieldName = 'MB005C'
      FieldKind = fkCalculated
      Size = 1
    end
    object cdsMainMB021: TStringField
      DisplayLabel = '同单号科目汇总'
      FieldName = 'MB021'
      Size = 1
    end
    object cdsMainMB018: TStringField
      DisplayLabel = '借方摘要来源'
      FieldName = 'MB018'
      Size = 6
    end
    object cdsMainMB022: TStringField
      DisplayLabel = '贷方摘要来源'
      FieldName = 'MB022'
      Size = 6
    end
    object cdsMainMB019: TStringField
      DisplayLabel = '备注'
      DisplayWidth = 20
      FieldName = 'MB019'
      Size = 255
    end
    object cdsMainMB007: TStringField
      DisplayLabel = '借方会计科目(税额)'
      FieldName = 'MB007'
      OnSetText = cdsMainMB007SetText
      OnValidate = cdsMainMB007Validate
      Size = 20
    end
    object cdsMainMB007C: TStringField
      DisplayLabel = '会计科目名称'
      FieldName = 'MB007C'
      Size = 60
    end
    object cdsMainMB012: TStringField
      DisplayLabel = '贷方会计科目(账款)'
      FieldName = 'MB012'
      OnSetText = cdsMainMB007SetText
      OnValidate = cdsMainMB012Validate
      Size = 20
    end
    object cdsMainMB012C: TStringField
      DisplayLabel = '会计科目名称'
      FieldName = 'MB012C'
      Size = 60
    end
    object cdsMainMB013: TStringField
      DisplayLabel = '贷方会计科目(费用)'
      FieldName = 'MB013'
      OnSetText = cdsMainMB007SetText
      OnValidate = cdsMainMB013Validate
      Size = 20
    end
    object cdsMainMB013C: TStringField
      DisplayLabel = '会计科目名称'
      FieldName = 'MB013C'
      Size = 60
    end
    object cdsMainMB008: TStringField
      DisplayLabel = '出售收入科目'
      FieldName = 'MB008'
      OnSetText = cdsMainMB007SetText
      OnValidate = cdsMainMB008Validate
      Size = 20
    end
    object cdsMainMB008C: TStringField
      DisplayLabel = '会计科目名称'
      FieldName = 'MB008C'
      ReadOnly = True
      Size = 60
    end
    object cdsMainMB015: TStringField
      DisplayLabel = '出售税额科目'
      FieldName = 'MB015'
      OnSetText = cdsMainMB007SetText
      OnValidate = cdsMainMB015Validate
      Size = 20
    end
    object cdsMainMB015C: TStringField
      DisplayLabel = '会计科目名称'
      FieldName = 'MB015C'
      ReadOnly = True
      Size = 60
    end
    object cdsMainMB014: TStringField
      DisplayLabel = '清理费用科目'
      FieldName = 'MB014'
      OnValidate = cdsMainMB014Validate
      Size = 20
    end
    object cdsMainMB014C: TStringField
      DisplayLabel = '会计科目名称'
      FieldName = 'MB014C'
      ReadOnly = True
      Size = 60
    end
    object cdsMainMB016: TStringField
      DisplayLabel = '清理税额科目'
      FieldName = 'MB016'
      OnValidate = cdsMainMB016Validate
      Size = 20
    end
    object cdsMainMB016C: TStringField
      DisplayLabel = '会计科目名称'
      FieldName = 'MB016C'
      ReadOnly = True
      Size = 60
    end
    object cdsMainMB004: TStringField
      DisplayLabel = '底稿开立方式'
      FieldName = 'MB004'
      Visible = False
      Size = 1
    end
    object cdsMainMB005: TStringField
      DisplayLabel = '账款科目缺省顺序'
      FieldName = 'MB005'
      Visible = False
      Size = 1
    end
    object cdsMainMB020: TStringField
      DisplayLabel = '分录类别'
      FieldName = 'MB020'
      Visible = False
      Size = 1
    end
    object cdsMainMB017: TStringField
      DisplayLabel = '贷方会计科目-6'
      FieldName = 'MB017'
      Visible = False
      Size = 20
    end
    object cdsMainMB011: TStringField
      DisplayLabel = '借方会计科目-6'
      FieldName = 'MB011'
      Visible = False
      Size = 20
    end
    object cdsMainMB010: TStringField
      DisplayLabel = '借方会计科目-5'
      FieldName = 'MB010'
      Visible = False
      Size = 20
    end
    object cdsMainMB009: TStringField
      DisplayLabel = '借方会计科目-4'
      FieldName = 'MB009'
      Visible = False
      Size = 20
    end
    object cdsMainCOMPANY: TStringField
      FieldName = 'COMPANY'
      Visible = False
      Size = 10
    end
    object cdsMainCREATOR: TStringField
      FieldName = 'CREATOR'
      Visible = False
      Size = 10
    end
    object cdsMainUSR_GROUP: TStringField
      FieldName = 'USR_GROUP'
      Visible = False
      Size = 10
    end
    object cdsMainMODIFIER: TStringField
      FieldName = 'MODIFIER'
      Visible = False
      Size = 10
    end
    object cdsMainCREATE_DATE: TStringField
      DisplayWidth = 23
      FieldName = 'CREATE_DATE'
      Visible = False
      Size = 17
    end
    object cdsMainMODI_DATE: TStringField
      DisplayWidth = 23
      FieldName = 'MODI_DATE'
      Visible = False
      Size = 17
    end
    object cdsMainFLAG: TFloatField
      FieldName = 'FLAG'
      Visible = False
    end
    object cdsMainUDF01: TStringField
      FieldName = 'UDF01'
      Visible = False
      Size = 255
    end
    object cdsMainUDF02: TStringField
      FieldName = 'UDF02'
      Visible = False
      Size = 255
    end
    object cdsMainUDF03: TStringField
      FieldName = 'UDF03'
      Visible = False
      Size = 255
    end
    object cdsMainUDF04: TStringField
      FieldName = 'UDF04'
      Visible = False
      Size = 255
    end
    object cdsMainUDF05: TStringField
      FieldName = 'UDF05'
      Visible = False
      Size = 255
    end
    object cdsMainUDF06: TStringField
      FieldName = 'UDF06'
      Visible = False
      Size = 255
    end
    object cdsMainUDF07: TStringField
      FieldName = 'UDF07'
      Visible = False
      Size = 255
    end
    object cdsMainUDF08: TStringField
      FieldName = 'UDF08'
      Visible = False
      Size = 255
    end
    object cdsMainUDF09: TStringField
      FieldName = 'UDF09'
      Visible = False
      Size = 255
    end
    object cdsMainUDF10: TStringField
      FieldName = 'UDF10'
      Visible = False
      Size = 255
    end
    object cdsMainUDF11: TStringField
      FieldName = 'UDF11'
      Visible = False
      Size = 255
    end
    object cdsMainUDF12: TStringField
      FieldName = 'UDF12'
      Visible = False
      Size = 255
    end
    object cdsMainUDF51: TFloatField
      FieldName = 'UDF51'
      Visible = False
    end
    object cdsMainUDF52: TFloatField
      FieldName = 'UDF52'
      Visible = False
    end
    object cdsMainUDF53: TFloatField
      FieldName = 'UDF53'
      Visible = False
    end
    object cdsMainUDF54: TFloatField
      FieldName = 'UDF54'
      Visible = False
    end
    object cdsMainUDF55: TFloatField
      FieldName = 'UDF55'
      Visible = False
    end
    object cdsMainUDF56: TFloatField
      FieldName = 'UDF56'
      Visible = False
    end
    object cdsMainUDF57: TFloatField
      FieldName = 'UDF57'
      Visible = False
    end
    object cdsMainUDF58: TFloatField
      FieldName = 'UDF58'
      Visible = False
    end
    object cdsMainUDF59: TFloatField
      FieldName = 'UDF59'
      Visible = False
    end
    object cdsMainUDF60: TFloatField
      FieldName = 'UDF60'
      Visible = False
    end
    object cdsMainUDF61: TFloatField
      FieldName = 'UDF61'
      Visible = False
    end
    object cdsMainUDF62: TFloatField
      FieldName = 'UDF62'
      Visible = False
    end
  end
end
)";

} // namespace

// The fields' OnValidate names bind to the cdsMain…Validate checks. MB006 uses
// cdsMainMB006SetText. MB007, MB012, MB013, MB008 and MB015 share cdsMainMB007SetText, while MB014
// and MB016 name no OnSetText handler. MB008C, MB015C, MB014C and MB016C are ReadOnly; MB002C,
// MB003C, MB006C, MB007C, MB012C and MB013C are not. Every field from MB004 onward is Visible =
// False, which keeps it out of a grid's default columns.
std::string_view TdmKormel::Layout() {
    // The UTF-8 bytes are viewed as char without copying, and the view stays valid because the
    // text is static. MB018 and MB022 have Size 6. That holds one summary source made of six
    // distinct digits, and SummarySourceKeyAllowed refuses a digit already typed. MB005C is
    // fkCalculated, so it has no stored column and gets its value only from cdsMainCalcFields.
    return {reinterpret_cast<const char*>(kormelLayout.data()), kormelLayout.size()};
}

} // namespace kc
