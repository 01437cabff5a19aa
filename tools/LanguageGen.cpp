// Writes the GB/Big5 mapping file "Language": every Big5 character mapped to its simplified GB
// form, then every GB/GBK character mapped to its traditional Big5 form. Code pages come from
// iconv (CP936, CP950); a character without a two-byte counterpart gets the code 0000.
//
// Big5 -> GB: OpenCC's traditional-to-simplified conversion of the character.
// GB -> Big5: the first traditional form that Big5 holds, from these candidates in order:
//   1. OpenCC's candidates for the character (STCharacters, all of them, in their order), each
//      preceded by its Taiwan standard form (TWVariants: 喫 -> 吃, 爲 -> 為, 衆 -> 眾);
//   2. the character itself, then its Taiwan form (着 -> 著, as Big5 lacks 着);
//   3. the traditional characters OpenCC simplifies to it (TSCharacters read backwards: 阪 for 坂);
//   4. its traditional variants in the Unicode Han database (Unihan kTraditionalVariant: 鹼 for
//      硷), for the few characters OpenCC leaves unconverted.
// A candidate whose Big5 entry leads back to the same GB character is preferred over an earlier
// one that does not, so GB text survives a trip through Big5: 腭 takes 齶 (read back as 腭)
// rather than the Taiwan form 顎 (read back as 颚).
//
// Usage: kormel-langgen <output file> <Unihan_Variants.txt[.bz2]>

#include <opencc/Config.hpp>
#include <opencc/Conversion.hpp>
#include <opencc/ConversionChain.hpp>
#include <opencc/Converter.hpp>
#include <opencc/Dict.hpp>
#include <opencc/Exception.hpp>
#include <opencc/Lexicon.hpp>

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "UnihanVariants.h"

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

// One OpenCC configuration ("s2tw.json", "t2s.json"): its converter and the dictionary of each
// step of its conversion chain.
class OpenCC {
public:
    explicit OpenCC(const char* config) : m_converter(opencc::Config().NewFromFile(config)) {
        for (const opencc::ConversionPtr& step :
             m_converter->GetConversionChain()->GetConversions())
            m_steps.push_back(step->GetDict());
    }

    // The whole conversion of a text.
    std::string Convert(const std::string& utf8) const { return m_converter->Convert(utf8); }

    // The values a step's dictionary gives one character, in its order; none when the step
    // leaves the character unchanged.
    std::vector<std::string> Values(std::size_t step, const std::string& character) const {
        if (step >= m_steps.size())
            return {};
        opencc::Optional<const opencc::DictEntry*> entry = m_steps[step]->Match(character);
        return entry.IsNull() ? std::vector<std::string>{} : entry.Get()->Values();
    }

    // Each value of a step's single-character keys -> those keys, in key order.
    std::map<std::string, std::vector<std::string>> ReverseCharacters(std::size_t step) const {
        std::map<std::string, std::vector<std::string>> reverse;
        // A dictionary group builds its lexicon on each call: keep it alive for the loop.
        const opencc::LexiconPtr lexicon = m_steps.at(step)->GetLexicon();
        for (const auto& entry : *lexicon) {
            const std::string& key = entry->Key();
            if (key.empty() || Utf8Length(key) != key.size())
                continue;
            for (const std::string& value : entry->Values())
                reverse[value].push_back(key);
        }
        return reverse;
    }

private:
    // Byte length of the first UTF-8 character.
    static std::size_t Utf8Length(const std::string& s) {
        auto lead = static_cast<unsigned char>(s[0]);
        return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    }

