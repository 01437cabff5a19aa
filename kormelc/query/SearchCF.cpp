// The lookup window's layout and its top bar.

#include "query/SearchCF.h"

#include "controls/FDBGrid.h"
#include "lib/LayoutText.h"
#include "lib/PropUtils.h"
#include "rt/automation/SocketConnection.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/DataSource.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/Menus.h"

namespace kc {

// The layout text names its handlers by these strings (OnClick = btnFirstClick and so on), so a
// renamed handler must be renamed in both places.
RT_REGISTER_CLASS(TfrmSearch, [](rt::ClassBuilder<TfrmSearch>& b) {
    b.method<&TfrmSearch::btnFirstClick>("btnFirstClick");
    b.method<&TfrmSearch::btnPriorClick>("btnPriorClick");
    b.method<&TfrmSearch::btnNextClick>("btnNextClick");
    b.method<&TfrmSearch::btnLastClick>("btnLastClick");
    b.method<&TfrmSearch::btnExitClick>("btnExitClick");
    b.method<&TfrmSearch::gdbodyCalcTitleAttributes>("gdbodyCalcTitleAttributes");
})

namespace {

// The detail grid's background: red 251, green 255, blue 236.
constexpr std::u8string_view lookupLayout = u8R"(object frmSearch: TfrmSearch
  Caption = '查询窗口'
  ClientWidth = 600
  ClientHeight = 420
  Font.Charset = GB2312_CHARSET
  Font.Height = -12
  Font.Name = 'SimSun'
  Position = poScreenCenter
  object tbTop: TToolBar
    Align = alTop
    Height = 26
    ButtonWidth = 48
    ButtonHeight = 24
    ShowCaptions = True
    Flat = True
    object btnFirst: TToolButton
      Caption = '第一个'
      OnClick = btnFirstClick
    end
    object btnPrior: TToolButton
      Caption = '上一个'
      OnClick = btnPriorClick
    end
    object btnNext: TToolButton
      Caption = '下一个'
      OnClick = btnNextClick
    end
    object btnLast: TToolButton
      Caption = '最后一个'
      OnClick = btnLastClick
    end
    object btnExit: TToolButton
      Caption = '退出'
      OnClick = btnExitClick
    end
  end
  object gdMain: TFDBGrid
    Align = alTop
    Height = 200
    DataSource = dsMain
    PopupMenu = pmGrid
    TabOrder = 0
  end
  object gdbody: TFDBGrid
    Align = alClient
    Color = $00ECFFFB
    DataSource = dsbody
    Options = [dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs, dgRowSelect, dgAlwaysShowSelection]
    PopupMenu = pmGrid
    TabOrder = 1
    OnCalcTitleAttributes = gdbodyCalcTitleAttributes
  end
  object sobMain: TSimpleObjectBroker
  end
  object sobbody: TSimpleObjectBroker
  end
  object scMain: TSocketConnection
    ServerName = 'F2WindowS.Class1'
    SupportCallbacks = False
    ObjectBroker = sobMain
  end
  object scbody: TSocketConnection
    ServerName = 'F2WindowS.Class1'
    SupportCallbacks = False
    ObjectBroker = sobbody
  end
  object cdsMain: TClientDataSet
    RemoteServer = scMain
    ProviderName = 'pvdF2Win'
    PacketRecords = 20
  end
  object cdsbody: TClientDataSet
    RemoteServer = scbody
    ProviderName = 'pvdF2Win'
    PacketRecords = 20
  end
  object dsMain: TDataSource
    DataSet = cdsMain
  end
  object dsbody: TDataSource
    DataSet = cdsbody
  end
  object pmGrid: TPopupMenu
    object miSaveView: TMenuItem
      Caption = '保存检视格式(&S)'
    end
    object miLoadView: TMenuItem
      Caption = '重取检视格式(&R)'
    end
    object miDeleteView: TMenuItem
      Caption = '删除检视格式(&D)'
      Visible = False
    end
  end
end
)";

// Runs step on data when it is open.
template <class Step> void move(rt::TClientDataSet* data, Step step) {
    // A null dataset, or one that is not open, makes each move button do nothing rather than act
    // on a closed dataset.
    if (data && data->Active())
        step(*data);
}

} // namespace

