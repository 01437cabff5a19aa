// One streamed form driven as a person would drive it: a menu with shortcuts and a menu bar,
// a tool bar, two pages, edits bound to a client dataset, a data-aware grid and a status bar,
// with Chinese captions; keys go through the test driver, the modal responder answers the
// message dialog, and the window is grabbed to a PNG.

#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rt/data/ClientDataSet.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/DBCtrls.h"
#include "rt/ui/DBGrids.h"
#include "rt/ui/Forms.h"
#include "rt/ui/Menus.h"
#include "rt/ui/ModalDoor.h"
#include "rt/ui/TestDriver.h"

#include "../src/ControlPeer.h"

namespace rt {

class TfrmDemo : public TForm {
    RT_CLASS(TfrmDemo, TForm)
public:
    using TForm::TForm;

    // Key preview: function keys are logged first; F5 is taken here, Enter moves on.
    void FormKeyDown(TObject*, Word& key, TShiftState) {
        if (key >= VK_F1 && key <= VK_F12)
            log.push_back("form F" + std::to_string(key - VK_F1 + 1));
        if (key == VK_F5)
            key = 0;
        if (key == VK_RETURN) {
            SelectNext(ActiveControl(), true, true);
            key = 0;
        }
    }
    void ControlKeyDown(TObject*, Word& key, TShiftState) {
        if (key >= VK_F1 && key <= VK_F12)
            log.push_back("control F" + std::to_string(key - VK_F1 + 1));
    }
    void miSaveClick(TObject*) {
        auto* cds = dynamic_cast<TClientDataSet*>(
            static_cast<TDataSource*>(FindComponent("dsMain"))->DataSet());
        if (MessageDlg("Save changes?", mtConfirmation, TMsgDlgButtons{mbYes, mbNo}) != mrYes)
            return;
        if (cds->State() == dsEdit || cds->State() == dsInsert)
            cds->Post();
        static_cast<TStatusBar*>(FindComponent("sbMain"))
            ->Panels()
            ->Items(0)
            ->SetText("\xD2\xD1\xB1\xA3\xB4\xE6"); // "已保存" in GBK
    }
    void miRefreshClick(TObject*) { ++refreshed; }