    opencc::ConverterPtr m_converter;
    std::vector<opencc::DictPtr> m_steps;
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

// The Big5 table index of a code (lead << 8 | trail); the table size when it has none.
std::size_t Big5IndexOf(unsigned code) {
    unsigned lead = code >> 8;
    unsigned trail = code & 0xFF;
    if (lead < 0xA1 || lead > 0xF9)
        return Big5TableSize;
    if (trail >= 0x40 && trail <= 0x7E)
        return (lead - 0xA1) * 157 + (trail - 0x40);
    if (trail >= 0xA1 && trail <= 0xFE)
        return (lead - 0xA1) * 157 + 63 + (trail - 0xA1);
    return Big5TableSize;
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

// lead << 8 | trail of a two-byte text, 0 for any other length.
unsigned CodeOf(const std::string& pair) {
    if (pair.size() != 2)
        return 0;
    return static_cast<unsigned char>(pair[0]) << 8 | static_cast<unsigned char>(pair[1]);
}

// A double-byte character as UTF-8; "" when it does not decode.
std::string DecodePair(const std::string& pair, const Iconv& decode) {
    std::string utf8 = decode(pair);
    return utf8 == "\xEF\xBF\xBD" ? std::string() : utf8;
}

// Chooses the Big5 form of GB characters (see the head of this file).
class TraditionalChooser {
public:
    TraditionalChooser(const std::string& unihanPath, const Iconv& utf8ToBig5,
                       const std::vector<unsigned>& big5ToGB)
        : m_s2tw("s2tw.json"), m_tsReverse(OpenCC("t2s.json").ReverseCharacters(0)),
          m_unihan(langgen::ReadTraditionalVariants(unihanPath)), m_utf8ToBig5(utf8ToBig5),
          m_big5ToGB(big5ToGB) {}

    // The Big5 code for a GB character (its code and its UTF-8), 0 when Big5 holds none.
    unsigned Big5Code(unsigned gbCode, const std::string& utf8) const {
        unsigned first = 0;
        for (const std::string& candidate : Candidates(utf8)) {
            unsigned code = CodeOf(m_utf8ToBig5(candidate));
            if (code == 0)
                continue;
            if (LeadsBackTo(code, gbCode))
                return code;
            if (first == 0)
                first = code;
        }
        return first;
    }

private:
    std::vector<std::string> Candidates(const std::string& utf8) const {
        std::vector<std::string> out;
        auto add = [&](const std::string& form, bool taiwanFirst) {
            // Step 1 of s2tw.json is TWVariants.
            std::vector<std::string> taiwan = m_s2tw.Values(1, form);
            const std::string& other = taiwan.empty() ? form : taiwan.front();
            for (const std::string& f : {taiwanFirst ? other : form, taiwanFirst ? form : other})
                if (std::find(out.begin(), out.end(), f) == out.end())
                    out.push_back(f);
        };
        // Step 0 of s2tw.json is STPhrases + STCharacters.
        for (const std::string& form : m_s2tw.Values(0, utf8))
            add(form, true);
        // A character OpenCC leaves as it is keeps its own form where Big5 holds it.
        add(utf8, false);
        for (const auto* source : {&m_tsReverse, &m_unihan})
            if (auto it = source->find(utf8); it != source->end())
                for (const std::string& form : it->second)
                    add(form, true);
        return out;
    }

    bool LeadsBackTo(unsigned big5Code, unsigned gbCode) const {
        std::size_t index = Big5IndexOf(big5Code);
        return index < m_big5ToGB.size() && m_big5ToGB[index] == gbCode;
    }

    OpenCC m_s2tw;
    std::map<std::string, std::vector<std::string>> m_tsReverse;
    langgen::TVariantMap m_unihan;
    const Iconv& m_utf8ToBig5;
    const std::vector<unsigned>& m_big5ToGB;
};

void WriteEntry(std::FILE* out, const char* kind, const std::string& pair, unsigned code) {
    std::fprintf(out, "%s%02X%02X=#%04X\n", kind, static_cast<unsigned char>(pair[0]),
                 static_cast<unsigned char>(pair[1]), code);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <output file> <Unihan_Variants.txt[.bz2]>\n", argv[0]);
        return 2;
    }
    try {
        Iconv big5ToUtf8("UTF-8", "CP950");
        Iconv utf8ToBig5("CP950", "UTF-8");
        Iconv gbToUtf8("UTF-8", "CP936");
        Iconv utf8ToGB("CP936", "UTF-8");
        OpenCC t2s("t2s.json");

        std::vector<unsigned> big5ToGB(Big5TableSize);
        for (int i = 0; i < Big5TableSize; ++i) {
            std::string utf8 = DecodePair(Big5PairOf(i), big5ToUtf8);
            big5ToGB[i] = utf8.empty() ? 0 : CodeOf(utf8ToGB(t2s.Convert(utf8)));
        }
        TraditionalChooser chooser(argv[2], utf8ToBig5, big5ToGB);
        std::vector<unsigned> gbToBig5(GBTableSize);
        for (int i = 0; i < GBTableSize; ++i) {
            std::string pair = GBPairOf(i);
            // Rows 0xAA-0xAF keep their place in the chart but hold no GB2312 characters.
            if (i < 8178 && pair[0] >= '\xAA' && pair[0] <= '\xAF')
                continue;
            std::string utf8 = DecodePair(pair, gbToUtf8);
            if (!utf8.empty())
                gbToBig5[i] = chooser.Big5Code(CodeOf(pair), utf8);
        }

        std::string tmp = std::string(argv[1]) + ".tmp";
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(tmp.c_str(), "w"),
                                                            &std::fclose);
        if (!out) {
            std::fprintf(stderr, "cannot write %s: %s\n", tmp.c_str(), std::strerror(errno));
            return 1;
        }
        std::fputs("[BIG5]\n", out.get());
        for (int i = 0; i < Big5TableSize; ++i)
            WriteEntry(out.get(), "BIG5", Big5PairOf(i), big5ToGB[i]);
        std::fputs("[GB]\n", out.get());
        for (int i = 0; i < GBTableSize; ++i)
            WriteEntry(out.get(), "GB", GBPairOf(i), gbToBig5[i]);
        if (std::fclose(out.release()) != 0 || std::rename(tmp.c_str(), argv[1]) != 0) {
            std::fprintf(stderr, "cannot write %s: %s\n", argv[1], std::strerror(errno));
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kormel-langgen: %s\n", e.what());
        return 1;
    } catch (const opencc::Exception& e) {
        std::fprintf(stderr, "kormel-langgen: OpenCC: %s\n", e.what());
        return 1;
    }
    return 0;
}
