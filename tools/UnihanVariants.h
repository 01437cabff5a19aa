#pragma once
// Reads the traditional variants (kTraditionalVariant) of the Unicode Han database's
// Unihan_Variants.txt, plain or bzip2-compressed (as Debian's unicode-data ships it).
// Header-only: the "Language" generator and the tests of its output share it.

#include <bzlib.h>

#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace langgen {

// Simplified character -> its traditional forms in the database's order, all as UTF-8.
using TVariantMap = std::map<std::string, std::vector<std::string>>;

// UTF-8 of one code point.
inline std::string Utf8Of(char32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// The whole file, decompressed when its name ends in ".bz2".
inline std::string ReadUnihanFile(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         &std::fclose);
    if (!file)
        throw std::runtime_error("cannot read " + path);
    std::string text;
    char buffer[65536];
    if (!path.ends_with(".bz2")) {
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get()))
            text.append(buffer, n);
        return text;
    }
    int status = BZ_OK;
    BZFILE* bz = BZ2_bzReadOpen(&status, file.get(), 0, 0, nullptr, 0);
    while (status == BZ_OK) {
        int n = BZ2_bzRead(&status, bz, buffer, sizeof buffer);
        if (status == BZ_OK || status == BZ_STREAM_END)
            text.append(buffer, static_cast<std::size_t>(n));
    }
    int closeStatus = BZ_OK;
    BZ2_bzReadClose(&closeStatus, bz);
    if (status != BZ_STREAM_END)
        throw std::runtime_error("cannot decompress " + path);
    return text;
}

// Every "U+XXXX<tab>kTraditionalVariant<tab>U+YYYY U+ZZZZ" line of the file.
inline TVariantMap ReadTraditionalVariants(const std::string& path) {
    std::istringstream text(ReadUnihanFile(path));
    const std::string field = "\tkTraditionalVariant\t";
    TVariantMap variants;
    std::string line;
    while (std::getline(text, line)) {
        std::size_t tab = line.find(field);
        if (!line.starts_with("U+") || tab == std::string::npos)
            continue;
        std::vector<std::string>& forms =
            variants[Utf8Of(static_cast<char32_t>(std::stoul(line.substr(2), nullptr, 16)))];
        // Values are code points separated by blanks; a "<source" suffix is not part of them.
        for (std::size_t at = line.find("U+", tab); at != std::string::npos;
             at = line.find("U+", at + 2))
            forms.push_back(
                Utf8Of(static_cast<char32_t>(std::stoul(line.substr(at + 2), nullptr, 16))));
    }
    if (variants.empty())
        throw std::runtime_error(path + " holds no traditional variants");
    return variants;
}

} // namespace langgen
