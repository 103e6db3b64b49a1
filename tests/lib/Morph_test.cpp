#include "lib/Morph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <random>
#include <string>

#include "lib/Animator.h"
#include "lib/KeyFrames.h"
#include "tests/support/Pictures.h"

namespace engraving::testing {
namespace {

using Fields = std::array<float, 3>;
Fields Of(const CircleRecord& c) { return {c.X, c.Y, c.R}; }
std::vector<Fields> Of(const std::vector<CircleRecord>& cs) {
  std::vector<Fields> f;
  for (const CircleRecord& c : cs) f.push_back(Of(c));
  return f;
}
// How far apart two values are, in double.
double Gap(float a, float b) { return std::fabs(double(a) - double(b)); }

// The slow reference: every pair compared, after the same normalisation, the lowest index of
// equal distances kept.
std::vector<std::size_t> NearestByEveryPair(const std::vector<CircleRecord>& from,
                                            const std::vector<CircleRecord>& to) {
  auto normalised = [](const std::vector<CircleRecord>& cs) {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const CircleRecord& c : cs) {
      x0 = std::min(x0, double(c.X) - c.R), x1 = std::max(x1, double(c.X) + c.R);
      y0 = std::min(y0, double(c.Y) - c.R), y1 = std::max(y1, double(c.Y) + c.R);
    }
    std::vector<std::pair<double, double>> u;
    for (const CircleRecord& c : cs)
      u.push_back({x1 > x0 ? (c.X - x0) / (x1 - x0) : 0.5, y1 > y0 ? (c.Y - y0) / (y1 - y0) : 0.5});
    return u;
  };
  const auto f = normalised(from), t = normalised(to);
  std::vector<std::size_t> nearest;
  for (const auto& [x, y] : f) {
    std::size_t best = 0;
    double bestD = 1e300;
    for (std::size_t j = 0; j < t.size(); ++j) {
      const double dx = x - t[j].first, dy = y - t[j].second, d = dx * dx + dy * dy;
      if (d < bestD) best = j, bestD = d;
    }
    nearest.push_back(best);
  }
  return nearest;
}

// Seeded figures of several sizes and spreads: even, clustered into a corner (so that the grid
// must search far), and on a coarse lattice (so that equal distances and equal points abound).
std::vector<CircleRecord> RandomFigure(std::mt19937& rng, std::size_t n, int kind) {
  std::uniform_real_distribution<float> even(0, 500), corner(0, 20), radius(0, 9);
  std::vector<CircleRecord> cs;
  for (std::size_t i = 0; i < n; ++i) {
    if (kind == 0) cs.push_back({even(rng), even(rng), radius(rng)});
    if (kind == 1)
      cs.push_back(i < 2 ? CircleRecord{500, 500, 1} : CircleRecord{corner(rng), corner(rng), 1});
    if (kind == 2) cs.push_back({float(rng() % 6) * 10, float(rng() % 4) * 10, 2});
  }
  return cs;
}

TEST(NearestCircles, AgreesWithTheEveryPairReferenceOnSeededFigures) {
  for (std::uint32_t seed = 1; seed <= 60; ++seed) {
    std::mt19937 rng(seed);
    const std::size_t sizes[] = {1, 2, 7, 50, 400};
    const auto from = RandomFigure(rng, sizes[rng() % 5], int(rng() % 3));
    const auto to = RandomFigure(rng, sizes[rng() % 5], int(rng() % 3));
    ASSERT_EQ(NearestCircles(from, to), NearestByEveryPair(from, to)) << "seed " << seed;
  }
  EXPECT_TRUE(NearestCircles({{1, 1, 1}}, {}).empty());
}

// A horizontal bar of three circles on one curve.
EngravingRecords Bar() {
  EngravingRecords r;
  r.Circles = {{20, 50, 8}, {50, 50, 8}, {80, 50, 8}};
  r.Curves = {{0x0000FF, {0, 1, 2}}};
  return r;
}

// An L of five circles on two curves, the 2-disc one first as the file stores them, on a box of
// another size and place.
EngravingRecords Ell() {
  EngravingRecords r;
  r.Circles = {{110, 20, 6}, {110, 60, 6}, {110, 100, 6}, {150, 100, 6}, {190, 100, 6}};
  r.Curves = {{0x00FF00, {2, 4}}, {0x00FF00, {0, 1, 2}}};
  return r;
}

EngravingRecords DemoFile(const std::string& name) {
  std::ifstream in(std::string(ENGRAVING_DEMO_DIR) + "/" + name, std::ios::binary);
  return ReadEngravingRecords(in, name);
}

// The figure of a state of the film: its curves over the pool at that key frame.
EngravingRecords Still(const EngravingRecords& film, std::size_t frame) {
  return {PoolAtKeyFrame(film, frame), film.Curves, {}};
}

TEST(MorphFilm, EqualCountsPairCirclesByIndexOverAsCurves) {
  EngravingRecords b = Bar();
  b.Circles = {{10, 10, 1}, {50, 50, 8}, {90, 10, 3}};
  b.Curves = {{0x123456, {2, 0}}};
  const EngravingRecords film = MorphFilm(Bar(), b, {.Steps = 12, .Loop = true});
  EXPECT_EQ(Of(film.Circles), Of(Bar().Circles));
  EXPECT_EQ(film.Curves.size(), 1u);
  EXPECT_EQ(film.Curves[0].Discs, Bar().Curves[0].Discs);
  ASSERT_EQ(film.Frames.size(), 3u);
  EXPECT_TRUE(film.Frames[0].Changes.empty());
  EXPECT_EQ(film.Frames[1].Changes.size(), 2u);  // circle 1 is where it was
  EXPECT_EQ(Of(PoolAtKeyFrame(film, 1)), Of(b.Circles));
  EXPECT_EQ(Of(PoolAtKeyFrame(film, 2)), Of(Bar().Circles));
  for (const FrameRecord& f : film.Frames) EXPECT_EQ(f.Steps, 12);
  EXPECT_EQ(MorphFilm(Bar(), b, {.Steps = 12, .Loop = false}).Frames.size(), 2u);
}

TEST(MorphFilm, DifferentCountsHoldBothFiguresEachCurveCollapsedOnItsPlaceInTheOther) {
  const EngravingRecords film = MorphFilm(Bar(), Ell(), {});
  // The bar's curve goes to the L's circle 1 (its middle is as near to circles 1 and 3, and the
  // lower index wins); the L's 2-disc curve goes to the bar's middle circle and its 3-disc curve
  // to the bar's left end. The L's circle 2, on both its curves, is copied for each.
  ASSERT_EQ(film.Circles.size(), 8u);
  ASSERT_EQ(film.Curves.size(), 3u);
  EXPECT_EQ(film.Curves[0].Discs, (std::vector<std::uint16_t>{3, 4}));
  EXPECT_EQ(film.Curves[1].Discs, (std::vector<std::uint16_t>{0, 1, 2}));
  EXPECT_EQ(film.Curves[2].Discs, (std::vector<std::uint16_t>{5, 6, 7}));
  EXPECT_EQ(film.Curves[0].Color, 0x00FF00u);
  const std::vector<CircleRecord> l = Ell().Circles;
  EXPECT_EQ(Of(PoolAtKeyFrame(film, 0)), (std::vector<Fields>{Of(Bar().Circles[0]),
                                                              Of(Bar().Circles[1]),
                                                              Of(Bar().Circles[2]),
                                                              {50, 50, 0},
                                                              {50, 50, 0},
                                                              {20, 50, 0},
                                                              {20, 50, 0},
                                                              {20, 50, 0}}));
  EXPECT_EQ(Of(PoolAtKeyFrame(film, 1)), (std::vector<Fields>{{110, 60, 0},
                                                              {110, 60, 0},
                                                              {110, 60, 0},
                                                              Of(l[2]),
                                                              Of(l[4]),
                                                              Of(l[0]),
                                                              Of(l[1]),
                                                              Of(l[2])}));
}

struct MorphCase {
  const char* Name;
  EngravingRecords (*A)();
  EngravingRecords (*B)();
  int Width, Height;
  double MinIoU;
};

// Two figures of different circle counts: the film loops (first and last key frames equal), its
// middle key frame paints B's figure, and playback never jumps, at the loop least of all.
TEST(MorphFilm, FilmsOfDifferentCountsLoopWithoutAJumpAndPaintBInTheMiddle) {
  const MorphCase cases[] = {
      {"bar into an L", Bar, Ell, 220, 130, 0.999},
      {"the demonstration's bull into its man", [] { return DemoFile("Bull.enr"); },
       [] { return DemoFile("Man1.enr"); }, 816, 490, 0.999},
      {"the man into the shark", [] { return DemoFile("Man1.enr"); },
       [] { return DemoFile("Shark.enr"); }, 816, 490, 0.999},
  };
  for (const MorphCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const EngravingRecords a = c.A(), b = c.B();
    ASSERT_NE(a.Circles.size(), b.Circles.size());
    constexpr std::uint16_t Steps = 9;
    const EngravingRecords film = MorphFilm(a, b, {.Steps = Steps});
    ASSERT_EQ(film.Frames.size(), 3u);
    EXPECT_EQ(Of(PoolAtKeyFrame(film, 0)), Of(PoolAtKeyFrame(film, 2)));
    EXPECT_EQ(Of(PoolAtKeyFrame(film, 0)), Of(film.Circles));

    // Each figure's key frame paints that figure: the other's curves are dots inside it.
    const Agreement paintsB = Compare(Painted(Render(b, c.Width, c.Height)),
                                      Painted(Render(Still(film, 1), c.Width, c.Height)));
    EXPECT_GE(paintsB.IoU, c.MinIoU);
    const Agreement paintsA = Compare(Painted(Render(a, c.Width, c.Height)),
                                      Painted(Render(Still(film, 0), c.Width, c.Height)));
    EXPECT_GE(paintsA.IoU, c.MinIoU);

    // Two loops of playback: no circle moves further in one step than an even share of its
    // way from A to B, and the playback passes through B.
    std::unique_ptr<TEngrave> engraving;
    std::unique_ptr<TFilm> played;
    BuildEngraving(film, engraving, played, c.Name);
    const auto stateA = PoolAtKeyFrame(film, 0), stateB = PoolAtKeyFrame(film, 1);
    double share = 0;
    for (std::size_t i = 0; i < stateA.size(); ++i)
      share = std::max({share, Gap(stateA[i].X, stateB[i].X) / (Steps + 1),
                        Gap(stateA[i].Y, stateB[i].Y) / (Steps + 1),
                        Gap(stateA[i].R, stateB[i].R) / (Steps + 1)});
    StartPlayback(played.get());
    std::vector<CircleRecord> last;
    double largestStep = 0, nearestB = 1e300;
    for (int step = 0; step < 2 * 3 * (Steps + 1); ++step) {
      PlaybackStep();
      std::vector<CircleRecord> now;
      for (TCircle* k = engraving->FirstCircle(); k != nullptr; k = TEngrave::NextCircle(k))
        now.push_back({float(k->X), float(k->Y), float(k->R)});
      double fromB = 0;
      for (std::size_t i = 0; i < now.size(); ++i) {
        fromB = std::max({fromB, Gap(now[i].X, stateB[i].X), Gap(now[i].R, stateB[i].R)});
        if (!last.empty())
          largestStep = std::max({largestStep, Gap(now[i].X, last[i].X), Gap(now[i].Y, last[i].Y),
                                  Gap(now[i].R, last[i].R)});
      }
      nearestB = std::min(nearestB, fromB);
      last = now;
    }
    EXPECT_LE(largestStep, share * (1 + 1e-6));
    EXPECT_LE(nearestB, 1e-3);
  }
}

TEST(MorphFilm, RefusesAnEmptyFigureAndAFilmBeyondTheFormat) {
  EngravingRecords empty;
  EXPECT_THROW(MorphFilm(empty, Bar(), {}), EngravingFileError);
  EXPECT_THROW(MorphFilm(Bar(), empty, {}, "bar.enr", "empty.enr"), EngravingFileError);
  // Every circle on a curve of its own: 40000 and 30000 circles are needed.
  EngravingRecords many, more;
  for (std::uint16_t i = 0; i < 20000; ++i) {
    many.Circles.insert(many.Circles.end(), {{float(i), 0, 1}, {float(i), 1, 1}});
    many.Curves.push_back({0, {std::uint16_t(2 * i), std::uint16_t(2 * i + 1)}});
    if (i >= 15000) continue;
    more.Circles.insert(more.Circles.end(), {{0, float(i), 1}, {1, float(i), 1}});
    more.Curves.push_back({0, {std::uint16_t(2 * i), std::uint16_t(2 * i + 1)}});
  }
  try {
    MorphFilm(many, more, {}, "many.enr", "more.enr");
    ADD_FAILURE() << "no error";
  } catch (const EngravingFileError& e) {
    EXPECT_NE(std::string(e.what()).find("many.enr"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("70000 circles"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace engraving::testing
