// The posting preview's window.

#include "module/KormelPostingWindow.h"

#include <algorithm>

#include "forms/BaseCF.h"
#include "lang/CodeConverter.h"
#include "lib/PropUtils.h"
#include "module/KormelCF.h"
#include "rt/SysUtils.h"
#include "rt/ui/Grids.h"
#include "rt/ui/StdCtrls.h"

namespace kc {

using rt::AnsiString;

// Registers grdLinesKeyDown by name so the layout's OnKeyDown entry can bind to it.
RT_REGISTER_CLASS(TfrmKormelPosting, [](rt::ClassBuilder<TfrmKormelPosting>& b) {
    b.method<&TfrmKormelPosting::grdLinesKeyDown>("grdLinesKeyDown");
})

namespace {

// The lines of memTexts.
enum TPostingText {
    // Each value is a line index into memTexts, so the order must match the memo's lines in the
    // layout; an index past the end reads as empty.
    titleSide,
    titleAccount,
    titleName,
    titleSummary,
    titleSource,
    debit,
    credit,
    accountNotSet,
    accountNotInChart,
    outsideAsset, // then one line per TOutsideAccount after None, in its order
    outsideAccumulated,
    outsideExpense,
    outsideImpairment,
    outsideConstruction,
    outsideReceivable,
    fromAssetCategory,
    fromCustomer,
    fromEntrySettings,
    supplierFirst,
    labelColon,
    sampleStatement,
    sampleNumber, // the sample document: number, date, asset name, remark, customer, supplier,
    sampleDate,   // asset number, invoice number
    sampleAssetName,
    sampleRemark,
    sampleCustomer,
    sampleSupplier,
    sampleAssetNumber,
    sampleInvoice,
};

// Matches the grid's ColCount in the layout, the width table and the cells written per row.
constexpr int columns = 5;

// Parsed by the constructor; the memo's lines are read by TPostingText index.
constexpr std::u8string_view postingLayout = u8R"(object frmKormelPosting: TfrmKormelPosting
  Caption = '分录预览'
  ClientWidth = 940
  ClientHeight = 330
  Position = poScreenCenter
  Font.Charset = GB2312_CHARSET
  Font.Height = -12
  Font.Name = 'SimSun'
  KeyPreview = True
  object lblRecord: TLabel
    Left = 8
    Top = 8
    Width = 924
    Height = 16
    AutoSize = False
  end
  object lblSample: TLabel
    Left = 8
    Top = 28
    Width = 924
    Height = 16
    AutoSize = False
    Font.Color = clMaroon
  end
  object lblSampleData: TLabel
    Left = 8
    Top = 48
    Width = 924
    Height = 16
    AutoSize = False
  end
  object grdLines: TStringGrid
    Left = 8
    Top = 70
    Width = 924
    Height = 216
    ColCount = 5
    RowCount = 2
    FixedCols = 0
    FixedRows = 1
    Options = [goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRowSelect]
    OnKeyDown = grdLinesKeyDown
    TabOrder = 0
  end
  object btnClose: TButton
    Left = 852
    Top = 296
    Width = 80
    Height = 26
    Caption = '关闭'
    Cancel = True
    Default = True
    ModalResult = 2
    TabOrder = 1
  end
  object memTexts: TMemo
    Left = 8
    Top = 296
    Width = 100
    Height = 20
    Visible = False
    Lines.Strings = (
      '借贷'
      '会计科目'
      '科目名称'
      '摘要'
      '说明'
      '借'
      '贷'
      '(未设置)'
      '(科目不存在)'
      '资产科目'
      '累计折旧'
      '折旧费用'
      '减值准备'
      '在建工程'
      '应收账款'
      '取自资产类别'
      '取自客户基本信息'
      '取自分录性质设置'
      '先取供应商基本信息'
      '：'
      '样例单据资料，仅供预览，不会产生凭证：'
      '20240315001'
      '2024/03/15'
      '数控机床'
      '样例备注'
      '华信贸易'
      '东方机械'
      'A2024001'
      'FP00012345')
  end
end
)";

} // namespace

