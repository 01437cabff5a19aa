// The ANSI code page of the process and the conversions between code pages, UTF-8 and UTF-16.

#include "rt/CodePage.h"

#include <atomic>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include <iconv.h>

namespace rt {

namespace {

// Code page number of UTF-16 in the machine's byte order, used as iconv's wide side.
constexpr Cardinal kWide = 1200;
// Stands in for every byte sequence that does not decode.
constexpr char16_t kReplacement = 0xFFFD;

const char* wideIconvName() {
    return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
}

// Names the few code pages iconv knows by another name; every other number becomes "CP" plus its
// digits, so 936 gives "CP936".
std::string iconvName(Cardinal codePage) {
    switch (codePage) {
    case kWide:
        return wideIconvName();
    case CP_UTF8:
        return "UTF-8";
    case 20127:
        return "ASCII";
    case 28591:
        return "ISO-8859-1";
    case 54936:
        return "GB18030";
    default:
        return "CP" + std::to_string(codePage);
    }
}

// iconv descriptors of one thread, opened on first use and kept until the thread ends (an
// iconv_t must not be shared between threads).
class IconvCache {
public:
    IconvCache() = default;
    IconvCache(const IconvCache&) = delete;
    IconvCache& operator=(const IconvCache&) = delete;
    // Closes only the descriptors that opened; failed entries hold invalid() and are skipped.
    ~IconvCache() {
        for (const Entry& e : m_entries) {
            if (e.cd != invalid()) {
                iconv_close(e.cd);
            }
        }
    }

    // The descriptor from -> to with its shift state reset, or invalid() when iconv does not
    // know one of the code pages (remembered, so it is not asked again).
    iconv_t get(Cardinal from, Cardinal to) {
        // Linear search of this thread's pairs; the null-argument iconv call resets the shift
        // state, so a stateful conversion left half done by an earlier call cannot affect this
        // one.
        for (const Entry& e : m_entries) {
            if (e.from == from && e.to == to) {
                if (e.cd != invalid()) {
                    iconv(e.cd, nullptr, nullptr, nullptr, nullptr);
                }
                return e.cd;
            }
        }
        // iconv_open takes the target first; a failed open is stored too, so an unknown code page
        // costs one iconv_open per thread.
        iconv_t cd = iconv_open(iconvName(to).c_str(), iconvName(from).c_str());
        m_entries.push_back(Entry{from, to, cd});
        return cd;
    }

