/*
 * Checks scalar Variant behaviour: the var type each constructor picks, copy and move, and the
 * type predicates. It covers VarAsType conversions and the casts that must agree with them, exact
 * error messages, the Null and Empty rules, and narrow/wide text conversion through the code page.
 * It also covers VarCompareValue with its operators and calls to automation objects.
 * ConversionCases is one table read by two tests: one checks results and message prefixes, the
 * other checks that casts and accessors agree with VarAsType case by case. Calculator is a small
 * IDispatch that records every call name, so the dispatch tests can check results and how many
 * calls reached the object.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>

#include "rt/DateUtils.h"
#include "rt/Dispatch.h"
#include "rt/Exceptions.h"
#include "rt/SysUtils.h"
#include "rt/Variant.h"
#include "rt/testing/TestSupport.h"

using namespace rt;
using namespace rt::test;

static_assert(!std::is_constructible_v<Variant, int*>, "a pointer must not become a boolean");
// The const double pointer covers a pointer whose target type does have a Variant constructor.
static_assert(!std::is_constructible_v<Variant, const double*>);

namespace {

// Same type and same value, compared without the comparison code under test.
void ExpectIdentical(const Variant& actual, const Variant& expected, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(VarType(actual), VarType(expected)) << VarTypeAsText(VarType(actual));
    // Each type is read back through an accessor that loses nothing: reals and dates as double,
    // currency by its scaled integer, texts and dispatch as themselves, and all other types
    // through AsInt64; Empty and Null match by type alone.
    switch (VarType(expected)) {
    case varEmpty:
    case varNull:
        break;
    case varSingle:
    case varDouble:
    case varDate:
        EXPECT_EQ(actual.AsDouble(), expected.AsDouble());
        break;
    case varCurrency:
        EXPECT_EQ(actual.AsCurrency().scaled, expected.AsCurrency().scaled);
        break;
    case varString:
        EXPECT_EQ(actual.AsString(), expected.AsString());
        break;
    case varOleStr:
        EXPECT_EQ(actual.AsWideString(), expected.AsWideString());
        break;
    case varDispatch:
        EXPECT_EQ(actual.AsDispatch(), expected.AsDispatch());
        break;
    default:
        EXPECT_EQ(actual.AsInt64(), expected.AsInt64());
        break;
    }
}

// The scale is 10000, as the tables show: Curr(25000) is 2.5 and Curr(12345) is 1.2345.
Currency Curr(Int64 scaled) {
    return Currency::fromScaled(scaled);
}

} // namespace

TEST(Variant, ConstructionPicksTheMatchingVarType) {
    // 5LL and std::uint64_t both give varInt64, char gives a one-character varString, char16_t a
    // varOleStr, and EmptyParam a varError.
    const struct {
        Variant value;
        TVarType type;
    } cases[] = {
        {Variant(), varEmpty},
        {Variant::Null(), varNull},
        {true, varBoolean},
        {std::int8_t{-5}, varShortInt},
        {std::int16_t{-5}, varSmallint},
        {-5, varInteger},
        {Int64{-5}, varInt64},
        {5LL, varInt64},
        {std::uint8_t{5}, varByte},
        {std::uint16_t{5}, varWord},
        {5u, varLongWord},
        {std::uint64_t{5}, varInt64},
        {1.5f, varSingle},
        {1.5, varDouble},
        {Curr(15000), varCurrency},
        {VarFromDateTime(45000.5), varDate},
        {'x', varString},
        {"text", varString},
        {std::string_view("text"), varString},
        {AnsiString("text"), varString},
        {u'x', varOleStr},
        {u"text", varOleStr},
        {WideString(u"text"), varOleStr},
        {DispatchRef(), varDispatch},
        {EmptyParam(), varError},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VarType(c.value), c.type) << VarTypeAsText(c.type);
}

TEST(Variant, UInt64AboveInt64RaisesOverflow) {
    // The largest uint64 is above the Int64 maximum, so it cannot become a varInt64.
    EXPECT_THROW(Variant(std::numeric_limits<std::uint64_t>::max()), EVariantError);
}

TEST(Variant, MovedFromIsEmptyAndCopiesAreIndependent) {
    Variant a("text");
    // Moving leaves the source Empty rather than holding its old text.
    Variant b = std::move(a);
    EXPECT_TRUE(VarIsEmpty(a));
    EXPECT_EQ(b.AsString(), "text");
    Variant c = b;
    c = 5;
    EXPECT_EQ(b.AsString(), "text");
    // VarClear empties b without touching c.
    VarClear(b);
    EXPECT_TRUE(VarIsEmpty(b));
}

// Assigning a copy over every kind of value gives what copying it gives: values but arrays are
// assigned in place, arrays still copied whole (one whose element was handed out by reference
// too, so writing through that reference leaves the assigned copy alone).
TEST(Variant, CopyAssignmentOverAnyValueEqualsACopy) {
    // Thirteen values cover each kind, short and allocated texts among them; each is assigned over
    // each, with and without a handed-out element, 338 pairs in all.
    const Variant values[] = {Variant(),
                              Variant::Null(),
                              Variant(true),
                              Variant(-7),
                              Variant(std::int64_t{1} << 40),
                              Variant(2.5),
                              Variant(Currency{12345}),
                              Variant::FromError(DISP_E_PARAMNOTFOUND),
                              Variant("short"),
                              Variant(AnsiString(40, 'x')),
                              Variant(u"wide text that is long enough to be allocated"),
                              Variant(DispatchRef()),
                              VarArrayOf({Variant(1), Variant("two")})};
    // Error values are compared by code and arrays element by element, because VarSameValue never
    // calls two arrays equal (see the comparison table).
    const auto same = [](const Variant& a, const Variant& b) {
        if (a.Type() != b.Type())
            return false;
        if (!a.IsArray())
            return a.Type() == varError ? a.AsErrorCode() == b.AsErrorCode() : VarSameValue(a, b);
        if (VarArrayHighBound(a, 1) != VarArrayHighBound(b, 1))
            return false;
        for (int i = VarArrayLowBound(a, 1); i <= VarArrayHighBound(a, 1); ++i)
            if (!VarSameValue(a.GetElement({i}), b.GetElement({i})))
                return false;
        return true;
    };
    for (const bool handedOut : {false, true}) {
        for (std::size_t to = 0; to < std::size(values); ++to) {
            for (std::size_t from = 0; from < std::size(values); ++from) {
                Variant target = values[to];
                Variant source = values[from];
                // Only an array source hands out a reference, here to its element 0, and it does
                // so before the assignment.
                Variant* element = handedOut && source.IsArray() ? &source[0] : nullptr;
                target = source;
                EXPECT_TRUE(same(target, values[from])) << to << " <- " << from;
                if (element) {
                    *element = Variant(77);
                    EXPECT_TRUE(same(target, values[from])) << to << " <- " << from;
                }
                if (target.IsArray()) {
                    // Changing element 1 of the target must leave the source's "two", which shows
                    // the array was copied.
                    target.PutElement({1}, Variant(99));
                    EXPECT_EQ(source.GetElement({1}).AsString(), "two") << to << " <- " << from;
                }
            }
        }
    }
}

TEST(Variant, TypePredicates) {
    const struct {
        Variant value;
        bool str, ordinal, floating;
    } cases[] = {
        {"a", true, false, false},
        {u"a", true, false, false},
        {7, false, true, false},
        {true, false, true, false},
        {std::uint8_t{7}, false, true, false},
        {1.5, false, false, true},
        {1.5f, false, false, true},
        {Curr(1), false, false, true},
        {VarFromDateTime(1), false, false, false},
        {Variant(), false, false, false},
        {Variant::Null(), false, false, false},
    };
    // Booleans count as ordinal, currency as float and dates as neither; VarIsNumeric must equal
    // ordinal or float.
    for (const auto& c : cases) {
        SCOPED_TRACE(VarTypeAsText(VarType(c.value)));
        EXPECT_EQ(VarIsStr(c.value), c.str);
        EXPECT_EQ(VarIsOrdinal(c.value), c.ordinal);
        EXPECT_EQ(VarIsFloat(c.value), c.floating);
        EXPECT_EQ(VarIsNumeric(c.value), c.ordinal || c.floating);
    }
    EXPECT_TRUE(VarIsEmptyOrNull(Variant()));
    EXPECT_TRUE(VarIsEmptyOrNull(Variant::Null()));
    EXPECT_FALSE(VarIsEmptyOrNull(0));
}

namespace {

// What VarAsType must do for a case: return a value, or raise with a message starting "Could not
// convert variant" or "Overflow while converting".
enum class Outcome { Value, CannotConvert, Overflow };

struct ConversionCase {
    const char* name;
    Variant source;
    TVarType target;
    // Read only when outcome is Outcome::Value.
    Variant expected;
    Outcome outcome = Outcome::Value;
};

// Converting NaN to an integer counts as overflow, and NaN compares vrNotEqual to itself.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Shared by the result table and by MembersAgreeWithVarAsType, so both tests run over the same
// cases.
std::vector<ConversionCase> ConversionCases() {
    const auto cannot = Outcome::CannotConvert;
    const auto overflow = Outcome::Overflow;
    // Worked examples: 2.5 and -2.5 go to 2 and -2 but 3.5 goes to 4, half to even, for text and
    // Currency too. Currency -25001 is -2.5001 and goes to -3. True is -1 as a number and -10000
    // scaled as Currency. 1.23456 keeps four decimals as 12346 scaled. 3e9 is above 2147483647, so
    // it overflows Integer but fits Int64. Empty gives each type's zero, while Null cannot
    // convert.
    return {
        // Reals and currency to integers round half to even.
        {"2.5 to Integer", 2.5, varInteger, 2},
        {"3.5 to Integer", 3.5, varInteger, 4},
        {"-2.5 to Integer", -2.5, varInteger, -2},
        {"-3.5 to Integer", -3.5, varInteger, -4},
        {"2.4999 to Integer", 2.4999, varInteger, 2},
        {"2.5001 to Integer", 2.5001, varInteger, 3},
        {"Currency 2.5 to Integer", Curr(25000), varInteger, 2},
        {"Currency 3.5 to Integer", Curr(35000), varInteger, 4},
        {"Currency -2.5 to Integer", Curr(-25000), varInteger, -2},
        {"Currency -2.5001 to Integer", Curr(-25001), varInteger, -3},
        {"Date noon to Integer", VarFromDateTime(45000.5), varInteger, 45000},
        {"Single 1.5 to Smallint", 1.5f, varSmallint, std::int16_t{2}},
        {"True to Integer", true, varInteger, -1},
        {"False to Integer", false, varInteger, 0},
        {"Empty to Integer", Variant(), varInteger, 0},
        {"text 42 to Integer", "42", varInteger, 42},
        {"text 2.5 to Integer", "2.5", varInteger, 2},
        {"text 3.5 to Int64", "3.5", varInt64, Int64{4}},
        {"wide 42 to Integer", u"42", varInteger, 42},
        {"text abc to Integer", "abc", varInteger, {}, cannot},
        {"empty text to Integer", "", varInteger, {}, cannot},
        {"Null to Integer", Variant::Null(), varInteger, {}, cannot},
        {"3e9 to Integer", 3e9, varInteger, {}, overflow},
        {"3e9 to Int64", 3e9, varInt64, Int64{3000000000}},
        {"1e19 to Int64", 1e19, varInt64, {}, overflow},
        {"NaN to Integer", kNaN, varInteger, {}, overflow},
        {"text 1e11 to Integer", "99999999999", varInteger, {}, overflow},
        {"300 to Byte", 300, varByte, {}, overflow},
        {"-1 to Byte", -1, varByte, {}, overflow},
        {"255 to Byte", 255, varByte, std::uint8_t{255}},
        {"True to Byte", true, varByte, {}, overflow},
        {"-129 to ShortInt", -129, varShortInt, {}, overflow},
        {"40000 to Smallint", 40000, varSmallint, {}, overflow},
        {"40000 to Word", 40000, varWord, std::uint16_t{40000}},
        {"-1 to LongWord", -1, varLongWord, {}, overflow},
        {"LongWord max to Integer", 4294967295u, varInteger, {}, overflow},
        {"LongWord max to Int64", 4294967295u, varInt64, Int64{4294967295}},
        {"Int64 5e9 to Integer", Int64{5000000000}, varInteger, {}, overflow},
        {"Dispatch to Integer", DispatchRef(), varInteger, {}, cannot},
        {"array to Integer", VarArrayOf({1}), varInteger, {}, cannot},
        // Reals.
        {"text 1.5 to Double", "1.5", varDouble, 1.5},
        {"text x to Double", "x", varDouble, {}, cannot},
        {"True to Double", true, varDouble, -1.0},
        {"Currency to Double", Curr(12345), varDouble, 1.2345},
        {"LongWord to Double", 4294967295u, varDouble, 4294967295.0},
        {"Empty to Double", Variant(), varDouble, 0.0},
        {"Null to Double", Variant::Null(), varDouble, {}, cannot},
        {"1e39 to Single", 1e39, varSingle, {}, overflow},
        {"0.1 to Single", 0.1, varSingle, 0.1f},
        // Currency keeps four decimals.
        {"1.23456 to Currency", 1.23456, varCurrency, Curr(12346)},
        {"text 12.34 to Currency", "12.34", varCurrency, Curr(123400)},
        {"True to Currency", true, varCurrency, Curr(-10000)},
        {"7 to Currency", 7, varCurrency, Curr(70000)},
        {"Int64 1e15 to Currency", Int64{1000000000000000}, varCurrency, {}, overflow},
        {"1e300 to Currency", 1e300, varCurrency, {}, overflow},
        {"text x to Currency", "x", varCurrency, {}, cannot},
        // Booleans: any non-zero number, the names, or numeric text.
        {"0 to Boolean", 0, varBoolean, false},
        {"2 to Boolean", 2, varBoolean, true},
        {"0.0 to Boolean", 0.0, varBoolean, false},
        {"0.1 to Boolean", 0.1, varBoolean, true},
        {"Currency 0 to Boolean", Curr(0), varBoolean, false},
        {"TRUE to Boolean", "TRUE", varBoolean, true},
        {"false to Boolean", "false", varBoolean, false},
        {"wide True to Boolean", u"True", varBoolean, true},
        {"text 0 to Boolean", "0", varBoolean, false},
        {"text -3 to Boolean", "-3", varBoolean, true},
        {"yes to Boolean", "yes", varBoolean, {}, cannot},
        {"Empty to Boolean", Variant(), varBoolean, false},
        {"Null to Boolean", Variant::Null(), varBoolean, {}, cannot},
        // Text.
        {"True to String", true, varString, "True"},
        {"False to String", false, varString, "False"},
        {"42 to String", 42, varString, "42"},
        {"Int64 to String", Int64{-9000000000}, varString, "-9000000000"},
        {"LongWord to String", 4294967295u, varString, "4294967295"},
        {"1.5 to String", 1.5, varString, "1.5"},
        {"Single 0.1 to String", 0.1f, varString, "0.1"},
        {"Currency 12.5 to String", Curr(125000), varString, "12.5"},
        {"Empty to String", Variant(), varString, ""},
        {"Null to String", Variant::Null(), varString, {}, cannot},
        {"42 to OleStr", 42, varOleStr, u"42"},
        {"True to OleStr", true, varOleStr, u"True"},
        {"Null to OleStr", Variant::Null(), varOleStr, {}, cannot},
        // Dates are days; text goes through the date parser.
        {"Double to Date", 45000.25, varDate, VarFromDateTime(45000.25)},
        {"Empty to Date", Variant(), varDate, VarFromDateTime(0)},
        {"1e10 to Date", 1e10, varDate, {}, overflow},
        {"text abc to Date", "abc", varDate, {}, cannot},
        {"Null to Date", Variant::Null(), varDate, {}, cannot},
        // Empty, Null and dispatch targets.
        {"42 to Empty", 42, varEmpty, Variant()},
        {"42 to Null", 42, varNull, Variant::Null()},
        {"Empty to Dispatch", Variant(), varDispatch, DispatchRef()},
        {"42 to Dispatch", 42, varDispatch, {}, cannot},
        {"Null to Dispatch", Variant::Null(), varDispatch, {}, cannot},
        {"42 to Error", 42, varError, {}, cannot},
        {"42 to Variant", 42, varVariant, {}, cannot},
        {"42 to array", 42, varArray | varInteger, {}, cannot},
    };
}

} // namespace

TEST(VariantConversion, Table) {
    for (const auto& c : ConversionCases()) {
        SCOPED_TRACE(c.name);
        // Failures are recognised by message prefix; rfind from position 0 matches only at the
        // start of the text.
        switch (c.outcome) {
        case Outcome::Value:
            ExpectIdentical(VarAsType(c.source, c.target), c.expected, c.name);
            break;
        case Outcome::CannotConvert:
            try {
                VarAsType(c.source, c.target);
                // Reaching this line means VarAsType returned instead of raising.
                ADD_FAILURE() << "no exception";
            } catch (const EVariantError& e) {
                EXPECT_EQ(std::string(e.Message()).rfind("Could not convert variant", 0), 0u)
                    << e.Message();
            }
            break;
        case Outcome::Overflow:
            try {
                VarAsType(c.source, c.target);
                ADD_FAILURE() << "no exception";
            } catch (const EVariantError& e) {
                EXPECT_EQ(std::string(e.Message()).rfind("Overflow while converting", 0), 0u)
                    << e.Message();
            }
            break;
        }
    }
}

namespace {

// The member gives what VarAsType gives, or raises where VarAsType raises.
template <class Member, class Read>
void ExpectAgrees(const std::optional<Variant>& expected, Member member, Read read) {
    if (expected)
        EXPECT_EQ(member(), read(*expected));
    else
        EXPECT_THROW(member(), EVariantError);
}

} // namespace

TEST(VariantConversion, MembersAgreeWithVarAsType) {
    for (const auto& c : ConversionCases()) {
        SCOPED_TRACE(c.name);
        // Stays empty when VarAsType raises, and then the member must raise too.
        std::optional<Variant> expected;
        try {
            expected = VarAsType(c.source, c.target);
        } catch (const EVariantError&) {
        }
        const Variant& s = c.source;
        // Only targets with a matching cast or accessor are checked; the default branch skips the
        // rest.
        switch (c.target) {
        case varInteger:
            ExpectAgrees(
                expected, [&] { return static_cast<Integer>(s); },
                [](const Variant& v) { return v.AsInteger(); });
            break;
        case varInt64:
            ExpectAgrees(
                expected, [&] { return static_cast<Int64>(s); },
                [](const Variant& v) { return v.AsInt64(); });
            break;
        case varDouble:
            ExpectAgrees(
                expected, [&] { return static_cast<double>(s); },
                [](const Variant& v) { return v.AsDouble(); });
            break;
        case varBoolean:
            ExpectAgrees(
                expected, [&] { return static_cast<bool>(s); },
                [](const Variant& v) { return v.AsBoolean(); });
            break;
        case varString:
            ExpectAgrees(
                expected, [&] { return static_cast<AnsiString>(s); },
                [](const Variant& v) { return v.AsString(); });
            break;
        case varOleStr:
            ExpectAgrees(
                expected, [&] { return static_cast<WideString>(s); },
                [](const Variant& v) { return v.AsWideString(); });
            break;
        case varCurrency:
            ExpectAgrees(
                expected, [&] { return static_cast<Currency>(s); },
                [](const Variant& v) { return v.AsCurrency(); });
            break;
        case varDate:
            ExpectAgrees(
                expected, [&] { return s.AsDateTime(); },
                [](const Variant& v) { return v.AsDateTime(); });
            break;
        default:
            break;
        }
    }
}

TEST(VariantConversion, MessagesNameBothTypes) {
    const struct {
        Variant source;
        TVarType target;
        const char* message;
    } cases[] = {
        {Variant::Null(), varInteger,
         "Could not convert variant of type (Null) into type (Integer)"},
        {Variant::Null(), varString, "Could not convert variant of type (Null) into type (String)"},
        {"abc", varInteger, "Could not convert variant of type (String) into type (Integer)"},
        {u"abc", varDouble, "Could not convert variant of type (OleStr) into type (Double)"},
        {3e9, varInteger, "Overflow while converting variant of type (Double) into type (Integer)"},
        {300, varByte, "Overflow while converting variant of type (Integer) into type (Byte)"},
        {VarArrayOf({1}), varString,
         "Could not convert variant of type (Array Variant) into type (String)"},
    };
    // The whole message names the source and target types in parentheses, and an array of variants
    // is named "Array Variant".
    for (const auto& c : cases) {
        try {
            VarAsType(c.source, c.target);
            ADD_FAILURE() << "no exception for " << c.message;
        } catch (const EVariantError& e) {
            EXPECT_EQ(e.Message(), c.message);
            // ClassName gives the exception's class name as text.
            EXPECT_STREQ(e.ClassName(), "EVariantError");
        }
    }
}

TEST(VariantConversion, DateTextRoundTripsThroughTheDateFormat) {
    // A leap day with a time of day, so both the date and the time parts of the format are used.
    const TDateTime when = EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 10, 0);
    const Variant date = VarFromDateTime(when);
    EXPECT_EQ(VarToStr(date), DateTimeToStr(when));
    const Variant back = VarAsType(Variant(VarToStr(date)), varDate);
    // 1e-6 of a day is under a tenth of a second of allowed difference.
    EXPECT_NEAR(back.AsDateTime(), when, 1e-6);
}

TEST(VariantConversion, NullIsStrictExceptForDisplayText) {
    const Variant null = Variant::Null();
    // Display functions turn Null into empty text or the given default, while the text and date
    // reads below raise.
    EXPECT_EQ(VarToStr(null), "");
    EXPECT_EQ(VarToStrDef(null, "n/a"), "n/a");
    EXPECT_EQ(VarToStrDef(Variant(7), "n/a"), "7");
    EXPECT_EQ(VarToWideStr(null), u"");
    EXPECT_THROW(null.AsString(), EVariantError);
    EXPECT_THROW(static_cast<AnsiString>(null), EVariantError);
    EXPECT_THROW(null.AsWideString(), EVariantError);
    EXPECT_THROW(VarToDateTime(null), EVariantError);
    // Empty, unlike Null, reads as the zero of every type.
    EXPECT_EQ(VarToStr(Variant()), "");
    EXPECT_EQ(Variant().AsInteger(), 0);
    EXPECT_FALSE(Variant().AsBoolean());
}

TEST(VariantConversion, ErrorValuesKeepTheirCode) {
    // EmptyParam carries DISP_E_PARAMNOTFOUND; only error values give a code, and they cannot be
    // read as text.
    EXPECT_EQ(EmptyParam().AsErrorCode(), DISP_E_PARAMNOTFOUND);
    EXPECT_EQ(Variant::FromError(5).AsErrorCode(), 5);
    EXPECT_THROW(Variant(5).AsErrorCode(), EVariantError);
    EXPECT_THROW(EmptyParam().AsString(), EVariantError);
}

TEST(VariantConversion, WideAndAnsiTextUseTheAnsiCodePage) {
    // The narrow bytes below are in code page 936, and every conversion in this test must map them
    // to and from the wide text.
    ScopedEnv acp("KORMEL_ACP", "936");
    const char* gbk = "\xD6\xD0\xCE\xC4"; // the two characters U+4E2D U+6587 in code page 936
    const WideString wide = u"\u4E2D\u6587";

    EXPECT_EQ(Variant(wide).AsString(), gbk);
    EXPECT_EQ(VarToStr(Variant(wide)), gbk);
    EXPECT_EQ(Variant(gbk).AsWideString(), wide);
    EXPECT_EQ(VarToWideStr(Variant(gbk)), wide);
    ExpectIdentical(VarAsType(Variant(gbk), varOleStr), Variant(wide), "to OleStr");
    ExpectIdentical(VarAsType(Variant(wide), varString), Variant(gbk), "to String");
    // Mixed string kinds compare as the same text.
    EXPECT_EQ(VarCompareValue(Variant(gbk), Variant(wide)), vrEqual);
}

TEST(VariantConversion, CharacterConstructorsMakeOneCharacterStrings) {
    // A single char gives a one-character narrow string, and a char16_t a one-character wide
    // string.
    EXPECT_EQ(Variant('x').AsString(), "x");
    EXPECT_EQ(Variant(u'x').AsWideString(), u"x");
}

namespace {

// One comparison with its expected relationship; the Table test checks each case in both orders.
struct CompareCase {
    const char* name;
    Variant a;
    Variant b;
    std::optional<TVariantRelationship> expected; // nullopt: raises EVariantError
};

} // namespace

TEST(VariantCompare, Table) {
    // Int64 max and max - 1 round to the same double, so they stay apart only if compared as
    // integers.
    const Int64 big = std::numeric_limits<Int64>::max();
    const auto raises = std::nullopt;
    // Two texts compare as text with case ("10" below "9"), while text against a number converts
    // the text. Null equals only Null, and Empty equals 0, "", False and a nil dispatch. Arrays,
    // and dispatch or error values against numbers, raise.
    const CompareCase cases[] = {
        {"Integer and Double", 1, 1.0, vrEqual},
        {"Integer below Double", 2, 2.5, vrLessThan},
        {"Currency and Double", Curr(25000), 2.5, vrEqual},
        {"Currency above Integer", Curr(25000), 2, vrGreaterThan},
        {"Currency and Integer exactly", Curr(20000), 2, vrEqual},
        {"Int64 neighbours stay apart", big, big - 1, vrGreaterThan},
        {"LongWord above -1", 4294967295u, -1, vrGreaterThan},
        {"Byte and Int64", std::uint8_t{200}, Int64{200}, vrEqual},
        {"Date and Double", VarFromDateTime(45000), 45000.0, vrEqual},
        {"True is -1", true, -1, vrEqual},
        {"True below 1", true, 1, vrLessThan},
        {"True below False", true, false, vrLessThan},
        {"NaN against itself", kNaN, kNaN, vrNotEqual},
        {"same text", "abc", "abc", vrEqual},
        {"case matters", "abc", "ABC", vrGreaterThan},
        {"text compares as text", "10", "9", vrLessThan},
        {"wide and ansi text", u"abc", "abc", vrEqual},
        {"ansi above wide", "b", u"a", vrGreaterThan},
        {"text against number is numeric", "10", 9, vrGreaterThan},
        {"number against text is numeric", 9, "10", vrLessThan},
        {"real text against Integer", "1.5", 1, vrGreaterThan},
        {"integral text against Int64", "9223372036854775806", big, vrLessThan},
        {"text against Currency", "2.5", Curr(25000), vrEqual},
        {"boolean text against Boolean", "True", true, vrEqual},
        {"date text against Date", DateTimeToStr(45000.5), VarFromDateTime(45000.5), vrEqual},
        {"non-numeric text against number", "abc", 1, raises},
        {"Null and Null", Variant::Null(), Variant::Null(), vrEqual},
        {"Null and 0", Variant::Null(), 0, vrNotEqual},
        {"Null and Empty", Variant::Null(), Variant(), vrNotEqual},
        {"Null and text", "", Variant::Null(), vrNotEqual},
        {"Empty and Empty", Variant(), Variant(), vrEqual},
        {"Empty and 0", Variant(), 0, vrEqual},
        {"Empty and empty text", Variant(), "", vrEqual},
        {"Empty below text", Variant(), "a", vrLessThan},
        {"Empty below 1", Variant(), 1, vrLessThan},
        {"-1 below Empty", -1, Variant(), vrLessThan},
        {"Empty and False", Variant(), false, vrEqual},
        {"Empty and nil dispatch", Variant(), DispatchRef(), vrEqual},
        {"arrays", VarArrayOf({1}), VarArrayOf({1}), raises},
        {"array and number", VarArrayOf({1}), 1, raises},
        {"dispatch and number", DispatchRef(), 1, raises},
        {"error and number", EmptyParam(), 1, raises},
        {"error values", EmptyParam(), EmptyParam(), vrEqual},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.expected) {
            EXPECT_THROW(VarCompareValue(c.a, c.b), EVariantError);
            // For raising cases == raises too, while VarSameValue returns false instead.
            EXPECT_THROW((void)(c.a == c.b), EVariantError);
            EXPECT_FALSE(VarSameValue(c.a, c.b));
            continue;
        }
        const TVariantRelationship r = VarCompareValue(c.a, c.b);
        EXPECT_EQ(r, *c.expected);
        // The operators tell the same story, and swapping the sides mirrors the result.
        EXPECT_EQ(c.a == c.b, r == vrEqual);
        EXPECT_EQ(c.a != c.b, r != vrEqual);
        EXPECT_EQ(c.a < c.b, r == vrLessThan);
        EXPECT_EQ(c.a >= c.b, r == vrEqual || r == vrGreaterThan);
        EXPECT_EQ(VarSameValue(c.a, c.b), r == vrEqual);
        // Only vrLessThan and vrGreaterThan swap; vrEqual and vrNotEqual, as for NaN or Null, stay
        // as they are.
        const TVariantRelationship mirrored = r == vrLessThan      ? vrGreaterThan
                                              : r == vrGreaterThan ? vrLessThan
                                                                   : r;
        EXPECT_EQ(VarCompareValue(c.b, c.a), mirrored);
    }
}

TEST(VariantCompare, PlainValuesCompareAgainstVariants) {
    const Variant v = 5;
    // Plain values on either side are compared as Variants, so 5 == v and v != "6" follow the
    // table's rules.
    EXPECT_TRUE(v == 5);
    EXPECT_TRUE(5 == v);
    EXPECT_TRUE(v > 4.5);
    EXPECT_TRUE(v != "6");
    // Null against a number is vrNotEqual, so == and both orderings are false.
    EXPECT_FALSE(Variant::Null() == 0);
    EXPECT_FALSE(Variant::Null() < 1);
    EXPECT_FALSE(Variant::Null() >= 1);
}

namespace {

// A tiny automation object: Add(a, b), Swap(var a, var b), a Name property, Fail raising.
class Calculator : public IDispatch {
public:
    // Names match without case, and each name answers only one DispatchKind, so using Name as a
    // method raises.
    Variant Invoke(std::string_view name, DispatchKind kind, std::vector<Variant>& args) override {
        // Every call is recorded before it is answered, so calls that raise count too.
        calls.push_back(AnsiString(name));
        if (SameText(name, "Add") && kind == DispatchKind::Method)
            return args.at(0).AsInteger() + args.at(1).AsInteger();
        if (SameText(name, "Swap") && kind == DispatchKind::Method) {
            // Swapping the argument slots in place is how by-reference arguments reach back to the
            // caller.
            std::swap(args.at(0), args.at(1));
            return Variant();
        }
        if (SameText(name, "Name") && kind == DispatchKind::PropertyGet)
            return m_name;
        if (SameText(name, "Name") && kind == DispatchKind::PropertyPut) {
            // The new property value is the last argument.
            m_name = args.back();
            return Variant();
        }
        // The tests read back the message and the source name given here.
        throw EOleException("Unknown name: " + AnsiString(name), -1, "Calculator");
    }

    // One name per Invoke, in call order.
    std::vector<AnsiString> calls;

private:
    // Starts as "calc", which the first property read returns.
    Variant m_name = "calc";
};

} // namespace

TEST(VariantDispatch, CallsReachTheObjectAndWriteBackByReferenceArguments) {
    auto calc = std::make_shared<Calculator>();
    const Variant obj(calc);
    ASSERT_EQ(VarType(obj), varDispatch);

    std::vector<Variant> args{2, 3};
    EXPECT_EQ(OleInvoke(obj, "Add", args).AsInteger(), 5);
    // "add" matches without case, and "20" converts to 20 through AsInteger, giving 30.
    EXPECT_EQ(obj.Call("add", 10, "20").AsInteger(), 30);

    std::vector<Variant> byRef{"left", 7};
    // The arguments are passed by reference, so the swap shows in byRef afterwards.
    obj.Invoke("Swap", byRef);
    EXPECT_EQ(byRef[0].AsInteger(), 7);
    EXPECT_EQ(byRef[1].AsString(), "left");

    EXPECT_EQ(OleGetProperty(obj, "Name").AsString(), "calc");
    OleSetProperty(obj, "Name", "renamed");
    EXPECT_EQ(obj.GetProperty("Name").AsString(), "renamed");
    obj.SetProperty("Name", 12);
    EXPECT_EQ(obj.GetProperty("Name").AsInteger(), 12);

    // Add, add and Swap, three Name reads and two Name writes make 8 calls.
    EXPECT_EQ(calc->calls.size(), 8u);
}

TEST(VariantDispatch, ServerErrorsPassThroughUnchanged) {
    const Variant obj(std::make_shared<Calculator>());
    try {
        obj.Call("Missing");
        ADD_FAILURE() << "no exception";
    } catch (const EOleException& e) {
        // Message and source arrive as the object raised them.
        EXPECT_EQ(e.Message(), "Unknown name: Missing");
        EXPECT_EQ(e.Source(), "Calculator");
    }
}

TEST(VariantDispatch, CallsThroughNonObjectsRaise) {
    const struct {
        Variant target;
        const char* message;
    } cases[] = {
        {Variant(), "Variant does not reference an automation object"},
        {Variant::Null(), "Variant does not reference an automation object"},
        {DispatchRef(), "Variant does not reference an automation object"},
        {42, "Invalid variant operation"},
        {"Calculator", "Invalid variant operation"},
        {VarArrayOf({1}), "Invalid variant operation"},
    };
    // Empty, Null and a nil dispatch raise one message, and other values that are no dispatch
    // raise "Invalid variant operation", through every call path.
    for (const auto& c : cases) {
        SCOPED_TRACE(VarTypeAsText(VarType(c.target)));
        std::vector<Variant> args;
        ExpectThrowMessage<EVariantError>([&] { OleInvoke(c.target, "Add", args); }, c.message);
        ExpectThrowMessage<EVariantError>([&] { OleGetProperty(c.target, "Name"); }, c.message);
        ExpectThrowMessage<EVariantError>([&] { OleSetProperty(c.target, "Name", 1); }, c.message);
        ExpectThrowMessage<EVariantError>([&] { c.target.Call("Add", 1, 2); }, c.message);
    }
}

TEST(VariantDispatch, ComparesByIdentityAndCopiesShareTheObject) {
    auto first = std::make_shared<Calculator>();
    const Variant a(first);
    const Variant copy = a;
    const Variant other(std::make_shared<Calculator>());
    // Dispatch values compare by the object they point to: a copy is vrEqual, another Calculator
    // is vrNotEqual, and so < is false.
    EXPECT_EQ(VarCompareValue(a, copy), vrEqual);
    EXPECT_EQ(VarCompareValue(a, other), vrNotEqual);
    EXPECT_FALSE(a < other);
    // The copy shares the object and does not clone it.
    EXPECT_EQ(copy.AsDispatch().get(), first.get());
    // Empty reads as a null dispatch, while an integer raises.
    EXPECT_EQ(Variant().AsDispatch(), nullptr);
    EXPECT_THROW(Variant(1).AsDispatch(), EVariantError);
}
