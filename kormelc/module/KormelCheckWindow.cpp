// The completeness check's window.

#include "module/KormelCheckWindow.h"

#include <algorithm>
#include <string>

#include "forms/BaseCF.h"
#include "lang/CodeConverter.h"
#include "lib/PropUtils.h"
#include "rt/SysUtils.h"
#include "rt/ui/Grids.h"
#include "rt/ui/StdCtrls.h"

namespace kc {

using rt::AnsiString;

// Registers the two grid handlers under the names the layout's OnDblClick and OnKeyDown give, so
// the layout reader can bind them; renaming a method means renaming it in both places.
RT_REGISTER_CLASS(TfrmKormelCheck, [](rt::ClassBuilder<TfrmKormelCheck>& b) {
    b.method<&TfrmKormelCheck::grdTypesDblClick>("grdTypesDblClick");
    b.method<&TfrmKormelCheck::grdTypesKeyDown>("grdTypesKeyDown");
})

namespace {

// The lines of memTexts.
enum TCheckText {
    // Each value is an index into memTexts's lines, so the order here must match the order of
    // Lines.Strings in the layout. titleNature to titleReason must stay consecutive, because
    // fill() writes header cell col from titleNature + col.
    titleNature,
    titleType,
    titleTypeName,
    titleReason,
    missingAccounts, // %s: the labels
    unusedAccounts,  // %s: the labels
    unknownNature,
    foundCount, // %d: the number of records
    nothingFound,
    labelSeparator,
    reasonSeparator,
};

// The grid has four columns with one fixed title row and row selection. btnOK is Default with
// ModalResult 1 (mrOk), and btnCancel is Cancel with ModalResult 2. memTexts is hidden and only
// carries the texts that are translated with the window.
constexpr std::u8string_view checkLayout = u8R"(object frmKormelCheck: TfrmKormelCheck
  Caption = '单别完整性检查'
  ClientWidth = 680
  ClientHeight = 360
  Position = poScreenCenter
  Font.Charset = GB2312_CHARSET
  Font.Height = -12
  Font.Name = 'SimSun'
  KeyPreview = True
  object lblSummary: TLabel
    Left = 8
    Top = 8
    Width = 660
    Height = 16
    AutoSize = False
  end
  object grdTypes: TStringGrid
    Left = 8
    Top = 30
    Width = 664
    Height = 284
    ColCount = 4
    RowCount = 2
    FixedCols = 0
    FixedRows = 1
    Options = [goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRowSelect]
    OnDblClick = grdTypesDblClick
    OnKeyDown = grdTypesKeyDown
    TabOrder = 0
  end
  object btnOK: TButton
    Left = 500
    Top = 324
    Width = 80
    Height = 26
    Caption = '定位(&G)'
    Default = True
    ModalResult = 1
    TabOrder = 1
  end
  object btnCancel: TButton
    Left = 590
    Top = 324
    Width = 80
    Height = 26
    Caption = '关闭'
    Cancel = True
    ModalResult = 2
    TabOrder = 2
  end
  object memTexts: TMemo
    Left = 8
    Top = 324
    Width = 100
    Height = 20
    Visible = False
    Lines.Strings = (
      '单据性质'
      '单别'
      '单别名称'
      '问题'
      '缺少 %s'
      '本性质不用 %s'
      '单据性质不存在'
      '共 %d 笔单别的会计科目不符合单据性质的要求，选中一笔按 Enter 定位'
      '所有单别的会计科目均符合单据性质的要求'
      '、'
      '；')
  end
end
)";

} // namespace

std::string_view TfrmKormelCheck::Layout() {
    return LayoutText(checkLayout);
}

TfrmKormelCheck::TfrmKormelCheck(std::vector<TTypeFinding> findings, TKormelCheckNames names)
    : TZVForm(nullptr), m_findings(std::move(findings)), m_names(std::move(names)) {
    // The layout must be loaded before any LayoutComponent lookup, and before ConvertForm, which
    // works on the components it creates.
    LoadLayout(Layout());
    // The design texts in the interface's code page (a Big5 interface's), before any package.
    ZvConverter->ConvertForm(this, "");
    Converted = true;
    lblSummary = LayoutComponent<rt::TLabel>(*this, "lblSummary");
    grdTypes = LayoutComponent<rt::TStringGrid>(*this, "grdTypes");
    btnOK = LayoutComponent<rt::TButton>(*this, "btnOK");
    btnCancel = LayoutComponent<rt::TButton>(*this, "btnCancel");
    memTexts = LayoutComponent<rt::TMemo>(*this, "memTexts");
    // The widths 90 + 60 + 120 + 390 add up to 660, which fits inside the grid's width of 664.
    grdTypes->SetColWidths(0, 90);
    grdTypes->SetColWidths(1, 60);
    grdTypes->SetColWidths(2, 120);
    grdTypes->SetColWidths(3, 390);
    // Filling here gives Chosen() and btnOK's enabled state their rows before the window is shown.
    // FormShow fills the grid again.
    fill();
    SetActiveControl(grdTypes);
}