    static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }

private:
    struct Entry {
        Cardinal from;
        Cardinal to;
        iconv_t cd;
    };
    std::vector<Entry> m_entries;
};

IconvCache& iconvCache() {
    thread_local IconvCache cache;
    return cache;
}

// True for empty text as well, which lets callers take their fast paths for it.
bool isAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// Bytes 1252 leaves undefined; the platform passes them through as U+0081...
bool isCp1252Hole(unsigned v) {
    return v == 0x81 || v == 0x8D || v == 0x8F || v == 0x90 || v == 0x9D;
}

// Bytes in codePage to UTF-16, replacing what does not decode (see CodePage.h).
WideString decode(std::string_view in, Cardinal codePage) {
    WideString out;
    if (isAscii(in)) {
        out.assign(in.begin(), in.end());
        return out;
    }
    out.reserve(in.size());
    iconv_t cd = iconvCache().get(codePage, kWide);
    if (cd == IconvCache::invalid()) {
        for (char c : in) {
            auto b = static_cast<unsigned char>(c);
            out.push_back(b < 0x80 ? char16_t(b) : kReplacement);
        }
        return out;
    }
    const bool doubleByte = IsDoubleByteCodePage(codePage);
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    // Converts in 1024-unit chunks; errno is saved before append so the append cannot overwrite
    // it, and E2BIG only means the chunk filled up.
    char16_t chunk[1024];
    while (true) {
        char* outPtr = reinterpret_cast<char*>(chunk);
        std::size_t outLeft = sizeof(chunk);
        const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        const int err = errno;
        // The byte count iconv wrote, halved, is the number of UTF-16 units produced.
        out.append(chunk, static_cast<std::size_t>(outPtr - reinterpret_cast<char*>(chunk)) / 2);
        if (rc != static_cast<std::size_t>(-1)) {
            break;
        }
        if (err == E2BIG) {
            continue;
        }
        // EILSEQ or EINVAL (sequence cut off at the end): replace and go on after it.
        const auto b = static_cast<unsigned char>(*inPtr);
        // Normally one bad byte is skipped; in a double-byte code page a valid lead and trail pair
        // is skipped whole, so it yields one U+FFFD instead of two.
        std::size_t skip = 1;
        // In 1252 the undefined bytes decode to the code point of the same number, e.g. 0x81 to
        // U+0081, instead of U+FFFD.
        if (codePage == 1252 && isCp1252Hole(b)) {
            out.push_back(char16_t(b));
        } else {
            if (doubleByte && inLeft >= 2 && IsLeadByte(b, codePage) &&
                IsTrailByte(static_cast<unsigned char>(inPtr[1]), codePage)) {
                skip = 2;
            }
            out.push_back(kReplacement);
        }
        inPtr += skip;
        inLeft -= skip;
        // Resets the shift state after skipping, since iconv stopped in the middle of a sequence.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

bool isHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// UTF-16 to bytes in codePage, replacing what the target cannot hold (see CodePage.h).
std::string encode(std::u16string_view in, Cardinal codePage) {
    std::string out;
    bool ascii = true;
    for (char16_t c : in) {
        if (c >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        out.reserve(in.size());
        for (char16_t c : in) {
            out.push_back(static_cast<char>(c));
        }
        return out;
    }
    const std::string_view replacement = codePage == CP_UTF8 ? "\xEF\xBF\xBD" : "?";
    out.reserve(in.size() * 2);
    iconv_t cd = iconvCache().get(kWide, codePage);
    // With no descriptor, a surrogate pair counts once: the high surrogate writes the replacement
    // and the low one is dropped.
    if (cd == IconvCache::invalid()) {
        for (char16_t c : in) {
            if (c < 0x80) {
                out.push_back(static_cast<char>(c));
            } else if (!isLowSurrogate(c)) {
                out.append(replacement);
            }
        }
        return out;
    }
    char* inPtr = reinterpret_cast<char*>(const_cast<char16_t*>(in.data()));
    std::size_t inLeft = in.size() * 2;
    char chunk[4096];
    while (true) {
        char* outPtr = chunk;
        std::size_t outLeft = sizeof(chunk);
        const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        const int err = errno;
        out.append(chunk, static_cast<std::size_t>(outPtr - chunk));
        if (rc != static_cast<std::size_t>(-1)) {
            break;
        }
        if (err == E2BIG) {
            continue;
        }
        // inPtr points at the unit iconv refused; a whole surrogate pair (4 bytes) is skipped with
        // one replacement, otherwise one unit (2 bytes).
        const auto* unit = reinterpret_cast<const char16_t*>(inPtr);
        std::size_t skip = 2;
        // Reverses decode's pass-through, so U+0081 goes back to byte 0x81 and such text survives
        // a round trip through 1252.
        if (codePage == 1252 && isCp1252Hole(unit[0])) {
            out.push_back(static_cast<char>(unit[0]));
        } else {
            if (inLeft >= 4 && isHighSurrogate(unit[0]) && isLowSurrogate(unit[1])) {
                skip = 4;
            }
            out.append(replacement);
        }
        inPtr += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

// The hook sits behind a shared_ptr to const, so a conversion that copied it keeps it alive even
// if another thread replaces or clears it meanwhile.
struct HookRegistry {
    std::mutex mutex;
    std::shared_ptr<const ConversionHook> hook;
    // Lets conversions skip the mutex while no hook is installed.
    std::atomic<bool> installed{false};
};

HookRegistry& hookRegistry() {
    static HookRegistry registry;
    return registry;
}

bool hookInstalled() {
    return hookRegistry().installed.load(std::memory_order_acquire);
}

// The acquire load pairs with the release stores below; while no hook is set, conversions never
// touch the mutex.
std::shared_ptr<const ConversionHook> currentHook() {
    HookRegistry& r = hookRegistry();
    if (!r.installed.load(std::memory_order_acquire)) {
        return nullptr;
    }
    std::lock_guard lock(r.mutex);
    return r.hook;
}

// Keeps the part before '.' or '@', lowercases it and turns '-' into '_': "zh-CN.UTF-8" becomes
// "zh_cn" and gives 936. The charset suffix is ignored, so "en_US.UTF-8" gives 1252.
Cardinal codePageOfLocale(std::string_view locale) {
    const std::size_t end = locale.find_first_of(".@");
    std::string tag(locale.substr(0, end));
    for (char& c : tag) {
        if (c == '-') {
            c = '_';
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    if (tag == "zh_cn" || tag == "zh_sg") {
        return 936;
    }
    if (tag == "zh_tw" || tag == "zh_hk" || tag == "zh_mo") {
        return 950;
    }
    return 1252;
}

// The code page the application set from its settings (0: none).
std::atomic<Cardinal> g_processCodePage{0};

} // namespace

void SetProcessCodePage(Cardinal codePage) {
    g_processCodePage.store(codePage, std::memory_order_relaxed);
}

Cardinal ProcessCodePage() {
    return g_processCodePage.load(std::memory_order_relaxed);
}

// Order of precedence: a KORMEL_ACP value that parses entirely as a positive decimal ("936x" and
// "0" are ignored), then the code page set by SetProcessCodePage, then the first non-empty of
// LC_ALL, LC_CTYPE, LANG, then 1252. The environment is read on every call.
Cardinal GetACP() {
    if (const char* forced = std::getenv("KORMEL_ACP"); forced != nullptr && *forced != '\0') {
        const std::string_view text(forced);
        Cardinal value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec == std::errc() && end == text.data() + text.size() && value > 0) {
            return value;
        }
    }
    if (const Cardinal set = ProcessCodePage(); set != 0) {
        return set;
    }
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        if (const char* locale = std::getenv(name); locale != nullptr && *locale != '\0') {
            return codePageOfLocale(locale);
        }
    }
    return 1252;
}

Cardinal ResolveCodePage(Cardinal codePage) {
    return codePage == CP_ACP ? GetACP() : codePage;
}

// CP_ACP is resolved first, so this is true for it when the process code page is 936 or 950.
bool IsDoubleByteCodePage(Cardinal codePage) {
    codePage = ResolveCodePage(codePage);
    return codePage == 936 || codePage == 950;
}

// Only charsets 134 and 136 map to fixed code pages; any other value follows the process code
// page.
Cardinal CodePageOfCharset(int charset) {
    switch (charset) {
    case 134:
        return 936;
    case 136:
        return 950;
    default:
        return GetACP();
    }
}

// The shared_ptr is built outside the lock; the flag is stored after the hook, so a reader that
// sees true finds the hook under the mutex.
void SetConversionHook(ConversionHook hook) {
    HookRegistry& r = hookRegistry();
    auto installed = std::make_shared<const ConversionHook>(std::move(hook));
    std::lock_guard lock(r.mutex);
    r.hook = std::move(installed);
    r.installed.store(true, std::memory_order_release);
}

void ClearConversionHook() {
    HookRegistry& r = hookRegistry();
    std::lock_guard lock(r.mutex);
    r.hook.reset();
    r.installed.store(false, std::memory_order_release);
}

// The System variants never consult the hook.
WideString SystemAnsiToWide(std::string_view text, Cardinal codePage) {
    return decode(text, ResolveCodePage(codePage));
}

AnsiString SystemWideToAnsi(std::u16string_view text, Cardinal codePage) {
    return encode(text, ResolveCodePage(codePage));
}

// The hook receives the resolved code page; when it returns false, or has no ansiToWide, the
// built-in decoding runs.
WideString AnsiToWide(std::string_view text, Cardinal codePage) {
    codePage = ResolveCodePage(codePage);
    if (auto hook = currentHook(); hook && hook->ansiToWide) {
        WideString out;
        if (hook->ansiToWide(text, codePage, out)) {
            return out;
        }
    }
    return decode(text, codePage);
}

AnsiString WideToAnsi(std::u16string_view text, Cardinal codePage) {
    codePage = ResolveCodePage(codePage);
    if (auto hook = currentHook(); hook && hook->wideToAnsi) {
        AnsiString out;
        if (hook->wideToAnsi(text, codePage, out)) {
            return out;
        }
    }
    return encode(text, codePage);
}

// The ASCII shortcut is taken only without a hook, since an installed hook may map even ASCII text
// differently.
std::string AnsiToUtf8(std::string_view text, Cardinal codePage) {
    if (!hookInstalled() && isAscii(text)) {
        return std::string(text);
    }
    return WideToUtf8(AnsiToWide(text, codePage));
}

AnsiString Utf8ToAnsi(std::string_view utf8, Cardinal codePage) {
    if (!hookInstalled() && isAscii(utf8)) {
        return AnsiString(utf8);
    }
    return WideToAnsi(Utf8ToWide(utf8), codePage);
}

WideString Utf8ToWide(std::string_view utf8) {
    return decode(utf8, CP_UTF8);
}

std::string WideToUtf8(std::u16string_view text) {
    return encode(text, CP_UTF8);
}

// Converts through UTF-16, so each step may substitute replacements and consults the hook when one
// is installed.
AnsiString ConvertCodePage(std::string_view text, Cardinal fromCodePage, Cardinal toCodePage) {
    if (!hookInstalled() && isAscii(text)) {
        return AnsiString(text);
    }
    return WideToAnsi(AnsiToWide(text, fromCodePage), toCodePage);
}

} // namespace rt
