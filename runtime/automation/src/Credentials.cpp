// The credential provider registry.
#include "rt/automation/Credentials.h"

#include <mutex>

namespace rt {

namespace {

struct ProviderSlot {
    std::mutex Lock;
    CredentialProvider Provider;
};

ProviderSlot& slot() {
    static ProviderSlot instance;
    return instance;
}

} // namespace

void SetCredentialProvider(CredentialProvider provider) {
    ProviderSlot& s = slot();
    std::lock_guard guard(s.Lock);
    s.Provider = std::move(provider);
}

void ClearCredentialProvider() {
    SetCredentialProvider(nullptr);
}

AnsiString CurrentTicket(const AnsiString& address, int port, const AnsiString& serverName) {
    CredentialProvider provider;
    {
        ProviderSlot& s = slot();
        std::lock_guard guard(s.Lock);
        provider = s.Provider;
    }
    // Called outside the lock so a provider may itself consult the registry.
    return provider ? provider(address, port, serverName) : AnsiString();
}

} // namespace rt
