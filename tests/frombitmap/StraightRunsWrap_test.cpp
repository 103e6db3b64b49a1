// Straight runs that wrap round a ring's first point: the fast search reads the ring unrolled,
// so a run is the same whichever point the ring starts from. Checked on seeded random slanted
// bars and blobs, each ring read from random starts, against the point-by-point reference.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "frombitmap/Polygon.h"
#include "tests/support/Pictures.h"

namespace engraving::testing {
namespace {

using namespace frombitmap;

// The ring's points read from point `start` on.
std::vector<IPoint> FromStart(const std::vector<IPoint>& ring, std::size_t start) {
  std::vector<IPoint> out(ring.begin() + std::ptrdiff_t(start), ring.end());
  out.insert(out.end(), ring.begin(), ring.begin() + std::ptrdiff_t(start));
  return out;
}

// For each ring of the mask and a few random starts: the fast runs equal the reference's, and
// equal the runs of the ring read from its own first point, shifted.
void ExpectRunsFollowTheStart(const BitMask& mask, std::mt19937& random) {
  for (Shape& shape : TraceShapes(mask, 0, 0, mask.Height)) {
    std::vector<Ring> rings{std::move(shape.Outer)};
    for (Ring& h : shape.Holes) rings.push_back(std::move(h));
    for (const Ring& ring : rings) {
      const std::vector<int> runs = detail::StraightRuns(ring.Points);
      const std::size_t n = ring.Points.size();
      for (int k = 0; k < 3; ++k) {
        const std::size_t start = random() % n;
        SCOPED_TRACE(::testing::Message() << "ring of " << n << " points from " << start);
        const std::vector<IPoint> moved = FromStart(ring.Points, start);
        const std::vector<int> fast = detail::StraightRuns(moved);
        EXPECT_EQ(fast, detail::StraightRunsReference(moved));
        std::vector<int> shifted(n);
        for (std::size_t i = 0; i < n; ++i) shifted[i] = runs[(i + start) % n];
        EXPECT_EQ(fast, shifted);
      }
    }
  }
}

TEST(FromBitmapStraightRunsWrap, RunsDoNotDependOnTheRingsFirstPoint) {
  std::mt19937 random(20261221);
  auto uniform = [&](double lo, double hi) { return lo + (hi - lo) * (random() / 4294967296.0); };
  for (int trial = 0; trial < 120; ++trial) {
    SCOPED_TRACE(trial);
    const int w = 20 + int(random() % 100), h = 20 + int(random() % 100);
    const double cx = w / 2.0, cy = h / 2.0, angle = uniform(0, M_PI);
    const double ux = std::cos(angle), uy = std::sin(angle);
    BitMask mask;
    if (trial % 2 == 0) {
      // A slanted bar: long digitised straight sides, some of them as thin as a pixel.
      const double halfLength = uniform(0.3, 0.5) * std::min(w, h), halfWidth = uniform(0.4, 6);
      mask = Draw(w, h, [&](double x, double y) {
        const double along = (x - cx) * ux + (y - cy) * uy, across = (y - cy) * ux - (x - cx) * uy;
        return std::abs(along) < halfLength && std::abs(across) < halfWidth;
      });
    } else {
      // A wobbly blob with a hole: curved runs of every length.
      const double r = uniform(0.25, 0.45) * std::min(w, h), wobble = uniform(0, 0.3);
      const int lobes = 2 + int(random() % 6);
      mask = Draw(w, h, [&](double x, double y) {
        const double d = std::hypot(x - cx, y - cy), a = std::atan2(y - cy, x - cx);
        return d < r * (1 + wobble * std::sin(lobes * a + angle)) && d > 0.3 * r;
      });
    }
    ExpectRunsFollowTheStart(mask, random);
  }
}

}  // namespace
}  // namespace engraving::testing