std::string_view TfrmKormelPosting::Layout() {
    return LayoutText(postingLayout);
}

TfrmKormelPosting::TfrmKormelPosting(std::function<AnsiString(std::string_view)> record,
                                     TKormelPostingNames names)
    : TZVForm(nullptr), m_record(std::move(record)), m_names(std::move(names)) {
    // Loading the layout, converting it and looking up the components must all come before fill,
    // which reads memTexts, the grid and m_nature.
    LoadLayout(Layout());
    // The design texts in the interface's code page (a Big5 interface's), before any package.
    ZvConverter->ConvertForm(this, "");
    Converted = true;
    lblRecord = LayoutComponent<rt::TLabel>(*this, "lblRecord");
    lblSample = LayoutComponent<rt::TLabel>(*this, "lblSample");
    lblSampleData = LayoutComponent<rt::TLabel>(*this, "lblSampleData");
    grdLines = LayoutComponent<rt::TStringGrid>(*this, "grdLines");
    btnClose = LayoutComponent<rt::TButton>(*this, "btnClose");
    memTexts = LayoutComponent<rt::TMemo>(*this, "memTexts");
    // The nature is read once from the record, trimmed, and used by every later fill.
    m_nature = rt::Trim(field("MB001"));
    const int widths[columns] = {40, 80, 190, 340, 250};
    for (int col = 0; col < columns; ++col)
        grdLines->SetColWidths(col, widths[col]);
    fill();
    SetActiveControl(grdLines);
}

TfrmKormelPosting::~TfrmKormelPosting() = default;

// An index past the memo's end gives an empty string instead of failing.
AnsiString TfrmKormelPosting::text(int line) const {
    rt::TStrings* lines = memTexts->Lines();
    return line < lines->Count() ? lines->Strings(line) : AnsiString();
}

// Without a record callback every field reads empty, so the nature is empty and no posting lines
// are listed.
AnsiString TfrmKormelPosting::field(std::string_view name) const {
    return m_record ? m_record(name) : AnsiString();
}

// For example, under CC digit '3' yields nothing because CC does not offer it. Digit '6' gives the
// supplier sample under CC and the customer sample otherwise, and '1' puts the record's document
// type before the sample number when one is set.
AnsiString TfrmKormelPosting::SampleDatum(char digit) const {
    // Only the digits the nature offers name a datum.
    if (SummarySourceDigits(m_nature).find(digit) == std::string_view::npos)
        return {};
    const bool purchase = m_nature == "CC";
    switch (digit) {
    case '1': {
        const AnsiString type = rt::Trim(field("MB002"));
        return type.empty() ? text(sampleNumber) : type + "-" + text(sampleNumber);
    }
    case '2':
        return text(sampleDate);
    case '3':
        return text(sampleAssetName);
    case '4':
        return text(sampleRemark);
    case '6':
        return text(purchase ? sampleSupplier : sampleCustomer);
    case '7':
        return text(sampleAssetNumber);
    case '8':
        return text(sampleInvoice);
    default:
        return {};
    }
}

