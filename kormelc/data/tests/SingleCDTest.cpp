// The single-table data module on an in-memory cdsMain with a scripted host: carried-over
// values, default values and user-defined-field defaults of new records, the auto-numbered key,
// sorting by a clicked column, the multi-select column, the row colour and the data permission
// of a nested dataset.

#include <gtest/gtest.h>

#include <memory>

#include "data/SingleCD.h"
#include "kc/testing/FakeHost.h"
#include "rt/Cp936Literal.h"
#include "rt/Exceptions.h"
#include "rt/data/ClientDataSet.h"
#include "rt/data/DataSource.h"
#include "rt/data/FieldTypes.h"
#include "rt/testing/TestSupport.h"
#include "rt/ui/DBCtrls.h"
#include "rt/ui/ModalDoor.h"

namespace kc::testing {
namespace {

// One persistent field for CreateMain: its name, its type and its size. A size of 0 or less keeps
// the type's own size, because CreateMain calls SetSize only when size is above 0.
struct FieldDef {
    const char* name;
    rt::TFieldType type;
    int size;
};

// The fixture builds a TdmSingle on a TBrokerTestForm whose broker talks to the fake host. Every
// GETCOUNTER call goes to the services map, and each one is recorded first, so tests can check
// which server services the module asked for and with what.
class SingleCDTest : public ::testing::Test {
protected:
    SingleCDTest() : form(std::make_unique<TBrokerTestForm>()) {
        form->broker->Manager = host.Manager();
        // The counter object of the fake host answers the module's GETCOUNTER calls, and On below
        // scripts that answer.
        form->broker->Counter = Variant(rt::DispatchRef(host.counter));
        form->broker->UserID = "DS";
        form->broker->CompanyID = "DEMO";
        form->broker->CompanyDB = "DEMO";
        form->broker->ProgID = "AJSI05";
        // The module is made with the form as its owner. Brokers is set by hand afterwards because
        // the module reads it from this field.
        module = new TdmSingle(form.get());
        module->Brokers = form->broker;
        // The hook reads the fixture's mode on every call, so a test changes the window mode the
        // module sees just by assigning mode.
        module->FormHooks.Mode = [this] { return mode; };
        // Argument 0 is the service name and argument 1 its parameters. The call is recorded
        // before the lookup, so an unknown service still shows in serviceCalls and then throws an
        // rt::Exception naming it, which the module sees as a failed server call.
        host.counter->On("GETCOUNTER", [this](std::vector<Variant>& a) {
            const AnsiString name = rt::VarToStr(a.at(0));
            serviceCalls.push_back({name, {a.at(1)}});
            const auto it = services.find(name);
            if (it == services.end())
                throw rt::Exception("no service " + name);
            return it->second(a);
        });
    }

    // cdsMain with persistent fields (as the module's data module declares them), opened empty.
    void CreateMain(std::initializer_list<FieldDef> defs) {
        for (const FieldDef& d : defs) {
            // Each field is owned by the module and attached to cdsMain before CreateDataSet, so
            // cdsMain is built from these persistent fields and not from FieldDefs.
            rt::TField* field = rt::CreateFieldOfType(d.type, module);
            field->SetFieldName(d.name);
            if (d.size > 0)
                field->SetSize(d.size);
            field->SetDataSet(module->cdsMain);
        }
        module->cdsMain->CreateDataSet();
    }

    // The layout has MB001 (2 chars), MB002 (4) and MB003 (20), one text user-defined field UDF01
    // and two float ones, UDF51 and UDF52. The user-defined field tests need both kinds to see a
    // value that fits and one that does not.
    void CreateDocumentTypes() {
        CreateMain({{"MB001", rt::ftString, 2},
                    {"MB002", rt::ftString, 4},
                    {"MB003", rt::ftString, 20},
                    {"UDF01", rt::ftString, 255},
                    {"UDF51", rt::ftFloat, 0},
                    {"UDF52", rt::ftFloat, 0}});
    }

