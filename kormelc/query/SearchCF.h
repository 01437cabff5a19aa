#pragma once
// TfrmSearch: the lookup window "查询窗口": a master grid over cdsMain and a detail grid over
// cdsbody, each dataset fetched in packets of 20 from the lookup server's provider "pvdF2Win"
// over its own socket connection, with a top bar of moves and an exit button. No code of the
// module opens it; it is kept as a layout the way the framework ships it.

#include <string_view>

#include "rt/Alignment.h"
#include "rt/Graphics.h"
#include "rt/ui/Forms.h"

namespace rt {
class TClientDataSet;
class TDataSource;
class TMenuItem;
class TPopupMenu;
class TSimpleObjectBroker;
class TSocketConnection;
class TToolBar;
class TToolButton;
} // namespace rt

namespace kc {

class TFDBGrid;

class TfrmSearch : public rt::TForm {
    RT_CLASS(TfrmSearch, rt::TForm)
public:
    explicit TfrmSearch(rt::TComponent* owner = nullptr);
    ~TfrmSearch() override;

    // ---- Components (the layout's) ----
    rt::TToolBar* tbTop = nullptr;
    rt::TToolButton* btnFirst = nullptr;
    rt::TToolButton* btnPrior = nullptr;
    rt::TToolButton* btnNext = nullptr;
    rt::TToolButton* btnLast = nullptr;
    rt::TToolButton* btnExit = nullptr;
    TFDBGrid* gdMain = nullptr;
    TFDBGrid* gdbody = nullptr;
    rt::TClientDataSet* cdsMain = nullptr;
    rt::TClientDataSet* cdsbody = nullptr;
    rt::TDataSource* dsMain = nullptr;
    rt::TDataSource* dsbody = nullptr;
    rt::TSocketConnection* scMain = nullptr;
    rt::TSocketConnection* scbody = nullptr;
    rt::TSimpleObjectBroker* sobMain = nullptr;
    rt::TSimpleObjectBroker* sobbody = nullptr;
    rt::TPopupMenu* pmGrid = nullptr;
    rt::TMenuItem* miSaveView = nullptr;
    rt::TMenuItem* miLoadView = nullptr;
    rt::TMenuItem* miDeleteView = nullptr;

    // ---- Handlers (published) ----
    // The moves act on the master rows.
    void btnFirstClick(rt::TObject* Sender);
    void btnPriorClick(rt::TObject* Sender);
    void btnNextClick(rt::TObject* Sender);
    void btnLastClick(rt::TObject* Sender);
    void btnExitClick(rt::TObject* Sender);
    // The detail grid's titles are centred.
    void gdbodyCalcTitleAttributes(rt::TObject* Sender, rt::AnsiString AFieldName, rt::TFont* AFont,
                                   rt::TAlignment& ATitleAlignment, rt::TColor& ATitleColor);

    // The window's layout (object text).
    static std::string_view Layout();
};

} // namespace kc
