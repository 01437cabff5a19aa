#include "kormel/app/CodeBorder.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "rt/Cp936Table.h"

namespace kormel::app {

namespace {

std::string iconvName(unsigned codePage) {
    if (codePage == 65001)
        return "UTF-8";
    if (codePage == 1252)
        return "WINDOWS-1252";
    return "CP" + std::to_string(codePage);
}

struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using Iconv = std::unique_ptr<void, IconvCloser>;

Iconv openIconv(const std::string& to, const std::string& from) {
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw BorderError("code page conversion " + from + " to " + to + " is not available");
    return Iconv(cd);
}

// A descriptor for the direction, opened once per thread (descriptors hold conversion state
// and are not shared between threads; opening one loads the code page's tables) and put back
// in its initial state for each use.
iconv_t cachedIconv(const std::string& to, const std::string& from) {
    thread_local std::map<std::pair<std::string, std::string>, Iconv> open;
    auto key = std::make_pair(to, from);
    auto it = open.find(key);
    if (it == open.end())
        it = open.emplace(std::move(key), openIconv(to, from)).first;
    auto* cd = static_cast<iconv_t>(it->second.get());
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return cd;
}

// Converts with iconv. strict: a byte sequence that does not decode throws; otherwise each
// character that cannot be converted becomes '?' (and an undecodable byte is skipped as one).
std::string convert(std::string_view text, const std::string& to, const std::string& from,
                    bool strict) {
    if (text.empty())
        return {};
    iconv_t cd = cachedIconv(to, from);
    std::string out;
    out.reserve(text.size() * 3 / 2 + 8);
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char buffer[1024];
    while (true) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t rc = iconv(cd, inLeft ? &in : nullptr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (rc != static_cast<std::size_t>(-1)) {
            if (inLeft == 0) {
                // Flush any shift state.
                outPtr = buffer;
                outLeft = sizeof buffer;
                iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
                out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
                return out;
            }
            continue;
        }
        if (errno == E2BIG)
            continue;
        const std::size_t offset = text.size() - inLeft;
        if (strict)
            throw BorderError("text holds bytes that are not valid in code page " + from +
                              " at offset " + std::to_string(offset));
        // EILSEQ or EINVAL (a truncated sequence at the end): one replacement, skip a byte
        // (the rest of a multi-byte UTF-8 character is skipped as continuation bytes).
        out.push_back('?');
        ++in;
        --inLeft;
        if (from == "UTF-8")
            while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80) {
                ++in;
                --inLeft;
            }
        if (inLeft == 0)
            return out;
    }
}

// The length of a text's leading ASCII bytes, eight at a time.
std::size_t asciiPrefix(std::string_view text) {
    const char* p = text.data();
    const std::size_t size = text.size();
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080u)
            break;
    }
    while (i < size && static_cast<unsigned char>(p[i]) < 0x80)
        ++i;
    return i;
}

// UTF-8 to code page 936 for texts of ASCII and the unified CJK block only (most stored
// names), by the table generated from iconv's CP936; false for anything else, which goes
// through iconv. Spares an iconv call per value of a packet. The first `ascii` bytes are known
// to be ASCII.
bool cjkTo936(std::string_view text, std::size_t ascii, std::string& out) {
    // Each character takes no more bytes in 936 than in UTF-8: the bytes are written into a
    // buffer of the text's size (on the stack for most texts), and the string is made once, of
    // the size written.
    char small[256];
    std::string large;
    char* begin = small;
    if (text.size() > sizeof small) {
        large.resize(text.size());
        begin = large.data();
    }
    std::memcpy(begin, text.data(), ascii);
    char* to = begin + ascii;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + ascii;
    const auto* end = reinterpret_cast<const unsigned char*>(text.data()) + text.size();
    while (p < end) {
        if (*p < 0x80) {
            *to++ = static_cast<char>(*p++);
            continue;
        }
        // The block U+4E00..U+9FA5 is three bytes E4 B8 80 .. E9 BE A5: 1110xxxx 10xxxxxx
        // 10xxxxxx, told with one comparison.
        if (end - p < 3)
            return false;
        const std::uint32_t three = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
        if ((three & 0xF0C0C0u) != 0xE08080u)
            return false;
        const char32_t c = ((three >> 4) & 0xF000u) | ((three >> 2) & 0x0FC0u) | (three & 0x3Fu);
        if (c < rt::cp936::kCjkFirst || c > rt::cp936::kCjkLast)
            return false;
        const std::uint16_t bytes = rt::cp936::kCjk[c - rt::cp936::kCjkFirst];
        if (bytes <= 0xFF)
            return false;
        *to++ = static_cast<char>(bytes >> 8);
        *to++ = static_cast<char>(bytes & 0xFF);
        p += 3;
    }
    const auto written = static_cast<std::size_t>(to - begin);
    if (begin == small) {
        out.assign(small, written);
    } else {
        large.resize(written);
        out = std::move(large);
    }
    return true;
}

} // namespace

