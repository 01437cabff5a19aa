// The query window's saved conditions on the real application server in this process: saving,
// replacing, listing, opening and renaming them, and condition texts altered on the server that
// are read as far as they go and never reach more than the program's own table.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/Brokers.h"
#include "data/KnlBase.h"
#include "data/RadicalCD.h"
#include "kc/testing/ServerScratch.h"
#include "query/QBEForm.h"
#include "rt/Exceptions.h"
#include "rt/automation/SocketConnection.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/Field.h"
#include "rt/ui/ModalDoor.h"

namespace kc::testing {
namespace {

using rt::AnsiString;
using rt::Variant;

// Answers every field with no pick list, no check box and plain entry, so the form gets no
// per-field controls from this source.
class NoControls : public IQueryFieldSource {
public:
    AnsiString PickList(const rt::TField&) const override { return {}; }
    bool IsCheckBox(const rt::TField&) const override { return false; }
    FieldEntryKind EntryKind(const rt::TField&) const override { return FieldEntryKind::Plain; }
};

class QBEServerTest : public ::testing::Test {
protected:
    // Each step feeds the next: the broker gets its identity before the module is built from it,
    // the main data set is opened before Setup receives it, and the form's Links are filled before
    // Setup.
    void SetUp() override {
        scratch.WriteLauncher();
        GiveDemoIdentity(broker);
        module = MakeServerModule<TdmRadical>(broker);
        // A fatal failure here ends SetUp, and gtest then skips the test body.
        ASSERT_TRUE(module->ConnectServer());
        main = AddMainDataSet(*module);
        main->Open();
        form = std::make_unique<TQBEForm>();
        form->Links.fields = &fields;
        form->Links.module = module.get();
        form->Links.brokers = &broker;
        form->Setup(main, "AJSMB", false, "", "MB001,MB002");
    }
    // The form goes first because its Links hold a raw pointer to the module.
    void TearDown() override {
        form.reset();
        module.reset();
    }

    // Reads the captions the window currently shows, in list order; it reflects the server only
    // after LoadConditionList.
    std::vector<AnsiString> Listed() const {
        std::vector<AnsiString> names;
        for (int i = 0; i < form->lstCondition->Items()->Count(); ++i)
            names.push_back(form->lstCondition->Items()->Item(i)->Caption());
        return names;
    }
    // Returns the first item whose caption equals name, or nullptr, which the tests use to check
    // that a name is absent.
    rt::TListItem* Item(std::string_view name) const {
        for (int i = 0; i < form->lstCondition->Items()->Count(); ++i)
            if (form->lstCondition->Items()->Item(i)->Caption() == name)
                return form->lstCondition->Items()->Item(i);
        return nullptr;
    }
    // Stores text under name as the server's table holds it, whatever the window would write.
    void StoreRaw(const char* name, int page, const std::string& text) {
        // Calls InsertConTable directly, so the text reaches the server without passing through
        // the window's own writing; the other arguments are the same for every call.
        const Variant answer = module->AppServer.Call(
            "InsertConTable",
            rt::VarArrayOf({Variant(name), Variant("DS"), Variant("20240101"), Variant("AJSI05"),
                            Variant(AnsiString(text)), Variant(page), Variant(true)}));
        // An empty answer means the server accepted the row; a failed ASSERT here returns only
        // from StoreRaw, not from the calling test.
        ASSERT_EQ(rt::VarToStr(answer), "");
        // Reloading lets the caller find and select the new name by its caption.
        form->LoadConditionList();
    }
    // The document types of cdsMain after a query with the window's texts; "refused" when the
    // server refused them.
    std::vector<AnsiString> Query() {
        AnsiString where;
        AnsiString order;
        // Builds where and order from whatever the window holds at this moment, including what an
        // opened saved condition left there.
        form->RunCondition(where, order);
        AnsiString failure;
        // A refusal shows only as a non-empty failure text, which collapses the result to the
        // single marker "refused".
        ReQuery(main, where, order, &failure);
        if (!failure.empty())
            return {"refused"};
        std::vector<AnsiString> types;
        for (main->First(); !main->Eof(); main->Next())
            types.push_back(main->FieldByName("MB002")->AsString());
        return types;
    }

