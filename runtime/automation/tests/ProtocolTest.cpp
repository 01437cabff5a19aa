// The message layer: every message survives encoding, and decoding refuses malformed ones with
// a reason instead of raising.
#include <gtest/gtest.h>

#include "rt/Exceptions.h"
#include "rt/automation/Protocol.h"
#include "rt/data/DataPacket.h"

using namespace rt;

namespace {

// Invoke returns an empty Variant. The class exists only to put a dispatch value into call
// arguments, which encoding refuses.
class NullObject : public IDispatch {
public:
    Variant Invoke(std::string_view, DispatchKind, std::vector<Variant>&) override { return {}; }
};

// The bounds give dimension one 1..2 and dimension two 0..1, a 2x2 array. Only two elements are
// set, so round trips must keep the empty ones. Its two dimensions and low bound of 1 also serve
// as malformed top-level shapes.
Variant twoByTwo() {
    Variant v = VarArrayCreate({1, 2, 0, 1}, varVariant);
    v.PutElement({1, 0}, Variant("a"));
    v.PutElement({2, 1}, Variant(2.5));
    return v;
}

// CallId 42 and the name are fixed; CallFieldsAreReadBack checks both after decoding.
ProtocolMessage call(std::vector<Variant> args, DispatchKind kind = DispatchKind::Method) {
    CallMessage m;
    m.CallId = 42;
    m.Name = "CheckValue";
    m.Kind = kind;
    m.Args = std::move(args);
    return m;
}

} // namespace

TEST(ProtocolMessages, EveryKindSurvivesEncodeAndDecode) {
    ReplyMessage reply;
    reply.CallId = 7;
    reply.Result = twoByTwo();
    // Empty, Null and a wide string must stay distinct after decoding.
    reply.Args = {Variant(), Variant::Null(), Variant(u"wide")};
    ErrorMessage error;
    error.CallId = -3;
    error.Message = "\xb4\xed\xce\xf3"; // GBK bytes travel untouched
    // The cast stores the unsigned code as a negative Integer with the same bits.
    error.ErrorCode = static_cast<Integer>(0x80020009u);
    error.Source = "EDatabaseError";
    // The cases include an unsupported version (99), empty strings, accepted and refused welcomes,
    // nested arrays and each dispatch kind.
    const ProtocolMessage cases[] = {
        HelloMessage{kProtocolVersion, "DedAD01O.Class1", "ticket-1", "client"},
        HelloMessage{99, "", "", ""},
        WelcomeMessage{true, "", "session 1"},
        WelcomeMessage{false, "bad ticket", ""},
        call({}),
        call({Variant(1), Variant("x"), VarArrayOf({Variant(1), VarArrayOf({Variant(true)})})}),
        call({Variant(5)}, DispatchKind::PropertyPut),
        call({}, DispatchKind::PropertyGet),
        reply,
        error,
        CloseMessage{"bye"},
    };
    for (const ProtocolMessage& original : cases) {
        SCOPED_TRACE(MessageTagName(TagOf(original)));
        const MessageDecodeResult decoded = DecodeMessage(EncodeMessage(original));
        ASSERT_TRUE(decoded.Ok) << decoded.Reason;
        EXPECT_EQ(TagOf(decoded.Message), TagOf(original));
        // Comparing the variant trees of both messages checks every field, nested arrays included.
        EXPECT_TRUE(VarTreeEqual(MessageToVariant(decoded.Message), MessageToVariant(original)));
    }
}

TEST(ProtocolMessages, CallFieldsAreReadBack) {
    const MessageDecodeResult decoded = DecodeMessage(
        EncodeMessage(call({Variant(Int64{1} << 40), twoByTwo()}, DispatchKind::PropertyGet)));
    ASSERT_TRUE(decoded.Ok) << decoded.Reason;
    const auto& m = std::get<CallMessage>(decoded.Message);
    EXPECT_EQ(m.CallId, 42);
    EXPECT_EQ(m.Name, "CheckValue");
    EXPECT_EQ(m.Kind, DispatchKind::PropertyGet);
    ASSERT_EQ(m.Args.size(), 2u);
    EXPECT_EQ(m.Args[0].AsInt64(), Int64{1} << 40);
    EXPECT_TRUE(VarTreeEqual(m.Args[1], twoByTwo()));
}

TEST(ProtocolMessages, DispatchArgumentsCannotBeSent) {
    std::vector<Variant> args{Variant(std::make_shared<NullObject>())};
    // Unlike decoding, which reports failure in its result, encoding an argument it cannot send
    // throws.
    EXPECT_THROW(EncodeMessage(call(args)), EOleException);
}

