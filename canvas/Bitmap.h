// Bitmap: a 32-bit pixel surface that the raster canvas draws on and the window and image files
// share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "canvas/Canvas.h"

namespace canvas {

// The stored form of a colour: 0xFFRRGGBB, the word Qt's QImage::Format_RGB32 and Cairo's
// CAIRO_FORMAT_RGB24 use, so either can wrap a Bitmap's memory without copying.
constexpr std::uint32_t ToPixel(Color c) {
  return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

// The colour ($00BBGGRR) of a stored pixel word.
constexpr Color ToColor(std::uint32_t pixel) {
  return ((pixel & 0xFFu) << 16) | (pixel & 0xFF00u) | ((pixel >> 16) & 0xFFu);
}

namespace detail {

// Four adjacent stores, which the compiler merges into one 16-byte store.
inline void StoreFour(std::uint32_t* p, std::uint32_t pixel) {
  p[0] = pixel;
  p[1] = pixel;
  p[2] = pixel;
  p[3] = pixel;
}

// Stores `pixel` n times from p, in 16-byte blocks, ending with one block that overlaps the
// previous ones rather than a loop of single stores. At -O2 the compiler leaves std::fill one
// word at a time, several times slower on the short spans shapes are made of.
inline void FillPixels(std::uint32_t* p, std::size_t n, std::uint32_t pixel) {
  if (n < 4) {
    for (std::size_t i = 0; i < n; ++i) p[i] = pixel;
    return;
  }
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    StoreFour(p + i, pixel);
    StoreFour(p + i + 4, pixel);
  }
  if (i + 4 <= n) {
    StoreFour(p + i, pixel);
    i += 4;
  }
  if (i < n) StoreFour(p + n - 4, pixel);
}

}  // namespace detail

// Width × height pixels, rows top-down with no padding, each pixel one ToPixel() word.
class Bitmap {
 public:
  // The image file readers accept the same limits, so every image they return fits in a Bitmap.
  static constexpr std::int32_t MaxSide = 65535;
  static constexpr std::int64_t MaxPixels = std::int64_t{1} << 28;

  Bitmap() = default;
  // Throws std::invalid_argument when a side is negative or the size exceeds MaxSide / MaxPixels.
  Bitmap(std::int32_t width, std::int32_t height, Color fill = 0xFFFFFF);

  Bitmap(const Bitmap&) = default;
  Bitmap& operator=(const Bitmap&) = default;
  // A moved-from bitmap is empty (0 × 0).
  Bitmap(Bitmap&& other) noexcept;
  Bitmap& operator=(Bitmap&& other) noexcept;

  std::int32_t Width() const { return Width_; }
  std::int32_t Height() const { return Height_; }
  bool Empty() const { return Width_ == 0 || Height_ == 0; }
  bool Contains(std::int32_t x, std::int32_t y) const {
    return x >= 0 && y >= 0 && x < Width_ && y < Height_;
  }

  // Throw std::out_of_range outside the surface.
  Color Pixel(std::int32_t x, std::int32_t y) const;
  void SetPixel(std::int32_t x, std::int32_t y, Color c);

  void Fill(Color c);
  // Keeps the pixels of the overlapping top-left part; new pixels get `fill`. Validates as the
  // constructor does.
  void Resize(std::int32_t width, std::int32_t height, Color fill = 0xFFFFFF);

  std::uint32_t* Data() { return Pixels_.data(); }
  const std::uint32_t* Data() const { return Pixels_.data(); }
  // Unchecked: y must lie in 0..Height()-1.
  std::uint32_t* Row(std::int32_t y) {
    return Pixels_.data() + std::size_t(y) * std::size_t(Width_);
  }
  const std::uint32_t* Row(std::int32_t y) const {
    return Pixels_.data() + std::size_t(y) * std::size_t(Width_);
  }
  // Bytes from one row to the next.
  std::int32_t Stride() const { return Width_ * 4; }

  friend bool operator==(const Bitmap& a, const Bitmap& b) {
    return a.Width_ == b.Width_ && a.Height_ == b.Height_ && a.Pixels_ == b.Pixels_;
  }

 private:
  std::int32_t Width_ = 0;
  std::int32_t Height_ = 0;
  std::vector<std::uint32_t> Pixels_;
};

}  // namespace canvas
