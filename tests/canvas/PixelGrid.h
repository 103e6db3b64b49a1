// Test helpers: painting a small bitmap and showing it as a grid of characters.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "canvas/Bitmap.h"
#include "canvas/RasterCanvas.h"

namespace canvas::test {

constexpr Color kPaper = 0xFFFFFF;
constexpr Color kPen = 0x0000FF;    // red
constexpr Color kBrush = 0x008000;  // green

// '.' paper, '#' pen, 'o' brush, '?' any other colour; rows joined by '\n'.
inline std::string Grid(const Bitmap& bitmap) {
  std::string out;
  for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
    if (y > 0) out += '\n';
    for (std::int32_t x = 0; x < bitmap.Width(); ++x) {
      const Color c = bitmap.Pixel(x, y);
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
inline Bitmap Paint(std::int32_t width, std::int32_t height,
                    const std::function<void(RasterCanvas&)>& draw) {
  Bitmap bitmap(width, height, kPaper);
  RasterCanvas canvas(bitmap);
  canvas.SetPenColor(kPen);
  canvas.SetBrushColor(kBrush);
  draw(canvas);
  return bitmap;
}

}  // namespace canvas::test
