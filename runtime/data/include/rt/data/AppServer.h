#pragma once
// The provider interface of an application server as a client dataset calls it: late-bound
// calls by name on the dispatch Variant of the server, so the same code works with an
// in-process object and with a proxy over a socket. By-reference arguments come back written
// by the callee. Errors of the server arrive as exceptions (EOleException) and propagate.
//
// Calls and their argument vectors, in order ("&" marks by-reference arguments):
//   AS_GetRecords(ProviderName, Count, &RecsOut, Options, CommandText, &Params, &OwnerData)
//       -> data packet
//   AS_ApplyUpdates(ProviderName, Delta, MaxErrors, &ErrorCount, &OwnerData) -> errors packet
//   AS_DataRequest(ProviderName, Data) -> Variant
//   AS_GetProviderNames() -> array of names
//   AS_GetParams(ProviderName, &OwnerData) -> Variant
//   AS_RowRequest(ProviderName, Row, RequestType, &OwnerData) -> Variant
//   AS_Execute(ProviderName, CommandText, &Params, &OwnerData)

#include <string_view>
#include <vector>

#include "rt/Variant.h"
#include "rt/data/DataPacketTaking.h"

namespace rt {

// Options of AS_GetRecords, the platform's TGetRecordOption bits.
namespace GetRecordOptions {
// Include the field definitions (packets of this runtime always do).
inline constexpr int MetaData = 0x1;
// Start again from the first row.
inline constexpr int Reset = 0x2;
inline constexpr int XML = 0x4;
inline constexpr int XMLUTF8 = 0x8;
} // namespace GetRecordOptions

// MaxErrors of AS_ApplyUpdates that tolerates any number of refused rows.
inline constexpr int kUnlimitedErrors = -1;

// The raw calls: arguments marshalled as listed above, outs written back.
Variant AppServerGetRecords(const Variant& appServer, std::string_view providerName, int count,
                            int& recsOut, int options, std::string_view commandText,
                            Variant& params, Variant& ownerData);
Variant AppServerApplyUpdates(const Variant& appServer, std::string_view providerName,
                              const Variant& delta, int maxErrors, int& errorCount,
                              Variant& ownerData);
Variant AppServerDataRequest(const Variant& appServer, std::string_view providerName,
                             const Variant& data);
std::vector<AnsiString> AppServerGetProviderNames(const Variant& appServer);
Variant AppServerGetParams(const Variant& appServer, std::string_view providerName,
                           Variant& ownerData);
Variant AppServerRowRequest(const Variant& appServer, std::string_view providerName,
                            const Variant& row, int requestType, Variant& ownerData);
void AppServerExecute(const Variant& appServer, std::string_view providerName,
                      std::string_view commandText, Variant& params, Variant& ownerData);

// One provider of one server, with the packets decoded. A packet the server sends that does
// not decode raises EPacketError with the decoder's description.
class TAppServerClient {
public:
    TAppServerClient(Variant appServer, AnsiString providerName)
        : m_appServer(std::move(appServer)), m_providerName(std::move(providerName)) {}

    const Variant& AppServer() const { return m_appServer; }
    const AnsiString& ProviderName() const { return m_providerName; }

    // The next count rows (-1: all that remain; 0: definitions only).
    DataPacket GetRecords(int count, int options = GetRecordOptions::MetaData);
    // As above, each row handed to sink as it is decoded (the packet's Rows stay empty).
    DataPacket GetRecords(int count, int options, const PacketRowSink& sink);
    // As above, the definitions checked against memo's first (see PacketDefsMemo).
    DataPacket GetRecords(int count, int options, const PacketRowSink& sink, PacketDefsMemo& memo);
    // Applies a delta; answers the refused changes (empty when all were applied).
    ErrorsPacket ApplyUpdates(const DeltaPacket& delta, int maxErrors, int& errorCount);
    Variant DataRequest(const Variant& data);

private:
    Variant m_appServer;
    AnsiString m_providerName;
    Variant m_params;
    Variant m_ownerData;
};

} // namespace rt
