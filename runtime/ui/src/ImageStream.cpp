// Image file signatures and the image-list stream.

#include "rt/ui/ImageStream.h"

#include <cstdint>

namespace rt {

namespace {

// The length is given explicitly, so the view's size does not depend on where a terminating zero
// byte falls.
constexpr std::string_view pngSignature{"\x89PNG\r\n\x1a\n", 8};
// Every image list stream starts with these four bytes; the decoder and the encoder both use them.
constexpr std::string_view streamMagic{"KIL1"};

// Reads little-endian numbers, remembering where a failure happened.
class Reader {
public:
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}
    std::size_t Offset() const { return m_pos; }
    std::size_t Left() const { return m_bytes.size() - m_pos; }
    // Reads width bytes, lowest first: bytes 0x10 0x00 give 16. On short input it returns false
    // without moving, so Offset() still points at the field that failed.
    bool Number(std::size_t width, std::uint32_t& out) {
        if (Left() < width)
            return false;
        out = 0;
        for (std::size_t i = 0; i < width; ++i)
            out |= static_cast<std::uint32_t>(static_cast<unsigned char>(m_bytes[m_pos + i]))
                   << (8 * i);
        m_pos += width;
        return true;
    }
    // No bounds check of its own: callers make sure Left() covers n first, and substr itself would
    // stop at the end.
    std::string_view Take(std::size_t n) {
        std::string_view out = m_bytes.substr(m_pos, n);
        m_pos += n;
        return out;
    }

private:
    std::string_view m_bytes;
    std::size_t m_pos = 0;
};

// The result carries only Error and the byte Offset where reading stopped; its Data stays default.
TImageStreamResult failure(std::string_view why, std::size_t offset) {
    TImageStreamResult r;
    r.Error = AnsiString(why);
    r.Offset = offset;
    return r;
}

// The inverse of Reader::Number: 300 with width 2 appends 0x2C and then 0x01.
void putNumber(std::string& out, std::uint32_t v, int width) {
    for (int i = 0; i < width; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

} // namespace

// Only the leading bytes are checked; the rest of the data is not validated here.
TImageFormat ImageFormatOf(std::string_view bytes) {
    if (bytes.size() >= pngSignature.size() && bytes.substr(0, pngSignature.size()) == pngSignature)
        return TImageFormat::Png;
    // A bitmap file header is 14 bytes, followed by at least a 12-byte core header.
    if (bytes.size() >= 26 && bytes[0] == 'B' && bytes[1] == 'M')
        return TImageFormat::Bmp;
    // Anything else, including empty input, is Unknown.
    return TImageFormat::Unknown;
}

TImageStreamResult DecodeImageListStream(std::string_view bytes) {
    Reader in(bytes);
    // On input shorter than four bytes, substr gives a shorter view that cannot match, so the
    // failure is reported at offset 0.
    if (bytes.substr(0, streamMagic.size()) != streamMagic)
        return failure("Not an image list stream (KIL1 expected)", 0);
    in.Take(streamMagic.size());
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t count = 0;
    // at marks the start of the header: width is at at, height at at + 2 and count at at + 4,
    // which is where each range error points.
    std::size_t at = in.Offset();
    if (!in.Number(2, width) || !in.Number(2, height) || !in.Number(2, count))
        return failure("Image list header is cut short", in.Offset());
    if (width < 1 || width > MaxImageListSide || height < 1 || height > MaxImageListSide)
        return failure("Image size out of range (1..256)", at);
    if (count > MaxImageListCount)
        return failure("Too many images (at most 1024)", at + 4);
    TImageStreamResult r;
    r.Data.Width = static_cast<int>(width);
    r.Data.Height = static_cast<int>(height);
    for (std::uint32_t i = 0; i < count; ++i) {
        // at is the start of this entry's 4-byte length, so at + 4 is the first byte of the image
        // itself.
        at = in.Offset();
        std::uint32_t length = 0;
        if (!in.Number(4, length))
            return failure("Image length is cut short", at);
        if (length < 8 || length > MaxImageBytes)
            return failure("Image length out of range", at);
        // Checked before Take, so Take never runs past the end of the input.
        if (length > in.Left())
            return failure("Image data is cut short", in.Offset());
        std::string_view image = in.Take(length);
        if (ImageFormatOf(image) == TImageFormat::Unknown)
            return failure("Image is neither PNG nor BMP", at + 4);
        // The view points into the caller's buffer; storing it as a string gives the result its
        // own copy.
        r.Data.Images.emplace_back(image);
    }
    // Trailing bytes reject the whole stream rather than being ignored.
    if (in.Left() != 0)
        return failure("Unexpected bytes after the last image", in.Offset());
    return r;
}

// Applies the same side, count, length and format limits that DecodeImageListStream checks, but
// throws instead of returning an error, so anything it writes passes those checks on reading.
std::string EncodeImageListStream(const TImageListData& data) {
    if (data.Width < 1 || data.Width > MaxImageListSide || data.Height < 1 ||
        data.Height > MaxImageListSide || data.Images.size() > MaxImageListCount)
        throw EInvalidGraphic("Image list out of the stream's limits");
    std::string out(streamMagic);
    // The limits were checked above, so the casts to the 2-byte fields keep their values.
    putNumber(out, static_cast<std::uint32_t>(data.Width), 2);
    putNumber(out, static_cast<std::uint32_t>(data.Height), 2);
    putNumber(out, static_cast<std::uint32_t>(data.Images.size()), 2);
    for (const std::string& image : data.Images) {
        if (image.size() < 8 || image.size() > MaxImageBytes ||
            ImageFormatOf(image) == TImageFormat::Unknown)
            throw EInvalidGraphic("Image is neither PNG nor BMP");
        putNumber(out, static_cast<std::uint32_t>(image.size()), 4);
        out += image;
    }
    return out;
}

} // namespace rt