bool isAsciiText(std::string_view text) {
    return asciiPrefix(text) == text.size();
}

CodeBorder::CodeBorder(unsigned codePage) : m_codePage(codePage == 0 ? 936 : codePage) {
    // Fail early on a code page this machine cannot convert. The thread's descriptor is
    // opened here and kept: a border is made for every call, and opening one loads the code
    // page's tables.
    cachedIconv("UTF-8", iconvName(m_codePage));
}

std::string CodeBorder::toStore(std::string_view clientText) const {
    if (isAsciiText(clientText)) {
        if (clientText.find('\0') != std::string_view::npos)
            throw BorderError("text holds a NUL byte");
        return std::string(clientText);
    }
    std::string out = convert(clientText, "UTF-8", iconvName(m_codePage), true);
    if (out.find('\0') != std::string::npos)
        throw BorderError("text holds a NUL byte");
    return out;
}

std::string CodeBorder::toClient(std::string_view storedText) const {
    const std::size_t ascii = asciiPrefix(storedText);
    if (ascii == storedText.size())
        return std::string(storedText);
    if (m_codePage == 936) {
        std::string out;
        if (cjkTo936(storedText, ascii, out))
            return out;
    }
    return convert(storedText, iconvName(m_codePage), "UTF-8", false);
}

std::string CodeBorder::intoClient(std::string&& storedText) const {
    if (isAsciiText(storedText))
        return std::move(storedText);
    return toClient(std::string_view(storedText));
}

std::size_t CodeBorder::clientLength(std::string_view storedText) const {
    return isAsciiText(storedText) ? storedText.size() : toClient(storedText).size();
}

std::string wideToStore(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                throw BorderError("wide text holds an unpaired surrogate at " + std::to_string(i));
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            throw BorderError("wide text holds an unpaired surrogate at " + std::to_string(i));
        } else if (c == 0) {
            throw BorderError("text holds a NUL character");
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

namespace {

template <class Leaf>
rt::Variant mapStrings(const rt::Variant& value, const Leaf& leaf, int depth) {
    if (depth > 32)
        throw BorderError("value nests arrays too deeply");
    if (!value.IsArray())
        return leaf(value);
    if (rt::VarArrayDimCount(value) != 1) {
        // Two-dimensional arrays (result tables) are walked element by element.
        if (rt::VarArrayDimCount(value) != 2)
            throw BorderError("arrays of more than two dimensions are not accepted");
        rt::Variant copy = value;
        const int lo1 = rt::VarArrayLowBound(value, 1), hi1 = rt::VarArrayHighBound(value, 1);
        const int lo2 = rt::VarArrayLowBound(value, 2), hi2 = rt::VarArrayHighBound(value, 2);
        for (int i = lo1; i <= hi1; ++i)
            for (int j = lo2; j <= hi2; ++j)
                rt::VarArrayPut(copy, mapStrings(rt::VarArrayGet(value, {i, j}), leaf, depth + 1),
                                {i, j});
        return copy;
    }
    rt::Variant copy = value;
    const int lo = rt::VarArrayLowBound(value, 1), hi = rt::VarArrayHighBound(value, 1);
    for (int i = lo; i <= hi; ++i)
        copy[i] = mapStrings(value.GetElement({i}), leaf, depth + 1);
    return copy;
}

} // namespace

rt::Variant CodeBorder::toStoreValue(const rt::Variant& value) const {
    return mapStrings(
        value,
        [this](const rt::Variant& v) -> rt::Variant {
            if (v.Type() == rt::varString)
                return rt::Variant(toStore(std::string_view(v.AsString())));
            if (v.Type() == rt::varOleStr)
                return rt::Variant(wideToStore(v.AsWideString()));
            return v;
        },
        0);
}

rt::Variant CodeBorder::toClientValue(const rt::Variant& value) const {
    return mapStrings(
        value,
        [this](const rt::Variant& v) -> rt::Variant {
            if (v.Type() == rt::varString)
                return rt::Variant(toClient(std::string_view(v.AsString())));
            return v;
        },
        0);
}

} // namespace kormel::app
