// Disabled glyphs: the BMP reading and writing they need and the embossed image.

#include "controls/DisabledGlyph.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace kc {

namespace {

// Little-endian read of the four bytes from at; callers check the size first so at + 3 stays
// inside b, and each char goes through unsigned char so bytes above 0x7F do not sign-extend.
std::uint32_t read32(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

std::uint16_t read16(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}

// Least significant byte first, the order BMP headers use.
void put32(std::string& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void put16(std::string& b, std::uint16_t v) {
    b.push_back(static_cast<char>(v & 0xFF));
    b.push_back(static_cast<char>(v >> 8));
}

// A TColor here keeps red in the low byte, green in the next and blue in the third, as the rt::RGB
// values in TGlyphImage do.
int red(rt::TColor c) {
    return c & 0xFF;
}
int green(rt::TColor c) {
    return (c >> 8) & 0xFF;
}
int blue(rt::TColor c) {
    return (c >> 16) & 0xFF;
}

} // namespace

std::optional<TGlyphImage> DecodeBmp(std::string_view b) {
    constexpr std::size_t fileHeader = 14;
    // The 14-byte file header and at least a 40-byte info header must be present before the fixed
    // offsets below are read.
    if (b.size() < fileHeader + 40 || b[0] != 'B' || b[1] != 'M')
        return std::nullopt;
    // Offset 10 holds where the pixels start; 14 the info header size, 18 and 22 the signed width
    // and height, 28 the bits per pixel, 30 the compression.
    const std::uint32_t offset = read32(b, 10);
    const std::uint32_t headerSize = read32(b, 14);
    const auto width = static_cast<std::int32_t>(read32(b, 18));
    const auto height = static_cast<std::int32_t>(read32(b, 22));
    const std::uint16_t bits = read16(b, 28);
    const std::uint32_t compression = read32(b, 30);
    if (headerSize < 40 || width <= 0 || height == 0 || width > 4096 || height > 4096 ||
        height < -4096 || (bits != 24 && bits != 32) || (compression != 0 && compression != 3))
        return std::nullopt;
    // A negative height means the rows are stored from the top; the row count is its magnitude.
    const int rows = height < 0 ? -height : height;
    const std::size_t bytesPerPixel = bits / 8;
    // Rows are padded to a multiple of 4 bytes: width 5 at 24 bits is 15 bytes, rounded up to 16.
    const std::size_t stride =
        (static_cast<std::size_t>(width) * bytesPerPixel + 3) & ~std::size_t{3};
    // offset is compared first so that b.size() - offset cannot wrap, then all padded rows must
    // fit after it.
    if (offset > b.size() || b.size() - offset < stride * static_cast<std::size_t>(rows))
        return std::nullopt;
    TGlyphImage image{
        width, rows,
        std::vector<rt::TColor>(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows))};
    for (int y = 0; y < rows; ++y) {
        // Rows are stored from the bottom unless the height is negative.
        const int stored = height < 0 ? y : rows - 1 - y;
        const std::size_t row = offset + stride * static_cast<std::size_t>(stored);
        for (int x = 0; x < width; ++x) {
            const std::size_t at = row + static_cast<std::size_t>(x) * bytesPerPixel;
            // Stored bytes are blue, green, red; a 32-bit pixel's fourth byte is not read.
            image.Set(x, y,
                      rt::RGB(static_cast<rt::Byte>(b[at + 2]), static_cast<rt::Byte>(b[at + 1]),
                              static_cast<rt::Byte>(b[at])));
        }
    }
    return image;
}

std::string EncodeBmp(const TGlyphImage& image) {
    // The output is always 24-bit, with each row padded to 4 bytes.
    const std::size_t stride = (static_cast<std::size_t>(image.Width) * 3 + 3) & ~std::size_t{3};
    const std::size_t dataSize = stride * static_cast<std::size_t>(image.Height);
    std::string b;
    b.reserve(54 + dataSize);
    b += "BM";
    // File size is the 54-byte header (14 + 40) plus the pixels: a 16x16 image has stride 48, 768
    // data bytes and size 822.
    put32(b, static_cast<std::uint32_t>(54 + dataSize));
    put32(b, 0);
    put32(b, 54);
    put32(b, 40);
    put32(b, static_cast<std::uint32_t>(image.Width));
    // A positive height, so the loop below writes rows from the bottom up.
    put32(b, static_cast<std::uint32_t>(image.Height));
    put16(b, 1);
    put16(b, 24);
    put32(b, 0);
    put32(b, static_cast<std::uint32_t>(dataSize));
    // 2835 pixels per metre horizontally and vertically, about 72 dpi.
    put32(b, 2835);
    put32(b, 2835);
    // No palette: zero colours used and zero important.
    put32(b, 0);
    put32(b, 0);
    for (int y = image.Height - 1; y >= 0; --y) {
        std::size_t written = 0;
        for (int x = 0; x < image.Width; ++x, written += 3) {
            const rt::TColor c = image.At(x, y);
            b.push_back(static_cast<char>(blue(c)));
            b.push_back(static_cast<char>(green(c)));
            b.push_back(static_cast<char>(red(c)));
        }
        // Zero bytes fill the row up to the stride.
        b.append(stride - written, '\0');
    }
    return b;
}

TGlyphImage MakeDisabledImage(const TGlyphImage& glyph, rt::TColor transparent, rt::TColor face,
                              rt::TColor highlight, rt::TColor shadow) {
    const int w = glyph.Width;
    const int h = glyph.Height;
    // Neighbours outside the image are clamped to the nearest edge pixel, so beyond the border a
    // pixel sees itself; this needs w and h of at least 1, which DecodeBmp guarantees.
    auto isTransparent = [&](int x, int y) {
        return glyph.At(std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1)) == transparent;
    };
    std::vector<bool> marked(glyph.Pixels.size(), false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const rt::TColor c = glyph.At(x, y);
            if (c == transparent)
                continue;
            // The channel sum runs 0..765: RGB(128,128,127) adds up to 383 and is dark,
            // RGB(128,128,128) to 384 and is not.
            const bool dark = red(c) + green(c) + blue(c) < 384;
            const bool edge = isTransparent(x - 1, y) || isTransparent(x + 1, y) ||
                              isTransparent(x, y - 1) || isTransparent(x, y + 1);
            marked[static_cast<std::size_t>(y * w + x)] = dark || edge;
        }
    // Every pixel, the transparent ones included, starts as face.
    TGlyphImage result{w, h, std::vector<rt::TColor>(glyph.Pixels.size(), face)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (marked[static_cast<std::size_t>(y * w + x)] && x + 1 < w && y + 1 < h)
                result.Set(x + 1, y + 1, highlight);
    // The shadow pass runs after the highlight, so a marked pixel shows shadow even where a
    // neighbour's highlight fell on it.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (marked[static_cast<std::size_t>(y * w + x)])
                result.Set(x, y, shadow);
    return result;
}

namespace {

std::optional<std::string> addDisabledGlyph(std::string_view bmp, rt::TColor face,
                                            rt::TColor highlight, rt::TColor shadow) {
    const std::optional<TGlyphImage> glyph = DecodeBmp(bmp);
    if (!glyph)
        return std::nullopt;
    // After decoding, rows run from the top, so the bottom-left pixel is at row Height - 1.
    const rt::TColor transparent = glyph->At(0, glyph->Height - 1);
    const TGlyphImage disabled = MakeDisabledImage(*glyph, transparent, face, highlight, shadow);
    // The left half gets the original glyph, the right half its disabled image.
    TGlyphImage both{glyph->Width * 2, glyph->Height,
                     std::vector<rt::TColor>(glyph->Pixels.size() * 2)};
    for (int y = 0; y < glyph->Height; ++y)
        for (int x = 0; x < glyph->Width; ++x) {
            both.Set(x, y, glyph->At(x, y));
            both.Set(glyph->Width + x, y, disabled.At(x, y));
        }
    return EncodeBmp(both);
}

// Glyphs made before, by their bitmap and the colours: every form's tool buttons ask for the
// same few.
struct DisabledGlyphs {
    // Bitmaps larger than kMaxBytes are made each time and never cached.
    static constexpr std::size_t kMaxBytes = 16 * 1024;
    static constexpr std::size_t kMaxEntries = 256;
    std::mutex lock;
    std::unordered_map<std::string, std::optional<std::string>> glyphs;
};

DisabledGlyphs& disabledGlyphs() {
    static DisabledGlyphs made;
    return made;
}

} // namespace

std::optional<std::string> AddDisabledGlyph(std::string_view bmp) {
    const rt::TColor colours[] = {rt::ColorToRGB(rt::clBtnFace), rt::ColorToRGB(rt::clBtnHighlight),
                                  rt::ColorToRGB(rt::clBtnShadow)};
    if (bmp.size() > DisabledGlyphs::kMaxBytes)
        return addDisabledGlyph(bmp, colours[0], colours[1], colours[2]);
    // The key is the three colours' raw bytes followed by the bitmap, so new button colours give
    // new entries instead of images in old colours.
    std::string key(reinterpret_cast<const char*>(colours), sizeof colours);
    key += bmp;
    DisabledGlyphs& made = disabledGlyphs();
    {
        std::lock_guard guard(made.lock);
        // Bitmaps that failed to decode are cached as nullopt too.
        if (const auto it = made.glyphs.find(key); it != made.glyphs.end())
            return it->second;
    }
    // The image is made outside the lock; two threads asking for the same new key may both make
    // it, and emplace keeps whichever was stored first.
    std::optional<std::string> glyph = addDisabledGlyph(bmp, colours[0], colours[1], colours[2]);
    std::lock_guard guard(made.lock);
    // A full cache is emptied at once, so it never holds more than kMaxEntries entries.
    if (made.glyphs.size() >= DisabledGlyphs::kMaxEntries)
        made.glyphs.clear();
    made.glyphs.emplace(std::move(key), glyph);
    return glyph;
}

} // namespace kc
