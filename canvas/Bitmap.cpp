/*
 * Keeps a surface's size and its pixel words in step: Pixels_ has exactly Width_ times Height_
 * entries, which the arithmetic in Row() relies on. Construction and Resize go through CheckSize
 * before any member changes, and the moves empty their source. Pixel and SetPixel check the
 * coordinates, then convert between Color and the stored word.
 */
#include "canvas/Bitmap.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace canvas {

namespace {

// The product is taken in 64 bits because two legal sides can overflow 32: 65535 x 65535 is
// 4,294,836,225. A 20000 x 20000 request passes the side test but fails on area.
void CheckSize(std::int32_t width, std::int32_t height) {
  if (width < 0 || height < 0 || width > Bitmap::MaxSide || height > Bitmap::MaxSide ||
      std::int64_t{width} * height > Bitmap::MaxPixels) {
    throw std::invalid_argument("bitmap size " + std::to_string(width) + " x " +
                                std::to_string(height) + " is out of range");
  }
}

}  // namespace

Bitmap::Bitmap(std::int32_t width, std::int32_t height, Color fill) {
  CheckSize(width, height);
  Width_ = width;
  Height_ = height;
  Pixels_.assign(std::size_t(width) * std::size_t(height), ToPixel(fill));
}

Bitmap::Bitmap(Bitmap&& other) noexcept
    : Width_(std::exchange(other.Width_, 0)),
      Height_(std::exchange(other.Height_, 0)),
      Pixels_(std::move(other.Pixels_)) {
  other.Pixels_.clear();
}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
  if (this != &other) {
    Width_ = std::exchange(other.Width_, 0);
    Height_ = std::exchange(other.Height_, 0);
    Pixels_ = std::move(other.Pixels_);
    other.Pixels_.clear();
  }
  return *this;
}

Color Bitmap::Pixel(std::int32_t x, std::int32_t y) const {
  if (!Contains(x, y)) {
    throw std::out_of_range("pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                            ") is outside the bitmap");
  }
  return ToColor(Row(y)[x]);
}

void Bitmap::SetPixel(std::int32_t x, std::int32_t y, Color c) {
  if (!Contains(x, y)) {
    throw std::out_of_range("pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                            ") is outside the bitmap");
  }
  Row(y)[x] = ToPixel(c);
}

void Bitmap::Fill(Color c) { detail::FillPixels(Pixels_.data(), Pixels_.size(), ToPixel(c)); }

void Bitmap::Resize(std::int32_t width, std::int32_t height, Color fill) {
  CheckSize(width, height);
  if (width == Width_ && height == Height_) return;
  // A failed allocation here leaves the bitmap as it was.
  std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height), ToPixel(fill));
  const std::int32_t keepW = std::min(width, Width_);
  const std::int32_t keepH = std::min(height, Height_);
  for (std::int32_t y = 0; y < keepH; ++y) {
    // Row() still steps by the old Width_, so the members are updated only after the copy.
    std::copy_n(Row(y), keepW, pixels.data() + std::size_t(y) * std::size_t(width));
  }
  Width_ = width;
  Height_ = height;
  Pixels_ = std::move(pixels);
}

}  // namespace canvas