TfrmKormelCheck::~TfrmKormelCheck() = default;

// A line beyond the memo's count gives an empty string, so a shortened memTexts shows blank titles
// instead of failing.
AnsiString TfrmKormelCheck::text(int line) const {
    rt::TStrings* lines = memTexts->Lines();
    return line < lines->Count() ? lines->Strings(line) : AnsiString();
}

// With Missing {"MB007","MB012"} and no unknown nature, the labels are joined by labelSeparator
// and put in place of missingAccounts's %s. That gives one part, so no reasonSeparator appears. An
// unknown nature comes alone, because CheckTypeAccounts leaves both lists empty in that case.
AnsiString TfrmKormelCheck::ReasonText(const TTypeFinding& finding) const {
    const auto labels = [this](const std::vector<std::string_view>& fields) {
        AnsiString joined;
        for (std::string_view field : fields) {
            if (!joined.empty())
                joined += text(labelSeparator);
            // Without FieldLabel the raw field name is shown, such as "MB007".
            joined += m_names.FieldLabel ? m_names.FieldLabel(field) : AnsiString(field);
        }
        return joined;
    };
    std::vector<AnsiString> parts;
    if (finding.UnknownNature)
        parts.push_back(text(unknownNature));
    if (!finding.Missing.empty())
        parts.push_back(rt::StringReplace(text(missingAccounts), "%s", labels(finding.Missing), 0));
    if (!finding.Unused.empty())
        parts.push_back(rt::StringReplace(text(unusedAccounts), "%s", labels(finding.Unused), 0));
    AnsiString reason;
    for (const AnsiString& part : parts) {
        if (!reason.empty())
            reason += text(reasonSeparator);
        reason += part;
    }
    return reason;
}

// With no findings the row count is 2 and row 1 stays blank, the summary shows nothingFound, and
// OK is disabled. With 3 findings the row count is 4, and findings[i] goes to row i + 1.
void TfrmKormelCheck::fill() {
    const int rows = static_cast<int>(m_findings.size());
    // The grid keeps one (blank) row below the titles when nothing is listed.
    grdTypes->SetRowCount(std::max(2, rows + 1));
    for (int col = 0; col < 4; ++col) {
        grdTypes->SetCells(col, 0, text(titleNature + col));
        // Row 1 is cleared so that a refill leaves it blank when the list is empty. When findings
        // exist, the loop below overwrites it.
        grdTypes->SetCells(col, 1, "");
    }
    for (int row = 0; row < rows; ++row) {
        const TTypeFinding& finding = m_findings[static_cast<std::size_t>(row)];
        const AnsiString nature =
            m_names.NatureText ? m_names.NatureText(finding.Nature) : finding.Nature;
        // A NatureText that answers an empty text falls back to the stored nature code.
        grdTypes->SetCells(0, row + 1, nature.empty() ? finding.Nature : nature);
        grdTypes->SetCells(1, row + 1, finding.Type);
        grdTypes->SetCells(2, row + 1, finding.TypeName);
        grdTypes->SetCells(3, row + 1, ReasonText(finding));
    }
    lblSummary->SetCaption(
        rows == 0 ? text(nothingFound)
                  : rt::StringReplace(text(foundCount), "%d", std::to_string(rows), 0));
    btnOK->SetEnabled(rows > 0);
    grdTypes->SetRow(1);
    grdTypes->SetCol(0);
}

// fill() moves the selection to row 1, so the row chosen before the refill is read first and then
// restored.
void TfrmKormelCheck::FormShow(rt::TObject* Sender) {
    TZVForm::FormShow(Sender);
    // The translated texts.
    const int row = grdTypes->Row();
    fill();
    grdTypes->SetRow(row);
}

// Grid row 1 maps to findings[0]. The title row and the blank row of an empty list both give
// nullopt. The finding is returned as a copy.
std::optional<TTypeFinding> TfrmKormelCheck::Chosen() const {
    const int index = grdTypes->Row() - 1;
    if (index < 0 || index >= static_cast<int>(m_findings.size()))
        return std::nullopt;
    return m_findings[static_cast<std::size_t>(index)];
}

void TfrmKormelCheck::grdTypesDblClick(rt::TObject*) {
    if (Chosen())
        SetModalResult(rt::mrOk);
}

void TfrmKormelCheck::grdTypesKeyDown(rt::TObject*, rt::Word& Key, rt::TShiftState) {
    // Enter on the blank row of an empty list is swallowed without closing. Setting Key to 0 keeps
    // the grid and the form from acting on Enter or Escape as well.
    if (Key == rt::VK_RETURN) {
        if (Chosen())
            SetModalResult(rt::mrOk);
        Key = 0;
    } else if (Key == rt::VK_ESCAPE) {
        SetModalResult(rt::mrCancel);
        Key = 0;
    }
}

} // namespace kc
