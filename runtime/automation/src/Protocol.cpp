// Messages of remote automation as Variant arrays, and the shape checks that guard decoding.
#include "rt/automation/Protocol.h"

#include <limits>
#include <span>

#include "rt/Exceptions.h"
#include "rt/VariantItems.h"

namespace rt {

namespace {

// Raised inside the shape checks only; turned into a refusal before leaving this file.
struct ShapeFault {
    // Human-readable reason, copied into MessageDecodeResult::Reason.
    AnsiString Reason;
};

// Throws ShapeFault, which MessageFromVariant catches and turns into a refusal.
[[noreturn]] void refuse(AnsiString reason) {
    throw ShapeFault{std::move(reason)};
}

// Variant types accepted wherever an integer field is expected; any other type, floating-point
// included, is refused.
bool isIntegerType(TVarType type) {
    switch (type) {
    case varShortInt:
    case varSmallint:
    case varInteger:
    case varInt64:
    case varByte:
    case varWord:
    case varLongWord:
        return true;
    default:
        return false;
    }
}

AnsiString fieldLabel(const char* field) {
    return AnsiString("field '") + field + "'";
}

// Reads the fields of a message array in order, checking each one's kind.
class FieldReader {
public:
    // Keeps a reference to array, which must outlive the reader; reading starts at element 1
    // because element 0 is the tag that readMessage has already checked.
    explicit FieldReader(const Variant& array) : m_array(array) {}

    // Accepts any integer Variant type but refuses values outside Integer's range rather than
    // truncating them.
    Integer integer(const char* field) {
        const Variant& v = next();
        if (!isIntegerType(v.Type()))
            refuse(fieldLabel(field) + " must be an integer, not " + VarTypeAsText(v.Type()));
        const Int64 x = v.AsInt64();
        if (x < std::numeric_limits<Integer>::min() || x > std::numeric_limits<Integer>::max())
            refuse(fieldLabel(field) + " is out of range");
        return static_cast<Integer>(x);
    }
    AnsiString text(const char* field) {
        const Variant& v = next();
        if (!VarIsStr(v))
            refuse(fieldLabel(field) + " must be a string, not " + VarTypeAsText(v.Type()));
        return v.AsString();
    }
    bool boolean(const char* field) {
        const Variant& v = next();
        if (v.Type() != varBoolean)
            refuse(fieldLabel(field) + " must be a boolean, not " + VarTypeAsText(v.Type()));
        return v.AsBoolean();
    }
    Variant any() { return next(); }
    // Returns the elements of a nested one-dimensional array.
    std::vector<Variant> list(const char* field) {
        const Variant& v = next();
        if (!v.IsArray() || VarArrayDimCount(v) != 1)
            refuse(fieldLabel(field) + " must be a one-dimensional array");
        return VarArrayItems(v);
    }

private:
    // Each call consumes the next element, so the readers must be called in the order ToVariant
    // writes the fields. The element is copied into m_current so the returned reference stays
    // valid until the next call; bounds are not checked here because readMessage checks the
    // element count first.
    const Variant& next() {
        m_current = m_array.GetElement({m_index++});
        return m_current;
    }