// The layout is loaded before any lookup: each LayoutComponent call finds an object by its name in
// the layout text, so these names must match the object names there.
TfrmSearch::TfrmSearch(rt::TComponent* owner) : rt::TForm(owner) {
    LoadLayout(Layout());
    tbTop = LayoutComponent<rt::TToolBar>(*this, "tbTop");
    btnFirst = LayoutComponent<rt::TToolButton>(*this, "btnFirst");
    btnPrior = LayoutComponent<rt::TToolButton>(*this, "btnPrior");
    btnNext = LayoutComponent<rt::TToolButton>(*this, "btnNext");
    btnLast = LayoutComponent<rt::TToolButton>(*this, "btnLast");
    btnExit = LayoutComponent<rt::TToolButton>(*this, "btnExit");
    gdMain = LayoutComponent<TFDBGrid>(*this, "gdMain");
    gdbody = LayoutComponent<TFDBGrid>(*this, "gdbody");
    cdsMain = LayoutComponent<rt::TClientDataSet>(*this, "cdsMain");
    cdsbody = LayoutComponent<rt::TClientDataSet>(*this, "cdsbody");
    dsMain = LayoutComponent<rt::TDataSource>(*this, "dsMain");
    dsbody = LayoutComponent<rt::TDataSource>(*this, "dsbody");
    scMain = LayoutComponent<rt::TSocketConnection>(*this, "scMain");
    scbody = LayoutComponent<rt::TSocketConnection>(*this, "scbody");
    sobMain = LayoutComponent<rt::TSimpleObjectBroker>(*this, "sobMain");
    sobbody = LayoutComponent<rt::TSimpleObjectBroker>(*this, "sobbody");
    // Both grids share this one popup menu.
    pmGrid = LayoutComponent<rt::TPopupMenu>(*this, "pmGrid");
    miSaveView = LayoutComponent<rt::TMenuItem>(*this, "miSaveView");
    miLoadView = LayoutComponent<rt::TMenuItem>(*this, "miLoadView");
    // miDeleteView exists but starts hidden, because the layout sets its Visible to False.
    miDeleteView = LayoutComponent<rt::TMenuItem>(*this, "miDeleteView");
}

// The components are owned through the layout load, not through these pointer fields, so the
// destructor has nothing of its own to free.
TfrmSearch::~TfrmSearch() = default;

// Static, so the layout text can be had without creating the window.
std::string_view TfrmSearch::Layout() {
    return LayoutText(lookupLayout);
}

void TfrmSearch::btnFirstClick(rt::TObject*) {
    // Each move acts only on cdsMain, the dataset of the upper grid; the detail dataset cdsbody is
    // not moved by any button.
    move(cdsMain, [](rt::TClientDataSet& data) { data.First(); });
}

void TfrmSearch::btnPriorClick(rt::TObject*) {
    move(cdsMain, [](rt::TClientDataSet& data) { data.Prior(); });
}

void TfrmSearch::btnNextClick(rt::TObject*) {
    move(cdsMain, [](rt::TClientDataSet& data) { data.Next(); });
}

void TfrmSearch::btnLastClick(rt::TObject*) {
    move(cdsMain, [](rt::TClientDataSet& data) { data.Last(); });
}

void TfrmSearch::btnExitClick(rt::TObject*) {
    // Close is the form's own, so the exit button ends the window the same way its close box does.
    Close();
}

// Only the title alignment is set; the font and title colour passed in are left as the grid gave
// them.
void TfrmSearch::gdbodyCalcTitleAttributes(rt::TObject*, rt::AnsiString, rt::TFont*,
                                           rt::TAlignment& ATitleAlignment, rt::TColor&) {
    ATitleAlignment = rt::taCenter;
}

} // namespace kc
