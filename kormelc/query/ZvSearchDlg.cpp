// The find window: its layout, filling it from the dialog and the Next button's search.

#include "query/ZvSearchDlg.h"

#include "lib/LayoutText.h"
#include "lib/PropUtils.h"
#include "query/SearchMatch.h"
#include "query/ZvSearch.h"
#include "query/ZvUserIntl.h"
#include "rt/Graphics.h"
#include "rt/data/DataSet.h"
#include "rt/data/DataSource.h"
#include "rt/data/Field.h"
#include "rt/ui/DBGrids.h"
#include "rt/ui/Dialogs.h"
#include "rt/ui/Messages.h"
#include "rt/ui/StdCtrls.h"
#include "rt/ui/TextMetrics.h"

namespace kc {

using rt::AnsiString;

// The layout refers to its handlers by these names, so a name changed here must also change in the
// layout text, and the reverse.
RT_REGISTER_CLASS(TfrmSearchDlg, [](rt::ClassBuilder<TfrmSearchDlg>& b) {
    b.method<&TfrmSearchDlg::FormShow>("FormShow");
    b.method<&TfrmSearchDlg::FormActivate>("FormActivate");
    b.method<&TfrmSearchDlg::cbbTextKeyDown>("cbbTextKeyDown");
    b.method<&TfrmSearchDlg::cbbFieldsChange>("cbbFieldsChange");
    b.method<&TfrmSearchDlg::rbBeginningClick>("rbBeginningClick");
    b.method<&TfrmSearchDlg::btnNextClick>("btnNextClick");
    b.method<&TfrmSearchDlg::btnCloseClick>("btnCloseClick");
})

namespace {

// The captions here equal the defaults of TZvUserDialogInfo and are replaced by applyUserTexts
// when a UserIntl is set. btnNext is Default and btnClose is Cancel, so Enter and Esc also reach
// them outside the text box. fillFromDialog overrides the radio buttons marked Checked.
constexpr std::u8string_view searchLayout = u8R"(object frmSearchDlg: TfrmSearchDlg
  Caption = 'Search text'
  ClientWidth = 339
  ClientHeight = 216
  BorderStyle = bsDialog
  BorderIcons = [biSystemMenu]
  FormStyle = fsStayOnTop
  Position = poDesktopCenter
  KeyPreview = True
  OnShow = FormShow
  OnActivate = FormActivate
  object lblText: TLabel
    Left = 8
    Top = 12
    Width = 76
    Height = 13
    Caption = '&Text to find'
    FocusControl = cbbText
  end
  object cbbText: TComboBox
    Left = 88
    Top = 8
    Width = 160
    Height = 21
    Style = csSimple
    TabOrder = 0
    OnKeyDown = cbbTextKeyDown
  end
  object grpOptions: TGroupBox
    Left = 8
    Top = 34
    Width = 240
    Height = 70
    Caption = 'Options'
    TabOrder = 1
    object chkCase: TCheckBox
      Left = 8
      Top = 16
      Width = 224
      Height = 16
      Caption = '&Case sentitive'
      TabOrder = 0
    end
    object chkWholeWords: TCheckBox
      Left = 8
      Top = 33
      Width = 224
      Height = 16
      Caption = '&Whole words only'
      TabOrder = 1
    end
    object chkScriptsAlike: TCheckBox
      Left = 8
      Top = 50
      Width = 224
      Height = 16
      Caption = 'Tr&aditional = simplified'
      TabOrder = 2
    end
  end
  object grpFields: TGroupBox
    Left = 8
    Top = 106
    Width = 240
    Height = 48
    Caption = '&Search Field'
    TabOrder = 2
    object cbbFields: TComboBox
      Left = 8
      Top = 18
      Width = 224
      Height = 22
      Style = csOwnerDrawFixed
      DropDownCount = 12
      TabOrder = 0
      OnChange = cbbFieldsChange
    end
  end
  object grpDirection: TGroupBox
    Left = 8
    Top = 156
    Width = 92
    Height = 54
    Caption = 'Direction'
    TabOrder = 3
    object rbForward: TRadioButton
      Left = 8
      Top = 16
      Width = 80
      Height = 16
      Caption = 'Forwar&d'
      Checked = True
      TabOrder = 0
    end
    object rbBackward: TRadioButton
      Left = 8
      Top = 33
      Width = 80
      Height = 16
      Caption = '&Backward'
      TabOrder = 1
    end
  end
  object grpOrigin: TGroupBox
    Left = 104
    Top = 156
    Width = 144
    Height = 54
    Caption = 'Origin'
    TabOrder = 4
    object rbCursor: TRadioButton
      Left = 8
      Top = 16
      Width = 132
      Height = 16
      Caption = '&From cursor'
      Checked = True
      TabOrder = 0
    end
    object rbBeginning: TRadioButton
      Left = 8
      Top = 33
      Width = 132
      Height = 16
      Caption = 'From b&eginning'
      TabOrder = 1
      OnClick = rbBeginningClick
    end
  end
  object btnNext: TButton
    Left = 256
    Top = 8
    Width = 75
    Height = 25
    Caption = '&Next'
    Default = True
    TabOrder = 5
    OnClick = btnNextClick
  end
  object btnClose: TButton
    Left = 256
    Top = 40
    Width = 75
    Height = 25
    Caption = 'Cl&ose'
    Cancel = True
    TabOrder = 6
    OnClick = btnCloseClick
  end
end
)";

} // namespace