    // Each row goes through Append and Post, the same new-record path the tests check, before its
    // three given values are stored.
    void AddRow(const char* nature, const char* type, const char* name) {
        module->cdsMain->Append();
        Field("MB001")->SetAsString(nature);
        Field("MB002")->SetAsString(type);
        Field("MB003")->SetAsString(name);
        module->cdsMain->Post();
    }

    rt::TField* Field(std::string_view name) { return module->cdsMain->FieldByName(name); }

    // The values of a field in the order cdsMain shows its rows.
    AnsiString Order(std::string_view name) {
        // The walk runs from First to Eof, so the current record ends past the last row. Each
        // value is followed by one space, so rows T1, T2, T3 give "T1 T2 T3 ", the form the sort
        // steps compare against.
        AnsiString order;
        for (module->cdsMain->First(); !module->cdsMain->Eof(); module->cdsMain->Next())
            order += Field(name)->AsString() + " ";
        return order;
    }

    // Calls are kept in the order they were made, so at(0) is the first call of that service.
    std::vector<Call> ServiceCalls(std::string_view name) const {
        std::vector<Call> found;
        for (const Call& c : serviceCalls)
            if (c.Name == name)
                found.push_back(c);
        return found;
    }

    // This member is declared first, so the variable is set before host and form are built and
    // outlives both.
    rt::test::ScopedEnv acp{"KORMEL_ACP", "936"};
    TFakeHost host;
    // Keyed by service name. Each answer gets the GETCOUNTER arguments and returns the reply, or
    // throws to act as a failed server service.
    std::map<AnsiString, TScriptedObject::Answer> services;
    std::vector<Call> serviceCalls;
    // The form is declared after host, services and serviceCalls, so it is destroyed before them,
    // and the module it owns goes away while the handlers' data still exist.
    std::unique_ptr<TBrokerTestForm> form;
    TFormMode mode = TFormMode::Browse;
    // Owned by the form.
    TdmSingle* module = nullptr;
};

// A record posted in add mode and remembered stores each listed field's value with a trailing
// space ("A1" becomes "A1 "). The next Append restores MB001 but not MB002, which is not listed.
// "MB003=" lists MB003 with an empty value.
TEST_F(SingleCDTest, TheLastAddedRecordsValuesStartTheNextOne) {
    CreateDocumentTypes();
    module->CarryOver()->Add("MB001");
    module->CarryOver()->Add("MB003=");
    mode = TFormMode::Add;
    module->cdsMain->Append();
    Field("MB001")->SetAsString("A1");
    Field("MB002")->SetAsString("T1");
    module->cdsMain->Post();
    module->RememberCarryOver();
    EXPECT_EQ(module->CarryOver()->Values("MB001"), "A1 ");

    module->cdsMain->Append();
    EXPECT_EQ(Field("MB001")->AsString(), "A1");
    EXPECT_EQ(Field("MB002")->AsString(), "") << "not carried";
    // A carried field that was empty keeps its line: the next remembered value has a place.
    EXPECT_EQ(module->CarryOver()->Count(), 2);
    Field("MB001")->SetAsString("B2");
    Field("MB002")->SetAsString("T2");
    Field("MB003")->SetAsString("second");
    module->cdsMain->Post();
    // The second remember replaces the first: MB003 now holds "second ", a value set only on this
    // record.
    module->RememberCarryOver();
    EXPECT_EQ(module->CarryOver()->Values("MB003"), "second ");

    // A new add from the menu starts clean.
    module->ClearCarryOver();
    // ClearCarryOver empties the values but keeps both names, so Count stays 2 and the next Append
    // leaves MB001 and MB003 empty.
    EXPECT_EQ(module->CarryOver()->Count(), 2);
    module->cdsMain->Append();
    EXPECT_EQ(Field("MB001")->AsString(), "");
    EXPECT_EQ(Field("MB003")->AsString(), "");
    module->cdsMain->Cancel();
}

// MB001 is a key field with the carried value "C3 ". After RestoreCarryOver writes it back, the
// field reads "C3" and AutoNumberMode is off, so a carried key is not numbered.
TEST_F(SingleCDTest, RestoringCarriedValuesEndsAutoNumbering) {
    CreateDocumentTypes();
    module->SetKeyFields("MB001,MB002");
    module->SetAutoNumberMode(true);
    module->CarryOver()->Add("MB001=C3 ");
    module->cdsMain->Append();
    // Clearing MB001 after Append means any value seen afterwards can only come from
    // RestoreCarryOver.
    Field("MB001")->Clear();
    module->RestoreCarryOver();
    EXPECT_FALSE(module->AutoNumberMode());
    EXPECT_EQ(Field("MB001")->AsString(), "C3");
    module->cdsMain->Cancel();
}

// SetKeyFields accepts a space after the comma: "MB001, MB002" gives two keys. The last key
// becomes the auto-number field and loses Required only in auto-number mode, and the earlier keys
// keep Required.
TEST_F(SingleCDTest, TheLastKeyFieldIsNumberedByTheServer) {
    CreateDocumentTypes();
    Field("MB001")->SetRequired(true);
    Field("MB002")->SetRequired(true);
    module->SetKeyFields("MB001, MB002");
    EXPECT_EQ(module->KeyFieldCount, 2);
    EXPECT_EQ(module->GetAutoNumberField(), "");
    EXPECT_TRUE(Field("MB002")->Required()) << "numbered only in auto-number mode";

    module->SetAutoNumberMode(true);
    EXPECT_EQ(module->GetAutoNumberField(), "MB002");
    EXPECT_FALSE(Field("MB002")->Required());
    EXPECT_TRUE(Field("MB001")->Required());

    // Keys known only later still give the auto-number field.
    TBrokerTestForm otherForm;
    // A second module on its own form, with no keys yet. Auto-number mode alone gives no field.
    // Setting three keys afterwards gives the last one, MB009, although that module's cdsMain has
    // no such field.
    TdmSingle* other = new TdmSingle(&otherForm);
    other->SetAutoNumberMode(true);
    EXPECT_EQ(other->GetAutoNumberField(), "");
    other->SetKeyFields("MB001,MB002,MB009");
    EXPECT_EQ(other->KeyFieldCount, 3);
    EXPECT_EQ(other->GetAutoNumberField(), "MB009");
}

TEST_F(SingleCDTest, DefaultValuesFillNewRecordsSkippingUnknownNames) {
    CreateDocumentTypes();
    // The bounds {0,1,0,2} make row 0 the names and row 1 the values, with one column per default.
    Variant defaults = rt::VarArrayCreate({0, 1, 0, 2}, rt::varVariant);
    const char* names[] = {"MB001", "NOPE", "MB003"};
    const char* values[] = {"C1", "x", "default name"};
    for (int c = 0; c < 3; ++c) {
        defaults.PutElement({0, c}, Variant(names[c]));
        defaults.PutElement({1, c}, Variant(values[c]));
    }
    // "NOPE" names no field and is skipped without error. MB001's default C1 replaces the carried
    // A1 because defaults are applied after the carried values.
    module->DefaultValues = defaults;
    module->CarryOver()->Add("MB001=A1 ");
    module->cdsMain->Append();
    EXPECT_EQ(Field("MB001")->AsString(), "C1") << "defaults come after carried values";
    EXPECT_EQ(Field("MB003")->AsString(), "default name");
    module->cdsMain->Cancel();
}

TEST_F(SingleCDTest, UserDefinedFieldsAreFilledAndTheFirstFailureIsReportedOnce) {
    CreateDocumentTypes();
    // The definitions come back as [field, query, third] triples. UDF99 has no column in cdsMain,
    // so only three value queries follow.
    services["SimpleSQL"] = [](std::vector<Variant>&) {
        return rt::VarArrayOf({rt::VarArrayOf({Variant("UDF01"), Variant("Q1"), Variant("")}),
                               rt::VarArrayOf({Variant("UDF51"), Variant("Q2"), Variant("")}),
                               rt::VarArrayOf({Variant("UDF52"), Variant("Q3"), Variant("")}),
                               rt::VarArrayOf({Variant("UDF99"), Variant("Q4"), Variant("")})});
    };
    // Q1 answers text that fits the text field UDF01. Q2 and Q3 answer "not a number" into the
    // float fields UDF51 and UDF52: two failures in one pass.
    services["QueryUDFData"] = [](std::vector<Variant>& a) {
        const AnsiString query = rt::VarToStr(a.at(1).GetElement({0}));
        const char* value = query == "Q1" ? "from the server" : "not a number";
        return rt::VarArrayOf({rt::VarArrayOf({Variant(value)})});
    };
    Field("UDF51")->SetDisplayLabel("Amount");
    // The responder answers mrOk to each modal message and records it, so the test counts messages
    // instead of waiting on a dialog.
    rt::TScopedModalResponder door;
    door.Answer(rt::mrOk);
    module->cdsMain->Append();
    EXPECT_EQ(Field("UDF01")->AsString(), "from the server");
    ASSERT_EQ(door.Asked().size(), 1u) << "one message for the pass";
    // Of the two failures, only the first is named, through UDF51's display label Amount.
    EXPECT_NE(door.Asked()[0].Text.find("Amount"), AnsiString::npos) << door.Asked()[0].Text;

    const Call read = ServiceCalls("SimpleSQL").at(0);
    // The definitions query goes as the first element of the SimpleSQL parameters, and it must
    // filter on all three conditions.
    const AnsiString sql = rt::VarToStr(read.Args.at(0).GetElement({0}));
    EXPECT_NE(sql.find("TL012 = ''"), AnsiString::npos) << sql;
    EXPECT_NE(sql.find("TL003 = 'AJSI05'"), AnsiString::npos) << sql;
    EXPECT_NE(sql.find("TL005 = 'Z01'"), AnsiString::npos) << sql;
    // Only the definitions whose column exists are asked for a value.
    const std::vector<Call> asked = ServiceCalls("QueryUDFData");
    ASSERT_EQ(asked.size(), 3u);
    // Each value query sends five parameters in one array: the query text, an empty value, the
    // company DEMO, "N" and an array holding the related fields' values.
    const std::vector<Variant> args = rt::VarArrayItems(asked[0].Args.at(0));
    ASSERT_EQ(args.size(), 5u);
    EXPECT_EQ(rt::VarToStr(args[0]), "Q1");
    EXPECT_EQ(rt::VarToStr(args[1]), "");
    EXPECT_EQ(rt::VarToStr(args[2]), "DEMO");
    EXPECT_EQ(rt::VarToStr(args[3]), "N");
    EXPECT_TRUE(rt::VarIsArray(args[4])) << "the related fields' values";
    module->cdsMain->Cancel();
}

// A value query that throws is caught for its own definition only: UDF51 keeps its new-record
// value 0, the later UDF01 is still filled, and cdsMain stays in insert.
TEST_F(SingleCDTest, AValueQueryTheServerFailsLeavesItsFieldEmptyAndTheRecordAdded) {
    CreateDocumentTypes();
    services["SimpleSQL"] = [](std::vector<Variant>&) {
        return rt::VarArrayOf({rt::VarArrayOf({Variant("UDF51"), Variant("bad"), Variant("")}),
                               rt::VarArrayOf({Variant("UDF01"), Variant("good"), Variant("")}),
                               rt::VarArrayOf({Variant("UDF52"), Variant("text"), Variant("")})});
    };
    services["QueryUDFData"] = [](std::vector<Variant>& a) -> Variant {
        const AnsiString query = rt::VarToStr(a.at(1).GetElement({0}));
        if (query == "bad")
            throw rt::EOleException("no such column: NOPE");
        return rt::VarArrayOf({rt::VarArrayOf({Variant(query == "good" ? "filled" : "x")})});
    };
    // The message comes from the window's own texts.
    module->SingleHooks.FormText = [](std::string_view key, std::string_view) {
        // FormText gives the template only for sUDFError and an empty text for any other key. The
        // label Rate takes the place of %s.
        return key == "sUDFError" ? AnsiString("window text for %s") : AnsiString();
    };
    Field("UDF52")->SetDisplayLabel("Rate");
    rt::TScopedModalResponder door;
    door.Answer(rt::mrOk);
    module->cdsMain->Append();
    EXPECT_EQ(module->cdsMain->State(), rt::dsInsert);
    EXPECT_EQ(Field("UDF51")->AsFloat(), 0.0) << "the new record's own value";
    EXPECT_EQ(Field("UDF01")->AsString(), "filled") << "the later definitions still run";
    // The only message is for UDF52, whose "x" cannot go into a float field. The thrown query for
    // UDF51 shows nothing.
    ASSERT_EQ(door.Asked().size(), 1u) << "only the value that does not fit is reported";
    EXPECT_NE(door.Asked()[0].Text.find("window text for Rate"), AnsiString::npos)
        << door.Asked()[0].Text;
    module->cdsMain->Cancel();

    // Definitions the server cannot read leave a plain new record.
    services["SimpleSQL"] = [](std::vector<Variant>&) -> Variant {
        throw rt::EOleException("ADMTL is missing");
    };
    // With SimpleSQL throwing, Append still ends in dsInsert and no user-defined field is filled.
    module->cdsMain->Append();
    EXPECT_EQ(module->cdsMain->State(), rt::dsInsert);
    EXPECT_EQ(Field("UDF01")->AsString(), "");
    module->cdsMain->Cancel();
}

// Three rows, first ordered by MB003 (a, b, c gives T3 T2 T1). Clicking MB002 starts ascending and
// each repeat flips the order, and a new column, MB001, starts ascending again.
TEST_F(SingleCDTest, ClickingTheSameColumnSortsAscendingDescendingAscending) {
    CreateDocumentTypes();
    AddRow("C0", "T2", "b");
    AddRow("C1", "T1", "c");
    AddRow("C2", "T3", "a");
    module->cdsMain->SetIndexFieldNames("MB003");
    struct Step {
        const char* field;
        const char* order;
        bool ascending;
    };
    // An empty name or the unknown NOPE ends sorting. The rows go back to the MB003 order,
    // SortAscending reads true, and SortField is null.
    const Step steps[] = {
        {"MB002", "T1 T2 T3 ", true},  {"MB002", "T3 T2 T1 ", false}, {"MB002", "T1 T2 T3 ", true},
        {"MB002", "T3 T2 T1 ", false}, {"MB001", "T2 T1 T3 ", true},  {"", "T3 T2 T1 ", true},
        {"NOPE", "T3 T2 T1 ", true},
    };
    for (const Step& s : steps) {
        module->SortByField(s.field);
        EXPECT_EQ(Order("MB002"), s.order) << s.field;
        EXPECT_EQ(module->SortAscending(), s.ascending) << s.field;
    }
    EXPECT_EQ(module->SortField(), nullptr);
    EXPECT_EQ(module->cdsMain->IndexFieldNames(), "MB003") << "the order before the first sort";
}

// SortByField does nothing outside browse mode, or when AllowsSorting answers false. The rows keep
// their insertion order, T2 T1, until both conditions allow the sort.
TEST_F(SingleCDTest, SortingWaitsForBrowsingAndTheWindowsConsent) {
    CreateDocumentTypes();
    AddRow("C0", "T2", "b");
    AddRow("C1", "T1", "c");
    mode = TFormMode::Edit;
    module->SortByField("MB002");
    EXPECT_EQ(Order("MB002"), "T2 T1 ");
    mode = TFormMode::Browse;
    module->SingleHooks.AllowsSorting = [] { return false; };
    module->SortByField("MB002");
    EXPECT_EQ(Order("MB002"), "T2 T1 ");
    module->SingleHooks.AllowsSorting = [] { return true; };
    module->SortByField("MB002");
    EXPECT_EQ(Order("MB002"), "T1 T2 ");
    EXPECT_EQ(module->SortField(), Field("MB002"));
}

// For each code page, a new form and module. SetMultiSelectVisible before CreateDataSet makes the
// open put a MultiSelected column at field 0: one char, internal calc, read-only and hidden. Its
// label depends on the form's code page, and 950 gets the same label as 936.
TEST_F(SingleCDTest, TheMultiSelectColumnShowsTheGridsSelection) {
    struct Case {
        const char* codePage;
        const char* label;
    };
    for (const Case c :
         {Case{"936", "选定"_cp936}, Case{"950", "选定"_cp936}, Case{"437", "Selected"}}) {
        // Replacing form destroys the old form, and with it the module it owns, so module is
        // reassigned right away.
        form = std::make_unique<TBrokerTestForm>();
        form->uiCodePage = c.codePage;
        module = new TdmSingle(form.get());
        module->Brokers = form->broker;
        int unselected = 0;
        bool selected = false;
        module->SingleHooks.UnselectAll = [&] { ++unselected; };
        // The column's text follows this hook: N while it answers false, Y once selected is true.
        module->SingleHooks.IsRecordSelected = [&] { return selected; };
        module->SetMultiSelectVisible(false);
        CreateDocumentTypes();
        rt::TField* column = module->MultiSelectField();
        ASSERT_NE(column, nullptr) << c.codePage;
        EXPECT_EQ(module->cdsMain->Fields()->Fields(0), column);
        EXPECT_EQ(column->FieldName(), "MultiSelected");
        EXPECT_EQ(column->Size(), 1);
        EXPECT_EQ(column->FieldKind(), rt::fkInternalCalc);
        EXPECT_TRUE(column->ReadOnly());
        EXPECT_FALSE(column->Visible());
        EXPECT_EQ(column->DisplayLabel(), c.label) << c.codePage;
        EXPECT_EQ(unselected, 1) << "the grid's selection is cleared when cdsMain opens";
        AddRow("C0", "T1", "a");
        EXPECT_EQ(column->DisplayText(), "N");
        selected = true;
        EXPECT_EQ(column->DisplayText(), "Y");
        module->SetMultiSelectVisible(true);
        EXPECT_TRUE(column->Visible());

        // Reopening finds the column instead of adding another.
        module->cdsMain->Close();
        module->cdsMain->CreateDataSet();
        EXPECT_EQ(module->MultiSelectField(), column);
        // Each open clears the grid's selection once: one for the first open and one for the
        // reopen, so the count is 2.
        EXPECT_EQ(unselected, 2);
    }
}

TEST_F(SingleCDTest, FieldsMadeFromTheDefinitionsGetNoMultiSelectColumn) {
    // A declared column among fields made at open would leave that column alone in cdsMain.
    for (const FieldDef& d :
         {FieldDef{"MB001", rt::ftString, 2}, FieldDef{"MB002", rt::ftString, 4}})
        module->cdsMain->FieldDefs()->Add(d.name, d.type, d.size);
    module->cdsMain->CreateDataSet();
    // Here cdsMain builds MB001 and MB002 from FieldDefs at open, and no MultiSelected column is
    // added, so exactly two fields remain.
    EXPECT_EQ(module->MultiSelectField(), nullptr);
    EXPECT_EQ(module->cdsMain->FieldCount(), 2);
    EXPECT_NE(module->cdsMain->FindField("MB002"), nullptr);
}

// cdsMainColor holds one gdHead text per MB001/MB002 pair. Once ShowsRowColours is true, moving in
// cdsMain passes the colour row of the current keys to ApplyRowColour: C0/T1 gives "bkcolor=255;"
// and C0/T2 gives "bkcolor=65280;".
TEST_F(SingleCDTest, TheRowColourComesFromTheColourRowOfTheCurrentKeys) {
    CreateDocumentTypes();
    module->SetKeyFields("MB001,MB002");
    for (const FieldDef& d :
         {FieldDef{"MB001", rt::ftString, 2}, FieldDef{"MB002", rt::ftString, 4},
          FieldDef{"gdHead", rt::ftString, 60}})
        module->cdsMainColor->FieldDefs()->Add(d.name, d.type, d.size);
    module->cdsMainColor->CreateDataSet();
    module->cdsMainColor->AppendRecord({Variant("C0"), Variant("T1"), Variant("bkcolor=255;")});
    module->cdsMainColor->AppendRecord({Variant("C0"), Variant("T2"), Variant("bkcolor=65280;")});

    std::vector<AnsiString> applied;
    int evaluated = 0;
    bool shows = false;
    bool pending = false;
    module->SingleHooks.ShowsRowColours = [&] { return shows; };
    module->SingleHooks.InitialConditionPending = [&] { return pending; };
    module->SingleHooks.EvaluateColours = [&] { ++evaluated; };
    module->SingleHooks.ApplyRowColour = [&](rt::TDataSet* row) {
        applied.push_back(row->FieldByName("gdHead")->AsString());
    };
    AddRow("C0", "T1", "a");
    AddRow("C0", "T2", "b");
    // ShowsRowColours answers false here, so the rows added above pass no colour row.
    EXPECT_TRUE(applied.empty()) << "no colours while the window shows none";

    shows = true;
    module->cdsMain->First();
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied.back(), "bkcolor=255;");
    module->cdsMain->Next();
    EXPECT_EQ(applied.back(), "bkcolor=65280;");
    const int before = evaluated;
    // While InitialConditionPending answers true, moving in cdsMain does not call EvaluateColours.
    pending = true;
    module->cdsMain->First();
    EXPECT_EQ(evaluated, before) << "not while the initial query is pending";