    const Variant& m_array;
    int m_index = 1;
    Variant m_current;
};

// Number of elements after the tag; a Call's arguments count as one field because they travel as a
// nested array. For example, a Hello array has 6 elements and a high bound of 5.
std::size_t fieldCount(MessageTag tag) {
    switch (tag) {
    case MessageTag::Hello:
        return 5;
    case MessageTag::Welcome:
        return 3;
    case MessageTag::Call:
        return 4;
    case MessageTag::Reply:
        return 3;
    case MessageTag::Error:
        return 4;
    case MessageTag::Close:
        return 1;
    }
    return 0;
}

// Checks the outer shape first: one-dimensional, zero-based, non-empty, an integer tag in the
// known range and the exact field count. Only then are the fields read according to the tag.
ProtocolMessage readMessage(const Variant& value) {
    if (!value.IsArray())
        refuse("message must be an array, not " + VarTypeAsText(value.Type()));
    if (VarArrayDimCount(value) != 1)
        refuse("message must be a one-dimensional array");
    if (VarArrayLowBound(value, 1) != 0)
        refuse("message array must start at index 0");
    const int high = VarArrayHighBound(value, 1);
    if (high < 0)
        refuse("message is empty");
    const Variant tagValue = value.GetElement({0});
    if (!isIntegerType(tagValue.Type()))
        refuse("message tag must be an integer, not " + VarTypeAsText(tagValue.Type()));
    const Int64 rawTag = tagValue.AsInt64();
    if (rawTag < static_cast<Int64>(MessageTag::Hello) ||
        rawTag > static_cast<Int64>(MessageTag::Close))
        refuse("unknown message tag " + std::to_string(rawTag));
    const auto tag = static_cast<MessageTag>(rawTag);
    // With a low bound of 0, the high bound equals the number of elements after the tag; a Close
    // array of tag and reason has high bound 1, which matches its count of 1.
    const std::size_t fields = static_cast<std::size_t>(high);
    if (fields != fieldCount(tag))
        refuse(AnsiString(MessageTagName(tag)) + " message must have " +
               std::to_string(fieldCount(tag)) + " fields, not " + std::to_string(fields));

    FieldReader r(value);
    switch (tag) {
    case MessageTag::Hello: {
        // The magic string is checked before any other Hello field, so a foreign peer is refused
        // for that reason.
        if (r.text("magic") != kProtocolMagic)
            refuse("not a Kormel connection (bad magic)");
        HelloMessage m;
        m.Version = r.integer("version");
        m.ServerName = r.text("server name");
        m.Ticket = r.text("ticket");
        m.ClientInfo = r.text("client info");
        return m;
    }
    case MessageTag::Welcome: {
        WelcomeMessage m;
        m.Accepted = r.boolean("accepted");
        m.Reason = r.text("reason");
        m.SessionInfo = r.text("session info");
        return m;
    }
    case MessageTag::Call: {
        CallMessage m;
        m.CallId = r.integer("call id");
        m.Name = r.text("name");
        if (m.Name.empty())
            refuse("field 'name' is empty");
        // The kind must lie between Method and PropertyPut inclusive before it is cast.
        const Integer kind = r.integer("kind");
        if (kind < static_cast<Integer>(DispatchKind::Method) ||
            kind > static_cast<Integer>(DispatchKind::PropertyPut))
            refuse("unknown call kind " + std::to_string(kind));
        m.Kind = static_cast<DispatchKind>(kind);
        m.Args = r.list("arguments");
        // A property put needs at least one argument, the value to assign.
        if (m.Kind == DispatchKind::PropertyPut && m.Args.empty())
            refuse("property put without a value");
        return m;
    }
    case MessageTag::Reply: {
        ReplyMessage m;
        m.CallId = r.integer("call id");
        m.Result = r.any();
        m.Args = r.list("arguments");
        return m;
    }
    case MessageTag::Error: {
        ErrorMessage m;
        m.CallId = r.integer("call id");
        m.Message = r.text("message");
        m.ErrorCode = r.integer("error code");
        m.Source = r.text("source");
        return m;
    }
    case MessageTag::Close: {
        CloseMessage m;
        m.Reason = r.text("reason");
        return m;
    }
    }
    // Not reached for a valid tag, since every case returns; it keeps the function from ending
    // without a value.
    refuse("unknown message tag");
}

Variant argsArray(const std::vector<Variant>& args) {
    return VarArrayOf(std::span<const Variant>(args));
}

// Each overload lays out its fields in the order readMessage reads them; changing one side without
// the other breaks decoding.
struct ToVariant {
    Variant operator()(const HelloMessage& m) const {
        return VarArrayOf({static_cast<Integer>(MessageTag::Hello), kProtocolMagic, m.Version,
                           m.ServerName, m.Ticket, m.ClientInfo});
    }
    Variant operator()(const WelcomeMessage& m) const {
        return VarArrayOf(
            {static_cast<Integer>(MessageTag::Welcome), m.Accepted, m.Reason, m.SessionInfo});
    }
    Variant operator()(const CallMessage& m) const {
        return VarArrayOf({static_cast<Integer>(MessageTag::Call), m.CallId, m.Name,
                           static_cast<Integer>(m.Kind), argsArray(m.Args)});
    }
    Variant operator()(const ReplyMessage& m) const {
        return VarArrayOf(
            {static_cast<Integer>(MessageTag::Reply), m.CallId, m.Result, argsArray(m.Args)});
    }
    Variant operator()(const ErrorMessage& m) const {
        return VarArrayOf(
            {static_cast<Integer>(MessageTag::Error), m.CallId, m.Message, m.ErrorCode, m.Source});
    }
    Variant operator()(const CloseMessage& m) const {
        return VarArrayOf({static_cast<Integer>(MessageTag::Close), m.Reason});
    }
};

} // namespace

// Maps the variant's alternative index to a tag by adding one, so the alternatives must be
// declared in tag order, with the first one's tag equal to 1.
MessageTag TagOf(const ProtocolMessage& message) {
    return static_cast<MessageTag>(message.index() + 1);
}

const char* MessageTagName(MessageTag tag) {
    switch (tag) {
    case MessageTag::Hello:
        return "Hello";
    case MessageTag::Welcome:
        return "Welcome";
    case MessageTag::Call:
        return "Call";
    case MessageTag::Reply:
        return "Reply";
    case MessageTag::Error:
        return "Error";
    case MessageTag::Close:
        return "Close";
    }
    return "Unknown";
}

Variant MessageToVariant(const ProtocolMessage& message) {
    return std::visit(ToVariant{}, message);
}

std::string EncodeMessage(const ProtocolMessage& message) {
    return EncodeVariant(MessageToVariant(message));
}

// Ok is set only after readMessage returns. A shape refusal copies its reason, and an Exception
// from a Variant conversion becomes a "malformed message" reason instead of propagating.
MessageDecodeResult MessageFromVariant(const Variant& value) {
    MessageDecodeResult result;
    try {
        result.Message = readMessage(value);
        result.Ok = true;
    } catch (const ShapeFault& fault) {
        result.Reason = fault.Reason;
    } catch (const Exception& e) {
        // A conversion the checks above should have prevented; still a refusal, not a crash.
        result.Reason = "malformed message: " + e.Message();
    }
    return result;
}

// Wire-level failures keep their reason and Offset; a payload that decodes but has the wrong shape
// goes through MessageFromVariant, which leaves Offset at its default.
MessageDecodeResult DecodeMessage(std::string_view payload, const WireLimits& limits) {
    WireDecodeResult wire = DecodeVariant(payload, limits);
    if (!wire.Ok) {
        MessageDecodeResult result;
        result.Reason = wire.Reason;
        result.Offset = wire.Offset;
        return result;
    }
    return MessageFromVariant(wire.Value);
}

} // namespace rt
