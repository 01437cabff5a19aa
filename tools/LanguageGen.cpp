// Writes the GB/Big5 mapping file "Language": every Big5 character mapped to its simplified GB
// form, then every GB/GBK character mapped to its traditional Big5 form. The simplified and
// traditional forms come from OpenCC's character conversion (first candidate); the code pages
// from iconv (CP936, CP950). A character without a two-byte counterpart gets the code 0000.
//
// Usage: kormel-langgen <output file>

#include <opencc/opencc.h>

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// One iconv conversion descriptor; converts whole texts and reports failure as "".
class Iconv {
public:
    Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    ~Iconv() { iconv_close(m_cd); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // The converted text, or "" when any byte does not convert.
    std::string operator()(const std::string& in) const {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        std::string out(in.size() * 4 + 8, '\0');
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char* dst = out.data();
        size_t dstLeft = out.size();
        if (iconv(m_cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1))
            return {};
        out.resize(out.size() - dstLeft);
        return out;
    }

private:
    iconv_t m_cd;
};

// An OpenCC converter opened from one of its configuration files.
class OpenCC {
public:
    explicit OpenCC(const char* config) : m_cc(opencc_open(config)) {
        if (m_cc == reinterpret_cast<opencc_t>(-1))
            throw std::runtime_error(std::string("OpenCC cannot open ") + config + ": " +
                                     opencc_error());
    }
    ~OpenCC() { opencc_close(m_cc); }
    OpenCC(const OpenCC&) = delete;
    OpenCC& operator=(const OpenCC&) = delete;

    std::string operator()(const std::string& utf8) const {
        char* out = opencc_convert_utf8(m_cc, utf8.data(), utf8.size());
        if (out == nullptr)
            return {};
        std::string result(out);
        opencc_convert_utf8_free(out);
        return result;
    }

private:
    opencc_t m_cc;
};

// Number of entries of the Big5 table: lead bytes 0xA1-0xF9, 157 trail bytes each.
constexpr int Big5TableSize = (0xF9 - 0xA1 + 1) * 157;
// Number of entries of the GB table: the GB2312 part, then the three GBK extension parts.
constexpr int GBTableSize = 22535 + 2 * 97;

// The Big5 pair of a table index.
std::string Big5PairOf(int index) {
    int lead = 0xA1 + index / 157;
    int rest = index % 157;
    int trail = rest < 63 ? 0x40 + rest : 0xA1 + (rest - 63);
    return {static_cast<char>(lead), static_cast<char>(trail)};
}

// The GB/GBK pair of a table index.
std::string GBPairOf(int index) {
    int lead = 0;
    int trail = 0;
    if (index < 8178) {
        lead = 0xA1 + index / 94;
        trail = 0xA1 + index % 94;
    } else if (index < 14290) {
        lead = 0x81 + (index - 8178) / 191;
        trail = 0x40 + (index - 8178) % 191;
    } else if (index < 22535) {
        lead = 0xAA + (index - 14290) / 97;
        trail = 0x40 + (index - 14290) % 97;
    } else {
        lead = 0xA8 + (index - 22535) / 97;
        trail = 0x40 + (index - 22535) % 97;
    }
    return {static_cast<char>(lead), static_cast<char>(trail)};
}

// Maps one double-byte character: decode, convert with OpenCC, encode; 0 when any step fails
// or the result is not one double-byte character.
unsigned MapPair(const std::string& pair, const Iconv& decode, const OpenCC& cc,
                 const Iconv& encode) {
    std::string utf8 = decode(pair);
    if (utf8.empty() || utf8 == "\xEF\xBF\xBD")
        return 0;
    std::string target = encode(cc(utf8));
    if (target.size() != 2)
        return 0;
    return static_cast<unsigned char>(target[0]) << 8 | static_cast<unsigned char>(target[1]);
}

void WriteEntry(std::FILE* out, const char* kind, const std::string& pair, unsigned code) {
    std::fprintf(out, "%s%02X%02X=#%04X\n", kind, static_cast<unsigned char>(pair[0]),
                 static_cast<unsigned char>(pair[1]), code);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
        return 2;
    }
    try {
        Iconv big5ToUtf8("UTF-8", "CP950");
        Iconv utf8ToBig5("CP950", "UTF-8");
        Iconv gbToUtf8("UTF-8", "CP936");
        Iconv utf8ToGB("CP936", "UTF-8");
        OpenCC t2s("t2s.json");
        OpenCC s2t("s2t.json");

        std::string tmp = std::string(argv[1]) + ".tmp";
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(tmp.c_str(), "w"),
                                                            &std::fclose);
        if (!out) {
            std::fprintf(stderr, "cannot write %s: %s\n", tmp.c_str(), std::strerror(errno));
            return 1;
        }
        std::fputs("[BIG5]\n", out.get());
        for (int i = 0; i < Big5TableSize; ++i) {
            std::string pair = Big5PairOf(i);
            WriteEntry(out.get(), "BIG5", pair, MapPair(pair, big5ToUtf8, t2s, utf8ToGB));
        }
        std::fputs("[GB]\n", out.get());
        for (int i = 0; i < GBTableSize; ++i) {
            std::string pair = GBPairOf(i);
            // Rows 0xAA-0xAF keep their place in the chart but hold no GB2312 characters.
            bool userRow = i < 8178 && pair[0] >= '\xAA' && pair[0] <= '\xAF';
            unsigned code = userRow ? 0 : MapPair(pair, gbToUtf8, s2t, utf8ToBig5);
            WriteEntry(out.get(), "GB", pair, code);
        }
        if (std::fclose(out.release()) != 0 || std::rename(tmp.c_str(), argv[1]) != 0) {
            std::fprintf(stderr, "cannot write %s: %s\n", argv[1], std::strerror(errno));
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kormel-langgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
