/*
 * Gives blended edge pixels back to one of the two clusters they mix. For each pixel UnmixBlends
 * gathers the distinct clusters in the 3 by 3 square around it, and Mix measures how near each
 * pair's blends come to the original colour. The best pair wins only if it beats the pixel's own
 * cluster. Both pictures must have the same size, since one index serves both.
 */
#include "frombitmap/Blends.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace engraving::frombitmap::detail {

namespace {

struct Rgb {
  double R, G, B;
};

Rgb ToRgb(std::uint32_t c) {
  return {double(c & 0xFF), double((c >> 8) & 0xFF), double((c >> 16) & 0xFF)};
}

double Distance2(Rgb a, Rgb b) {
  return (a.R - b.R) * (a.R - b.R) + (a.G - b.G) * (a.G - b.G) + (a.B - b.B) * (a.B - b.B);
}

// The share of A in the mix of A and B nearest to C, and that mix's squared distance from C.
std::pair<double, double> Mix(Rgb c, Rgb a, Rgb b) {
  // Projects C onto the line from B to A and clamps to its ends: grey 51 between white A and black
  // B gives a share of 0.2. Equal colours leave no line, and the share is 1.
  const Rgb d{a.R - b.R, a.G - b.G, a.B - b.B};
  const double len2 = d.R * d.R + d.G * d.G + d.B * d.B;
  const double share =
      len2 > 0
          ? std::clamp(((c.R - b.R) * d.R + (c.G - b.G) * d.G + (c.B - b.B) * d.B) / len2, 0.0, 1.0)
          : 1.0;
  const Rgb m{b.R + share * d.R, b.G + share * d.G, b.B + share * d.B};
  return {share, Distance2(c, m)};
}

}  // namespace

void UnmixBlends(ColourKeys& clustered, const ColourKeys& original) {
  const int w = clustered.Width, h = clustered.Height;
  // Neighbours are read from this copy, so pixels already changed do not affect later ones.
  const ColourKeys before = clustered;
  std::array<std::uint32_t, 9> around{};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::size_t i = std::size_t(y) * w + x;
      const std::uint32_t own = before.Keys[i];
      if (own == NoRegion) continue;
      std::size_t n = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int u = x + dx, v = y + dy;
          if (u < 0 || v < 0 || u >= w || v >= h) continue;
          const std::uint32_t k = before.Keys[std::size_t(v) * w + u];
          if (k != NoRegion &&
              std::find(around.begin(), around.begin() + n, k) == around.begin() + n)
            around[n++] = k;
        }
      const Rgb c = ToRgb(original.Keys[i]);
      double best = Distance2(c, ToRgb(own));
      for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = a + 1; b < n; ++b) {
          const auto [share, off] = Mix(c, ToRgb(around[a]), ToRgb(around[b]));
          // A tie keeps the earlier choice, at first the pixel's own cluster.
          if (off >= best) continue;
          best = off;
          clustered.Keys[i] = share >= 0.5 ? around[a] : around[b];
        }
    }
}

}  // namespace engraving::frombitmap::detail
