// JPEG pictures: encoding the view's pictures, decoding them for resizing,
// and the nearest-pixel scaling used between the two.
#ifndef DORVESTA_PLATFORM_GRAPHICS_JPEG_H_
#define DORVESTA_PLATFORM_GRAPHICS_JPEG_H_

#include <string>
#include <string_view>

#include "platform/base/status.h"
#include "platform/graphics/bitmap.h"

namespace dorvesta {

// The quality every picture of the system is saved with.
constexpr int kJpegQuality = 90;

// A baseline (not progressive) 24-bit colour JPEG of `bitmap`, at `quality`
// (1 to 100). Fails with kInvalid for an empty bitmap or a quality out of
// range, and with kInternal when the codec reports an error.
Result<std::string> EncodeJpeg(const Bitmap& bitmap, int quality);

// The picture held in JPEG `bytes`, as 24-bit RGB (grey pictures are
// widened). Fails with kCorrupt when the bytes are not a readable JPEG or
// announce a picture too large to hold.
Result<Bitmap> DecodeJpeg(std::string_view bytes);

// `source` stretched to width x height by nearest pixel: rows and columns are
// dropped or repeated, colours are never mixed. A width or height of 0 or
// below gives an empty bitmap.
Bitmap ScaleNearest(const Bitmap& source, int width, int height);

}  // namespace dorvesta

#endif  // DORVESTA_PLATFORM_GRAPHICS_JPEG_H_
