// Reading forms from layouts: classes by name, properties, references, events, Loaded order.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "rt/Collection.h"
#include "rt/Graphics.h"
#include "rt/Streaming.h"
#include "rt/StringList.h"
#include "rt/testing/TestSupport.h"

namespace rt {
namespace {

using namespace test;

// Enumerators are in the order of the names passed to b.enumeration for Align and Alignment, as
// TStreamAnchor's are for b.set.
enum TStreamAlign { alNone, alTop, alBottom, alClient };
enum TStreamAnchor { akLeft, akTop, akRight, akBottom };
using TStreamAnchors = TSet<TStreamAnchor>;

class TStreamForm;

// Where the components of a form write what happened to them.
std::vector<std::string>* journalOf(TComponent* c);

// A visual control: it has a parent and remembers it.
class TStreamControl : public TComponent {
    RT_CLASS(TStreamControl, TComponent)
public:
    using TComponent::TComponent;

    const AnsiString& Caption() const { return FCaption; }
    // On every call this records whether both csLoading and csReading were set, which
    // LoadingStateAndLoadedOrder uses to show that layout properties are assigned while the
    // component is being read.
    void SetCaption(const AnsiString& v) {
        FCaption = v;
        captionSetWhileLoading =
            ComponentState().Contains(csLoading) && ComponentState().Contains(csReading);
    }
    TFont* GetFont() const { return FFont.get(); }

    // Returning true makes the reader pass the enclosing layout object to SetParentComponent,
    // which is how pnlTop becomes edtCode's parent while both stay owned by the form.
    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override { return parent; }
    void SetParentComponent(TComponent* p) override { parent = p; }
    // Adds "loaded <Name>" to the owning form's journal after the base Loaded, so the journal
    // shows the order in which the reader calls Loaded.
    void Loaded() override {
        TComponent::Loaded();
        if (auto* j = journalOf(this))
            j->push_back("loaded " + Name());
    }

    AnsiString FCaption;
    TStreamAlign FAlign = alNone;
    // Defaults apply where the layout is silent; a set in the layout replaces the whole value, as
    // edtCode's [akLeft, akRight] without akTop shows.
    TStreamAnchors FAnchors{akLeft, akTop};
    bool FEnabled = true;
    // Created with the control and owned by it; the layout's Font.X lines write into this existing
    // object through GetFont.
    std::unique_ptr<TFont> FFont = std::make_unique<TFont>();
    TNotifyEvent FOnClick;
    TComponent* parent = nullptr;
    bool captionSetWhileLoading = false;
};

// The names given here are the ones a layout may use. Font is registered with only a getter, so
// the layout reaches it through dotted names such as Font.Size.
RT_REGISTER_CLASS(TStreamControl, [](ClassBuilder<TStreamControl>& b) {
    b.string("Caption", &TStreamControl::Caption, &TStreamControl::SetCaption);
    b.enumeration("Align", &TStreamControl::FAlign, &TStreamControl::FAlign,
                  {"alNone", "alTop", "alBottom", "alClient"});
    b.set("Anchors", &TStreamControl::FAnchors, &TStreamControl::FAnchors,
          {"akLeft", "akTop", "akRight", "akBottom"});
    b.boolean("Enabled", &TStreamControl::FEnabled, &TStreamControl::FEnabled);
    b.object("Font", &TStreamControl::GetFont);
    b.event("OnClick", &TStreamControl::FOnClick);
})

class TStreamPanel : public TStreamControl {
    RT_CLASS(TStreamPanel, TStreamControl)
public:
    using TStreamControl::TStreamControl;
};

// Registered with no builder of its own, yet layouts set Align on it, so TStreamControl's
// properties are available on the subclass.
RT_REGISTER_CLASS(TStreamPanel)

// A non-visual component: no parent.
class TStreamSource : public TComponent {
    RT_CLASS(TStreamSource, TComponent)
public:
    using TComponent::TComponent;
    // Same journal entry as TStreamControl, for a component that has no parent.
    void Loaded() override {
        TComponent::Loaded();
        if (auto* j = journalOf(this))
            j->push_back("loaded " + Name());
    }
    double FRatio = 0;
    bool FEnabled = true;
};

RT_REGISTER_CLASS(TStreamSource, [](ClassBuilder<TStreamSource>& b) {
    b.floating("Ratio", &TStreamSource::FRatio, &TStreamSource::FRatio);
    b.boolean("Enabled", &TStreamSource::FEnabled, &TStreamSource::FEnabled);
})

class TStreamColumn : public TCollectionItem {
    RT_CLASS(TStreamColumn, TCollectionItem)
public:
    using TCollectionItem::TCollectionItem;
    AnsiString FCaption;
    // Kept at 64 when an item omits Width, as the second column in mainLayout shows.
    Integer FWidth = 64;
    TStreamAlign FAlignment = alNone;
};

RT_REGISTER_CLASS(TStreamColumn, [](ClassBuilder<TStreamColumn>& b) {
    b.string("Caption", &TStreamColumn::FCaption, &TStreamColumn::FCaption);
    b.integer("Width", &TStreamColumn::FWidth, &TStreamColumn::FWidth);
    b.enumeration("Alignment", &TStreamColumn::FAlignment, &TStreamColumn::FAlignment,
                  {"alNone", "alTop", "alBottom", "alClient"});
})

// A grid with a reference to a source, a collection of columns and a string list.
class TStreamGrid : public TStreamControl {
    RT_CLASS(TStreamGrid, TStreamControl)
public:
    using TStreamControl::TStreamControl;

