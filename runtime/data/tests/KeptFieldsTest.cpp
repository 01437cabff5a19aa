// Default fields kept across a close for the next open: what a caller sees after the reopen
// must be what a dataset opened for the first time shows, whatever changed in between.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ProviderTestSupport.h"
#include "rt/SysUtils.h"
#include "rt/TypInfo.h"
#include "rt/data/FieldTypes.h"

using namespace rt;
using namespace rt::test;

namespace {

// Every published property of a field as text (the dataset and lookup dataset by whether they
// are set), in the class's order.
std::vector<std::string> Settings(const TField& f) {
    std::vector<std::string> out;
    for (const TPropInfo* p : f.ClassType().Properties()) {
        std::string value;
        switch (p->Kind) {
        case TTypeKind::String:
            value = p->GetStr(&f);
            break;
        case TTypeKind::Float:
            value = std::to_string(p->GetFloat(&f));
            break;
        case TTypeKind::Class:
            value = p->GetObject(&f) ? "set" : "nil";
            break;
        case TTypeKind::Method: {
            const TMethod m = p->GetMethod(&f);
            value = m.Code ? "handler" : "none";
            break;
        }
        default:
            value = std::to_string(p->GetOrd(&f));
        }
        out.push_back(std::string(p->Name) + "=" + value);
    }
    return out;
}

// The fields of a dataset as a caller sees them: class, settings and place.
std::vector<std::string> Describe(const TDataSet& ds) {
    std::vector<std::string> out;
    for (TField* f : *ds.Fields()) {
        std::string line = std::string(f->ClassType().ClassName()) + " slot " +
                           std::to_string(f->BufferIndex()) + " owner " +
                           (f->Owner() == &ds ? "dataset" : "other");
        for (const std::string& s : Settings(*f))
            line += " " + s;
        out.push_back(line);
    }
    return out;
}

struct Handler {
    void Changed(TField*) {}
    void Text(TField*, AnsiString& text, bool) { text = "x"; }
    void SetText(TField*, const AnsiString&) {}
};

// Doubles QTY into TWICE.
struct Doubler {
    void Calc(TDataSet* d) {
        d->FieldByName("TWICE")->SetAsInteger(d->FieldByName("QTY")->AsInteger() * 2);
    }
};

// A value of the property other than the one it has, written through its setter.
void ChangeProperty(TField& f, const TPropInfo& p, Handler& handler, TDataSet& other) {
    switch (p.Kind) {
    case TTypeKind::String:
        p.SetStr(&f, p.Name == "Name" ? AnsiString("Renamed") : p.GetStr(&f) + "X");
        break;
    case TTypeKind::Float:
        p.SetFloat(&f, p.GetFloat(&f) + 1.5);
        break;
    case TTypeKind::Boolean:
        p.SetOrd(&f, p.GetOrd(&f) ? 0 : 1);
        break;
    case TTypeKind::Enumeration:
        p.SetOrd(&f, (p.GetOrd(&f) + 1) % static_cast<Int64>(p.EnumNames.size()));
        break;
    case TTypeKind::Set:
        p.SetOrd(&f, p.GetOrd(&f) ^ 0x5);
        break;
    case TTypeKind::Class:
        p.SetObject(&f, &other);
        break;
    case TTypeKind::Method:
        if (p.Name == "OnGetText")
            p.SetMethod(&f, TFieldGetTextEvent::bind<&Handler::Text>(&handler).Method());
        else if (p.Name == "OnSetText")
            p.SetMethod(&f, TFieldSetTextEvent::bind<&Handler::SetText>(&handler).Method());
        else
            p.SetMethod(&f, TFieldNotifyEvent::bind<&Handler::Changed>(&handler).Method());
        break;
    default:
        p.SetOrd(&f, p.GetOrd(&f) + 3);
    }
}

// Properties fixed while the dataset is open: their setters refuse (or, for one field, do
// nothing), so they cannot differ after a reopen.
bool FixedWhileOpen(const AnsiString& name) {
    for (const char* fixed :
         {"FieldName", "FieldKind", "Size", "DataSet", "Calculated", "Lookup", "Index"})
        if (name == fixed)
            return true;
    return false;
}

struct TypeCase {
    TFieldType type;
    int size;
};

const TypeCase kTypes[] = {
    {ftString, 10},  {ftFixedChar, 4},   {ftWideString, 6}, {ftSmallint, 0}, {ftInteger, 0},
    {ftWord, 0},     {ftAutoInc, 0},     {ftLargeint, 0},   {ftBoolean, 0},  {ftFloat, 0},
    {ftCurrency, 0}, {ftBCD, 0},         {ftDate, 0},       {ftTime, 0},     {ftDateTime, 0},
    {ftBytes, 8},    {ftVarBytes, 8},    {ftBlob, 0},       {ftMemo, 0},     {ftGraphic, 0},
    {ftFmtMemo, 0},  {ftTypedBinary, 0},
};

TClientDataSet* LocalDataSet(TComponent& root, const TypeCase& t) {
    auto* ds = Create<TClientDataSet>(&root);
    ds->FieldDefs()->Add("F", t.type, t.size);
    ds->FieldDefs()->Add("KEY", ftInteger, 0, true);
    ds->CreateDataSet();
    return ds;
}

} // namespace

