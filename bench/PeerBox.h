// The box of an integer ellipse or arc call, as the peer canvases of the benchmarks draw it.
#pragma once

#include <algorithm>
#include <cstdint>

namespace bench {

// The box's left, top, width and height, whatever the order of its two corners.
struct Box {
  Box(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2)
      : L(std::min(x1, x2)),
        T(std::min(y1, y2)),
        W(double(std::max(x1, x2)) - L),
        H(double(std::max(y1, y2)) - T) {}
  double L, T, W, H;

  // The offset of (x, y) from the centre in units of the box's width and height, screen y down:
  // the direction of the ray that meets the inscribed ellipse at the parametric angle of (x, y).
  double Dx(std::int32_t x) const { return (x - (L + W / 2)) / W; }
  double Dy(std::int32_t y) const { return (y - (T + H / 2)) / H; }
};

}  // namespace bench
