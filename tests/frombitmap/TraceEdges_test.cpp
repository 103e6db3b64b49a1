// The tracer against the pixels: on seeded random masks of every width (the scan skips columns
// eight at a time), every pixel edge between figure and background lies on exactly one traced
// ring, and no traced ring runs along any other edge.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <tuple>

#include "frombitmap/Outline.h"

namespace engraving::testing {
namespace {

using namespace frombitmap;

// A unit edge by its lower-left corner in model coordinates and whether it runs along x.
using Edge = std::tuple<std::int32_t, std::int32_t, bool>;

Edge EdgeOf(IPoint a, IPoint b) { return {std::min(a.X, b.X), std::min(a.Y, b.Y), a.Y == b.Y}; }

struct MaskCase {
  const char* Name;
  double Density;  // chance of a figure pixel
  bool FullRows;   // first and last rows all figure, so edges lie on the mask's border
};

const MaskCase Cases[] = {
    {"sparse", 0.05, false}, {"half", 0.5, false}, {"dense", 0.95, false}, {"bordered", 0.3, true}};

TEST(FromBitmapTraceEdges, EveryBoundaryEdgeLiesOnOneRing) {
  std::mt19937 random(20261224);
  for (const MaskCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    for (int trial = 0; trial < 40; ++trial) {
      const int w = 1 + int(random() % 37), h = 1 + int(random() % 23);
      SCOPED_TRACE(::testing::Message() << "trial " << trial << ", " << w << " x " << h);
      BitMask mask(w, h);
      std::bernoulli_distribution ink(c.Density);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          mask.At(x, y) = (c.FullRows && (y == 0 || y == h - 1)) || ink(random) ? 1 : 0;
      // Long blank and full stretches, which the scan skips.
      if (trial % 2 && h > 2)
        for (int x = 0; x < w; ++x) mask.At(x, h / 2) = std::uint8_t(trial % 4 == 1);
      auto at = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && mask.At(x, y) != 0;
      };
      std::map<Edge, int> expected, traced;
      for (int y = 0; y <= h; ++y)
        for (int x = 0; x <= w; ++x) {
          if (x < w && at(x, y - 1) != at(x, y)) expected[Edge{x, h - y, true}] = 1;
          if (y < h && at(x - 1, y) != at(x, y)) expected[Edge{x, h - y - 1, false}] = 1;
        }
      std::int64_t pixels = 0;
      auto add = [&](const Ring& ring) {
        const std::size_t n = ring.Points.size();
        for (std::size_t i = 0; i < n; ++i)
          ++traced[EdgeOf(ring.Points[i], ring.Points[(i + 1) % n])];
      };
      for (const Shape& s : TraceShapes(mask, 0, 0, h)) {
        add(s.Outer);
        for (const Ring& hole : s.Holes) add(hole);
        pixels += s.Pixels;
      }
      EXPECT_EQ(traced, expected);
      std::int64_t figure = 0;
      for (const std::uint8_t b : mask.Bits) figure += b != 0;
      EXPECT_EQ(pixels, figure);
    }
  }
}

}  // namespace
}  // namespace engraving::testing
