// Marshalling of the provider calls into late-bound dispatch calls.
#include "rt/data/AppServer.h"

#include "rt/Dispatch.h"
#include "rt/VariantItems.h"
#include "rt/data/DataPacketTaking.h"

namespace rt {

namespace {

// The provider name as a narrow-string Variant. It is the first argument of every provider call
// here except AS_GetProviderNames.
Variant providerArg(std::string_view providerName) {
    return Variant(AnsiString(providerName));
}

} // namespace

// Argument slots are 0 provider, 1 count, 2 records out (sent as 0), 3 options, 4 command text, 5
// params and 6 owner data. OleInvoke takes the vector by reference, so the server can write into
// slots 2, 5 and 6. They are read back after the call. A records-out left Empty or Null reads as
// 0.
Variant AppServerGetRecords(const Variant& appServer, std::string_view providerName, int count,
                            int& recsOut, int options, std::string_view commandText,
                            Variant& params, Variant& ownerData) {
    std::vector<Variant> args{
        providerArg(providerName),        Variant(count), Variant(0), Variant(options),
        Variant(AnsiString(commandText)), params,         ownerData};
    Variant result = OleInvoke(appServer, "AS_GetRecords", args);
    recsOut = VarIsEmptyOrNull(args[2]) ? 0 : args[2].AsInteger();
    params = std::move(args[5]);
    ownerData = std::move(args[6]);
    return result;
}

// Slot 3 is sent as 0 and read back as the error count (0 when the server left it Empty or Null).
// Slot 4 carries owner data both ways.
Variant AppServerApplyUpdates(const Variant& appServer, std::string_view providerName,
                              const Variant& delta, int maxErrors, int& errorCount,
                              Variant& ownerData) {
    std::vector<Variant> args{providerArg(providerName), delta, Variant(maxErrors), Variant(0),
                              ownerData};
    Variant result = OleInvoke(appServer, "AS_ApplyUpdates", args);
    errorCount = VarIsEmptyOrNull(args[3]) ? 0 : args[3].AsInteger();
    ownerData = std::move(args[4]);
    return result;
}

Variant AppServerDataRequest(const Variant& appServer, std::string_view providerName,
                             const Variant& data) {
    std::vector<Variant> args{providerArg(providerName), data};
    return OleInvoke(appServer, "AS_DataRequest", args);
}

// The answer is walked as a variant array, and each element is turned into a string with VarToStr.
std::vector<AnsiString> AppServerGetProviderNames(const Variant& appServer) {
    std::vector<Variant> args;
    const Variant names = OleInvoke(appServer, "AS_GetProviderNames", args);
    std::vector<AnsiString> out;
    for (const Variant& name : VarArrayItems(names))
        out.push_back(VarToStr(name));
    return out;
}

// Owner data goes out in slot 1 and is taken back from the same slot after the call.
Variant AppServerGetParams(const Variant& appServer, std::string_view providerName,
                           Variant& ownerData) {
    std::vector<Variant> args{providerArg(providerName), ownerData};
    Variant result = OleInvoke(appServer, "AS_GetParams", args);
    ownerData = std::move(args[1]);
    return result;
}

Variant AppServerRowRequest(const Variant& appServer, std::string_view providerName,
                            const Variant& row, int requestType, Variant& ownerData) {
    std::vector<Variant> args{providerArg(providerName), row, Variant(requestType), ownerData};
    Variant result = OleInvoke(appServer, "AS_RowRequest", args);
    ownerData = std::move(args[3]);
    return result;
}

// The result is discarded. Only params and owner data come back, from slots 2 and 3.
void AppServerExecute(const Variant& appServer, std::string_view providerName,
                      std::string_view commandText, Variant& params, Variant& ownerData) {
    std::vector<Variant> args{providerArg(providerName), Variant(AnsiString(commandText)), params,
                              ownerData};
    OleInvoke(appServer, "AS_Execute", args);
    params = std::move(args[2]);
    ownerData = std::move(args[3]);
}

// No command text is sent. m_params and m_ownerData are replaced by what the server wrote back, so
// the next call passes those on. A packet the decoder rejects raises EPacketError naming the
// provider, with the decoder's description.
DataPacket TAppServerClient::GetRecords(int count, int options) {
    int recsOut = 0;
    Variant packet = AppServerGetRecords(m_appServer, m_providerName, count, recsOut, options, {},
                                         m_params, m_ownerData);
    auto decoded = DecodeDataPacketTaking(std::move(packet));
    if (!decoded)
        throw EPacketError("Invalid data packet from provider " + m_providerName + ": " +
                           decoded.Description());
    return std::move(decoded.Packet);
}

// Gives this call a fresh memo. The overload below takes the caller's memo, so one memo can be
// passed to the decoder for several packets.
DataPacket TAppServerClient::GetRecords(int count, int options, const PacketRowSink& sink) {
    PacketDefsMemo memo;
    return GetRecords(count, options, sink, memo);
}

DataPacket TAppServerClient::GetRecords(int count, int options, const PacketRowSink& sink,
                                        PacketDefsMemo& memo) {
    int recsOut = 0;
    Variant packet = AppServerGetRecords(m_appServer, m_providerName, count, recsOut, options, {},
                                         m_params, m_ownerData);
    auto decoded = DecodeDataPacketTaking(std::move(packet), sink, memo);
    if (!decoded)
        throw EPacketError("Invalid data packet from provider " + m_providerName + ": " +
                           decoded.Description());
    return std::move(decoded.Packet);
}

// An Empty or Null answer means no error entries and yields an empty ErrorsPacket. errorCount has
// already been written by AppServerApplyUpdates.
ErrorsPacket TAppServerClient::ApplyUpdates(const DeltaPacket& delta, int maxErrors,
                                            int& errorCount) {
    const Variant packet = AppServerApplyUpdates(m_appServer, m_providerName, delta.Encode(),
                                                 maxErrors, errorCount, m_ownerData);
    if (VarIsEmptyOrNull(packet))
        return {};
    auto decoded = ErrorsPacket::Decode(packet);
    if (!decoded)
        throw EPacketError("Invalid errors packet from provider " + m_providerName + ": " +
                           decoded.Description());
    return std::move(decoded.Packet);
}

Variant TAppServerClient::DataRequest(const Variant& data) {
    return AppServerDataRequest(m_appServer, m_providerName, data);
}

} // namespace rt
