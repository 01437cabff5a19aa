// The maintenance form's quick find (Ctrl+F): the find dialog over the grid the focus is in,
// and the dialog's four events.

#include "forms/BaseCF.h"

#include "data/Brokers.h"
#include "lib/AlertLog.h"
#include "lib/PropUtils.h"
#include "query/ZvSearch.h"
#include "query/ZvSearchDlg.h"
#include "query/ZvUserIntl.h"
#include "rt/TypInfo.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/DataSource.h"
#include "rt/data/Field.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/DBGrids.h"
#include "rt/ui/StdCtrls.h"

namespace kc {

using rt::AnsiString;

namespace {

// The data grid control is or sits in; nullptr when there is none.
rt::TDBGrid* dataGridOf(rt::TControl* control) {
    for (rt::TControl* c = control; c != nullptr; c = c->Parent())
        if (auto* grid = dynamic_cast<rt::TDBGrid*>(c))
            return grid;
    return nullptr;
}

rt::TDataSet* gridDataSet(const rt::TDBGrid* grid) {
    rt::TDataSource* source = grid ? grid->DataSource() : nullptr;
    return source ? source->DataSet() : nullptr;
}

// Silences the data module's handlers of cdsMain and dsMain for a scope.
class TQuietDataSource {
public:
    explicit TQuietDataSource(rt::TDataSource* source)
        : m_source(source),
          m_saved(source ? SaveDataSourceEvents(source) : TSavedDataSourceEvents{}) {}
    ~TQuietDataSource() {
        if (m_source)
            RestoreDataSourceEvents(m_source, m_saved);
    }
    TQuietDataSource(const TQuietDataSource&) = delete;
    TQuietDataSource& operator=(const TQuietDataSource&) = delete;

private:
    rt::TDataSource* m_source;
    TSavedDataSourceEvents m_saved;
};

} // namespace

void TfrmBase::mnSearchClick(rt::TObject*) {
    rt::TDBGrid* grid = dataGridOf(ActiveControl());
    // Outside browse mode a search would post the record being edited behind the mode's back.
    if (!grid || FormMode != 0)
        return;
    zvSearchDialog1->SetSearchGrid(grid);
    rt::TDataSet* data = gridDataSet(grid);
    const rt::TBookmark before = data && data->Active() ? data->GetBookmark() : rt::TBookmark{};
    TdmBase* module = BaseModule();
    {
        const TQuietDataSource quiet(module ? module->dsMain : nullptr);
        zvSearchDialog1->Execute();
    }
    // The record the search moved to gets what a scroll gives it (rights, counter, page state),
    // which was silenced while the dialog ran.
    if (data && data->Active() && data->GetBookmark() != before)
        data->AfterScroll(data);
}

void TfrmBase::zvSearchDialog1InitDialog(rt::TObject*) {
    TfrmSearchDlg* window = zvSearchDialog1->Window();
    if (!window)
        return;
    window->Font()->Assign(ToolBar1->Font());
    window->SetCaption(rt::VarToStr(ToUIText(rt::Variant(window->Caption()))));
    for (int i = 0; i < window->ComponentCount(); ++i) {
        rt::TComponent* component = window->Components(i);
        if (rt::IsPublishedProp(component, "Caption"))
            rt::SetStrProp(
                component, "Caption",
                rt::VarToStr(ToUIText(rt::Variant(rt::GetStrProp(component, "Caption")))));
    }
    // Then the window's own package, as every window of the form takes its class's.
    TranslateForm(window, false);
    try {
        rt::TDBGrid* grid = zvSearchDialog1->SearchGrid();
        if (rt::TField* field = grid ? grid->SelectedField() : nullptr)
            window->SelectDisplayLabel(field->DisplayLabel());
    } catch (const std::exception& e) {
        WriteCaught("BaseSearch-90", "preselecting the grid's field", e);
    }
}

void TfrmBase::zvSearchDialog1SelectField(rt::TObject*, const AnsiString& FieldName,
                                          const AnsiString&) {
    rt::TDBGrid* grid = zvSearchDialog1->SearchGrid();
    rt::TDataSet* data = gridDataSet(grid);
    if (rt::TField* field = data ? data->FindField(FieldName) : nullptr)
        grid->SetSelectedField(field);
}

void TfrmBase::zvSearchDialog1BeforeSearch(rt::TObject*, bool&) {
    TfrmSearchDlg* window = zvSearchDialog1->Window();
    if (!window || !window->cbbText->Text().empty())
        return;
    Brokers()->ShowMessageCode("E", "000032", 2, false, 936,
                               {zvSearchDialog1->Messages().SearchedTextBlank});
    rt::Abort();
}

void TfrmBase::zvSearchDialog1AfterSearch(rt::TObject*, bool& Found) {
    TfrmSearchDlg* window = zvSearchDialog1->Window();
    if (Found || !window)
        return;
    // The typed text is the interface's; the message is design text like its template.
    const AnsiString text = rt::VarToStr(FromUIText(rt::Variant(window->cbbText->Text())));
    Brokers()->ShowMessageCode("E", "000032", 2, false, 936,
                               {NotFoundText(zvSearchDialog1->Messages(), text)});
}

} // namespace kc