void TfrmKormelPosting::fillLine(int row, const TPostingLine& line) {
    const bool debitSide = line.Side == TPostingSide::Debit;
    AnsiString account;
    AnsiString name;
    AnsiString source;
    // For record accounts, a blank code shows the not-set text. A filled code is looked up, and a
    // missing lookup callback or an unknown code shows the not-in-chart text.
    if (line.Outside == TOutsideAccount::None) {
        account = rt::Trim(field(line.Field));
        if (account.empty()) {
            name = text(accountNotSet);
        } else {
            const std::optional<AnsiString> found =
                m_names.AccountName ? m_names.AccountName(account) : std::nullopt;
            name = found ? *found : text(accountNotInChart);
        }
        // The source column names the field by its label, or by its raw name when no label
        // callback is given.
        source = m_names.FieldLabel ? m_names.FieldLabel(line.Field) : AnsiString(line.Field);
        // The payables source "1" looks at the supplier's data before this account.
        if (line.Field == "MB012" && rt::Trim(field("MB005")) == "1")
            source += text(labelColon) + text(supplierFirst);
    } else {
        // Outside accounts map onto consecutive memo lines. Receivable is 5 past Asset, so it
        // reads outsideAsset + 5, which is outsideReceivable.
        name = text(outsideAsset + static_cast<int>(line.Outside) -
                    static_cast<int>(TOutsideAccount::Asset));
        // For the receivable, payables source "2" points to the entry settings and any other value
        // points to the customer.
        if (line.Outside == TOutsideAccount::Receivable)
            source = text(rt::Trim(field("MB005")) == "2" ? fromEntrySettings : fromCustomer);
        else
            source = text(fromAssetCategory);
    }
    // Debit lines take their summary sources from MB018, credit lines from MB022.
    const AnsiString summary = SummaryText(rt::Trim(field(debitSide ? "MB018" : "MB022")),
                                           [this](char digit) { return SampleDatum(digit); });
    const AnsiString cells[columns] = {text(debitSide ? debit : credit), account, name, summary,
                                       source};
    for (int col = 0; col < columns; ++col)
        grdLines->SetCells(col, row, cells[col]);
}

void TfrmKormelPosting::fill() {
    // The header captions come from the five title lines, in column order.
    for (int col = 0; col < columns; ++col)
        grdLines->SetCells(col, 0, text(titleSide + col));
    const std::vector<TPostingLine> lines =
        PostingLines(m_nature, [this](std::string_view name) { return field(name); });
    const int rows = static_cast<int>(lines.size());
    // At least two rows keep one non-fixed row under the fixed header even when no lines are
    // listed.
    grdLines->SetRowCount(std::max(2, rows + 1));
    // Row 1 is blanked first because fill runs again on show; with no lines, the previous first
    // line would otherwise remain.
    for (int col = 0; col < columns; ++col)
        grdLines->SetCells(col, 1, "");
    for (int row = 0; row < rows; ++row)
        fillLine(row + 1, lines[static_cast<std::size_t>(row)]);

    const auto label = [this](std::string_view name) {
        return (m_names.FieldLabel ? m_names.FieldLabel(name) : AnsiString(name)) +
               text(labelColon);
    };
    // An empty nature text falls back to the nature code itself.
    const AnsiString natureText = m_names.NatureText ? m_names.NatureText(m_nature) : m_nature;
    lblRecord->SetCaption(label("MB001") + (natureText.empty() ? m_nature : natureText) + "    " +
                          label("MB002") + rt::Trim(field("MB002")) + " " +
                          rt::Trim(field("MB002C")) + "    " + label("MB003") +
                          rt::Trim(field("MB003")) + " " + rt::Trim(field("MB003C")));
    lblSample->SetCaption(text(sampleStatement));
    AnsiString sample;
    // One entry for each digit the nature offers, made of its source name and its sample datum.
    for (char digit : SummarySourceDigits(m_nature)) {
        if (!sample.empty())
            sample += "    ";
        const AnsiString source = m_names.SourceName ? m_names.SourceName(m_nature, digit) : "";
        sample += rt::Trim(source) + " " + SampleDatum(digit);
    }
    lblSampleData->SetCaption(sample);
    // The selection starts on the first posting line.
    grdLines->SetRow(1);
    grdLines->SetCol(0);
}

void TfrmKormelPosting::FormShow(rt::TObject* Sender) {
    TZVForm::FormShow(Sender);
    // The translated texts.
    fill();
}

void TfrmKormelPosting::grdLinesKeyDown(rt::TObject*, rt::Word& Key, rt::TShiftState) {
    // Enter or Escape closes the window with a cancel result; the key is zeroed so nothing else
    // acts on it.
    if (Key == rt::VK_RETURN || Key == rt::VK_ESCAPE) {
        SetModalResult(rt::mrCancel);
        Key = 0;
    }
}

} // namespace kc
