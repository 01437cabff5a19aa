// Applying packages to component trees: the property path grammar on real controls, the
// exclude list, combo selections and the order of the load events.

#include <functional>
#include <gtest/gtest.h>
#include <vector>

#include "kc/testing/LangControllerTestSupport.h"
#include "lang/LangController.h"
#include "lang/LangReader.h"
#include "rt/Graphics.h"
#include "rt/SysUtils.h"
#include "rt/ui/ComCtrls.h"
#include "rt/ui/DBCtrls.h"
#include "rt/ui/DBGrids.h"
#include "rt/ui/ExtCtrls.h"
#include "rt/ui/Forms.h"
#include "rt/ui/ListView.h"
#include "rt/ui/StdCtrls.h"

namespace kc {
namespace {

// A form holding one control of each kind a package addresses.
struct SampleForm {
    // Declared first so the form is constructed before the controls below, each of which takes it
    // as owner. The controls are raw pointers and are never deleted here.
    rt::TForm form;
    rt::TLabel* label = new rt::TLabel(&form);
    rt::TButton* button = new rt::TButton(&form);
    rt::TEdit* edit = new rt::TEdit(&form);
    rt::TComboBox* combo = new rt::TComboBox(&form);
    rt::TMemo* memo = new rt::TMemo(&form);
    rt::TDBGrid* grid = new rt::TDBGrid(&form);
    rt::TListView* list = new rt::TListView(&form);
    rt::TTreeView* tree = new rt::TTreeView(&form);
    rt::TStatusBar* status = new rt::TStatusBar(&form);
    rt::TPanel* panel = new rt::TPanel(&form);