    TStreamSource* GetSource() const { return FSource; }
    void SetSource(TStreamSource* s) { FSource = s; }
    TCollection* GetColumns() const { return FColumns.get(); }
    TStrings* GetItems() const { return FItems.get(); }
    // Captures the reference before calling the base, so a test can see that DataSource was
    // already resolved when Loaded ran, although dsMain is read after the grid.
    void Loaded() override {
        sourceAtLoaded = FSource;
        TStreamControl::Loaded();
    }

    TStreamSource* FSource = nullptr;
    // The collection is given its item class, which is what the reader creates for each 'item' in
    // a Columns = < ... > block.
    std::unique_ptr<TCollection> FColumns =
        std::make_unique<TCollection>(TStreamColumn::StaticClass());
    std::unique_ptr<TStringList> FItems = std::make_unique<TStringList>();
    TStreamSource* sourceAtLoaded = nullptr;
};

RT_REGISTER_CLASS(TStreamGrid, [](ClassBuilder<TStreamGrid>& b) {
    // DataSource has a setter, so a reference can be assigned; Columns and Items are reached
    // through getters and filled in place.
    b.object("DataSource", &TStreamGrid::GetSource, &TStreamGrid::SetSource);
    b.object("Columns", &TStreamGrid::GetColumns);
    b.object("Items", &TStreamGrid::GetItems);
})

// The form: the root, publishing its handlers.
class TStreamForm : public TComponent {
    RT_CLASS(TStreamForm, TComponent)
public:
    using TComponent::TComponent;

    // Stored in clicks so a test can check the sender that a bound event passes.
    void btnOkClick(TObject* sender) { clicks.push_back(sender); }
    // Published for its signature, which differs from TNotifyEvent, so binding it to OnClick must
    // fail.
    void grdKey(TObject*, Word& key) { key = 0; }
    void Loaded() override {
        TComponent::Loaded();
        journal.push_back("loaded " + Name());
    }
    TFont* GetFont() const { return FFont.get(); }

