// The nudge of circles for the aliased renderer, each nudge's touch points reused from the
// parts they share, against the search that works every nudge out afresh: the same circles, bit
// for bit, on seeded random figures of caps, junctions, tiny and wide circles.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>

#include "frombitmap/Rounding.h"

namespace engraving::testing {
namespace {

using frombitmap::detail::NudgeForRounding;

// Random circles at pixel scale joined by straight and bent curves; some circles end one
// curve, some several, some none.
EngravingRecords RandomFigure(std::mt19937& random) {
  std::uniform_real_distribution<float> at(0, 60), radius(0.05f, 8), fine(-0.5f, 0.5f);
  EngravingRecords r;
  const std::size_t circles = 2 + random() % 30;
  for (std::size_t i = 0; i < circles; ++i) {
    // Some circles on the pixel grid, where rounding ties are most likely.
    const bool grid = random() % 3 == 0;
    const float x = grid ? float(int(at(random))) : at(random);
    const float y = grid ? float(int(at(random))) + 0.5f : at(random);
    r.Circles.push_back({x, y, grid ? float(1 + random() % 4) : radius(random)});
  }
  auto index = [&] { return std::uint16_t(random() % circles); };
  for (std::size_t k = 0, curves = random() % 25; k < curves; ++k) {
    CurveRecord c{0, {index(), index()}};
    if (random() % 2) c.Discs.insert(c.Discs.begin() + 1, index());
    r.Curves.push_back(c);
  }
  return r;
}

TEST(FromBitmapNudge, SharedTouchPartsGiveTheCirclesOfTheFullSearch) {
  std::mt19937 random(20261221);
  std::size_t moved = 0;
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE(trial);
    const EngravingRecords figure = RandomFigure(random);
    EngravingRecords fast = figure, reference = figure;
    NudgeForRounding(fast, false);
    NudgeForRounding(reference, true);
    ASSERT_EQ(fast.Circles.size(), reference.Circles.size());
    for (std::size_t i = 0; i < fast.Circles.size(); ++i) {
      const CircleRecord &f = fast.Circles[i], &e = reference.Circles[i];
      EXPECT_EQ(std::bit_cast<std::uint32_t>(f.X), std::bit_cast<std::uint32_t>(e.X)) << i;
      EXPECT_EQ(std::bit_cast<std::uint32_t>(f.Y), std::bit_cast<std::uint32_t>(e.Y)) << i;
      EXPECT_EQ(std::bit_cast<std::uint32_t>(f.R), std::bit_cast<std::uint32_t>(e.R)) << i;
      const CircleRecord& before = figure.Circles[i];
      moved += before.X != e.X || before.Y != e.Y || before.R != e.R ? 1 : 0;
    }
  }
  EXPECT_GT(moved, 500u);  // the figures must have had circles to nudge
}

}  // namespace
}  // namespace engraving::testing
