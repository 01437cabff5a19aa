#include <gtest/gtest.h>

#include "DataTestSupport.h"
#include "rt/data/DataSource.h"

using namespace rt;
using namespace rt::test;

namespace {

// A link that logs what the data source tells it.
class RecordingLink : public TDataLink {
public:
    std::vector<std::string> calls;

protected:
    // Logs the Active value at the time of the notice, so enabling and disabling can be told
    // apart.
    void ActiveChanged() override { calls.push_back(Active() ? "Active" : "Inactive"); }
    void DataSetChanged() override { calls.push_back("DataSetChanged"); }
    void DataSetScrolled(int) override { calls.push_back("Scrolled"); }
    void EditingChanged() override { calls.push_back(Editing() ? "Editing" : "NotEditing"); }
    void RecordChanged(TField* f) override {
        calls.push_back("RecordChanged:" + (f ? f->FieldName() : std::string("-")));
    }
    void UpdateData() override { calls.push_back("UpdateData"); }
};

class DataSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        cds = MakePeople(&root);
        AddRows(cds, {{1, "Ann"}, {2, "Bob"}, {3, "Cid"}});
        cds->First();
        source = Create<TDataSource>(&root);
        source->SetDataSet(cds);
        link.SetDataSource(source);
        // Attaching the link already produced notices; they are cleared so that each test sees
        // only its own.
        link.calls.clear();
    }
    TComponent root;
    TClientDataSet* cds = nullptr;
    TDataSource* source = nullptr;
    RecordingLink link;
};

using Strings = std::vector<std::string>;

TEST_F(DataSourceTest, LinkSeesStateScrollAndFieldChanges) {
    cds->Next();
    cds->Edit();
    cds->FieldByName("NAME")->SetAsString("B");
    cds->Post();
    // Entering edit mode brings a whole-record change (-), the field assignment brings
    // RecordChanged:NAME, and Post asks the link for its data before leaving edit mode.
    EXPECT_EQ(link.calls, (Strings{"Scrolled", "Editing", "RecordChanged:-", "RecordChanged:NAME",
                                   "UpdateData", "NotEditing", "DataSetChanged"}));
    link.calls.clear();
    cds->Close();
    EXPECT_EQ(link.calls, (Strings{"Inactive"}));
}

TEST_F(DataSourceTest, DisableControlsNestsAndEnableSendsOneChange) {
    cds->DisableControls();
    cds->DisableControls();
    EXPECT_TRUE(cds->ControlsDisabled());
    cds->Last();
    cds->Edit();
    cds->FieldByName("NAME")->SetAsString("x");
    cds->Post();
    cds->First();
    cds->EnableControls();
    // The inner EnableControls only lowers the count to one, so nothing is sent yet.
    EXPECT_TRUE(link.calls.empty());
    cds->EnableControls();
    EXPECT_FALSE(cds->ControlsDisabled());
    // All the skipped scroll, edit and post notices are merged into one DataSetChanged.
    EXPECT_EQ(link.calls, (Strings{"DataSetChanged"}));
}

TEST_F(DataSourceTest, DisabledDataSourceSendsNothing) {
    source->SetEnabled(false);
    EXPECT_EQ(link.calls, (Strings{"Inactive"}));
    cds->Next();
    EXPECT_EQ(link.calls.size(), 1u);
}

// A control's side of a field link: holds the text the user typed.
struct EditControl {
    TFieldDataLink link;
    std::string text;
    int dataChanges = 0;
    void DataChange(TObject*) {
        ++dataChanges;
        // With no field bound, the text is empty.
        text = link.Field() ? link.Field()->Text() : "";
    }
    void UpdateData(TObject*) { link.Field()->SetText(text); }
    explicit EditControl(TDataSource* source, const char* field) {
        link.OnDataChange = TNotifyEvent::bind<&EditControl::DataChange>(this);
        link.OnUpdateData = TNotifyEvent::bind<&EditControl::UpdateData>(this);
        link.SetDataSource(source);
        link.SetFieldName(field);
    }
    void type(const std::string& s) {
        // Edit returns false when the field cannot be changed or the dataset cannot enter edit
        // mode, and the typed text is then dropped.
        if (link.Edit()) {
            text = s;
            link.Modified();
        }
    }
};

TEST_F(DataSourceTest, FieldDataLinkEditsThroughAutoEditAndWritesOnPost) {
    EditControl edit(source, "NAME");
    ASSERT_EQ(edit.link.Field(), cds->FieldByName("NAME"));
    EXPECT_EQ(edit.text, "Ann");
    EXPECT_TRUE(edit.link.CanModify());

    edit.type("Anna");
    EXPECT_EQ(cds->State(), dsEdit);
    EXPECT_TRUE(edit.link.IsModified());
    cds->Post(); // UpdateRecord asks the control for its text
    EXPECT_EQ(cds->FieldByName("NAME")->AsString(), "Anna");
    EXPECT_FALSE(edit.link.IsModified());

    edit.type("zzz");
    // Reset reloads the text from the field, undoing "zzz".
    edit.link.Reset();
    EXPECT_EQ(edit.text, "Anna");
    EXPECT_FALSE(edit.link.IsModified());
    cds->Cancel();

    // Without AutoEdit, the link cannot put a browsing dataset into edit mode, so the typing is
    // refused.
    source->SetAutoEdit(false);
    edit.type("no");
    EXPECT_EQ(cds->State(), dsBrowse);
    EXPECT_EQ(edit.text, "Anna");

    cds->Next();
    EXPECT_EQ(edit.text, "Bob");
}

// Regression: typing into a control bound to a read-only field put the dataset in edit.
TEST_F(DataSourceTest, FieldDataLinkLeavesDataSetAloneForReadOnlyField) {
    EditControl edit(source, "NAME");
    cds->FieldByName("NAME")->SetReadOnly(true);
    EXPECT_FALSE(edit.link.CanModify());
    EXPECT_FALSE(edit.link.Edit());
    EXPECT_EQ(cds->State(), dsBrowse);
}

TEST_F(DataSourceTest, FreeingDataSetDetachesSourceAndLinks) {
    EditControl edit(source, "NAME");
    // Freeing the dataset must clear the source's pointer to it and the link's field, as the next
    // checks show.
    delete cds;
    EXPECT_EQ(source->DataSet(), nullptr);
    EXPECT_EQ(source->State(), dsInactive);
    EXPECT_EQ(edit.link.Field(), nullptr);
    EXPECT_FALSE(edit.link.Active());
}

} // namespace
