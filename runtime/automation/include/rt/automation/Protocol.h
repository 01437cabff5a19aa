#pragma once
// The message layer of remote automation: what a client and a server say to each other inside
// frames. Every message is a one-dimensional Variant array (bounds 0..n-1) encoded with
// EncodeVariant; its first element is the message tag, the fields follow:
//   Hello    [1, "KORMEL", protocol version, server class name, ticket, client info]
//   Welcome  [2, accepted, reason, session info]
//   Call     [3, call id, member name, DispatchKind as integer, arguments array]
//   Reply    [4, call id, result, arguments array after the call]
//   Error    [5, call id, message, error code, source class name]
//   Close    [6, reason]
// A connection starts with Hello/Welcome; then each Call is answered by one Reply or Error with
// the same call id; either side may send Close before it shuts the socket. The reply carries
// every argument back so by-reference arguments are written back as an in-process call does.
//
// Decoding checks the shape of a message (outside input) and refuses a bad one with a reason;
// it never raises.

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "rt/Dispatch.h"
#include "rt/Variant.h"
#include "rt/automation/WireFormat.h"

namespace rt {

// The first field of a Hello: tells a connection that does not speak this protocol apart.
inline constexpr std::string_view kProtocolMagic = "KORMEL";
// Raised whenever the messages change incompatibly; a server refuses other versions.
inline constexpr Integer kProtocolVersion = 1;

enum class MessageTag : Integer {
    Hello = 1,
    Welcome = 2,
    Call = 3,
    Reply = 4,
    Error = 5,
    Close = 6
};

// The client's opening: which server class it wants and who it is.
struct HelloMessage {
    Integer Version = kProtocolVersion;
    AnsiString ServerName;
    AnsiString Ticket;
    AnsiString ClientInfo;
};

// The server's answer to Hello; Reason says why a refused connection was refused.
struct WelcomeMessage {
    bool Accepted = false;
    AnsiString Reason;
    AnsiString SessionInfo;
};

struct CallMessage {
    Integer CallId = 0;
    AnsiString Name;
    DispatchKind Kind = DispatchKind::Method;
    std::vector<Variant> Args;
};

struct ReplyMessage {
    Integer CallId = 0;
    Variant Result;
    std::vector<Variant> Args;
};

// A call that raised on the server.
struct ErrorMessage {
    Integer CallId = 0;
    AnsiString Message;
    Integer ErrorCode = 0;
    AnsiString Source;
};

struct CloseMessage {
    AnsiString Reason;
};

using ProtocolMessage = std::variant<HelloMessage, WelcomeMessage, CallMessage, ReplyMessage,
                                     ErrorMessage, CloseMessage>;

// The tag of a message held in a ProtocolMessage.
MessageTag TagOf(const ProtocolMessage& message);
// "Hello", "Call", ... for logs.
const char* MessageTagName(MessageTag tag);

// The message as a Variant array, and as the bytes of a frame's payload. Encoding raises
// EOleException when a value cannot be sent (a dispatch object among the arguments).
Variant MessageToVariant(const ProtocolMessage& message);
std::string EncodeMessage(const ProtocolMessage& message);

// The outcome of decoding: the message, or why it was refused. Offset is the byte offset of a
// wire decoding fault (0 for faults of the message's shape).
struct MessageDecodeResult {
    ProtocolMessage Message;
    bool Ok = false;
    AnsiString Reason;
    std::size_t Offset = 0;

    explicit operator bool() const { return Ok; }
};

// Checks the shape of a decoded Variant and builds the message from it.
MessageDecodeResult MessageFromVariant(const Variant& value);
// Decodes a frame's payload (wire encoding, then shape).
MessageDecodeResult DecodeMessage(std::string_view payload, const WireLimits& limits = {});

} // namespace rt