    AnsiString FCaption;
    TColor FColor = clBtnFace;
    std::unique_ptr<TFont> FFont = std::make_unique<TFont>();
    TStreamControl* FActive = nullptr;
    std::vector<TObject*> clicks;
    std::vector<std::string> journal;
};

RT_REGISTER_CLASS(TStreamForm, [](ClassBuilder<TStreamForm>& b) {
    b.string("Caption", &TStreamForm::FCaption, &TStreamForm::FCaption);
    // ColorIdents lets the layout name colours such as clInfoBk instead of giving numbers; an
    // unknown name like clPink is rejected.
    b.integer("Color", &TStreamForm::FColor, &TStreamForm::FColor, ColorIdents());
    b.object("Font", &TStreamForm::GetFont);
    // A reference to another component by name, resolved after the whole tree is read.
    b.object("ActiveControl", &TStreamForm::FActive, &TStreamForm::FActive);
    // Handlers are published by name so that layout lines such as OnClick = btnOkClick can be
    // bound to this form.
    b.method<&TStreamForm::btnOkClick>("btnOkClick");
    b.method<&TStreamForm::grdKey>("grdKey");
})

// A form whose constructor already makes one of the layout's components.
class TStreamPrebuiltForm : public TStreamForm {
    RT_CLASS(TStreamPrebuiltForm, TStreamForm)
public:
    // Creates and names grdMain before any load, so the reader finds a component of that name
    // owned by the form and reads into it instead of making a second one.
    explicit TStreamPrebuiltForm(TComponent* owner = nullptr) : TStreamForm(owner) {
        grid = Create<TStreamGrid>(this);
        grid->SetName("grdMain");
    }
    TStreamGrid* grid;
};

RT_REGISTER_CLASS(TStreamPrebuiltForm)

std::vector<std::string>* journalOf(TComponent* c) {
    // Components read from a layout are owned by the root form, so the owner, not the layout
    // parent, holds the journal. The result is nullptr for no owner or an owner that is not a
    // TStreamForm.
    auto* form = dynamic_cast<TStreamForm*>(c->Owner());
    return form ? &form->journal : nullptr;
}

// The layout most tests read; "中文" is written as UTF-8 escapes.
const std::string mainLayout = "object frmMain: TStreamForm\n"
                               "  Caption = 'Main '#39'window'#39\n"
                               "  Color = clInfoBk\n"
                               "  Font.Charset = GB2312_CHARSET\n"
                               "  Font.Name = 'SimSun'\n"
                               "  Font.Style = [fsBold]\n"
                               "  ActiveControl = edtCode\n"
                               "  object pnlTop: TStreamPanel\n"
                               "    Align = alTop\n"
                               "    object edtCode: TStreamControl\n"
                               "      Caption = '\xE4\xB8\xAD\xE6\x96\x87'\n"
                               "      Anchors = [akLeft, akRight]\n"
                               "      Enabled = False\n"
                               "      Font.Size = 12\n"
                               "      OnClick = btnOkClick\n"
                               "    end\n"
                               "  end\n"
                               "  object grdMain: TStreamGrid\n"
                               "    DataSource = dsMain\n"
                               "    Items.Strings = (\n"
                               "      'one'\n"
                               "      'two')\n"
                               "    Columns = <\n"
                               "      item\n"
                               "        Caption = 'Code'\n"
                               "        Width = 80\n"
                               "      end\n"
                               "      item\n"
                               "        Caption = 'Name'\n"
                               "        Alignment = alClient\n"
                               "      end>\n"
                               "  end\n"
                               "  object dsMain: TStreamSource\n"
                               "    Ratio = 1.5\n"
                               "    Enabled = False\n"
                               "  end\n"
                               "end\n";

// When the name is missing or of another class, this fails the test without stopping it and
// returns nullptr; callers stop on that with ASSERT before dereferencing.
template <class T> T* find(TComponent& root, const char* name) {
    auto* c = dynamic_cast<T*>(root.FindComponent(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Reads every property kind in mainLayout: quoted pieces joined with #39 character codes into one
// caption, identifiers for colour, charset and enumerations, dotted font properties, a set,
// booleans, a float and an event.
TEST(Streaming, ReadsAFormWithNestedComponents) {
    TStreamForm form;
    LoadComponentFromText(&form, mainLayout);

    EXPECT_EQ(form.Name(), "frmMain");
    EXPECT_EQ(form.FCaption, "Main 'window'");
    EXPECT_EQ(form.FColor, clInfoBk);
    EXPECT_EQ(form.FFont->Charset(), GB2312_CHARSET);
    EXPECT_EQ(form.FFont->Name(), "SimSun");
    EXPECT_EQ(form.FFont->Style(), TFontStyles{fsBold});

    // Every component belongs to the form, however deeply it is nested in the layout.
    ASSERT_EQ(form.ComponentCount(), 4);
    auto* panel = find<TStreamPanel>(form, "pnlTop");
    auto* edit = find<TStreamControl>(form, "edtCode");
    auto* grid = find<TStreamGrid>(form, "grdMain");
    auto* source = find<TStreamSource>(form, "dsMain");
    ASSERT_TRUE(panel && edit && grid && source);
    EXPECT_EQ(edit->Owner(), &form);
    // Owned components are numbered in reading order: pnlTop, then edtCode nested in it, then
    // grdMain and dsMain.
    EXPECT_EQ(form.Components(0), panel);
    EXPECT_EQ(form.Components(1), edit);

    // The layout's nesting arrives as the parent relation, for components that have one.
    EXPECT_EQ(panel->parent, &form);
    EXPECT_EQ(edit->parent, panel);
    EXPECT_EQ(grid->parent, &form);

    EXPECT_EQ(panel->FAlign, alTop);
    EXPECT_EQ(edit->Caption(), "\xD6\xD0\xCE\xC4"); // code page 936
    EXPECT_EQ(edit->FAnchors, (TStreamAnchors{akLeft, akRight}));
    EXPECT_FALSE(edit->FEnabled);
    EXPECT_EQ(edit->FFont->Size(), 12);
    EXPECT_DOUBLE_EQ(source->FRatio, 1.5);
    EXPECT_FALSE(source->FEnabled);
}

// What a load of mainLayout (or a variant of it) gave, for comparing loads.
std::vector<std::string> loadedState(TStreamForm& form) {
    // Flattens what the comparison needs: the root's name, caption, colour number and font name,
    // each owned component as Name:ClassName in order, the grid's item text, and the edit's
    // caption with its font size.
    std::vector<std::string> state = {form.Name(), form.FCaption, std::to_string(form.FColor),
                                      form.FFont->Name()};
    for (int i = 0; i < form.ComponentCount(); ++i)
        state.push_back(form.Components(i)->Name() + ":" + form.Components(i)->ClassName());
    if (auto* grid = dynamic_cast<TStreamGrid*>(form.FindComponent("grdMain")))
        state.push_back(grid->FItems->Text());
    if (auto* edit = dynamic_cast<TStreamControl*>(form.FindComponent("edtCode")))
        state.push_back(edit->Caption() + "/" + std::to_string(edit->FFont->Size()));
    return state;
}

TEST(Streaming, ALayoutReadAgainFollowsItsText) {
    // One buffer, loaded, then changed in place (same place, same size) and loaded again: each
    // load reads the text the buffer holds at that moment, as a fresh parse of it does.
    std::string buffer = mainLayout;
    // Makes one substitution at the first match in mainLayout. Every pair used keeps the length,
    // e.g. 'Main ' and 'Mayn ', 12 and 14, clInfoBk and clWindow with eight characters each.
    const auto replaced = [&](std::string_view from, std::string_view to) {
        std::string text = mainLayout;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::string variants[] = {
        mainLayout,
        mainLayout,
        replaced("'Main '", "'Mayn '"),
        replaced("Font.Size = 12", "Font.Size = 14"),
        replaced("'one'", "'uno'"),
        replaced("clInfoBk", "clWindow"),
        mainLayout,
    };
    for (const std::string& text : variants) {
        SCOPED_TRACE(text);
        // std::copy writes in place, so a variant of another length would overrun the buffer or
        // leave old bytes behind.
        ASSERT_EQ(text.size(), buffer.size());
        std::copy(text.begin(), text.end(), buffer.begin());
        TStreamForm loaded;
        LoadComponentFromText(&loaded, buffer);
        TStreamForm fresh;
        // The reference result: the text is parsed to a tree and read with ReadComponentFromTree,
        // without going through LoadComponentFromText.
        objtext::ParseResult parsed = objtext::ParseObjectText(text);
        ASSERT_TRUE(parsed);
        ReadComponentFromTree(&fresh, *parsed.root);
        EXPECT_EQ(loadedState(loaded), loadedState(fresh));
    }
    // A text that does not parse fails every time, in the same words.
    std::string broken = mainLayout;
    // The column block's closing '>' becomes ')', which does not match the '<' that opened it.
    broken.replace(broken.find("end>"), 4, "end)");
    std::string first;
    // Two loads of the same broken text must throw the same message, and the message must give a
    // line.
    for (int i = 0; i < 2; ++i) {
        TStreamForm form;
        try {
            LoadComponentFromText(&form, broken);
            ADD_FAILURE() << "a broken layout loaded";
        } catch (const EReadError& e) {
            if (i == 0)
                first = e.Message();
            EXPECT_EQ(e.Message(), first);
            EXPECT_NE(e.Message().find("(line "), std::string::npos);
        }
    }
}

TEST(Streaming, StringListsAndCollections) {
    TStreamForm form;
    LoadComponentFromText(&form, mainLayout);
    auto* grid = find<TStreamGrid>(form, "grdMain");
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->FItems->Count(), 2);
    EXPECT_EQ(grid->FItems->Strings(0), "one");
    EXPECT_EQ(grid->FItems->Strings(1), "two");

    ASSERT_EQ(grid->FColumns->Count(), 2);
    // The collection creates TStreamColumn items, so the cast matches what was read.
    auto* code = static_cast<TStreamColumn*>(grid->FColumns->Items(0));
    auto* name = static_cast<TStreamColumn*>(grid->FColumns->Items(1));
    EXPECT_EQ(code->FCaption, "Code");
    EXPECT_EQ(code->FWidth, 80);
    EXPECT_EQ(name->FCaption, "Name");
    EXPECT_EQ(name->FWidth, 64);
    EXPECT_EQ(name->FAlignment, alClient);
}

// Both dsMain and edtCode are named before they are read: dsMain after the grid, and edtCode
// inside pnlTop after the ActiveControl line. References are therefore resolved once the whole
// tree exists and before any Loaded, which sourceAtLoaded confirms.
TEST(Streaming, ReferencesResolveAfterTheWholeTreeIsRead) {
    TStreamForm form;
    LoadComponentFromText(&form, mainLayout);
    auto* grid = find<TStreamGrid>(form, "grdMain");
    ASSERT_NE(grid, nullptr);
    // dsMain comes after the grid in the layout.
    EXPECT_EQ(grid->FSource, form.FindComponent("dsMain"));
    EXPECT_EQ(grid->sourceAtLoaded, grid->FSource);
    EXPECT_EQ(form.FActive, form.FindComponent("edtCode"));
}

// OnClick = btnOkClick binds the root's published method with the root as target. Calling the
// event reaches btnOkClick with edit as sender, and GetPropString maps the event back to the
// handler's name.
TEST(Streaming, EventsBindToTheRootsHandlers) {
    TStreamForm form;
    LoadComponentFromText(&form, mainLayout);
    auto* edit = find<TStreamControl>(form, "edtCode");
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->FOnClick == TNotifyEvent::bind<&TStreamForm::btnOkClick>(&form));
    edit->FOnClick(edit);
    ASSERT_EQ(form.clicks.size(), 1u);
    EXPECT_EQ(form.clicks[0], edit);
    EXPECT_EQ(GetPropString(edit, "OnClick"), "btnOkClick");
}

// Loaded runs for each component in reading order, nested ones where they were read (edtCode right
// after pnlTop), and for the root last. Afterwards csLoading and csReading are cleared on the root
// and on the first and last owned components.
TEST(Streaming, LoadingStateAndLoadedOrder) {
    TStreamForm form;
    LoadComponentFromText(&form, mainLayout);
    // Children in the order they were read, the root last.
    EXPECT_EQ(form.journal,
              (std::vector<std::string>{"loaded pnlTop", "loaded edtCode", "loaded grdMain",
                                        "loaded dsMain", "loaded frmMain"}));
    auto* edit = find<TStreamControl>(form, "edtCode");
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->captionSetWhileLoading);
    for (TComponent* c :
         {static_cast<TComponent*>(&form), form.Components(0), form.Components(3)}) {
        EXPECT_FALSE(c->ComponentState().Contains(csLoading)) << c->Name();
        EXPECT_FALSE(c->ComponentState().Contains(csReading)) << c->Name();
    }
}

// The count stays 4 instead of 5 because the layout's grdMain is read into the grid the
// constructor made, which also gets its parent from the layout.
TEST(Streaming, ComponentsMadeByCodeAreReused) {
    TStreamPrebuiltForm form;
    TStreamGrid* grid = form.grid;
    LoadComponentFromText(&form, mainLayout);
    EXPECT_EQ(form.ComponentCount(), 4);
    EXPECT_EQ(form.FindComponent("grdMain"), grid);
    EXPECT_EQ(grid->FItems->Count(), 2);
    EXPECT_EQ(grid->parent, &form);
}

// An 'inherited' entry must match a component the root already has. The prebuilt form supplies
// grdMain; a plain TStreamForm does not, and its load throws EReadError naming the missing
// ancestor.
TEST(Streaming, InheritedLayoutsReuseAndRequireTheirAncestors) {
    TStreamPrebuiltForm form;
    LoadComponentFromText(&form, "inherited frmDerived: TStreamForm\n"
                                 "  inherited grdMain: TStreamGrid\n"
                                 "    Items.Strings = ('x')\n"
                                 "  end\n"
                                 "end\n");
    EXPECT_EQ(form.Name(), "frmDerived");
    EXPECT_EQ(form.grid->FItems->Strings(0), "x");

    TStreamForm plain;
    ExpectThrowMessage<EReadError>(
        [&] {
            LoadComponentFromText(&plain, "inherited frmDerived: TStreamForm\n"
                                          "  inherited grdMain: TStreamGrid\n"
                                          "  end\n"
                                          "end\n");
        },
        "Ancestor for 'grdMain' not found");
}

// The dotted reference dmShared.dsShared names another root, found through the function given to
// SetFindGlobalComponent, and then the component owned by it. The lookup is cleared before the
// checks, so the second load, made without it, fails and later tests do not see it.
TEST(Streaming, ReferencesToOtherRootsGoThroughTheGlobalLookup) {
    TStreamForm dataModule;
    dataModule.SetName("dmShared");
    auto* shared = Create<TStreamSource>(&dataModule);
    shared->SetName("dsShared");
    SetFindGlobalComponent([&](std::string_view name) -> TComponent* {
        return SameIdent(name, "dmShared") ? &dataModule : nullptr;
    });
    TStreamForm form;
    const std::string layout = "object frmMain: TStreamForm\n"
                               "  object grdMain: TStreamGrid\n"
                               "    DataSource = dmShared.dsShared\n"
                               "  end\n"
                               "end\n";
    EXPECT_NO_THROW(LoadComponentFromText(&form, layout));
    SetFindGlobalComponent({});
    auto* grid = find<TStreamGrid>(form, "grdMain");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->FSource, shared);

    TStreamForm again;
    EXPECT_THROW(LoadComponentFromText(&again, layout), EReadError);
}

// Each message names the component and the property path where reading stopped, with collection
// items written as Columns[0]. The message for a class that is not a component has no such prefix.
TEST(Streaming, ErrorsNameTheComponentAndProperty) {
    struct Case {
        const char* what;
        std::string body; // inside "object frmMain: TStreamForm ... end"
        std::string message;
    };
    const std::string grid = "  object grdMain: TStreamGrid\n";
    const Case cases[] = {
        {"unknown property", "  Bogus = 1\n",
         "Error reading frmMain.Bogus: Property Bogus does not exist"},
        {"unknown sub-property", "  Font.Weight = 1\n",
         "Error reading frmMain.Font.Weight: Property Font.Weight does not exist"},
        {"path through a non-object", "  Caption.Size = 1\n",
         "Error reading frmMain.Caption.Size: Property Caption.Size does not exist"},
        {"bad enumeration name", "  object p: TStreamPanel\n    Align = alSideways\n  end\n",
         "Error reading p.Align: Invalid property value"},
        {"bad set element", "  object p: TStreamPanel\n    Anchors = [akLeft, akMiddle]\n  end\n",
         "Error reading p.Anchors: Invalid property element: akMiddle"},
        {"bad colour name", "  Color = clPink\n",
         "Error reading frmMain.Color: Invalid property value"},
        {"string for an integer", "  Tag = '12'\n",
         "Error reading frmMain.Tag: Invalid property value"},
        {"integer for a boolean", "  object s: TStreamSource\n    Enabled = 1\n  end\n",
         "Error reading s.Enabled: Invalid property value"},
        {"unknown handler", "  object b: TStreamControl\n    OnClick = btnNoneClick\n  end\n",
         "Error reading b.OnClick: Method btnNoneClick not found in TStreamForm"},
        {"handler of another signature",
         "  object b: TStreamControl\n    OnClick = grdKey\n  end\n",
         "Error reading b.OnClick: Method grdKey does not match the event OnClick"},
        {"unresolved reference", grid + "    DataSource = dsNowhere\n  end\n",
         "Error reading grdMain.DataSource: Component dsNowhere not found"},
        {"reference of the wrong class",
         grid + "    DataSource = pnl\n  end\n  object pnl: TStreamPanel\n  end\n",
         "Error reading grdMain.DataSource: Invalid property value"},
        {"bad collection item", grid + "    Columns = <item Bogus = 1 end>\n  end\n",
         "Error reading grdMain.Columns[0].Bogus: Property Bogus does not exist"},
        {"list for a non-list", grid + "    DataSource = ('a')\n  end\n",
         "Error reading grdMain.DataSource: Invalid property value"},
        {"class that is no component", "  object x: TStreamColumn\n  end\n",
         "Cannot create an instance of TStreamColumn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TStreamForm form;
        ExpectThrowMessage<EReadError>(
            [&] {
                // Each body is wrapped in the same root object, so the component names in the
                // messages come from the body or from frmMain.
                LoadComponentFromText(&form, "object frmMain: TStreamForm\n" + c.body + "end\n");
            },
            c.message);
    }
}

// An unknown class throws EClassNotFound. A root whose layout names a class it is not an instance
// of throws EReadError, while a root of a class derived from the layout's class loads it. Names
// read from the layout clash regardless of case, so 'a' and 'A' throw EComponentError.
TEST(Streaming, ClassProblemsAreReported) {
    TStreamForm form;
    try {
        LoadComponentFromText(&form, "object frmMain: TStreamForm\n"
                                     "  object x: TNoSuchThing\n  end\nend\n");
        FAIL() << "expected EClassNotFound";
    } catch (const EClassNotFound& e) {
        EXPECT_EQ(e.Message(), "Class TNoSuchThing not found");
    }

    TStreamForm other;
    EXPECT_THROW(LoadComponentFromText(&other, "object frmMain: TStreamGrid\nend\n"), EReadError);
    // A root of a derived class reads its ancestor's layout.
    TStreamPrebuiltForm derived;
    EXPECT_NO_THROW(LoadComponentFromText(&derived, "object frmMain: TStreamForm\nend\n"));

    // Names are checked as when set by code.
    TStreamForm dup;
    EXPECT_THROW(LoadComponentFromText(&dup, "object frmMain: TStreamForm\n"
                                             "  object a: TStreamSource\n  end\n"
                                             "  object b: TStreamPanel\n  end\n"
                                             "  object A: TStreamPanel\n  end\nend\n"),
                 EComponentError);
}

// Caption has no value after '=', so the text does not parse and the message carries a line
// position.
TEST(Streaming, ParseErrorsCarryThePlace) {
    TStreamForm form;
    try {
        LoadComponentFromText(&form, "object frmMain: TStreamForm\n  Caption = \nend\n");
        FAIL() << "expected EReadError";
    } catch (const EReadError& e) {
        EXPECT_NE(e.Message().find("(line "), std::string::npos) << e.Message();
    }
}

} // namespace
} // namespace rt