    pending = false;
    // An exception thrown by ApplyRowColour is kept inside RefreshRowColour.
    module->SingleHooks.ApplyRowColour = [](rt::TDataSet*) { throw rt::Exception("paint"); };
    EXPECT_NO_THROW(module->RefreshRowColour());
}

// cdsMain has a nested dataset field LINES with the items I1, I2 and I3, and cdsLines reads those
// rows through that field.
TEST_F(SingleCDTest, ANestedDatasetsRefusedRowsAreReported) {
    auto addField = [this](rt::TDataSet* data, rt::TField* field, const char* name, int size) {
        field->SetFieldName(name);
        if (size > 0)
            field->SetSize(size);
        field->SetDataSet(data);
        return field;
    };
    addField(module->cdsMain, new rt::TStringField(module), "MB001", 2);
    auto* link = static_cast<rt::TDataSetField*>(
        addField(module->cdsMain, new rt::TDataSetField(module), "LINES", 0));
    rt::TClientDataSet* lines = new rt::TClientDataSet(module);
    lines->SetName("cdsLines");
    addField(lines, new rt::TStringField(module), "ITEM", 4);
    lines->SetDataSetField(link);
    module->cdsMain->CreateDataSet();
    lines->Open();
    module->cdsMain->AppendRecord({Variant("C0")});
    for (const char* item : {"I1", "I2", "I3"})
        lines->AppendRecord({Variant(item)});

    auto server = std::make_shared<TScriptedObject>();
    module->AppServer = Variant(rt::DispatchRef(server));
    host.messages["E200570"] = "all refused";
    host.messages["E200571"] = "refused:%s";
    // Without H11_KEY in the server settings, the check passes and never calls the server.
    EXPECT_TRUE(module->CheckDataPermission()) << "no check without H11_KEY";
    EXPECT_TRUE(server->CallsOf("GetBaseLimitedRecs").empty());

    // The settings are CRLF-separated name=value lines. They name the ITEM column and the LINES
    // table for the check.
    form->broker->ServerSettings()->SetText("H11_KEY=ITEM\r\nH11_TABLE=LINES\r\n");
    struct Case {
        Variant answer;
        bool passed;
        const char* shown;
    };
    // GetBaseLimitedRecs answers [number, rows]. An answer of 3 passes with no message, 0 fails
    // with E200570's text, and 1 listing "I2  " fails with E200571 naming the other items, I1 and
    // I3. Each item is padded to the field width and set on its own CRLF line.
    const Case cases[] = {
        {rt::VarArrayOf({Variant(3), Variant("")}), true, nullptr},
        {rt::VarArrayOf({Variant(0), Variant("")}), false, "all refused"},
        {rt::VarArrayOf({Variant(1), rt::VarArrayOf({Variant("I2  ")})}), false,
         "refused:\r\n\r\nI1  \r\nI3  "},
    };
    for (const Case& c : cases) {
        server->On("GetBaseLimitedRecs", [&](auto&) { return c.answer; });
        rt::TScopedModalResponder door;
        door.Answer(rt::mrOk);
        EXPECT_EQ(module->CheckDataPermission(), c.passed);
        if (!c.shown) {
            EXPECT_TRUE(door.Asked().empty());
            continue;
        }
        ASSERT_EQ(door.Asked().size(), 1u);
        EXPECT_NE(door.Asked()[0].Text.find(c.shown), AnsiString::npos) << door.Asked()[0].Text;
    }
    // The server gets the prefix "H11_" as its first argument.
    EXPECT_EQ(rt::VarToStr(server->CallsOf("GetBaseLimitedRecs").at(0).Args.at(0)), "H11_");

    // The detail body of master-detail windows is checked elsewhere.
    lines->SetName("cdsBody1");
    // A nested dataset named cdsBody1 is skipped: the check passes with no new server call.
    const std::size_t asked = server->CallsOf("GetBaseLimitedRecs").size();
    EXPECT_TRUE(module->CheckDataPermission());
    EXPECT_EQ(server->CallsOf("GetBaseLimitedRecs").size(), asked);
}

TEST_F(SingleCDTest, ExportHelpersReadClassesCombosAndFetchEverything) {
    // QTY was listed under 2 and reads back 2. AMT was listed under 4 with a third argument of 1
    // and reads back 1. The unlisted OTHER gets the default passed in, 7.
    module->AddNumberClass(2, "cdsMain:QTY,PRICE");
    module->AddNumberClass(4, "cdsMain:AMT", 1);
    struct Case {
        const char* field;
        int decimals;
    };
    for (const Case c : {Case{"QTY", 2}, Case{"AMT", 1}, Case{"OTHER", 7}})
        EXPECT_EQ(module->GetClassDecimals(c.field, 7), c.decimals) << c.field;

    CreateDocumentTypes();
    auto* combo = new rt::TDBComboBox(form.get());
    combo->SetDataSource(module->dsMain);
    combo->SetDataField("MB001");
    // Combo items are written "display\tvalue".
    combo->Items()->Add("Purchase\tC0");
    combo->Items()->Add("Sale\tC1");
    struct Text {
        const char* field;
        const char* value;
        const char* shown;
    };
    // A value found in a combo bound to that field shows its display text, so C1 shows Sale. A
    // value not in the list (C9), or a field with no combo (MB002), shows the value itself.
    for (const Text t :
         {Text{"MB001", "C1", "Sale"}, Text{"MB001", "C9", "C9"}, Text{"MB002", "C1", "C1"}}) {
        AnsiString shown;
        module->GetComboDisplayText(module->cdsMain, shown, t.value, t.field);
        EXPECT_EQ(shown, t.shown) << t.field << " " << t.value;
    }
}

} // namespace
} // namespace kc::testing
