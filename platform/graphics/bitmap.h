// A 24-bit RGB picture in memory, rows top to bottom.
#ifndef DORVESTA_PLATFORM_GRAPHICS_BITMAP_H_
#define DORVESTA_PLATFORM_GRAPHICS_BITMAP_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/color.h"

namespace dorvesta {

// Bytes made without a value are left as allocated, not zeroed: a picture
// that is about to be painted whole need not be written once more before.
// (A value given is constructed as std::allocator would.)
template <typename T>
class UnfilledAllocator : public std::allocator<T> {
 public:
  UnfilledAllocator() = default;
  template <typename U>
  UnfilledAllocator(const UnfilledAllocator<U>&) noexcept {}

  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
};

class Bitmap {
 public:
  // For Bitmap(width, height, kUnfilled): the caller writes every pixel.
  enum Unfilled { kUnfilled };

  Bitmap() = default;
  Bitmap(int width, int height, Rgb fill = kWhite)
      : width_(width),
        height_(height),
        pixels_(static_cast<std::size_t>(width) * height * 3, fill.r) {
    // A grey (the usual case) is set in one pass above.
    if (fill.g == fill.r && fill.b == fill.r) return;
    for (std::uint8_t* p = pixels_.data(); p != pixels_.data() + pixels_.size(); p += 3) {
      p[1] = fill.g, p[2] = fill.b;
    }
  }
  Bitmap(int width, int height, Unfilled)
      : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height * 3) {}

  int width() const { return width_; }
  int height() const { return height_; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  // REQUIRES: Contains(x, y).
  Rgb At(int x, int y) const {
    const std::size_t i = Index(x, y);
    return {pixels_[i], pixels_[i + 1], pixels_[i + 2]};
  }
  void Set(int x, int y, Rgb color) {
    const std::size_t i = Index(x, y);
    pixels_[i] = color.r, pixels_[i + 1] = color.g, pixels_[i + 2] = color.b;
  }

  // Raw RGB bytes, 3 per pixel, width * 3 bytes per row.
  using Bytes = std::vector<std::uint8_t, UnfilledAllocator<std::uint8_t>>;
  const Bytes& bytes() const { return pixels_; }
  Bytes& bytes() { return pixels_; }

 private:
  std::size_t Index(int x, int y) const { return (static_cast<std::size_t>(y) * width_ + x) * 3; }
  int width_ = 0, height_ = 0;
  Bytes pixels_;
};

}  // namespace dorvesta

#endif  // DORVESTA_PLATFORM_GRAPHICS_BITMAP_H_