    std::vector<std::string> log;
    int refreshed = 0;
};

RT_REGISTER_CLASS(TfrmDemo, [](ClassBuilder<TfrmDemo>& b) {
    b.method<&TfrmDemo::FormKeyDown>("FormKeyDown");
    b.method<&TfrmDemo::ControlKeyDown>("ControlKeyDown");
    b.method<&TfrmDemo::miSaveClick>("miSaveClick");
    b.method<&TfrmDemo::miRefreshClick>("miRefreshClick");
})

namespace {

constexpr const char* layout = R"(object frmDemo: TfrmDemo
  Left = 0
  Top = 0
  Caption = '资产类别'
  ClientWidth = 560
  ClientHeight = 380
  Font.Charset = GB2312_CHARSET
  Font.Height = -12
  KeyPreview = True
  ActiveControl = edtCode
  OnKeyDown = FormKeyDown
  object mmMain: TMainMenu
    object miFile: TMenuItem
      Caption = '文件(&F)'
      object miSave: TMenuItem
        Caption = '保存(&S)'
        ShortCut = 16467
        OnClick = miSaveClick
      end
      object miRefresh: TMenuItem
        Caption = '刷新(&R)'
        ShortCut = 120
        OnClick = miRefreshClick
      end
    end
  end
  object tbMain: TToolBar
    ShowCaptions = True
    ButtonWidth = 50
    ButtonHeight = 24
    object tbSave: TToolButton
      Caption = '保存'
      Hint = '保存|保存当前记录'
      OnClick = miSaveClick
    end
    object tbRefresh: TToolButton
      Caption = '刷新'
      OnClick = miRefreshClick
    end
  end
  object pgMain: TPageControl
    Align = alClient
    TabOrder = 0
    object tsDetail: TTabSheet
      Caption = '详细字段'
      object lblGbk: TLabel
        Left = 8
        Top = 8
        Width = 120
        Height = 20
        Caption = '资产'
      end
      object lblBig5: TLabel
        Left = 140
        Top = 8
        Width = 120
        Height = 20
        Font.Charset = CHINESEBIG5_CHARSET
        Font.Height = -12
      end
      object edtCode: TDBEdit
        Left = 8
        Top = 36
        Width = 120
        Height = 22
        DataSource = dsMain
        DataField = 'CODE'
        TabOrder = 0
        OnKeyDown = ControlKeyDown
      end
      object edtName: TDBEdit
        Left = 8
        Top = 64
        Width = 200
        Height = 22
        DataSource = dsMain
        DataField = 'NAME'
        TabOrder = 1
      end
      object edtNote: TDBEdit
        Left = 8
        Top = 92
        Width = 200
        Height = 22
        DataSource = dsMain
        DataField = 'NOTE'
        TabOrder = 2
      end
    end
    object tsBrowse: TTabSheet
      Caption = '信息浏览'
      object grdMain: TDBGrid
        Align = alClient
        DataSource = dsMain
      end
    end
  end
  object sbMain: TStatusBar
    Panels = <
      item
        Text = '就绪'
        Width = 120
      end
      item
        Text = '资产类别维护'
      end>
  end
  object dsMain: TDataSource
  end
end
)";

template <class W> W* widgetOf(TControl* c) {
    c->PeerNeeded();
    return c->Peer() ? qobject_cast<W*>(static_cast<QWidget*>(c->Peer()->NativeWidget())) : nullptr;
}

class DemoFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = TForm::CreateFromLayout<TfrmDemo>(nullptr, layout);
        cds = new TClientDataSet(form);
        cds->FieldDefs()->Add("CODE", ftString, 10);
        cds->FieldDefs()->Add("NAME", ftString, 20);
        cds->FieldDefs()->Add("NOTE", ftString, 20);
        cds->CreateDataSet();
        cds->AppendRecord({"01", "Alice", "\xBB\xFA\xC6\xF7"}); // "机器" in GBK
        cds->AppendRecord({"02", "Bob", ""});
        cds->AppendRecord({"03", "\xD7\xCA\xB2\xFA", ""}); // "资产"
        cds->First();
        static_cast<TDataSource*>(form->FindComponent("dsMain"))->SetDataSet(cds);
        form->Show();
        testdriver::ProcessMessages();
    }
    void TearDown() override { delete form; }

    template <class T> T* find(const char* n) {
        auto* c = dynamic_cast<T*>(form->FindComponent(n));
        EXPECT_NE(c, nullptr) << n;
        return c;
    }

    TfrmDemo* form = nullptr;
    TClientDataSet* cds = nullptr;
};

