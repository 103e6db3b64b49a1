// Long outlines: the straight runs that simplification starts from, found stretch by stretch,
// against the point-by-point reference, on seeded random blobs and on long thin figures.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "frombitmap/Polygon.h"
#include "tests/support/Pictures.h"

namespace engraving::testing {
namespace {

using namespace frombitmap;

// Every ring of the mask's shapes, outer rings and holes.
std::vector<Ring> Rings(const BitMask& mask) {
  std::vector<Ring> rings;
  for (Shape& s : TraceShapes(mask, 0, 0, mask.Height)) {
    rings.push_back(std::move(s.Outer));
    for (Ring& h : s.Holes) rings.push_back(std::move(h));
  }
  return rings;
}

void ExpectRunsAgree(const BitMask& mask) {
  for (const Ring& ring : Rings(mask)) {
    SCOPED_TRACE(::testing::Message() << "ring of " << ring.Points.size() << " points");
    EXPECT_EQ(detail::StraightRuns(ring.Points), detail::StraightRunsReference(ring.Points));
  }
}

TEST(FromBitmapLongOutline, StraightRunsMatchTheReferenceOnRandomShapes) {
  std::mt19937 random(20261221);
  for (int trial = 0; trial < 200; ++trial) {
    SCOPED_TRACE(trial);
    const int w = 4 + int(random() % 60), h = 4 + int(random() % 60);
    // Sparse noise gives small rings of every kind; dense noise with holes long ragged ones.
    std::bernoulli_distribution ink(0.2 + 0.6 * double(random() % 100) / 100);
    BitMask m(w, h);
    for (auto& b : m.Bits) b = ink(random);
    ExpectRunsAgree(m);
  }
}

TEST(FromBitmapLongOutline, StraightRunsMatchTheReferenceOnLongThinFigures) {
  // Lines of every slope, thin and thick, and long bars: the runs that go far.
  const struct {
    const char* Name;
    int Width, Height;
    std::function<bool(double, double)> Inside;
  } cases[] = {
      {"horizontal line", 300, 1, [](double, double) { return true; }},
      {"vertical line", 1, 300, [](double, double) { return true; }},
      {"bar", 300, 7, [](double, double y) { return y > 2 && y < 5; }},
      {"shallow stroke", 300, 40,
       [](double x, double y) { return std::abs(y - 5 - 0.1 * x) < 0.8; }},
      {"steep stroke", 40, 300, [](double x, double y) { return std::abs(x - 5 - 0.1 * y) < 1.5; }},
      {"diagonal", 200, 200, [](double x, double y) { return std::abs(x - y) < 1.2; }},
      {"slope 3/7", 300, 150, [](double x, double y) { return std::abs(7 * y - 3 * x - 20) < 9; }},
      {"wide disc", 200, 200, [](double x, double y) { return std::hypot(x - 100, y - 100) < 90; }},
      {"thin ring", 200, 200,
       [](double x, double y) { return std::abs(std::hypot(x - 100, y - 100) - 80) < 0.7; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectRunsAgree(testing::Draw(c.Width, c.Height, c.Inside));
  }
}

}  // namespace
}  // namespace engraving::testing