    // Sets the names that package elements address and the starting values that the cases compare
    // against. Each test builds its own SampleForm, so no change carries over from one test to the
    // next.
    SampleForm() {
        form.SetName("frmSample");
        form.SetCaption("form");
        label->SetName("lblTitle");
        label->SetCaption("title");
        button->SetName("btnSave");
        button->SetHint("save");
        edit->SetName("edCode");
        combo->SetName("cboKind");
        // Gives two items with index 1 ("two") selected, so the combo tests can check that the
        // selection survives edits to the items.
        combo->Items()->SetText("one\ntwo\n");
        combo->SetItemIndex(1);
        memo->SetName("mmNote");
        // Two lines, so Lines_3 in the table must pad index 2 with an empty line before writing
        // "4th".
        memo->Lines()->SetText("first\nsecond\n");
        grid->SetName("gdMain");
        // Columns titled "A", "B" and "C" in order; OutOfRangeColumnChangesNothing rebuilds these
        // titles as 'A' + i.
        for (const char* title : {"A", "B", "C"})
            grid->Columns()->Add()->Title()->SetCaption(title);
        list->SetName("lvList");
        for (const char* caption : {"col0", "col1"})
            list->Columns()->Add()->SetCaption(caption);
        list->Items()->Add()->SetCaption("item0");
        list->Items()->Add()->SetCaption("item1");
        tree->SetName("tvTree");
        // Absolute order: root0, child0, grandchild, child1, root1.
        rt::TTreeNode* root0 = tree->Items()->Add(nullptr, "root0");
        rt::TTreeNode* child0 = tree->Items()->AddChild(root0, "child0");
        tree->Items()->AddChild(child0, "grandchild");
        tree->Items()->AddChild(root0, "child1");
        tree->Items()->Add(nullptr, "root1");
        status->SetName("sbMain");
        status->Panels()->Add()->SetText("p0");
        status->Panels()->Add()->SetText("p1");
        panel->SetName("pnlTop");
        // clBtnFace is the baseline that the "reddish" case expects to survive an unparsable
        // color.
        panel->SetColor(rt::clBtnFace);
    }
};

// Applies a UTF-8 package to form through a reader.
void Apply(rt::TComponent* root, const std::string& package,
           const std::vector<std::string>& exclude = {}) {
    // ASSERT_TRUE inside this void helper returns only from Apply. The calling test then goes on
    // and checks an untouched form, with the parse failure already recorded.
    const rt::TLangParseResult parsed = rt::TLangDocument::Parse(package);
    ASSERT_TRUE(parsed) << parsed.Reason;
    // Exclude names go in untouched, so the reader must do any trimming and case folding itself.
    // The two empty braces leave both load events unbound.
    rt::TStringList names;
    for (const std::string& n : exclude)
        names.Add(n);
    TLangReader reader(parsed.Document.get(), &names, {}, {});
    // Reads from the root, which pulls in the root's document element and the elements of the
    // components it owns.
    reader.ReadComponent(root);
}

// Each case addresses one element and one attribute path on a fresh form, then reads back the
// target through its own accessor.
TEST(LangControllerReaderTest, PropertyPathsReachTheirTargets) {
    langtest::TScopedEnv acp("KORMEL_ACP", "936");
    using Get = std::function<rt::AnsiString(SampleForm&)>;
    struct Case {
        const char* element;
        const char* path;
        const char* value;
        Get actual;
        const char* expected;
    };
    const Case cases[] = {
        {"lblTitle", "Caption", "Title", [](SampleForm& f) { return f.label->Caption(); }, "Title"},
        {"btnSave", "Hint", "Save it", [](SampleForm& f) { return f.button->Hint(); }, "Save it"},
        {"edCode", "Font.Name", "Arial", [](SampleForm& f) { return f.edit->Font()->Name(); },
         "Arial"},
        {"edCode", "Font.Charset", "GB2312_CHARSET",
         [](SampleForm& f) { return rt::IntToStr(f.edit->Font()->Charset()); }, "134"},
        {"cboKind", "Items_1", "TWO", [](SampleForm& f) { return f.combo->Items()->Text(); },
         "one\r\nTWO\r\n"},
        {"mmNote", "Lines_0", "FIRST", [](SampleForm& f) { return f.memo->Lines()->Text(); },
         "FIRST\r\nsecond\r\n"},
        {"mmNote", "Lines_3", "4th", [](SampleForm& f) { return f.memo->Lines()->Text(); },
         "first\r\nsecond\r\n\r\n4th\r\n"},
        {"mmNote", "Lines_70000", "too far", [](SampleForm& f) { return f.memo->Lines()->Text(); },
         "first\r\nsecond\r\n"},
        {"mmNote", "Lines_x", "bad index", [](SampleForm& f) { return f.memo->Lines()->Text(); },
         "first\r\nsecond\r\n"},
        {"gdMain", "Columns_2.Title.Caption", "Third",
         [](SampleForm& f) { return f.grid->Columns()->Items(2)->Title()->Caption(); }, "Third"},
        {"lvList", "Items_1.Caption", "ITEM1",
         [](SampleForm& f) { return f.list->Items()->Item(1)->Caption(); }, "ITEM1"},
        {"lvList", "Columns_1.Caption", "COL1",
         [](SampleForm& f) { return f.list->Columns()->Items(1)->Caption(); }, "COL1"},
        {"lvList", "Items_7.Caption", "none",
         [](SampleForm& f) { return f.list->Items()->Item(1)->Caption(); }, "item1"},
        {"tvTree", "Items_2.Text", "GRANDCHILD",
         [](SampleForm& f) { return f.tree->Items()->Item(2)->Text(); }, "GRANDCHILD"},
        {"tvTree", "Items_4.Text", "ROOT1",
         [](SampleForm& f) { return f.tree->Items()->Item(4)->Text(); }, "ROOT1"},
        {"sbMain", "Panels.Items_1.Text", "Ready",
         [](SampleForm& f) { return f.status->Panels()->Items(1)->Text(); }, "Ready"},
        {"pnlTop", "Color", "clRed", [](SampleForm& f) { return rt::IntToStr(f.panel->Color()); },
         "255"},
        {"pnlTop", "Color", "65280", [](SampleForm& f) { return rt::IntToStr(f.panel->Color()); },
         "65280"},
        {"pnlTop", "Color", "reddish", [](SampleForm& f) { return rt::IntToStr(f.panel->Color()); },
         "-2147483633"}, // clBtnFace stays
        {"pnlTop", "Cursor", "crHourGlass",
         [](SampleForm& f) { return rt::IntToStr(f.panel->Cursor()); }, "-11"},
        {"edCode", "CharCase", "  ecUpperCase ",
         [](SampleForm& f) { return rt::GetEnumProp(f.edit, "CharCase"); }, "ecUpperCase"},
        {"gdMain", "Options", " [dgTitles, dgTabs] ",
         [](SampleForm& f) { return rt::GetSetProp(f.grid, "Options", true); },
         "[dgTitles,dgTabs]"},
        {"btnSave", "Enabled", "False",
         [](SampleForm& f) { return rt::GetPropString(f.button, "Enabled"); }, "False"},
        {"lblTitle", "NoSuchProperty", "x", [](SampleForm& f) { return f.label->Caption(); },
         "title"},
        {"lblTitle", "Font.NoSuch.Name", "x", [](SampleForm& f) { return f.label->Font()->Name(); },
         ""},
        {"frmSample", "Caption", "Own element", [](SampleForm& f) { return f.form.Caption(); },
         "Own element"},
    };
    // A new SampleForm per case, so an earlier case's change cannot satisfy a later expectation.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.element) + " " + c.path + "=" + c.value);
        SampleForm f;
        // Captured because the test does not know the default font name; the Font.NoSuch.Name case
        // expects it unchanged.
        const rt::AnsiString fontBefore = f.label->Font()->Name();
        // For example, the edCode Font.Name case yields "<TfrmSample>\n  <edCode
        // Font.Name=\"Arial\"/>\n</TfrmSample>": the document element holds one child element
        // named after the component.
        Apply(&f.form, std::string("<TfrmSample>\n  <") + c.element + " " + c.path + "=\"" +
                           c.value + "\"/>\n</TfrmSample>");
        // An empty expected string selects fontBefore; any other expected string is used as
        // written.
        const rt::AnsiString expected = *c.expected ? rt::AnsiString(c.expected) : fontBefore;
        EXPECT_EQ(c.actual(f), expected);
    }
}

// Drives a reader directly, without any element. Spaces around each dotted part are dropped, and a
// trailing empty part after the last dot is ignored, so "Font.Size." still sets Size to 14.
TEST(LangControllerReaderTest, PathPartsAreTrimmed) {
    SampleForm f;
    TComponentRead reader(f.edit, nullptr);
    reader.ApplyAttribute({" Font . Name ", "Arial"});
    reader.ApplyAttribute({"Font.Size.", "14"});
    EXPECT_EQ(f.edit->Font()->Name(), "Arial");
    EXPECT_EQ(f.edit->Font()->Size(), 14);
}

// Items_5 on a two-item list pads indexes 2 to 4 with empty strings, and Items_0 replaces the
// first item. Through all this the selected index stays 1 and the shown text stays "two".
TEST(LangControllerReaderTest, ComboItemsAppendedPastTheEndKeepTheSelection) {
    SampleForm f;
    ASSERT_EQ(f.combo->ItemIndex(), 1);
    Apply(&f.form, "<TfrmSample><cboKind Items_5=\"six\" Items_0=\"ONE\"/></TfrmSample>");
    EXPECT_EQ(f.combo->Items()->Text(), "ONE\r\ntwo\r\n\r\n\r\n\r\nsix\r\n");
    EXPECT_EQ(f.combo->ItemIndex(), 1);
    EXPECT_EQ(f.combo->Text(), "two");
    // Whatever the package does to the selection, the reader puts it back.
    Apply(&f.form, "<TfrmSample><cboKind ItemIndex=\"0\" Items_1=\"TWO\"/></TfrmSample>");
    // The package asked for ItemIndex 0, yet index 1 is selected again, now showing the renamed
    // "TWO".
    EXPECT_EQ(f.combo->ItemIndex(), 1);
    EXPECT_EQ(f.combo->Items()->Strings(1), "TWO");
}

// Lines added up to a far index reach a memo as one change: it joins every line at each change,
// so a change per added line made a package with a large index stall the window.
TEST(LangControllerReaderTest, LinesAddedUpToAFarIndexReachTheMemoOnce) {
    // Counts OnChange calls, which a memo fires on each change to its lines.
    SampleForm f;
    struct Counter {
        int changes = 0;
        void Changed(rt::TObject*) { ++changes; }
    } counter;
    // Binds the member function to this counter so every OnChange reaches Counter::Changed.
    f.memo->OnChange = rt::TNotifyEvent::bind<&Counter::Changed>(&counter);
    Apply(&f.form, "<TfrmSample><mmNote Lines_2000=\"last\"/></TfrmSample>");
    // 2001 lines are indexes 0 to 2000: the two original lines, then 1998 empty lines from 2 to
    // 1999, then "last".
    ASSERT_EQ(f.memo->Lines()->Count(), 2001);
    EXPECT_EQ(f.memo->Lines()->Strings(1), "second");
    EXPECT_EQ(f.memo->Lines()->Strings(2000), "last");
    EXPECT_EQ(counter.changes, 1);
}

// Unlike memo lines and combo items, collection items are not created past the end. Columns_3 is
// one past the grid's last column and Items_5 is one past the tree's fifth node, yet neither adds
// anything.
TEST(LangControllerReaderTest, OutOfRangeColumnChangesNothing) {
    SampleForm f;
    Apply(&f.form, "<TfrmSample><gdMain Columns_9.Title.Caption=\"X\" Columns_3.Width=\"99\"/>"
                   "<lvList Columns_5.Caption=\"X\"/><tvTree Items_5.Text=\"X\"/></TfrmSample>");
    ASSERT_EQ(f.grid->Columns()->Count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f.grid->Columns()->Items(i)->Title()->Caption(), std::string(1, char('A' + i)));
    EXPECT_EQ(f.list->Columns()->Count(), 2);
    EXPECT_EQ(f.tree->Items()->Count(), 5);
    EXPECT_EQ(f.tree->Items()->Item(4)->Text(), "root1");
}

// The exclude entries are matched after trimming and without regard to case: "  LBLTITLE " skips
// lblTitle and "edcode" skips edCode.
TEST(LangControllerReaderTest, ExcludedNamesAreSkippedWhateverTheirCase) {
    SampleForm f;
    Apply(&f.form,
          "<TfrmSample Caption=\"From root\"><lblTitle Caption=\"L\"/><btnSave Hint=\"B\"/>"
          "<edCode Text=\"E\"/></TfrmSample>",
          {"  LBLTITLE ", "edcode"});
    EXPECT_EQ(f.label->Caption(), "title");
    EXPECT_EQ(f.edit->Text(), "");
    // btnSave is not listed, so its element is applied as usual.
    EXPECT_EQ(f.button->Hint(), "B");
    // The exclude list names components, not the root's document element.
    EXPECT_EQ(f.form.Caption(), "From root");
}

// Records the load events as "B:<component>@<element>" and "A:...".
struct EventLog {
    std::vector<std::string> entries;
    // Logs the component's name before the element's name, so a component read through a foreign
    // element shows both.
    void Before(rt::TComponent* c, const rt::TLangElement* e) {
        entries.push_back("B:" + c->Name() + "@" + e->Name());
    }
    void After(rt::TComponent* c, const rt::TLangElement* e) {
        entries.push_back("A:" + c->Name() + "@" + e->Name());
    }
};

TEST(LangControllerReaderTest, FormsReadTheirDocumentElementThenTheirOwnThenOwnedInOrder) {
    SampleForm f;
    // Owned by the panel, not the form, so reading it shows that the walk descends into owned
    // components of owned components.
    auto* nested = new rt::TComponent(f.panel);
    nested->SetName("cmpNested");
    // A data module owned by the form; the log shows it is read like a form, first with the
    // document element and then with its own element.
    auto* module = new rt::TDataModule(&f.form);
    module->SetName("dmData");
    const rt::TLangParseResult parsed = rt::TLangDocument::Parse(
        "<TfrmSample Caption=\"root\" Hint=\"h\"><cmpNested Tag=\"3\"/><pnlTop Tag=\"2\"/>"
        "<frmSample Caption=\"own\"/><lblTitle Caption=\"L\"/><dmData Tag=\"4\"/>"
        "</TfrmSample>");
    ASSERT_TRUE(parsed) << parsed.Reason;
    EventLog log;
    // No exclude list; both events are bound to the log, so every read of a component and element
    // pair is recorded.
    TLangReader reader(parsed.Document.get(), nullptr,
                       TLoadComponentEvent::bind<&EventLog::Before>(&log),
                       TLoadComponentEvent::bind<&EventLog::After>(&log));
    reader.ReadComponent(&f.form);
    // The order follows the components, not the document: cmpNested comes first in the file but is
    // read after its owner pnlTop. Components without an element, such as btnSave, log nothing.
    const std::vector<std::string> expected = {
        "B:frmSample@TfrmSample", "A:frmSample@TfrmSample", "B:frmSample@frmSample",
        "A:frmSample@frmSample",  "B:lblTitle@lblTitle",    "A:lblTitle@lblTitle",
        "B:pnlTop@pnlTop",        "A:pnlTop@pnlTop",        "B:cmpNested@cmpNested",
        "A:cmpNested@cmpNested",  "B:dmData@TfrmSample",    "A:dmData@TfrmSample",
        "B:dmData@dmData",        "A:dmData@dmData",
    };
    EXPECT_EQ(log.entries, expected);
    // The own element comes second, so it wins over the document element.
    EXPECT_EQ(f.form.Caption(), "own");
    // Only the document element sets Hint, so the form's own element leaves it as it was.
    EXPECT_EQ(f.form.Hint(), "h");
    EXPECT_EQ(nested->Tag(), 3);
    // Tag 4 comes from dmData's own element, read after the document element.
    EXPECT_EQ(module->Tag(), 4);
}

TEST(LangControllerReaderTest, ReaderFactoryPicksTheComboReaderForCombos) {
    SampleForm f;
    auto* dbCombo = new rt::TDBComboBox(&f.form);
    struct Case {
        rt::TComponent* component;
        bool combo;
    };
    // The data-aware combo gets the combo reader as well; the label and the form get a reader of
    // another kind.
    const Case cases[] = {{f.combo, true}, {dbCombo, true}, {f.label, false}, {&f.form, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component->ClassName());
        std::unique_ptr<ILangRead> reader = TReaderFactory::CreateReader(c.component, nullptr);
        // Whatever its kind, the reader reports the component it was created for.
        EXPECT_EQ(reader->GetComponent(), c.component);
        EXPECT_EQ(dynamic_cast<TCustomComboBoxRead*>(reader.get()) != nullptr, c.combo);
    }
}

// Indexes count attributes from 0: index 1 is Hint, while 3 and -1 lie outside the three
// attributes and are ignored. Caption, at index 0, is never read, so it keeps "title".
TEST(LangControllerReaderTest, ReadAttributeByIndexOrName) {
    SampleForm f;
    const rt::TLangParseResult parsed =
        rt::TLangDocument::Parse("<lblTitle Caption=\"C\" Hint=\"H\" Tag=\"9\"/>");
    ASSERT_TRUE(parsed) << parsed.Reason;
    TComponentRead reader(f.label, parsed.Document->DocumentElement());
    reader.ReadAttribute(1);
    reader.ReadAttribute(3);
    reader.ReadAttribute(-1);
    reader.ReadAttribute("Tag");
    // Both spellings would set the same 9, so the result does not show whether the lower-case name
    // matched.
    reader.ReadAttribute("tag");
    EXPECT_EQ(f.label->Caption(), "title");
    EXPECT_EQ(f.label->Hint(), "H");
    EXPECT_EQ(f.label->Tag(), 9);
}

} // namespace
} // namespace kc