// For every field class and every published property: a default field changed while open comes
// back from a close and reopen as a new dataset makes it. A property added to a field class
// without being put back by ResetSettings fails here.
TEST(KeptDefaultFields, EveryPublishedPropertyChangedBeforeCloseComesBackAsNew) {
    for (const TypeCase& t : kTypes) {
        TComponent root;
        auto* fresh = LocalDataSet(root, t);
        const std::vector<std::string> expected = Describe(*fresh);
        for (const TPropInfo* p : fresh->FieldByName("F")->ClassType().Properties()) {
            if (p->ReadOnly() || FixedWhileOpen(p->Name))
                continue;
            SCOPED_TRACE(std::string(fresh->FieldByName("F")->ClassType().ClassName()) + "." +
                         std::string(p->Name));
            Handler handler;
            auto* other = Create<TClientDataSet>(&root);
            auto* ds = LocalDataSet(root, t);
            TField* before = ds->FieldByName("F");
            ChangeProperty(*before, *p, handler, *other);
            ASSERT_NE(Settings(*before), Settings(*fresh->FieldByName("F")))
                << "the change did not take";
            ds->Close();
            ds->CreateDataSet();
            EXPECT_EQ(Describe(*ds), expected);
            // A lookup dataset links the field to another component: that one is freed.
            if (p->Kind != TTypeKind::Class) {
                EXPECT_EQ(ds->FieldByName("F"), before) << "not kept: the check above is moot";
            }
            delete other;
        }
    }
}

class KeptFieldsFixture : public ProviderFixture {};

struct ReopenCase {
    const char* name;
    // Runs while the dataset is open, before the close.
    std::function<void(TClientDataSet&)> whileOpen;
    // Runs between the close and the reopen (the fixture's server may be changed).
    std::function<void(MemoryAppServer&, TClientDataSet&)> whileClosed;
};

void ChangeProvider(MemoryAppServer& server, const std::function<void(MemoryTable&)>& change) {
    MemoryTable t = server.Table("pvdMain");
    change(t);
    server.AddProvider("pvdMain", t);
}

