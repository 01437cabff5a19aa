/*
 * Exercises the late-bound automation layer: TSample registers named methods, properties and a raw
 * method through TAutoObject, and the tests call them by name through IDispatch::Invoke or a
 * dispatch Variant. The checks cover conversion of arguments to parameter types and defaults for
 * missing ones, write-back of by-reference parameters, property get and put including an indexed
 * property, and case-insensitive lookup. Two tests hold DispatchTable to its sealing rule and
 * compare its lookup with a plain SameText scan. The last tests check that call errors carry OLE
 * codes and that exceptions thrown by members arrive as EOleException with a message, source and
 * code.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "rt/SysUtils.h"
#include "rt/automation/AutoObject.h"

using namespace rt;

namespace {

// A separate exception class, so the translation test can see the thrown class's name as the
// message source.
RT_DECLARE_EXCEPTION(EDatabaseError, Exception);

// Members are bound to names in the constructor, and the tests reach them only by dispatching on
// those names.
class TSample : public TAutoObject<TSample> {
public:
    TSample() {
        method("AddInts", &TSample::AddInts);
        method("NegInt64", &TSample::NegInt64);
        method("Half", &TSample::Half);
        method("Not", &TSample::Not);
        method("Concat", &TSample::Concat);
        method("WideLen", &TSample::WideLen);
        method("Twice", &TSample::Twice);
        method("Echo", &TSample::Echo);
        method("TypeOf", &TSample::TypeOf);
        method("ByteValue", &TSample::ByteValue);
        method("Nothing", &TSample::Nothing);
        method("Swap", &TSample::Swap);
        method("Increment", &TSample::Increment);
        method("Append", &TSample::Append);
        method("Fail", &TSample::Fail);
        // ProductID has both a getter and a setter. Count has only a getter, so a put fails with
        // DISP_E_MEMBERNOTFOUND. Item's accessors take the index before the value.
        property("ProductID", &TSample::GetProductID, &TSample::SetProductID);
        property("Count", &TSample::GetCount);
        property("Item", &TSample::GetItem, &TSample::SetItem);
        // A raw method receives the argument vector itself, with no conversion or count check.
        rawMethod("CheckValue", &TSample::CheckValue);
    }

    Integer AddInts(Integer a, Integer b) { return a + b; }
    Int64 NegInt64(Int64 v) const { return -v; }
    double Half(double v) { return v / 2; }
    bool Not(bool v) noexcept { return !v; }
    AnsiString Concat(const AnsiString& a, const AnsiString& b) { return a + "|" + b; }
    Integer WideLen(const WideString& s) { return static_cast<Integer>(s.size()); }
    Currency Twice(Currency c) { return Currency::fromScaled(c.scaled * 2); }
    Variant Echo(const Variant& v) { return v; }
    Integer TypeOf(Variant v) { return v.Type(); }
    Integer ByteValue(Byte b) { return b; }
    // Counts calls, so TypedMembers can confirm that Nothing ran exactly once.
    void Nothing() { ++calls; }
    // Non-const reference parameters are by-reference, so the changes made here reach the caller's
    // argument vector.
    void Swap(Variant& a, Variant& b) { a.swap(b); }
    void Increment(Integer& n) { ++n; }
    void Append(AnsiString& s, const AnsiString& tail) { s += tail; }
    // Each kind throws a different sort of exception for MemberExceptionsBecomeOleExceptions; any
    // other text throws an int.
    void Fail(const AnsiString& kind) {
        if (kind == "abort")
            Abort();
        if (kind == "database")
            throw EDatabaseError("Key violation");
        if (kind == "std")
            throw std::runtime_error("plain failure");
        if (kind == "ole")
            throw EOleException("nested server failed", 123, "Remote.Source");
        throw 42;
    }

    AnsiString GetProductID() const { return productId; }
    void SetProductID(const AnsiString& value) { productId = value; }
    Integer GetCount() const { return 3; }
    // std::vector::at throws std::out_of_range for an index outside 0..2.
    AnsiString GetItem(Integer index) { return items.at(static_cast<std::size_t>(index)); }
    void SetItem(Integer index, const AnsiString& value) {
        items.at(static_cast<std::size_t>(index)) = value;
    }
    // Overwrites the first argument in place and returns the argument count.
    Variant CheckValue(std::vector<Variant>& args) {
        if (!args.empty())
            args[0] = Variant("checked");
        return Variant(static_cast<Integer>(args.size()));
    }

    int calls = 0;
    AnsiString productId = "P-1";
    std::vector<AnsiString> items = {"a", "b", "c"};
};

// Takes the arguments by value, so writes made by the callee never reach the caller's list; the
// by-reference tests call Invoke directly.
Variant Call(IDispatch& obj, std::string_view name, std::vector<Variant> args,
             DispatchKind kind = DispatchKind::Method) {
    return obj.Invoke(name, kind, args);
}

} // namespace

// Each parameter kind is converted from the arguments, and results come back typed.
TEST(AutoObject, TypedMembers) {
    struct Case {
        const char* name;
        std::vector<Variant> args;
        Variant expected;
    };
    // Arguments are converted to the parameter types: "40" and 2.0 become the Integers 40 and 2,
    // giving 42, and a wide string is accepted where an AnsiString is declared.
    const Case cases[] = {
        {"AddInts", {Variant(2), Variant(3)}, Variant(Integer{5})},
        {"AddInts", {Variant("40"), Variant(2.0)}, Variant(Integer{42})},
        {"NegInt64", {Variant(Int64{1} << 40)}, Variant(-(Int64{1} << 40))},
        {"Half", {Variant(3)}, Variant(1.5)},
        {"Not", {Variant(false)}, Variant(true)},
        {"Concat", {Variant("a"), Variant(u"b")}, Variant("a|b")},
        {"WideLen", {Variant(u"中文")}, Variant(Integer{2})},
        {"Twice", {Variant(Currency::fromScaled(15))}, Variant(Currency::fromScaled(30))},
        {"Echo", {Variant::Null()}, Variant::Null()},
        {"Echo", {EmptyParam()}, EmptyParam()},
        {"TypeOf", {Variant(u"w")}, Variant(Integer{varOleStr})},
        {"ByteValue", {Variant(200)}, Variant(Integer{200})},
        {"Nothing", {}, Variant()},
        // Missing trailing arguments and EmptyParam give the parameter's zero.
        {"Concat", {Variant("a")}, Variant("a|")},
        {"Concat", {EmptyParam(), Variant("b")}, Variant("|b")},
        {"AddInts", {}, Variant(Integer{0})},
        {"Echo", {}, Variant()},
    };
    TSample obj;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Variant result = Call(obj, c.name, c.args);
        EXPECT_EQ(result.Type(), c.expected.Type());
        // Error results compare by code, and Null or Empty results compare by type only.
        if (c.expected.Type() == varError) {
            EXPECT_EQ(result.AsErrorCode(), c.expected.AsErrorCode());
        } else if (!c.expected.IsNull() && !c.expected.IsEmpty()) {
            EXPECT_EQ(result, c.expected);
        }
    }
    // Nothing appears once among the cases, so a count of one shows that void members run.
    EXPECT_EQ(obj.calls, 1);
}

// Non-const references are by-reference: the caller's arguments change.
TEST(AutoObject, ByReferenceWriteBack) {
    TSample obj;
    // Swap exchanges whole Variants, so the integer keeps its varInteger type after moving.
    std::vector<Variant> swap = {Variant(1), Variant("x")};
    obj.Invoke("Swap", DispatchKind::Method, swap);
    EXPECT_EQ(swap[0].AsString(), "x");
    EXPECT_EQ(swap[1].Type(), varInteger);
    EXPECT_EQ(swap[1].AsInteger(), 1);

    // The string "41" is converted for the call, and the incremented value is written back as
    // varInteger.
    std::vector<Variant> counter = {Variant("41")};
    obj.Invoke("Increment", DispatchKind::Method, counter);
    EXPECT_EQ(counter[0].Type(), varInteger);
    EXPECT_EQ(counter[0].AsInteger(), 42);

    // Only the non-const parameter is written back; the tail argument keeps "cd".
    std::vector<Variant> text = {Variant("ab"), Variant("cd")};
    obj.Invoke("Append", DispatchKind::Method, text);
    EXPECT_EQ(text[0].AsString(), "abcd");
    EXPECT_EQ(text[1].AsString(), "cd");

    // A by-reference parameter without an argument works on a temporary.
    std::vector<Variant> none;
    EXPECT_NO_THROW(obj.Invoke("Increment", DispatchKind::Method, none));
    EXPECT_TRUE(none.empty());

    // Through a Variant, as host code calls it.
    const Variant v = CreateAutoObject<TSample>();
    std::vector<Variant> args = {Variant(7)};
    v.Invoke("Increment", args);
    EXPECT_EQ(args[0].AsInteger(), 8);
}

TEST(AutoObject, Properties) {
    const Variant v = CreateAutoObject<TSample>();
    ASSERT_EQ(v.Type(), varDispatch);
    EXPECT_EQ(v.GetProperty("ProductID").AsString(), "P-1");
    // Property names match without regard to case, for puts as well as gets.
    v.SetProperty("productid", Variant("P-2"));
    EXPECT_EQ(v.GetProperty("PRODUCTID").AsString(), "P-2");
    // A property read as a method call, as late binding without parentheses does.
    EXPECT_EQ(v.Call("ProductID").AsString(), "P-2");
    EXPECT_EQ(v.GetProperty("Count").AsInteger(), 3);
    // A method read as a property.
    EXPECT_EQ(v.GetProperty("Nothing").Type(), varEmpty);

    // Indexed: the index comes first, the new value last.
    IDispatch& obj = VarDispatchObject(v);
    // Sets Item 1 to "B"; the following reads show that index 0 keeps its initial "a".
    Call(obj, "Item", {Variant(1), Variant("B")}, DispatchKind::PropertyPut);
    EXPECT_EQ(Call(obj, "item", {Variant(1)}, DispatchKind::PropertyGet).AsString(), "B");
    EXPECT_EQ(Call(obj, "Item", {Variant(0)}, DispatchKind::PropertyGet).AsString(), "a");

    // Objects do not share state, though their class shares one table.
    const Variant other = CreateAutoObject<TSample>();
    EXPECT_EQ(other.GetProperty("ProductID").AsString(), "P-1");
}

TEST(AutoObject, RawMethodSeesArgumentsAsIs) {
    TSample obj;
    // Four arguments come back as a count of 4, and the first is replaced by "checked"; with no
    // arguments, the method sees an empty vector and skips the write.
    std::vector<Variant> args = {Variant(1), Variant(2), Variant(3), Variant(4)};
    EXPECT_EQ(obj.Invoke("checkvalue", DispatchKind::Method, args).AsInteger(), 4);
    EXPECT_EQ(args[0].AsString(), "checked");
    std::vector<Variant> none;
    EXPECT_EQ(obj.Invoke("CheckValue", DispatchKind::Method, none).AsInteger(), 0);
}

TEST(AutoObject, NamesMatchIgnoringCase) {
    TSample obj;
    // Every spelling reaches the same member, and a failure prints the spelling that missed.
    for (const char* name : {"AddInts", "addints", "ADDINTS", "aDdInTs"})
        EXPECT_EQ(Call(obj, name, {Variant(1), Variant(1)}).AsInteger(), 2) << name;
}

// Only ASCII letters fold; the first lookup seals the table, and a later member is refused
// (sealed tables are read without a lock).
TEST(AutoObject, DispatchTableFoldsAsciiAndSealsOnFind) {
    DispatchTable table;
    // The last field of each entry is IsProperty, which is read back below to tell the duplicates
    // apart.
    table.Add({"Cells", {}, {}, true});
    table.Add({"\xB0\x61", {}, {}, false});
    table.Add({"CELLS", {}, {}, false}); // the same name: the first stays
    EXPECT_FALSE(table.Sealed());
    ASSERT_NE(table.Find("cElLs"), nullptr);
    // IsProperty being true shows that the first Cells entry survived the duplicate Add.
    EXPECT_TRUE(table.Find("cells")->IsProperty);
    // The Find calls above sealed the table.
    EXPECT_TRUE(table.Sealed());
    EXPECT_NE(table.Find("\xB0\x41"), nullptr); // the trail byte folds, as UpperCase does
    EXPECT_EQ(table.Find("\xD0\x61"), nullptr); // a non-ASCII byte does not
    // A prefix of a known name does not match it.
    EXPECT_EQ(table.Find("Cell"), nullptr);
    // An Add after sealing is refused, so Value is never found.
    table.Add({"Value", {}, {}, true});
    EXPECT_EQ(table.Find("Value"), nullptr);
}

// The sealed table's probed index against a plain scan of the names with SameText, for tables
// of several sizes (one member, a class's handful, many sharing probe runs) and names that
// differ by case, by a byte, by length, or only outside ASCII.
TEST(AutoObject, DispatchTableFindsWhatSameTextFinds) {
    const std::vector<AnsiString> known = {"Cells",
                                           "Select",
                                           "Value",
                                           "NumberFormat",
                                           "NumberFormatLocal",
                                           "Font",
                                           "Row",
                                           "Column",
                                           "A",
                                           "AB",
                                           "ABCDEFGH",
                                           "ABCDEFGHI",
                                           "\xB0\x61",
                                           "\xC4\xE3\xBA\xC3",
                                           "Name_1",
                                           "Name_2",
                                           "SheetsInNewWorkbook",
                                           "Workbooks",
                                           "SaveAs",
                                           "Close",
                                           "FullName",
                                           "ActiveSheet"};
    const std::vector<AnsiString> asked = {"cells",
                                           "CELLS",
                                           "Cell",
                                           "Cellss",
                                           "select",
                                           "VALUE",
                                           "numberformat",
                                           "NUMBERFORMATLOCAL",
                                           "NumberFormatLoca",
                                           "NumberFormatLocaL",
                                           "font",
                                           "row",
                                           "Rows",
                                           "column",
                                           "a",
                                           "b",
                                           "ab",
                                           "abcdefgh",
                                           "abcdefghi",
                                           "ABCDEFGHJ",
                                           "\xB0\x41",
                                           "\xD0\x61",
                                           "\xC4\xE3\xBA\xC3",
                                           "\xC4\xE3\xBA\xE3",
                                           "name_1",
                                           "NAME_2",
                                           "Name_3",
                                           "sheetsinnewworkbook",
                                           "workbooks",
                                           "saveas",
                                           "close",
                                           "fullname",
                                           "activesheet",
                                           "",
                                           "Quit"};
    // Each table holds a prefix of known with 0, 1, 7 or all names; the empty table must find
    // nothing.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{7}, known.size()}) {
        DispatchTable table;
        for (std::size_t i = 0; i < size; ++i)
            table.Add({known[i], {}, {}, false});
        for (const AnsiString& name : asked) {
            // The expected result is the first name in the table's prefix that SameText accepts;
            // the table must return that member, or nothing when no name matches.
            const AnsiString* expected = nullptr;
            for (std::size_t i = 0; i < size && !expected; ++i)
                if (SameText(known[i], name))
                    expected = &known[i];
            const DispatchTable::Member* found = table.Find(name);
            if (!expected) {
                EXPECT_EQ(found, nullptr) << name << " among " << size;
                continue;
            }
            // Names are compared rather than pointers, because expected points into known while
            // found points into the table.
            EXPECT_EQ(found ? found->Name : AnsiString("(none)"), *expected)
                << name << " among " << size;
        }
    }
}

// Errors of the call itself carry the OLE codes.
TEST(AutoObject, CallErrors) {
    struct Case {
        const char* name;
        DispatchKind kind;
        std::vector<Variant> args;
        Integer code;
        const char* message;
    };
    // Each case gives the expected code and a fragment of the message. A non-indexed put with two
    // values and a call with an extra argument are parameter-count errors. Putting a read-only
    // property or a method is member-not-found. "abc" and Null for an Integer are type mismatches
    // that name the 1-based parameter, and 300 for a Byte reports Overflow.
    const Case cases[] = {
        {"Nope", DispatchKind::Method, {}, DISP_E_UNKNOWNNAME, "Unknown name: Nope"},
        {"Nope", DispatchKind::PropertyPut, {Variant(1)}, DISP_E_UNKNOWNNAME, "Unknown name: Nope"},
        {"AddInts",
         DispatchKind::Method,
         {Variant(1), Variant(2), Variant(3)},
         DISP_E_BADPARAMCOUNT,
         "Invalid number of parameters"},
        {"Nothing",
         DispatchKind::Method,
         {Variant(1)},
         DISP_E_BADPARAMCOUNT,
         "Invalid number of parameters"},
        {"ProductID",
         DispatchKind::PropertyPut,
         {Variant("a"), Variant("b")},
         DISP_E_BADPARAMCOUNT,
         "Invalid number of parameters"},
        {"Count",
         DispatchKind::PropertyPut,
         {Variant(1)},
         DISP_E_MEMBERNOTFOUND,
         "Member not found"},
        {"AddInts",
         DispatchKind::PropertyPut,
         {Variant(1)},
         DISP_E_MEMBERNOTFOUND,
         "Member not found"},
        {"AddInts",
         DispatchKind::Method,
         {Variant(1), Variant("abc")},
         DISP_E_TYPEMISMATCH,
         "Type mismatch in parameter 2"},
        {"ByteValue", DispatchKind::Method, {Variant(300)}, DISP_E_TYPEMISMATCH, "Overflow"},
        {"AddInts",
         DispatchKind::Method,
         {Variant::Null()},
         DISP_E_TYPEMISMATCH,
         "Type mismatch in parameter 1"},
    };
    TSample obj;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only EOleException is caught, so any other exception escapes and fails the test.
        try {
            Call(obj, c.name, c.args, c.kind);
            ADD_FAILURE() << "no exception";
        } catch (const EOleException& e) {
            EXPECT_EQ(e.ErrorCode(), c.code);
            EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.Message();
        }
    }
}

// A member's exception reaches the caller as EOleException naming the original class.
TEST(AutoObject, MemberExceptionsBecomeOleExceptions) {
    // Abort's message is captured at run time, so the expected text does not have to be spelled
    // out.
    AnsiString abortMessage;
    try {
        Abort();
    } catch (const EAbort& e) {
        abortMessage = e.Message();
    }
    struct Case {
        const char* kind;
        AnsiString message;
        const char* source;
        Integer code;
    };
    // rt exceptions keep their class name as the source, and a std::exception gets the source
    // "Exception". An EOleException keeps its own code and source. Anything else becomes "Unknown
    // exception" with an empty source. All but the OLE case carry E_UNEXPECTED.
    const Case cases[] = {
        {"abort", abortMessage, "EAbort", E_UNEXPECTED},
        {"database", "Key violation", "EDatabaseError", E_UNEXPECTED},
        {"std", "plain failure", "Exception", E_UNEXPECTED},
        {"ole", "nested server failed", "Remote.Source", 123},
        {"other", "Unknown exception", "", E_UNEXPECTED},
    };
    const Variant obj = CreateAutoObject<TSample>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        try {
            // The kind string is passed as the single argument of Fail through the dispatch
            // Variant's call helper.
            obj.Call("Fail", c.kind);
            ADD_FAILURE() << "no exception";
        } catch (const EOleException& e) {
            EXPECT_EQ(e.Message(), c.message);
            EXPECT_EQ(e.Source(), c.source);
            EXPECT_EQ(e.ErrorCode(), c.code);
        }
    }
}
