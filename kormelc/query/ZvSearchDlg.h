#pragma once
// TfrmSearchDlg: the find window of TzvSearchDialog. A text box, the options (case, whole
// words, traditional = simplified), the field box listing the grid dataset's visible fields,
// the direction and the origin; Next searches (Enter in the text box too), Close and Esc close
// the window.

#include <memory>
#include <string_view>

#include "rt/StringList.h"
#include "rt/ui/Forms.h"

namespace rt {
class TButton;
class TCheckBox;
class TComboBox;
class TGroupBox;
class TLabel;
class TRadioButton;
} // namespace rt

namespace kc {

class TzvSearchDialog;

class TfrmSearchDlg : public rt::TForm {
    RT_CLASS(TfrmSearchDlg, rt::TForm)
public:
    // The window of dialog, filled from its properties and its grid's dataset.
    explicit TfrmSearchDlg(TzvSearchDialog& dialog);
    ~TfrmSearchDlg() override;

    // ---- Components (the layout's) ----
    rt::TLabel* lblText = nullptr;
    rt::TComboBox* cbbText = nullptr;
    rt::TGroupBox* grpOptions = nullptr;
    rt::TCheckBox* chkCase = nullptr;
    rt::TCheckBox* chkWholeWords = nullptr;
    rt::TCheckBox* chkScriptsAlike = nullptr;
    rt::TGroupBox* grpFields = nullptr;
    rt::TComboBox* cbbFields = nullptr;
    rt::TGroupBox* grpDirection = nullptr;
    rt::TRadioButton* rbForward = nullptr;
    rt::TRadioButton* rbBackward = nullptr;
    rt::TGroupBox* grpOrigin = nullptr;
    rt::TRadioButton* rbCursor = nullptr;
    rt::TRadioButton* rbBeginning = nullptr;
    rt::TButton* btnNext = nullptr;
    rt::TButton* btnClose = nullptr;

    // The field names, parallel to cbbFields's items.
    const rt::TStringList& FieldNames() const { return *m_fieldNames; }
    // The chosen field's name; "" when none is chosen.
    rt::AnsiString SelectedFieldName() const;
    // Chooses the field whose display label is displayLabel; false when the list has none.
    bool SelectDisplayLabel(std::string_view displayLabel);
    // One search as Next does it; true when a record was found.
    bool SearchNext();

    // ---- Handlers (published) ----
    void FormShow(rt::TObject* Sender);
    void FormActivate(rt::TObject* Sender);
    void cbbTextKeyDown(rt::TObject* Sender, rt::Word& Key, rt::TShiftState Shift);
    void cbbFieldsChange(rt::TObject* Sender);
    void rbBeginningClick(rt::TObject* Sender);
    void btnNextClick(rt::TObject* Sender);
    void btnCloseClick(rt::TObject* Sender);

    // The window's layout (object text).
    static std::string_view Layout();

private:
    void bindComponents();
    void fillFromDialog();
    void fillFields();
    void applyUserTexts();

    TzvSearchDialog& m_dialog;
    std::unique_ptr<rt::TStringList> m_fieldNames;
};

} // namespace kc
