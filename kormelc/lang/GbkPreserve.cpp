/*
 * Maps double-byte GBK pairs that code page 950 cannot hold to reserved UTF-16 values and back,
 * and installs this pair of conversions as the runtime's hook for code page 950. The Ansi-to-wide
 * direction scans for such pairs, hands the runs between them to the system conversion and inserts
 * the kept characters in place. The wide-to-Ansi direction does the reverse. A static object
 * installs the hook at module load when preservation is wanted and removes it at unload.
 * g_installed ensures a removal clears the hook only after an install, and at most once.
 */
#include "lang/GbkPreserve.h"

#include <atomic>

#include "config/VantorIni.h"
#include "rt/CodePage.h"

namespace kc {

namespace {

constexpr rt::Cardinal Big5 = 950;

std::atomic<bool> g_installed{false};

bool IsBig5Trail(unsigned char b) {
    return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE);
}

// The UTF-16 character kept for a GBK pair Big5 cannot hold, or 0.
char16_t KeptCharOf(unsigned char lead, unsigned char trail) {
    // Example: lead 0x81, trail 0x80 gives (0xA0 << 8) | 0x01 = 0xA001. Trails 0x80-0xA0 give high
    // bytes 0xA0-0xC0, so these never overlap the 0xC1xx range below.
    if (lead > 0x80 && trail >= 0x80 && trail <= 0xA0)
        return static_cast<char16_t>((trail + 0x20) << 8 | (lead - 0x80));
    // 0xA3 0xE1 is the euro sign of code page 950 and converts as such.
    if (lead == 0xA3 && trail >= 0xC0 && trail != 0xE1 && trail <= 0xFE)
        return static_cast<char16_t>(trail + 0xC041);
    return 0;
}

// The GBK pair a kept UTF-16 character stands for; false for any other character.
bool PairOfKeptChar(char16_t c, char& lead, char& trail) {
    unsigned h = c >> 8;
    unsigned l = c & 0xFF;
    if (h >= 0xA0 && h <= 0xC0 && l >= 0x01 && l <= 0x7E) {
        lead = static_cast<char>(l + 0x80);
        trail = static_cast<char>(h - 0x20);
        return true;
    }
    // Example: 0xC101 has low byte 0x01, giving trail 0xC0, which is the pair KeptCharOf maps to
    // 0xC101.
    if (c >= 0xC101 && c <= 0xC13F && c != 0xC122) {
        lead = '\xA3';
        trail = static_cast<char>(l + 0xBF);
        return true;
    }
    return false;
}

} // namespace

rt::WideString PreservingAnsiToWide(std::string_view text) {
    rt::WideString out;
    std::size_t runStart = 0;
    auto flush = [&](std::size_t end) {
        if (end > runStart)
            out += rt::SystemAnsiToWide(text.substr(runStart, end - runStart), Big5);
    };
    std::size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        // A lone last byte, or a pair that is neither kept nor valid Big5, advances one byte, so
        // its second byte is examined as a possible lead.
        if (lead > 0x80 && i + 1 < text.size()) {
            auto trail = static_cast<unsigned char>(text[i + 1]);
            if (char16_t kept = KeptCharOf(lead, trail)) {
                // The pending run is converted first so that the output keeps the input's order.
                flush(i);
                out += kept;
                i += 2;
                runStart = i;
                continue;
            }
            // The pair is skipped as a unit so that its trail, which may be 0x81 or higher, is
            // never taken as a lead.
            if (IsBig5Trail(trail)) {
                i += 2; // an ordinary pair stays in the run
                continue;
            }
        }
        ++i;
    }
    flush(text.size());
    return out;
}

rt::AnsiString PreservingWideToAnsi(std::u16string_view text) {
    rt::AnsiString out;
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char lead = 0;
        char trail = 0;
        if (!PairOfKeptChar(text[i], lead, trail))
            continue;
        if (i > runStart)
            out += rt::SystemWideToAnsi(text.substr(runStart, i - runStart), Big5);
        out += lead;
        out += trail;
        runStart = i + 1;
    }
    if (text.size() > runStart)
        out += rt::SystemWideToAnsi(text.substr(runStart), Big5);
    return out;
}

bool GbkPreservationWanted() {
    return rt::GetACP() == Big5 && ReadUseKBIG5();
}

void InstallGbkPreservation() {
    rt::ConversionHook hook;
    hook.ansiToWide = [](std::string_view in, rt::Cardinal cp, rt::WideString& out) {
        // For any other code page the hook returns false and leaves the conversion to the runtime.
        if (cp != Big5)
            return false;
        out = PreservingAnsiToWide(in);
        return true;
    };
    hook.wideToAnsi = [](std::u16string_view in, rt::Cardinal cp, rt::AnsiString& out) {
        if (cp != Big5)
            return false;
        out = PreservingWideToAnsi(in);
        return true;
    };
    rt::SetConversionHook(std::move(hook));
    g_installed = true;
}

void RemoveGbkPreservation() {
    // exchange clears the flag atomically, so two removals cannot both clear the hook.
    if (g_installed.exchange(false))
        rt::ClearConversionHook();
}

bool GbkPreservationInstalled() {
    return g_installed;
}

namespace {

// Active for the whole life of the loaded module on a Big5 process.
struct GbkPreservationForModule {
    // Runs during the module's static initialization, before any code in it is called.
    GbkPreservationForModule() {
        if (GbkPreservationWanted())
            InstallGbkPreservation();
    }
    ~GbkPreservationForModule() { RemoveGbkPreservation(); }
};

const GbkPreservationForModule g_preservationForModule;

} // namespace

} // namespace kc