TEST_F(DemoFormTest, KeysShortcutsDialogsAndTheScreenshot) {
    auto* code = find<TDBEdit>("edtCode");
    auto* name = find<TDBEdit>("edtName");
    auto* note = find<TDBEdit>("edtNote");
    ASSERT_EQ(testdriver::FocusedControl(), code);

    // Key preview sees function keys first; the one it clears never reaches the edit.
    testdriver::SendKey(VK_F5);
    testdriver::SendKey(VK_F3);
    EXPECT_EQ(form->log, (std::vector<std::string>{"form F5", "form F3", "control F3"}));

    // Enter (through key preview) and Tab move by tab order.
    testdriver::SendKey(VK_RETURN);
    EXPECT_EQ(testdriver::FocusedControl(), name);
    testdriver::SendKey(VK_TAB);
    EXPECT_EQ(testdriver::FocusedControl(), note);
    testdriver::SendKey(VK_TAB, TShiftState{ssShift});
    EXPECT_EQ(testdriver::FocusedControl(), name);

    // Typing changes the field only when the edit is left.
    name->SelectAll();
    testdriver::TypeText("Zhang");
    EXPECT_EQ(name->Text(), "Zhang");
    EXPECT_EQ(cds->FieldByName("NAME")->AsString(), "Alice");
    testdriver::SendKey(VK_TAB);
    EXPECT_EQ(cds->FieldByName("NAME")->AsString(), "Zhang");
    EXPECT_EQ(cds->State(), dsEdit);

    // Ctrl+S runs the menu item, whose question the responder answers.
    TScopedModalResponder responder;
    responder.Answer(mrYes).Answer(mrNo);
    testdriver::SendKey('S', TShiftState{ssCtrl});
    ASSERT_EQ(responder.Asked().size(), 1u);
    const TModalRequest& asked = responder.Asked()[0];
    EXPECT_EQ(asked.Kind, TModalKind::MessageDialog);
    EXPECT_EQ(asked.DlgType, mtConfirmation);
    EXPECT_EQ(asked.Text, "Save changes?");
    EXPECT_EQ(asked.Buttons, (TMsgDlgButtons{mbYes, mbNo}));
    EXPECT_EQ(cds->State(), dsBrowse);
    auto* status = find<TStatusBar>("sbMain");
    EXPECT_EQ(status->Panels()->Items(0)->Text(), "\xD2\xD1\xB1\xA3\xB4\xE6");

    // An F-key shortcut runs before key preview; a tool button runs its handler.
    testdriver::SendKey(VK_F9);
    EXPECT_EQ(form->refreshed, 1);
    EXPECT_EQ(form->log.size(), 3u) << "F9 was a shortcut, not previewed";
    EXPECT_TRUE(testdriver::ClickToolButton(form, "tbSave"));
    EXPECT_EQ(responder.Asked().size(), 2u);
    EXPECT_EQ(responder.Pending(), 0);

    // The menu bar: drawn with its Chinese caption; Alt+F opens it, Down and Enter choose.
    auto* window = static_cast<QWidget*>(form->Peer()->NativeWidget());
    auto* bar = window->findChild<QMenuBar*>("menuBar");
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->actions().size(), 1);
    EXPECT_EQ(bar->actions()[0]->text(), QString::fromUtf8("文件(&F)"));
    EXPECT_EQ(window->size(), QSize(form->ClientWidth(), form->ClientHeight() + bar->height()));
    testdriver::SendKey('F', TShiftState{ssAlt});
    QPointer<QListWidget> open = window->findChild<QListWidget*>("openMenu");
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->isVisible());
    EXPECT_EQ(open->currentItem()->text(), QString::fromUtf8("保存(S)    Ctrl+S"));
    testdriver::SendKey(VK_DOWN);
    EXPECT_EQ(open->currentItem()->text(), QString::fromUtf8("刷新(R)    F9"));
    testdriver::SendKey(VK_RETURN);
    EXPECT_EQ(form->refreshed, 2);
    EXPECT_TRUE(open.isNull() || !open->isVisible()) << "the open menu went away";
    EXPECT_FALSE(find<TMainMenu>("mmMain")->MenuOpen());

    // The code-page border: GBK bytes under a 134 font, Big5 bytes under a 136 font.
    auto* big5 = find<TLabel>("lblBig5");
    big5->SetCaption("\xB8\xEA\xB2\xA3"); // "資產" in Big5
    EXPECT_EQ(widgetOf<QLabel>(find<TLabel>("lblGbk"))->text(), QString::fromUtf8("资产"));
    EXPECT_EQ(widgetOf<QLabel>(big5)->text(), QString::fromUtf8("資產"));
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("资产类别"));

    // The screenshot: written, not blank, and a font with Chinese glyphs was there to draw it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::string path = dir.filePath("demo.png").toStdString();
    ASSERT_TRUE(testdriver::GrabToPng(form, path));
    QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), window->size());
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 8) << "the grab shows more than a flat background";
    EXPECT_FALSE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty());
}

} // namespace
} // namespace rt
