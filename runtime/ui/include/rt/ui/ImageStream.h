#pragma once
// Image bytes as the runtime keeps them (PNG or BMP files, decoded only by the window system)
// and the stream format of an image list's "Bitmap = {...}" layout data.
//
// The image-list stream ("KIL1"), all numbers little-endian:
//     4 bytes  "KIL1"
//     u16      image width   (1..256)
//     u16      image height  (1..256)
//     u16      image count   (0..1024)
//     count x  { u32 length (8..4 MiB), length bytes of one PNG or BMP file }
// Nothing may follow the last image. A stream that breaks any of these rules is refused with
// a reason and the offset of the offending byte.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "rt/Exceptions.h"
#include "rt/Types.h"

namespace rt {

// Image data the runtime cannot use (not a PNG or BMP file, or one the window system cannot
// decode).
RT_DECLARE_EXCEPTION(EInvalidGraphic, Exception);

enum class TImageFormat { Unknown, Png, Bmp };

// The file format the bytes start with.
TImageFormat ImageFormatOf(std::string_view bytes);

// The images of an image list as the stream holds them.
struct TImageListData {
    int Width = 16;
    int Height = 16;
    std::vector<std::string> Images;
};

// The outcome of decoding a stream: Data on success, else Error and the byte Offset.
struct TImageStreamResult {
    TImageListData Data;
    AnsiString Error;
    std::size_t Offset = 0;
    explicit operator bool() const { return Error.empty(); }
};

constexpr int MaxImageListSide = 256;
constexpr int MaxImageListCount = 1024;
constexpr std::size_t MaxImageBytes = 4u << 20;

TImageStreamResult DecodeImageListStream(std::string_view bytes);
// The stream of data; EInvalidGraphic when data breaks the format's limits.
std::string EncodeImageListStream(const TImageListData& data);

} // namespace rt