// The order matters. LoadLayout creates the components, bindComponents looks them up and
// fillFromDialog writes into them, so swapping any two would dereference null pointers. Texts from
// UserIntl are applied later, in FormShow.
TfrmSearchDlg::TfrmSearchDlg(TzvSearchDialog& dialog)
    : rt::TForm(nullptr), m_dialog(dialog), m_fieldNames(std::make_unique<rt::TStringList>()) {
    LoadLayout(Layout());
    bindComponents();
    fillFromDialog();
    SetActiveControl(cbbText);
}

TfrmSearchDlg::~TfrmSearchDlg() = default;

std::string_view TfrmSearchDlg::Layout() {
    return LayoutText(searchLayout);
}

// Each name must match an object name in the layout text.
void TfrmSearchDlg::bindComponents() {
    lblText = LayoutComponent<rt::TLabel>(*this, "lblText");
    cbbText = LayoutComponent<rt::TComboBox>(*this, "cbbText");
    grpOptions = LayoutComponent<rt::TGroupBox>(*this, "grpOptions");
    chkCase = LayoutComponent<rt::TCheckBox>(*this, "chkCase");
    chkWholeWords = LayoutComponent<rt::TCheckBox>(*this, "chkWholeWords");
    chkScriptsAlike = LayoutComponent<rt::TCheckBox>(*this, "chkScriptsAlike");
    grpFields = LayoutComponent<rt::TGroupBox>(*this, "grpFields");
    cbbFields = LayoutComponent<rt::TComboBox>(*this, "cbbFields");
    grpDirection = LayoutComponent<rt::TGroupBox>(*this, "grpDirection");
    rbForward = LayoutComponent<rt::TRadioButton>(*this, "rbForward");
    rbBackward = LayoutComponent<rt::TRadioButton>(*this, "rbBackward");
    grpOrigin = LayoutComponent<rt::TGroupBox>(*this, "grpOrigin");
    rbCursor = LayoutComponent<rt::TRadioButton>(*this, "rbCursor");
    rbBeginning = LayoutComponent<rt::TRadioButton>(*this, "rbBeginning");
    btnNext = LayoutComponent<rt::TButton>(*this, "btnNext");
    btnClose = LayoutComponent<rt::TButton>(*this, "btnClose");
}