TEST(ProtocolMessages, MalformedShapesAreRefusedWithAReason) {
    const int tagCall = static_cast<int>(MessageTag::Call);
    struct Case {
        const char* label;
        Variant value;
        const char* reason;
    };
    // Index 1 holds the tag, but decoding requires arrays to start at index 0.
    Variant lowBoundOne = VarArrayCreate({1, 2}, varVariant);
    lowBoundOne.PutElement({1}, Variant(tagCall));
    // Field counts exclude the tag: "call too short" has 2 fields where 4 are required. 1 << 33 =
    // 8589934592 does not fit an Integer call id. In "kind as double", 1.0 is refused although it
    // is whole, because the type is checked before the value.
    const Case cases[] = {
        {"scalar", Variant(5), "must be an array"},
        {"string", Variant("KORMEL"), "must be an array"},
        {"two dimensions", twoByTwo(), "one-dimensional"},
        {"low bound 1", lowBoundOne, "start at index 0"},
        {"empty", VarArrayOf({}), "empty"},
        {"text tag", VarArrayOf({Variant("3")}), "tag must be an integer"},
        {"unknown tag", VarArrayOf({Variant(9), Variant("x")}), "unknown message tag 9"},
        {"tag zero", VarArrayOf({Variant(0)}), "unknown message tag 0"},
        {"call too short", VarArrayOf({Variant(tagCall), Variant(1), Variant("X")}),
         "must have 4 fields, not 2"},
        {"close too long", VarArrayOf({Variant(6), Variant("a"), Variant("b")}),
         "must have 1 fields, not 2"},
        {"bad magic",
         VarArrayOf(
             {Variant(1), Variant("KORMEX"), Variant(1), Variant("S"), Variant(""), Variant("")}),
         "bad magic"},
        {"name not text",
         VarArrayOf({Variant(tagCall), Variant(1), Variant(5), Variant(0), VarArrayOf({})}),
         "field 'name' must be a string"},
        {"empty name",
         VarArrayOf({Variant(tagCall), Variant(1), Variant(""), Variant(0), VarArrayOf({})}),
         "field 'name' is empty"},
        {"kind out of range",
         VarArrayOf({Variant(tagCall), Variant(1), Variant("X"), Variant(7), VarArrayOf({})}),
         "unknown call kind 7"},
        {"kind as double",
         VarArrayOf({Variant(tagCall), Variant(1), Variant("X"), Variant(1.0), VarArrayOf({})}),
         "field 'kind' must be an integer"},
        {"arguments not an array",
         VarArrayOf({Variant(tagCall), Variant(1), Variant("X"), Variant(0), Variant(1)}),
         "field 'arguments' must be a one-dimensional array"},
        {"put without value",
         VarArrayOf({Variant(tagCall), Variant(1), Variant("X"), Variant(2), VarArrayOf({})}),
         "property put without a value"},
        {"call id beyond Integer",
         VarArrayOf(
             {Variant(tagCall), Variant(Int64{1} << 33), Variant("X"), Variant(0), VarArrayOf({})}),
         "field 'call id' is out of range"},
        {"accepted not boolean", VarArrayOf({Variant(2), Variant(1), Variant(""), Variant("")}),
         "field 'accepted' must be a boolean"},
        {"error code as text",
         VarArrayOf({Variant(5), Variant(1), Variant("m"), Variant("1"), Variant("E")}),
         "field 'error code' must be an integer"},
        {"null reason", VarArrayOf({Variant(6), Variant::Null()}), "field 'reason' must be"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // MessageFromVariant checks the shape directly. The same value sent through EncodeVariant
        // and DecodeMessage must then give the identical reason text.
        const MessageDecodeResult fromValue = MessageFromVariant(c.value);
        EXPECT_FALSE(fromValue.Ok);
        EXPECT_NE(fromValue.Reason.find(c.reason), AnsiString::npos) << fromValue.Reason;
        // The same refusal when the value arrives as bytes.
        const MessageDecodeResult fromBytes = DecodeMessage(EncodeVariant(c.value));
        EXPECT_FALSE(fromBytes.Ok);
        EXPECT_EQ(fromBytes.Reason, fromValue.Reason);
    }
}

TEST(ProtocolMessages, DamagedBytesAreRefusedNeverThrown) {
    const std::string good =
        EncodeMessage(call({Variant("abc"), VarArrayOf({Variant(1), Variant(2.0)})}));
    // Every strict prefix, the empty one included, must be refused with a reason and no exception.
    // n never reaches good.size(), so the complete message is not part of this loop.
    for (std::size_t n = 0; n < good.size(); ++n) {
        MessageDecodeResult r;
        EXPECT_NO_THROW(r = DecodeMessage(std::string_view(good).substr(0, n)));
        EXPECT_FALSE(r.Ok) << "prefix " << n;
        EXPECT_FALSE(r.Reason.empty());
    }
    const MessageDecodeResult garbage = DecodeMessage("\xff\x00garbage");
    EXPECT_FALSE(garbage.Ok);
    EXPECT_FALSE(garbage.Reason.empty());
    // Limits of the wire layer apply to messages.
    WireLimits tight;
    tight.MaxStringBytes = 4;
    const MessageDecodeResult limited = DecodeMessage(good, tight);
    EXPECT_FALSE(limited.Ok);
    EXPECT_GT(limited.Offset, 0u);
}
