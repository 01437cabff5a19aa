// The maintenance form's quick find: Ctrl+F in the browse grid moves the record and gives the
// data module its handlers back; outside browse mode it leaves the edited record alone.

#include <gtest/gtest.h>

#include <memory>

#include "controls/FDBGrid.h"
#include "data/SingleCD.h"
#include "forms/SingleCF.h"
#include "query/ZvSearch.h"
#include "query/ZvSearchDlg.h"
#include "rt/Cp936Literal.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/Field.h"
#include "rt/data/FieldTypes.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/ModalDoor.h"
#include "rt/ui/StdCtrls.h"
#include "rt/ui/TestDriver.h"

namespace kc::testing {

// A single-table window over a local dataset of three document types.
class TfrmSearchProbe : public TfrmSingle {
    RT_CLASS(TfrmSearchProbe, TfrmSingle)
public:
    using TfrmSingle::TfrmSingle;
    // The data module is created, owned by the form, before the base FormCreate runs, so the base
    // finds DataModule already set.
    void FormCreate(rt::TObject* Sender) override {
        DataModule = std::make_unique<TdmSingle>(this).release();
        TfrmSingle::FormCreate(Sender);
    }
};

RT_REGISTER_CLASS(TfrmSearchProbe)

namespace {

class BaseSearchTest : public ::testing::Test {
protected:
    // Builds three posted records that differ in MB002, shows the form on its browse page and puts
    // the grid's column on MB002, the field the search window reads first.
    void SetUp() override {
        m_form.reset(static_cast<TfrmSingle*>(
            CreateRadicalForm(TfrmSearchProbe::StaticClass(), "/opt/kormel/AJSI05C.so")));
        TdmSingle* module = m_form->SingleModule();
        m_data = module->cdsMain;
        for (const char* name : {"MB001", "MB002"}) {
            auto* field = std::make_unique<rt::TStringField>(module).release();
            field->SetFieldName(name);
            field->SetSize(4);
            field->SetDataSet(m_data);
        }
        m_data->CreateDataSet();
        for (const char* type : {"1101", "1102", "1103"}) {
            m_data->Append();
            m_data->FieldByName("MB001")->SetAsString("C0");
            m_data->FieldByName("MB002")->SetAsString(type);
            m_data->Post();
        }
        m_data->First();
        m_form->RelinkDataSources(module->dsMain);
        m_form->SetBounds(0, 0, 600, 400);
        m_form->Show();
        m_form->pgHead->SetActivePage(m_form->tbsBrowse);
        rt::testdriver::Focus(m_form->gdHead);
        m_form->gdHead->SetSelectedField(m_data->FieldByName("MB002"));
    }

    std::unique_ptr<TfrmSingle> m_form;
    rt::TClientDataSet* m_data = nullptr;
};

TEST_F(BaseSearchTest, AFoundRowBecomesCurrentAndTheModulesHandlersComeBack) {
    const rt::TMethod afterScroll = m_data->AfterScroll.Method();
    // Asserted so that the later check for a null handler during the search window proves the
    // handler was really removed.
    ASSERT_NE(afterScroll.Code, nullptr);
    // The responder answers the modal search window from inside mnSearchClick; the callback runs
    // while the window is open.
    rt::TScopedModalResponder door;
    door.Answer([&](rt::TCustomForm& shown) {
        auto& window = dynamic_cast<TfrmSearchDlg&>(shown);
        // The captions are compared as CP936-encoded text from the Cp936 literal.
        EXPECT_EQ(window.Caption(), "快速定位"_cp936);
        EXPECT_EQ(window.btnNext->Caption(), "下一个(&N)"_cp936);
        EXPECT_EQ(window.chkScriptsAlike->Caption(), "简繁通配"_cp936);
        // The grid's column is the field searched first; the handlers are silent meanwhile.
        EXPECT_EQ(window.SelectedFieldName(), "MB002");
        EXPECT_EQ(m_data->AfterScroll.Method().Code, nullptr);
        window.cbbText->SetText("1103");
        // Searching for 1103 from the first record reaches the third.
        EXPECT_TRUE(window.SearchNext());
        window.btnClose->Click();
    });
    m_form->mnSearchClick(nullptr);
    // A pending count of 0 shows the window was shown and answered.
    EXPECT_EQ(door.Pending(), 0);
    EXPECT_EQ(m_data->FieldByName("MB002")->AsString(), "1103");
    EXPECT_TRUE(m_data->AfterScroll.Method() == afterScroll);
    // The status panel at index 3 begins with the found record's position, 3.
    EXPECT_EQ(m_form->Status->Panels()->Items(3)->Text().substr(0, 2), "3/");
}

TEST_F(BaseSearchTest, OutsideBrowseModeTheEditedRecordIsLeftAlone) {
    // The test name treats mode 1 as outside browse mode; the record is then put in edit with a
    // changed value.
    m_form->SetMode(1);
    m_data->Edit();
    m_data->FieldByName("MB002")->SetAsString("9999");
    rt::TScopedModalResponder door;
    m_form->mnSearchClick(nullptr);
    // No window is asked for, and the edit state and the unposted value survive.
    EXPECT_TRUE(door.Asked().empty()) << "no find window";
    EXPECT_EQ(m_data->State(), rt::dsEdit);
    EXPECT_EQ(m_data->FieldByName("MB002")->AsString(), "9999");
}

} // namespace
} // namespace kc::testing
