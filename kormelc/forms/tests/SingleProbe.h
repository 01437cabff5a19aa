// The single-table window the framework's tests drive: a small window over the demo company's
// document types (AJSI05 over AJSMB) with its data module, and the fixture that opens it for a
// user against the real application server on a scratch copy of the demo company.

#pragma once

#include <memory>
#include <string>
#include <vector>

#include "controls/FDBGrid.h"
#include "controls/ZevEdit.h"
#include "data/Brokers.h"
#include "data/KnlBase.h"
#include "data/SingleCD.h"
#include "forms/SingleCF.h"
#include "kc/testing/FakeHost.h"
#include "kc/testing/ServerScratch.h"
#include "rt/CodePage.h"
#include "rt/automation/SocketConnection.h"
#include "rt/automation/SocketServer.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/Field.h"
#include "rt/ui/Beep.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/Menus.h"
#include "rt/ui/ModalDoor.h"
#include "rt/ui/StdCtrls.h"
#include "rt/ui/TestDriver.h"

namespace kc::testing {

// The single-table data module of the probe window: the program's main table through pvdMain.
class TdmSingleProbe : public TdmSingle {
    RT_CLASS(TdmSingleProbe, TdmSingle)
public:
    explicit TdmSingleProbe(rt::TComponent* owner = nullptr) : TdmSingle(owner) {
        SetName("dmSingleProbe");
        cdsMain->SetProviderName("pvdMain");
        MIDAS->SetServerName(DemoServerName);
    }
};

// A small single-table window over the demo company's document types: the two key fields and
// a name on the first page; a remark (required) and an amount on a second page.
class TfrmSingleProbe : public TfrmSingle {
    RT_CLASS(TfrmSingleProbe, TfrmSingle)
public:
    explicit TfrmSingleProbe(rt::TComponent* owner = nullptr) : TfrmSingle(owner) {
        LoadLayout(R"(inherited frmSingleProbe: TfrmSingleProbe
  inherited pgHead: TPageControl
    inherited tbsHead1: TTabSheet
      object edMB001: TZvDBEdit
        Left = 90
        Top = 10
        Width = 60
        Height = 22
        Caption = '性质'
        DataSource = dsMain
        DataField = 'MB001'
        TabOrder = 0
      end
      object edMB002: TZvDBEdit
        Left = 90
        Top = 40
        Width = 60
        Height = 22
        Caption = '单据性质'
        DataSource = dsMain
        DataField = 'MB002'
        TabOrder = 1
      end
      object edMB003: TZvDBEdit
        Left = 90
        Top = 70
        Width = 60
        Height = 22
        Caption = '凭证'
        DataSource = dsMain
        DataField = 'MB003'
        TabOrder = 2
      end
    end
    object tbsHead2: TTabSheet
      Caption = '其他'
      PageIndex = 1
      object edMB019: TZvDBEdit
        Left = 90
        Top = 10
        Width = 200
        Height = 22
        Caption = '备注'
        DataSource = dsMain
        DataField = 'MB019'
        TabOrder = 0
      end
      object edAmount: TZvDBEdit
        Left = 90
        Top = 40
        Width = 100
        Height = 22
        Caption = '金额'
        DataSource = dsMain
        DataField = 'UDF53'
        TabOrder = 1
      end
    end
  end
end
)",
                   false);
        edMB001 = static_cast<TZvDBEdit*>(FindComponent("edMB001"));
        edMB002 = static_cast<TZvDBEdit*>(FindComponent("edMB002"));
        edMB003 = static_cast<TZvDBEdit*>(FindComponent("edMB003"));
        edMB019 = static_cast<TZvDBEdit*>(FindComponent("edMB019"));
        edAmount = static_cast<TZvDBEdit*>(FindComponent("edAmount"));
        tbsHead2 = static_cast<rt::TTabSheet*>(FindComponent("tbsHead2"));
    }

    void FormCreate(rt::TObject* Sender) override {
        DataModule = std::make_unique<TdmSingleProbe>(this).release();
        FirstAddControl = edMB001;
        FirstEditControl = edMB003;
        RequiredFields = "cdsMain:MB019";
        TfrmSingle::FormCreate(Sender);
    }

    TZvDBEdit* edMB001 = nullptr;
    TZvDBEdit* edMB002 = nullptr;
    TZvDBEdit* edMB003 = nullptr;
    TZvDBEdit* edMB019 = nullptr;
    TZvDBEdit* edAmount = nullptr;
    rt::TTabSheet* tbsHead2 = nullptr;
};