// After a close the fields are gone; after the reopen they are what a dataset opened for the
// first time against the same provider shows, with the same values.
TEST_F(KeptFieldsFixture, ReopenShowsTheFieldsAFirstOpenShows) {
    using FT = PacketFieldType;
    const ReopenCase cases[] = {
        {"same definitions", nullptr, nullptr},
        {"settings changed while open",
         [](TClientDataSet& ds) {
             TField* f = ds.FieldByName("NAME");
             f->SetDisplayLabel("Label");
             f->SetVisible(false);
             f->SetTag(7);
             f->SetName("fldName");
             f->SetReadOnly(true);
             f->SetAlignment(taCenter);
             static_cast<TFloatField*>(ds.FieldByName("PRICE"))->SetDisplayFormat("0.00");
             ds.FieldByName("QTY")->SetIndex(0);
         },
         nullptr},
        {"a field freed while open", [](TClientDataSet& ds) { delete ds.FieldByName("QTY"); },
         nullptr},
        {"a field watched by another component",
         [](TClientDataSet& ds) { ds.Owner()->FreeNotification(ds.FieldByName("CODE")); }, nullptr},
        {"a column added", nullptr,
         [](MemoryAppServer& f, TClientDataSet&) {
             ChangeProvider(f, [](MemoryTable& t) {
                 t.Defs.push_back(ProviderDef("EXTRA", FT::String, 5, 0));
                 for (PacketRow& r : t.Rows)
                     r.push_back(Variant("e"));
             });
         }},
        {"columns reordered", nullptr,
         [](MemoryAppServer& f, TClientDataSet&) {
             ChangeProvider(f, [](MemoryTable& t) {
                 std::swap(t.Defs[1], t.Defs[2]);
                 for (PacketRow& r : t.Rows)
                     std::swap(r[1], r[2]);
             });
         }},
        {"a column retyped", nullptr,
         [](MemoryAppServer& f, TClientDataSet&) {
             ChangeProvider(f, [](MemoryTable& t) {
                 t.Defs[2].DataType = FT::Float;
                 for (PacketRow& r : t.Rows)
                     r[2] = Variant(r[2].AsDouble() + 0.5);
             });
         }},
        {"a column resized and made required", nullptr,
         [](MemoryAppServer& f, TClientDataSet&) {
             ChangeProvider(f, [](MemoryTable& t) {
                 t.Defs[1].Size = 30;
                 t.Defs[1].Required = true;
             });
         }},
        {"a column renamed in case only", nullptr,
         [](MemoryAppServer& f, TClientDataSet&) {
             ChangeProvider(f, [](MemoryTable& t) { t.Defs[1].Name = "Name"; });
         }},
        {"persistent fields added while closed", nullptr,
         [](MemoryAppServer&, TClientDataSet& ds) {
             auto* code = Create<TStringField>(ds.Owner());
             code->SetFieldName("CODE");
             code->SetSize(4);
             code->SetDataSet(&ds);
         }},
    };
    for (const ReopenCase& c : cases) {
        SCOPED_TRACE(c.name);
        AddMainProvider();
        TClientDataSet* ds = MakeCds();
        ds->Open();
        if (c.whileOpen)
            c.whileOpen(*ds);
        ds->Close();
        EXPECT_EQ(ds->FieldCount(), 0);
        EXPECT_EQ(ds->FindField("CODE"), nullptr);
        EXPECT_EQ(ds->ComponentCount(), 0);
        if (c.whileClosed)
            c.whileClosed(*server, *ds);
        ds->Open();
        TClientDataSet* first = MakeCds();
        if (ds->FieldCount() > 0 && ds->Fields()->Fields(0)->Owner() != ds) {
            auto* code = Create<TStringField>(&root);
            code->SetFieldName("CODE");
            code->SetSize(4);
            code->SetDataSet(first);
        }
        first->Open();
        EXPECT_EQ(Describe(*ds), Describe(*first));
        EXPECT_EQ(Codes(ds), Codes(first));
        for (TField* f : *first->Fields()) {
            TField* again = ds->FindField(f->FieldName());
            ASSERT_NE(again, nullptr) << f->FieldName();
            EXPECT_EQ(again, ds->FieldByName(UpperCase(f->FieldName())));
            EXPECT_EQ(again->AsString(), f->AsString()) << f->FieldName();
        }
        // A second round trip from the reopened state.
        ds->Close();
        ds->Open();
        EXPECT_EQ(Describe(*ds), Describe(*first));
        delete first;
        delete ds;
    }
}

// Persistent data, calculated and lookup fields are the caller's: a close keeps them as they
// are, settings and all, and the reopen computes the calculated and lookup values again.
TEST_F(KeptFieldsFixture, PersistentCalculatedAndLookupFieldsKeepTheirSettings) {
    TClientDataSet* names = MakeCds();
    names->Open();
    TClientDataSet* ds = MakeCds();
    auto* code = Create<TStringField>(&root);
    code->SetFieldName("CODE");
    code->SetSize(4);
    code->SetDisplayLabel("Code");
    code->SetDataSet(ds);
    auto* qty = Create<TIntegerField>(&root);
    qty->SetFieldName("QTY");
    qty->SetDataSet(ds);
    auto* twice = Create<TIntegerField>(&root);
    twice->SetFieldName("TWICE");
    twice->SetFieldKind(fkCalculated);
    twice->SetDataSet(ds);
    auto* name = Create<TStringField>(&root);
    name->SetFieldName("LOOKED");
    name->SetFieldKind(fkLookup);
    name->SetLookupDataSet(names);
    name->SetKeyFields("CODE");
    name->SetLookupKeyFields("CODE");
    name->SetLookupResultField("NAME");
    name->SetDataSet(ds);
    Doubler doubler;
    ds->OnCalcFields = TDataSetNotifyEvent::bind<&Doubler::Calc>(&doubler);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ds->Open();
        ASSERT_EQ(ds->FieldCount(), 4);
        EXPECT_EQ(ds->Fields()->Fields(0), code);
        EXPECT_EQ(code->DisplayLabel(), "Code");
        ds->Last();
        EXPECT_EQ(twice->AsInteger(), kRows * 20);
        EXPECT_EQ(name->AsString(), "name" + std::to_string(kRows));
        ds->Close();
        EXPECT_EQ(ds->FieldCount(), 4);
        EXPECT_EQ(name->LookupDataSet(), names);
    }
}