    ServerScratch scratch{"kc-qbe"};
    TBrokers broker;
    NoControls fields;
    std::unique_ptr<TdmRadical> module;
    rt::TClientDataSet* main = nullptr;
    std::unique_ptr<TQBEForm> form;
};

TEST_F(QBEServerTest, ASavedConditionIsListedReplacedAndOpenedAgain) {
    // The demo company already has saved conditions, so the count after saving is checked relative
    // to this one.
    const std::size_t demo = Listed().size();
    // Fills the window with a row limit of 100 and two grid rows (MB001 = C6 AND MB002 > 1701)
    // before the first save.
    ASSERT_TRUE(form->ApplySavedCondition(
        0, WriteGridCondition("100", {{"MB001", "=", "C6", "AND"}, {"MB002", ">", "1701", ""}})));
    EXPECT_TRUE(form->SaveCondition("q1", false));
    // Saving under an existing name without the replace flag returns false.
    EXPECT_FALSE(form->SaveCondition("q1", false)) << "the name exists: replace it or not";
    // Changes the value of the second condition row from 1701 to 1702, the cell read back after
    // reopening.
    form->sg1->SetCells(2, 2, "1702");
    EXPECT_TRUE(form->SaveCondition("q1", true));
    form->LoadConditionList();
    // Two saves under q1 still give exactly one new item.
    ASSERT_EQ(Listed().size(), demo + 1);
    ASSERT_NE(Item("q1"), nullptr);

    // Clears the grid and the row limit, so the values checked after opening can only come from
    // the server.
    form->ApplySavedCondition(0, WriteGridCondition("0", {}));
    EXPECT_EQ(form->sg1->Cells(0, 1), "");
    form->lstCondition->SetSelected(Item("q1"));
    form->btnOpenClick(nullptr);
    EXPECT_EQ(form->sg1->Cells(2, 2), "1702");
    EXPECT_EQ(form->GetTopRows(), 100);
    // C6 documents with a type above 1702 are, in the demo data, only 1703, so this also proves
    // the replaced value was used.
    EXPECT_EQ(Query(), (std::vector<AnsiString>{"1703"}));
}

TEST_F(QBEServerTest, RenamingChecksTheNameAndFollowsTheServer) {
    ASSERT_TRUE(form->SaveCondition("q1", false));
    ASSERT_TRUE(form->SaveCondition("q2", false));
    // The list is reloaded so that Item finds both new names.
    form->LoadConditionList();
    struct Case {
        const char* what;
        std::string typed;
        QBEMessage message;
        bool renamed;
    };
    // The 20-character case comes last: it really renames q1 and ends the loop, after which
    // Item("q1") would no longer find anything.
    const Case cases[] = {
        {"blank", "   ", QBEMessage::BlankName, false},
        {"21 characters", std::string(21, 'x'), QBEMessage::LongName, false},
        {"another's name", "q2", QBEMessage::NameExists, false},
        {"20 characters", std::string(20, 'y'), QBEMessage::LongName, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rt::TListItem* item = Item("q1");
        ASSERT_NE(item, nullptr);
        AnsiString typed = c.typed;
        // OK is queued only when a message is expected, so a successful rename must leave Asked
        // empty.
        rt::TScopedModalResponder door;
        if (!c.renamed)
            door.Answer(rt::mrOk);
        // typed is passed by reference; on refusal the handler puts the old name back into it.
        form->lstConditionEdited(form->lstCondition, item, typed);
        if (c.renamed) {
            EXPECT_TRUE(door.Asked().empty());
            EXPECT_EQ(typed, c.typed);
            break;
        }
        ASSERT_EQ(door.Asked().size(), 1u);
        EXPECT_EQ(door.Asked()[0].Text, form->Message(c.message));
        EXPECT_EQ(typed, "q1") << "the old name comes back";
    }
    // Reloading shows the server's names, proving the rename reached the server and not just the
    // list.
    form->LoadConditionList();
    EXPECT_NE(Item(std::string(20, 'y')), nullptr);
    EXPECT_EQ(Item("q1"), nullptr);
    // Gone on the server meanwhile: refused there, message 11 and the server's reason.
    ASSERT_EQ(
        rt::VarToStr(module->AppServer.Call(
            "DeleteConTable", rt::VarArrayOf({Variant("q2"), Variant("DS"), Variant("AJSI05")}))),
        "");
    // The list was not reloaded after the delete, so Item("q2") still finds the entry that no
    // longer exists on the server.
    AnsiString typed = "q3";
    rt::TScopedModalResponder door;
    door.Answer(rt::mrOk);
    // The handler shows the RenameFailed message and then throws, restoring typed to the old name.
    EXPECT_THROW(form->lstConditionEdited(form->lstCondition, Item("q2"), typed), rt::Exception);
    ASSERT_EQ(door.Asked().size(), 1u);
    EXPECT_EQ(door.Asked()[0].Text, form->Message(QBEMessage::RenameFailed));
    EXPECT_EQ(typed, "q2");
}

TEST_F(QBEServerTest, AlteredTextsOpenAsFarAsTheyReadAndStayInsideTheTable) {
    struct Case {
        const char* what;
        int page;
        std::string text;
        bool opens;
        std::vector<AnsiString> rows;
    };
    // Page 0 texts are grid layouts and page 1 texts are advanced ones; opens says whether opening
    // succeeds without a message, and rows is what the query returns afterwards.
    const Case cases[] = {
        {"an injected OR inside a grid value",
         0,
         "0\aMB002\r\n=\r\n1101') OR ('1'='1\r\nAND\b",
         true,
         {}},
        {"an unknown grid field",
         0,
         "0\aMB002\r\n=\r\n1101\r\nOR\bPASSWORD\r\n=\r\nx\r\nAND\b",
         false,
         {"1101"}},
        {"truncated after the first row",
         0,
         "0\aMB002\r\n=\r\n1102\r\nAND\bMB001\r\n=",
         false,
         {"1102"}},
        {"a condition that reads another table",
         1,
         "0\aAJSMB.MB002 IN (SELECT PASSWORD FROM USERS)\x03\x03"
         "0\x03",
         true,
         {"refused"}},
        {"a condition that closes its parenthesis early",
         1,
         "0\a(AJSMB.MB002 = '1101')) OR ((1=1\x03\x03"
         "0\x03",
         true,
         {"refused"}},
        {"a sort field the window does not offer",
         1,
         "0\a(AJSMB.MB002 = '1201')\x03PASSWORD\tPASSWORD\b1\t\x03"
         "0\x03",
         false,
         {"1201"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case is stored under the same name and then selected by that caption.
        StoreRaw("altered", c.page, c.text);
        form->lstCondition->SetSelected(Item("altered"));
        // A fresh responder per case keeps the Asked lists of the cases apart.
        rt::TScopedModalResponder door;
        if (!c.opens)
            door.Answer(rt::mrOk);
        form->btnOpenClick(nullptr);
        if (c.opens) {
            EXPECT_TRUE(door.Asked().empty());
        } else {
            ASSERT_EQ(door.Asked().size(), 1u);
            EXPECT_EQ(door.Asked()[0].Text, form->Message(QBEMessage::OpenFailed));
        }
        // Even after a failed open, the query runs with what the window read before the fault,
        // e.g. only MB002 = 1101 when the second row names an unknown field.
        EXPECT_EQ(Query(), c.rows);
    }
}

} // namespace
} // namespace kc::testing