// Defined here rather than with RT_REGISTER_CLASS: every test file that drives the window
// includes this header, and each file also builds alone.
inline const rt::TClassInfo& TdmSingleProbe::StaticClass() {
    static const rt::TClassInfo& info =
        rt::detail::RegisterClassInfo<TdmSingleProbe>("TdmSingleProbe");
    return info;
}

inline const rt::TClassInfo& TfrmSingleProbe::StaticClass() {
    static const rt::TClassInfo& info =
        rt::detail::RegisterClassInfo<TfrmSingleProbe>("TfrmSingleProbe");
    return info;
}

using rt::AnsiString;
using rt::Variant;

inline constexpr rt::TShiftState ctrl{rt::ssCtrl};

// A text of the window (code page 936) from a UTF-8 literal.
inline AnsiString gbk(const char* utf8) {
    return rt::Utf8ToAnsi(utf8, 936);
}

class SingleFormTest : public ::testing::Test {
protected:
    void SetUp() override { scratch.WriteLauncher(); }

    void TearDown() override {
        form.reset();
        rt::testdriver::ProcessMessages();
        for (auto& server : servers)
            server->Stop();
    }

    // Opens the window for user as the host does and shows it with the focus in the grid.
    void start(const char* user) {
        form.reset(static_cast<TfrmSingleProbe*>(
            CreateRadicalForm(TfrmSingleProbe::StaticClass(), "/opt/kormel/AJSI05C.so")));
        ASSERT_TRUE(form->InitializeForm(rt::VarArrayOf(
            {Variant(user), Variant("DEMO"), Variant("DEMO"), Variant(0), Variant("")})));
        form->SetBounds(0, 0, 800, 560);
        form->Show();
        rt::testdriver::ProcessMessages();
        form->pgHead->SetActivePage(form->tbsBrowse);
        rt::testdriver::Focus(form->gdHead);
    }

    rt::TClientDataSet* data() const { return form->MainDataSet(); }
    AnsiString field(const char* name) const { return data()->FieldByName(name)->AsString(); }
    AnsiString panel(int index) const { return form->Status->Panels()->Items(index)->Text(); }

    void key(rt::Word k, rt::TShiftState shift = {}) {
        rt::testdriver::SendKey(k, shift);
        rt::testdriver::ProcessMessages();
    }
    // Types text over the control's own, as after selecting it all.
    void typeInto(rt::TWinControl* control, const char* text) {
        rt::testdriver::Focus(control);
        if (auto* edit = dynamic_cast<rt::TCustomEdit*>(control))
            edit->SelectAll();
        rt::testdriver::TypeText(text);
        rt::testdriver::ProcessMessages();
    }
    // Moves to the record with the given keys.
    void gotoRecord(const char* nature, const char* type) {
        ASSERT_TRUE(
            data()->Locate("MB001;MB002", rt::VarArrayOf({Variant(nature), Variant(type)}), {}))
            << nature << type;
        rt::testdriver::ProcessMessages();
    }
    // The rows the server holds for a condition, asked through a fresh query of the window.
    int serverRows(const char* condition) {
        ReQuery(data(), condition, "");
        return data()->RecordCount();
    }
    // Starts a new record with its keys and remark typed in.
    void addRecord(const char* type, const char* remark) {
        key(rt::VK_F5);
        typeInto(form->edMB001, "C0");
        typeInto(form->edMB002, type);
        form->pgHead->SetActivePage(form->tbsHead2);
        if (*remark)
            typeInto(form->edMB019, remark);
    }
    // The codes of the messages asked so far ("E;000003"...): the broker's text without the
    // host's templates is kind;code.
    std::vector<AnsiString> asked() const {
        std::vector<AnsiString> codes;
        for (const rt::TModalRequest& r : door.Asked())
            codes.push_back(r.Text.substr(0, r.Text.find(' ')));
        return codes;
    }

    ServerScratch scratch{"kc-singleform"};
    rt::TScopedBeepCounter beeps;
    rt::TScopedModalResponder door;
    std::unique_ptr<TfrmSingleProbe> form;
    std::vector<std::unique_ptr<rt::TSocketServer>> servers;
};

struct ActionState {
    const char* name;
    bool enabled;
};

inline void expectEnabled(TfrmSingleProbe& form, std::initializer_list<ActionState> states,
                          const std::string& context) {
    for (const ActionState& s : states) {
        rt::TComponent* c = form.FindComponent(s.name);
        ASSERT_NE(c, nullptr) << s.name;
        bool enabled = false;
        if (auto* item = dynamic_cast<rt::TMenuItem*>(c))
            enabled = item->Enabled();
        else if (auto* control = dynamic_cast<rt::TControl*>(c))
            enabled = control->Enabled();
        EXPECT_EQ(enabled, s.enabled) << context << ": " << s.name;
    }
}

} // namespace kc::testing
