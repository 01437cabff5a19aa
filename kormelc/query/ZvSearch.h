#pragma once
// TzvSearchDialog: the find dialog over a data grid. Execute shows the find window
// (TfrmSearchDlg) modally; each Next moves the grid's dataset to the next record whose cell in
// the chosen column matches the text (SearchGridRow). Its captions and messages come from a
// TZvUserIntl when one is set.

#include <memory>
#include <string_view>

#include "rt/Component.h"
#include "rt/Events.h"
#include "rt/Exceptions.h"

namespace rt {
class TDBGrid;
} // namespace rt

namespace kc {

class TfrmSearchDlg;
class TZvUserIntl;
class TZvUserMessages;

// The grid has no data source or its dataset is not open.
class ESearchError : public rt::Exception {
public:
    using Exception::Exception;
    const char* ClassName() const override { return "ESearchError"; }
};

enum TzvSearchDirection { sdForward, sdBackward };
enum TzvSortFields { sfSortByFieldName, sfSortByFieldNo };
enum TzvSearchOrigin { soFromCursor, soFromBeginning };

// Before and after a search; Found may be changed by the handler.
using TZvAfterExecuteEvent = rt::TEvent<void(rt::TObject* Dialog, bool& Found)>;
using TZvOnInitSearchDlgEvent = rt::TEvent<void(rt::TObject* Dialog)>;
using TZvSelectFieldEvent = rt::TEvent<void(rt::TObject* Dialog, const rt::AnsiString& FieldName,
                                            const rt::AnsiString& DisplayLabel)>;

// The not-found message of messages with text in place of its "%s".
rt::AnsiString NotFoundText(const TZvUserMessages& messages, std::string_view text);

class TzvSearchDialog : public rt::TComponent {
    RT_CLASS(TzvSearchDialog, rt::TComponent)
public:
    explicit TzvSearchDialog(rt::TComponent* owner = nullptr);
    ~TzvSearchDialog() override;

    // ---- Published ----
    rt::AnsiString Caption = "Search text";
    bool CaseSensitive = false;
    TzvSearchDirection Direction = sdForward;
    bool ShowMessages = true;
    TzvSortFields SortFields = sfSortByFieldName;
    TzvSearchOrigin Origin = soFromCursor;
    bool WholeWordsOnly = false;
    // Traditional and simplified characters match each other.
    bool ScriptsAlike = false;
    rt::TDBGrid* SearchGrid() const { return m_grid; }
    void SetSearchGrid(rt::TDBGrid* grid);
    TZvUserIntl* UserIntl() const { return m_intl; }
    void SetUserIntl(TZvUserIntl* intl);

    TZvAfterExecuteEvent BeforeSearch;
    TZvAfterExecuteEvent AfterSearch;
    TZvOnInitSearchDlgEvent OnInitDialog;
    TZvSelectFieldEvent OnSelectField;

    // ---- Use ----
    // Shows the find window modally; true only when it closed with OK, which none of its
    // buttons gives. The text box's content becomes SearchText in any case. ESearchError
    // (DataSetNotActive) when the grid has no open dataset.
    bool Execute();
    // The text searched last; the window starts with it.
    const rt::AnsiString& SearchText() const { return m_searchText; }
    void SetSearchText(std::string_view text) { m_searchText = rt::AnsiString(text); }
    // The open find window; nullptr when none is open.
    TfrmSearchDlg* Window() const { return m_window; }
    // The messages in force: UserIntl's, else the dialog's own.
    const TZvUserMessages& Messages() const;
    // Raises ESearchError unless the grid has a data source with an open dataset.
    void CheckDataSet() const;

protected:
    void Notification(rt::TComponent* component, rt::TOperation operation) override;

private:
    rt::TDBGrid* m_grid = nullptr;
    TZvUserIntl* m_intl = nullptr;
    TfrmSearchDlg* m_window = nullptr;
    rt::AnsiString m_searchText;
    std::unique_ptr<TZvUserMessages> m_messages;
};

} // namespace kc
