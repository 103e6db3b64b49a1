// Test helpers: painting a small bitmap and showing it as a grid of characters.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "canvas/Bitmap.h"
#include "canvas/RasterCanvas.h"

namespace engraving::testing {

constexpr canvas::Color kPaper = 0xFFFFFF;
constexpr canvas::Color kPen = 0x0000FF;    // red
constexpr canvas::Color kBrush = 0x008000;  // green

// '.' paper, '#' pen, 'o' brush, '?' any other colour; rows joined by '\n'.
inline std::string Grid(const canvas::Bitmap& bitmap) {
  std::string out;
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    if (y > 0) out += '\n';
    for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
      const canvas::Color c = bitmap.Pixel(x, y);
      out += c == kPaper ? '.' : c == kPen ? '#' : c == kBrush ? 'o' : '?';
    }
  }
  return out;
}

inline std::string Rows(std::initializer_list<std::string_view> rows) {
  std::string out;
  for (std::string_view row : rows) {
    if (!out.empty()) out += '\n';
    out += row;
  }
  return out;
}

// A width × height paper bitmap painted by `draw` with the test pen and brush.
inline canvas::Bitmap Paint(std::int32_t width, std::int32_t height,
                            const std::function<void(canvas::RasterCanvas&)>& draw) {
  canvas::Bitmap bitmap(width, height, kPaper);
  canvas::RasterCanvas raster(bitmap);
  raster.SetPenColor(kPen);
  raster.SetBrushColor(kBrush);
  draw(raster);
  return bitmap;
}

}  // namespace engraving::testing
