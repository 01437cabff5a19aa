/*
 * Tests TField behaviour on a one-row people dataset. The behaviour covered is handler order when
 * text is set, rollback when validation throws, edit and display text, byte-size truncation of
 * strings, type conversions, formats and range checks, typed fields added before a dataset is
 * created, old, current and new values around the change log, published properties set by name,
 * and relaying of component notifications. The FieldTest fixture leaves its single "Ann" row in
 * edit mode, so the setters in each test can write at once.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "DataTestSupport.h"
#include "rt/CodePage.h"
#include "rt/DateUtils.h"

using namespace rt;
using namespace rt::test;

namespace {

class FieldTest : public ::testing::Test {
protected:
    // Edit is called last so every test starts with a writable record;
    // OldValueAndCurValueDuringEdit cancels it before building its own state.
    void SetUp() override {
        cds = MakePeople(&root);
        AddRows(cds, {{1, "Ann"}});
        cds->Edit();
    }
    // root is passed to MakePeople as the owner of the dataset.
    TComponent root;
    TClientDataSet* cds = nullptr;
};

// Records the order of field handlers and what Value showed in each.
struct FieldHandlers {
    std::vector<std::string> calls;
    // When set, OnValidate raises through DatabaseError, which the rollback test expects as
    // EDatabaseError.
    bool rejectValidate = false;
    void OnSetText(TField* f, const AnsiString& text) {
        calls.push_back("SetText:" + text);
        // The handler stores the text with "!" appended, and the logged Validate and Change
        // entries read "Bo!", so validation and change follow this store and not the raw "Bo".
        f->SetAsString(text + "!");
    }
    void OnValidate(TField* f) {
        // In the rollback test this logs "Zed" while the field afterwards reads "Ann", so the
        // pending value is visible during validation even though it is never kept.
        calls.push_back("Validate:" + f->AsString());
        if (rejectValidate)
            DatabaseError("rejected");
    }
    void OnChange(TField* f) { calls.push_back("Change:" + f->AsString()); }
    void OnGetText(TField* f, AnsiString& text, bool display) {
        text = (display ? "D:" : "E:") + f->AsString();
    }
};

TEST_F(FieldTest, SetTextRunsSetTextValidateStoreChangeInOrder) {
    FieldHandlers h;
    TField* name = cds->FieldByName("NAME");
    name->OnSetText = TFieldSetTextEvent::bind<&FieldHandlers::OnSetText>(&h);
    name->OnValidate = TFieldNotifyEvent::bind<&FieldHandlers::OnValidate>(&h);
    name->OnChange = TFieldNotifyEvent::bind<&FieldHandlers::OnChange>(&h);
    // Expected trace: OnSetText sees "Bo", stores "Bo!", then OnValidate and OnChange each read
    // "Bo!".
    name->SetText("Bo");
    EXPECT_EQ(h.calls, (std::vector<std::string>{"SetText:Bo", "Validate:Bo!", "Change:Bo!"}));
    EXPECT_EQ(name->AsString(), "Bo!");
}

// A throwing OnValidate stops the write: OnChange never runs and the old value stays.
TEST_F(FieldTest, RaisingValidateKeepsOldValue) {
    FieldHandlers h;
    h.rejectValidate = true;
    TField* name = cds->FieldByName("NAME");
    name->OnValidate = TFieldNotifyEvent::bind<&FieldHandlers::OnValidate>(&h);
    name->OnChange = TFieldNotifyEvent::bind<&FieldHandlers::OnChange>(&h);
    EXPECT_THROW(name->SetAsString("Zed"), EDatabaseError);
    EXPECT_EQ(name->AsString(), "Ann");
    EXPECT_EQ(h.calls, (std::vector<std::string>{"Validate:Zed"}));
}

// The display flag passed to OnGetText picks the prefix, so Text gives "E:Ann" and DisplayText
// gives "D:Ann".
TEST_F(FieldTest, OnGetTextSuppliesTextAndDisplayText) {
    FieldHandlers h;
    TField* name = cds->FieldByName("NAME");
    name->OnGetText = TFieldGetTextEvent::bind<&FieldHandlers::OnGetText>(&h);
    EXPECT_EQ(name->Text(), "E:Ann");
    EXPECT_EQ(name->DisplayText(), "D:Ann");
}

TEST_F(FieldTest, StringsAreTruncatedToSizeWithoutSplittingDoubleByteChars) {
    // The environment variable is saved and then set for this test only, and restored or removed
    // at the end.
    const char* saved = std::getenv("KORMEL_ACP");
    std::string savedValue = saved ? saved : "";
    setenv("KORMEL_ACP", "936", 1);
    TField* name = cds->FieldByName("NAME"); // Size 10
    struct Case {
        const char* input;
        const char* expected;
    };
    // NAME holds 10 bytes. In the second case, nine ASCII bytes plus a two-byte character would
    // need 11, so the whole character is dropped and 9 bytes remain. In the third case, 8 + 2
    // fills 10 exactly and "xy" is cut. In the fourth case, twelve bytes of two-byte characters
    // keep the first five characters.
    const Case cases[] = {
        {"abcdefghijkl", "abcdefghij"},
        {"abcdefghi\xD6\xD0", "abcdefghi"},         // the lead byte would lose its trail byte
        {"abcdefgh\xD6\xD0xy", "abcdefgh\xD6\xD0"}, // fits exactly
        {"\xD6\xD0\xCE\xC4\xD6\xD0\xCE\xC4\xD6\xD0\xCE\xC4",
         "\xD6\xD0\xCE\xC4\xD6\xD0\xCE\xC4\xD6\xD0"},
        {"short", "short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        name->SetAsString(c.input);
        EXPECT_EQ(name->AsString(), c.expected);
    }
    if (saved)
        setenv("KORMEL_ACP", savedValue.c_str(), 1);
    else
        unsetenv("KORMEL_ACP");
}

TEST_F(FieldTest, ConversionsFollowFieldType) {
    TField* id = cds->FieldByName("ID");
    TField* name = cds->FieldByName("NAME");
    TField* amt = cds->FieldByName("AMT");
    TField* d = cds->FieldByName("D");

    // After Clear the integer field reads as an empty string and as 0.
    id->Clear();
    EXPECT_EQ(id->AsString(), "");
    EXPECT_EQ(id->AsInteger(), 0);
    id->SetAsString("42");
    EXPECT_EQ(id->AsInteger(), 42);
    EXPECT_EQ(id->Value().Type(), varInteger);
    // Text that is not a whole number raises EConvertError, and an integer field has no boolean
    // reading at all.
    EXPECT_THROW(id->SetAsString("4x"), EConvertError);
    EXPECT_THROW(id->AsBoolean(), EDatabaseError);
    // 2.6 reads back as 3, so a float stored into an integer field is rounded, not truncated.
    id->SetAsFloat(2.6);
    EXPECT_EQ(id->AsInteger(), 3);

    name->SetAsString("12");
    EXPECT_EQ(name->AsInteger(), 12);
    name->SetAsString("abc");
    EXPECT_THROW(name->AsInteger(), EConvertError);
    // A string field stores true as "T" and reads it back as true.
    name->SetAsBoolean(true);
    EXPECT_EQ(name->AsString(), "T");
    EXPECT_TRUE(name->AsBoolean());

    amt->SetAsString("1.5");
    EXPECT_DOUBLE_EQ(amt->AsFloat(), 1.5);
    EXPECT_EQ(amt->AsString(), "1.5");
    // An empty string written to the float field makes it null instead of zero.
    amt->SetAsString("");
    EXPECT_TRUE(amt->IsNull());

    // The added 0.5 is half a day; the date field keeps only the whole-day part.
    d->SetAsDateTime(EncodeDate(2024, 2, 29) + 0.5);
    EXPECT_DOUBLE_EQ(d->AsDateTime(), EncodeDate(2024, 2, 29)) << "a date field drops the time";
    EXPECT_EQ(d->AsString(), DateToStr(EncodeDate(2024, 2, 29)));
}

TEST_F(FieldTest, DisplayFormatsAndRanges) {
    auto* amt = static_cast<TFloatField*>(cds->FieldByName("AMT"));
    amt->SetAsFloat(1234.5);
    // With 1234.5 the "#,##0.00" format gives a thousands separator and two decimals.
    amt->SetDisplayFormat("#,##0.00");
    EXPECT_EQ(amt->DisplayText(), "1,234.50");
    EXPECT_EQ(amt->Text(), "1,234.50") << "without EditFormat the edit text uses DisplayFormat";
    amt->SetEditFormat("0.0");
    EXPECT_EQ(amt->Text(), "1234.5");
    // Only MaxValue is set, yet the message reports the range as 0 to 100.
    amt->SetMaxValue(100);
    try {
        amt->SetAsFloat(101);
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(),
                  "101 is not a valid value for field 'AMT'. The allowed range is 0 to 100");
    }
    auto* id = static_cast<TIntegerField*>(cds->FieldByName("ID"));
    // The "000" format pads 7 to three digits.
    id->SetDisplayFormat("000");
    id->SetAsInteger(7);
    EXPECT_EQ(id->DisplayText(), "007");
}

TEST_F(FieldTest, TypedFieldsOutsideDataSet) {
    TComponent owner;
    auto* ds = Create<TClientDataSet>(&owner);
    auto* flag = Create<TBooleanField>(&owner);
    flag->SetFieldName("FLAG");
    flag->SetDataSet(ds);
    auto* money = Create<TBCDField>(&owner);
    money->SetFieldName("MONEY");
    money->SetDataSet(ds);
    auto* wide = Create<TWideStringField>(&owner);
    wide->SetFieldName("W");
    wide->SetSize(4);
    wide->SetDataSet(ds);
    ds->CreateDataSet();
    ds->Append();
    // DisplayValues "Yes;No" lets the lowercase "n" parse as false and makes AsString print "No";
    // text matching neither raises.
    flag->SetDisplayValues("Yes;No");
    flag->SetAsString("n");
    EXPECT_FALSE(flag->AsBoolean());
    EXPECT_EQ(flag->AsString(), "No");
    EXPECT_THROW(flag->SetAsString("maybe"), EDatabaseError);
    // BCD keeps four decimals: 12.345678 becomes 12.3457, and AsCurrency scales it by 10000 to
    // 123457.
    money->SetAsString("12.345678");
    EXPECT_EQ(money->AsString(), "12.3457");
    EXPECT_EQ(money->Value().Type(), varCurrency);
    wide->SetAsString("abcdef");
    EXPECT_EQ(wide->AsString(), "ab") << "Size counts bytes, two per wide character";
    ds->Post();
    EXPECT_EQ(money->AsCurrency().scaled, 123457);
}

TEST_F(FieldTest, OldValueAndCurValueDuringEdit) {
    // Cancel ends the fixture's edit, and merging the log turns "Ann" into the original value
    // before a fresh edit begins.
    cds->Cancel();
    cds->MergeChangeLog(); // the fixture's row becomes fetched data
    cds->Edit();
    TField* name = cds->FieldByName("NAME");
    name->SetAsString("Zed");
    EXPECT_EQ(VarToStr(name->OldValue()), "Ann");
    EXPECT_EQ(VarToStr(name->CurValue()), "Ann");
    EXPECT_EQ(VarToStr(name->NewValue()), "Zed");
    cds->Post();
    EXPECT_EQ(VarToStr(name->OldValue()), "Ann") << "original stays until the log is merged";
    cds->MergeChangeLog();
    EXPECT_EQ(VarToStr(name->OldValue()), "Zed");
}

TEST_F(FieldTest, PublishedPropertiesByName) {
    TField* name = cds->FieldByName("NAME");
    // SetPropString parses text the way a property value is written, including "False" and a
    // bracketed set literal.
    SetPropString(name, "DisplayLabel", "Nom");
    SetPropString(name, "Visible", "False");
    SetPropString(name, "ProviderFlags", "[pfInKey,pfInWhere]");
    EXPECT_EQ(name->DisplayLabel(), "Nom");
    EXPECT_FALSE(name->Visible());
    EXPECT_TRUE(name->ProviderFlags().Contains(pfInKey));
    EXPECT_FALSE(name->ProviderFlags().Contains(pfInUpdate));
    EXPECT_EQ(GetPropString(cds->FieldByName("AMT"), "Alignment"), "taRightJustify");
    // The display width matches NAME's size of 10.
    EXPECT_EQ(name->DisplayWidth(), 10);
}

// Records what an owner tells it.
struct NotificationProbe : TComponent {
    using TComponent::TComponent;
    // Each notification is recorded in arrival order before the base class handles it.
    std::vector<std::pair<TComponent*, TOperation>> heard;
    void Notification(TComponent* component, TOperation operation) override {
        heard.emplace_back(component, operation);
        TComponent::Notification(component, operation);
    }
};

// A dataset's fields hear of each component made or freed beside them and pass it on to
// what they own; a component linked to a field for free notification and taken out of the
// form is forgotten on both sides, whether or not the field owns anything.
TEST(FieldNotification, FieldsPassOnAndForgetAsTheBaseDoes) {
    // The four cases cross "the field owns a probe" with "the field is linked to other for free
    // notification".
    struct Case {
        const char* name;
        bool ownsProbe;
        bool linked;
    };
    const Case cases[] = {
        {"plain field", false, false},
        {"plain field, linked", false, true},
        {"field owning a probe", true, false},
        {"field owning a probe, linked", true, true},
    };
    using Heard = std::vector<std::pair<TComponent*, TOperation>>;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TComponent root;
        TClientDataSet* cds = MakePeople(&root);
        TField* name = cds->FieldByName("NAME");
        // The probe is owned by NAME, so it hears only what the field passes on to its owned
        // components.
        NotificationProbe* probe = c.ownsProbe ? Create<NotificationProbe>(name) : nullptr;
        auto* other = Create<NotificationProbe>(&root);
        if (c.linked)
            name->FreeNotification(other);

        // Earlier notifications are dropped, so only the create, free and remove below are
        // compared.
        if (probe)
            probe->heard.clear();
        // Creating and freeing a field owned by the dataset gives the opInsert and opRemove pair
        // the probe should hear.
        auto* extra = Create<TIntegerField>(cds);
        delete extra;
        // Removing other from root gives the opRemove; the unique_ptr then owns it, so it outlives
        // cds and is freed at the end of the iteration.
        root.RemoveComponent(other);
        const std::unique_ptr<NotificationProbe> owned(other);
        if (probe) {
            EXPECT_EQ((Heard{{extra, opInsert}, {extra, opRemove}, {other, opRemove}}),
                      probe->heard);
        }

        // Freeing the field tells the component only through a link left behind.
        other->heard.clear();
        delete cds;
        EXPECT_EQ(Heard{}, other->heard);
    }
}

} // namespace