// Checking one radio button of a group unchecks its sibling, so Direction and Origin each set one
// button of their pair and the layout's initial choice is overridden.
void TfrmSearchDlg::fillFromDialog() {
    cbbText->SetText(m_dialog.SearchText());
    SetCaption(m_dialog.Caption);
    chkCase->SetChecked(m_dialog.CaseSensitive);
    chkWholeWords->SetChecked(m_dialog.WholeWordsOnly);
    chkScriptsAlike->SetChecked(m_dialog.ScriptsAlike);
    (m_dialog.Direction == sdBackward ? rbBackward : rbForward)->SetChecked(true);
    (m_dialog.Origin == soFromBeginning ? rbBeginning : rbCursor)->SetChecked(true);
    fillFields();
}

// Fills cbbFields and m_fieldNames in step, index for index, so SelectedFieldName can map a combo
// index to a field name. Only visible fields are listed, so an index is not a field number. With
// no grid, source or dataset, both lists stay empty.
void TfrmSearchDlg::fillFields() {
    rt::TDBGrid* grid = m_dialog.SearchGrid();
    rt::TDataSource* source = grid ? grid->DataSource() : nullptr;
    rt::TDataSet* data = source ? source->DataSet() : nullptr;
    if (!data)
        return;
    // "label<TAB>name" lines: sorting them orders the fields by display label.
    rt::TStringList lines;
    for (int i = 0; i < data->FieldCount(); ++i) {
        rt::TField* field = data->Fields()->Fields(i);
        if (field->Visible())
            lines.Add(field->DisplayLabel() + "\t" + field->FieldName());
    }
    // With sfSortByFieldNo the fields keep the dataset's order. Sorting whole lines orders them by
    // label first, and by name where labels are equal.
    if (m_dialog.SortFields == sfSortByFieldName)
        lines.Sort();
    for (int i = 0; i < lines.Count(); ++i) {
        const AnsiString line = lines.Strings(i);
        // For example, a field named CUST_ID labelled Customer gives the line "Customer\tCUST_ID".
        // The combo shows "Customer" and m_fieldNames receives "CUST_ID".
        const std::size_t tab = line.find('\t');
        cbbFields->Items()->Add(line.substr(0, tab));
        m_fieldNames->Add(line.substr(tab + 1));
    }
    // The first field is preselected, so a search has a field before the user picks one.
    if (cbbFields->Items()->Count() > 0)
        cbbFields->SetItemIndex(0);
}

// Runs from FormShow. Without a UserIntl, the layout's own captions and font stay. The window
// caption is not among these texts and keeps the dialog's Caption.
void TfrmSearchDlg::applyUserTexts() {
    const TZvUserIntl* intl = m_dialog.UserIntl();
    if (!intl)
        return;
    Font()->Assign(intl->DialogFont());
    const TZvUserDialogInfo& info = *intl->UserDialogInfo();
    btnClose->SetCaption(info.BtnClose);
    btnNext->SetCaption(info.BtnNext);
    chkCase->SetCaption(info.ChkCaseSentitive);
    chkWholeWords->SetCaption(info.ChkWholeWords);
    chkScriptsAlike->SetCaption(info.ChkScriptsAlike);
    grpDirection->SetCaption(info.GrpDirection);
    grpFields->SetCaption(info.GrpFields);
    grpOptions->SetCaption(info.GrpOptions);
    grpOrigin->SetCaption(info.GrpOrigin);
    lblText->SetCaption(info.LblSearchText);
    rbBackward->SetCaption(info.RbBackward);
    rbForward->SetCaption(info.RbForward);
    rbCursor->SetCaption(info.RbFromCursor);
    rbBeginning->SetCaption(info.RbFromBeginning);
}

// ItemIndex is -1 when nothing is chosen. The range check turns that, or any index past
// m_fieldNames, into an empty name.
AnsiString TfrmSearchDlg::SelectedFieldName() const {
    const int index = cbbFields->ItemIndex();
    if (index < 0 || index >= m_fieldNames->Count())
        return {};
    return m_fieldNames->Strings(index);
}

// The combo items hold display labels only, so the lookup is by label, not by field name.
bool TfrmSearchDlg::SelectDisplayLabel(std::string_view displayLabel) {
    const int index = cbbFields->Items()->IndexOf(displayLabel);
    if (index < 0)
        return false;
    cbbFields->SetItemIndex(index);
    return true;
}

