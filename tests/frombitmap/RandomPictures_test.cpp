// Seeded random blobs: every conversion ends, and what it writes loads back.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "frombitmap/FromBitmap.h"
#include "frombitmap/Polygon.h"
#include "tests/support/Pictures.h"

namespace engraving::testing {
namespace {

using namespace frombitmap;

// Noise smoothed by a few rounds of majority voting: blobs with holes, pinches, thin necks and
// single pixels, the outlines a converter meets in scans.
BitMask RandomBlobs(std::mt19937& random, int w, int h, double density, int rounds) {
  BitMask m(w, h);
  std::bernoulli_distribution ink(density);
  for (auto& b : m.Bits) b = ink(random);
  for (int r = 0; r < rounds; ++r) {
    BitMask next = m;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        int count = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) count += m(x + dx, y + dy);
        next.At(x, y) = count >= 5;
      }
    m = std::move(next);
  }
  return m;
}

TEST(FromBitmapRandom, EveryConversionEndsAndLoadsBack) {
  std::mt19937 random(20240611);
  for (int trial = 0; trial < 40; ++trial) {
    SCOPED_TRACE(trial);
    const int w = 16 + int(random() % 48), h = 16 + int(random() % 48);
    const double density = 0.35 + 0.3 * double(random() % 100) / 100;
    const BitMask picture = RandomBlobs(random, w, h, density, int(random() % 4));
    ConvertOptions options;
    options.Tolerance = 0.3 + double(random() % 100) / 50;
    options.PenCompensation = true;  // painted back by the aliased renderer below
    const ConvertResult result = ConvertMask(picture, options);
    std::ostringstream out;
    ASSERT_NO_THROW(WriteEngravingRecords(out, result.Records, "random"));
    std::istringstream in(out.str());
    const EngravingRecords back = ReadEngravingRecords(in, "random");
    EXPECT_EQ(back.Curves.size(), result.Records.Curves.size());
    for (const CircleRecord& c : back.Circles) {
      EXPECT_TRUE(std::isfinite(c.X) && std::isfinite(c.Y) && std::isfinite(c.R));
      EXPECT_GE(c.R, 0);
    }
    // Wrong pixels stay near the outline: the conversion loses no piece and invents none.
    const auto a = Compare(picture, Painted(Render(result.Records, w, h)));
    EXPECT_LE(a.FarthestWrong, options.Tolerance + 1.0) << a.Wrong << " wrong";
  }
}

// Simplified outlines that clash somewhere give way to their pixel edges only there, so almost
// every shape keeps its simplified polygons, and the sets stay valid for the Voronoi builder.
TEST(FromBitmapRandom, PolygonsStayValidAndRarelyFallBackToPixelEdges) {
  std::mt19937 random(5);
  std::size_t shapes = 0, pixelRings = 0;
  for (int trial = 0; trial < 100; ++trial) {
    const BitMask picture = RandomBlobs(random, 64, 64, 0.5, 1 + trial % 4);
    for (const Shape& shape : TraceShapes(picture, 0, 0, 64)) {
      bool simplified = true;
      const std::vector<IRing> rings = ShapePolygons(shape, &simplified);
      EXPECT_TRUE(IsSimpleSet(rings)) << "trial " << trial;
      ++shapes;
      pixelRings += simplified ? 0 : 1;
    }
  }
  ASSERT_GT(shapes, 1000u);
  // Only the clashing edges give way: taking a whole ring as pixel edges on any clash would
  // leave several times this share of shapes unsimplified.
  EXPECT_LE(double(pixelRings), 0.005 * double(shapes)) << pixelRings << " of " << shapes;
}

}  // namespace
}  // namespace engraving::testing