// Item height follows the combo font's text height: an "A" 13 pixels high gives 15-pixel items.
// OnInitDialog is raised last, so its handler sees the user texts, the filled fields and the sizes
// already in place.
void TfrmSearchDlg::FormShow(rt::TObject*) {
    applyUserTexts();
    cbbFields->SetItemHeight(rt::TextExtent(*cbbFields->Font(), "A").Height + 2);
    m_dialog.OnInitDialog(&m_dialog);
}

// Focus is moved only when the box can take it, because focusing a hidden or disabled control can
// fail.
void TfrmSearchDlg::FormActivate(rt::TObject*) {
    if (cbbText->CanFocus())
        cbbText->SetFocus();
}

// Setting Key to 0 keeps the combo from also handling the key. Esc goes to Close and Enter to
// Next, through the buttons' Click, so their OnClick handlers run.
void TfrmSearchDlg::cbbTextKeyDown(rt::TObject*, rt::Word& Key, rt::TShiftState) {
    if (Key == rt::VK_ESCAPE) {
        Key = 0;
        btnClose->Click();
    } else if (Key == rt::VK_RETURN) {
        Key = 0;
        btnNext->Click();
    }
}

// Passes the field name and the display label of the new choice. Nothing is raised while no item
// is chosen.
void TfrmSearchDlg::cbbFieldsChange(rt::TObject*) {
    const int index = cbbFields->ItemIndex();
    if (index >= 0)
        m_dialog.OnSelectField(&m_dialog, SelectedFieldName(), cbbFields->Items()->Strings(index));
}

// When the click leaves From beginning unchecked, From cursor is checked so the origin group keeps
// a selection.
void TfrmSearchDlg::rbBeginningClick(rt::TObject*) {
    if (!rbBeginning->Checked())
        rbCursor->SetChecked(true);
}

void TfrmSearchDlg::btnNextClick(rt::TObject*) {
    SearchNext();
}

void TfrmSearchDlg::btnCloseClick(rt::TObject*) {
    Close();
}

// BeforeSearch runs first and sees found as false. With messages on, a blank text is reported and
// stops the search before the dataset is checked.
bool TfrmSearchDlg::SearchNext() {
    bool found = false;
    m_dialog.BeforeSearch(&m_dialog, found);
    const AnsiString text = cbbText->Text();
    if (m_dialog.ShowMessages && text.empty()) {
        rt::MessageDlg(m_dialog.Messages().SearchedTextBlank, rt::mtError, {rt::mbOK});
        if (cbbText->CanFocus())
            cbbText->SetFocus();
        return false;
    }
    // CheckDataSet throws ESearchError when there is no grid or no open dataset, which is why the
    // grid pointer below is non-null.
    m_dialog.CheckDataSet();
    rt::TDBGrid& grid = *m_dialog.SearchGrid();
    const AnsiString field = SelectedFieldName();
    TSearchMatchRule rule;
    rule.CaseSensitive = chkCase->Checked();
    rule.WholeWords = chkWholeWords->Checked();
    // A fold is set on the rule only when the traditional = simplified option is ticked; otherwise
    // the rule keeps its default.
    if (chkScriptsAlike->Checked())
        rule.Fold = ChineseScriptFold();
    const bool backward = rbBackward->Checked();
    // From beginning searches once from the start and then switches the origin to From cursor, so
    // the next Next continues after the found record. A hit returns at once, without AfterSearch
    // or a message. A miss falls through to a search from the cursor.
    if (rbBeginning->Checked()) {
        found = SearchGridRow(grid, field, text, {true, backward}, rule);
        rbCursor->SetChecked(true);
        if (found)
            return true;
    }
    found = SearchGridRow(grid, field, text, {false, backward}, rule);
    // AfterSearch may change found before found decides whether the not-found message is shown and
    // what is returned.
    m_dialog.AfterSearch(&m_dialog, found);
    if (!found && m_dialog.ShowMessages)
        rt::MessageDlg(NotFoundText(m_dialog.Messages(), text), rt::mtInformation, {rt::mbOK});
    return found;
}

} // namespace kc
