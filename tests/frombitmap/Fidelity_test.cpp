// The converter's fidelity on the fidelity set (pictures drawn exactly at 4× and box-averaged to
// 1×), against floors per picture and input; and the measures and the drawing they rest on,
// checked on small fixtures.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/FidelityMeasure.h"
#include "tests/support/FidelitySet.h"

#if defined(__SANITIZE_ADDRESS__)
#define ENGRAVING_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENGRAVING_TEST_ASAN 1
#endif
#endif

namespace engraving::testing {
namespace {

using frombitmap::BitMask;

// A mask from rows of '#' (figure) and '.' (background).
BitMask Mask(std::initializer_list<std::string_view> rows) {
  BitMask m(int(rows.begin()->size()), int(rows.size()));
  int y = 0;
  for (std::string_view row : rows) {
    for (int x = 0; x < m.Width; ++x) m.At(x, y) = row[std::size_t(x)] == '#';
    ++y;
  }
  return m;
}

// Labels from rows of digits, '.' for the background.
LabelGrid Labels(std::initializer_list<std::string_view> rows) {
  LabelGrid g(int(rows.begin()->size()), int(rows.size()));
  int y = 0;
  for (std::string_view row : rows) {
    for (int x = 0; x < g.Width; ++x)
      g.At(x, y) = row[std::size_t(x)] == '.' ? 0 : std::uint8_t(row[std::size_t(x)] - '0');
    ++y;
  }
  return g;
}

// ---- the measures ------------------------------------------------------------------------------

struct CompareCase {
  const char* Name;
  BitMask Truth, Got;
  int Scale;
  double IoU;
  std::int64_t Missing, Extra;
  double Farthest;
};

TEST(FidelityMeasure, CompareMasksCountsAndMeasuresTheFarthestWrongPixel) {
  const BitMask square =
      Mask({"........", "..####..", "..####..", "..####..", "..####..", "........"});
  const std::vector<CompareCase> cases = {
      {"the same", square, square, 1, 1.0, 0, 0, 0},
      {"both empty", Mask({"...", "..."}), Mask({"...", "..."}), 1, 1.0, 0, 0, 0},
      // Shifted right by two: columns 2 and 3 missing (half and one and a half pixels inside the
      // outline), columns 6 and 7 extra (half and one and a half outside).
      {"shifted by two", square,
       Mask({"........", "....####", "....####", "....####", "....####", "........"}), 1, 8.0 / 24,
       8, 8, 1.5},
      {"the same shift at scale 2", square,
       Mask({"........", "....####", "....####", "....####", "....####", "........"}), 2, 8.0 / 24,
       8, 8, 0.75},
      // A pixel off the corner diagonally: from its centre to the square's corner.
      {"one pixel off the corner", square,
       Mask({"........", "..####..", "..####..", "..####..", "..####..", "......#."}), 1, 16.0 / 17,
       0, 1, std::hypot(0.5, 0.5)},
      // The picture's border counts as background: a hole at the border side is half a pixel in.
      {"missing at the border", Mask({"####", "####"}), Mask({"###.", "####"}), 1, 7.0 / 8, 1, 0,
       0.5},
      {"nothing found", square,
       Mask({"........", "........", "........", "........", "........", "........"}), 1, 0.0, 16,
       0, 1.5},
  };
  for (const CompareCase& c : cases) {
    const MaskComparison m = CompareMasks(c.Truth, c.Got, c.Scale);
    EXPECT_NEAR(m.IoU, c.IoU, 1e-12) << c.Name;
    EXPECT_EQ(m.Missing, c.Missing) << c.Name;
    EXPECT_EQ(m.Extra, c.Extra) << c.Name;
    EXPECT_NEAR(m.FarthestWrong, c.Farthest, 1e-12) << c.Name;
  }
}

TEST(FidelityMeasure, FarthestWrongPixelStopsAtTheReach) {
  BitMask truth(80, 3), got(80, 3);
  truth.At(0, 1) = 1;
  got.At(79, 1) = 1;  // 78.5 pixels from the truth's one pixel
  EXPECT_DOUBLE_EQ(CompareMasks(truth, got, 1).FarthestWrong, FarthestReach);
}

TEST(FidelityMeasure, SeamsAreGapsBetweenRegionsNotTheOuterShrink) {
  // Regions 1 and 2 touch along a column; background all round.
  const LabelGrid truth = Labels({"..........", ".11112222.", ".11112222.", ".11112222.",
                                  ".11112222.", ".11112222.", ".11112222.", ".........."});
  struct Case {
    const char* Name;
    LabelGrid Got;
    int Reach;
    std::int64_t Seams;
  };
  const std::vector<Case> cases = {
      {"none", truth, 1, 0},
      // The first region ends a column short: the gap rows away from the background are seams.
      {"a gap column",
       Labels({"..........", ".111.2222.", ".111.2222.", ".111.2222.", ".111.2222.", ".111.2222.",
               ".111.2222.", ".........."}),
       1, 4},
      {"the same gap, a wider reach",
       Labels({"..........", ".111.2222.", ".111.2222.", ".111.2222.", ".111.2222.", ".111.2222.",
               ".111.2222.", ".........."}),
       2, 2},
      // The outer outline shrunk by a pixel all round: not a seam.
      {"shrunk outline",
       Labels({"..........", "..........", "..111222..", "..111222..", "..111222..", "..111222..",
               "..........", ".........."}),
       1, 0},
      // A hole inside one region, away from the other: missing, but not between two regions.
      {"a hole in one region",
       Labels({"..........", ".11112222.", ".11112222.", ".1.112222.", ".11112222.", ".11112222.",
               ".11112222.", ".........."}),
       1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(SeamPixels(truth, c.Got, c.Reach), c.Seams) << c.Name;
}

// potrace's PGM at scale 4 is 4 × 4 pixels per input pixel and lies on them: a square of input
// pixels comes back as exactly its 4× square, corners included, so its mask is compared with the
// truth pixel for pixel.
TEST(FidelityMeasure, PotraceGreymapIsAlignedWithTheInput) {
#ifndef ENGRAVING_POTRACE
  GTEST_SKIP() << "potrace was not found when the tests were configured";
#else
  FidelityPicture square;
  square.Width = 20;
  square.Height = 16;
  square.Palette = {0xFFFFFF, 0x000000};
  square.Truth1 = LabelGrid(20, 16);
  square.Truth = LabelGrid(80, 64);
  for (int y = 4; y < 12; ++y)
    for (int x = 5; x < 15; ++x) square.Truth1.At(x, y) = 1;
  for (int y = 16; y < 48; ++y)
    for (int x = 20; x < 60; ++x) square.Truth.At(x, y) = 1;
  const PotraceFidelity p = MeasurePotrace(square, ENGRAVING_POTRACE);
  ASSERT_EQ(p.Error, "");
  EXPECT_EQ(p.At4.Missing + p.At4.Extra, 0);
  EXPECT_GT(p.Segments, 0u);  // the SVG path was read
#endif
}

// ---- the drawing -------------------------------------------------------------------------------

TEST(FidelitySetDrawing, BoxAverageIsTheMeanOfEachBlock) {
  CoverageGrid g(4, 2);
  g.Values = {0, 1, 0.5f,  0.5f,  //
              1, 0, 0.25f, 0.75f};
  const CoverageGrid a = BoxAverage(g, 2);
  ASSERT_EQ(a.Width, 2);
  ASSERT_EQ(a.Height, 1);
  EXPECT_FLOAT_EQ(a(0, 0), 0.5f);
  EXPECT_FLOAT_EQ(a(1, 0), 0.5f);
}

// Coverage is exact in x and sampled on 4 rows per pixel in y: a rectangle whose top and bottom
// lie between sample rows is covered exactly by its area, also after averaging down.
TEST(FidelitySetDrawing, RectangleCoverageIsItsArea) {
  const SceneLayer rectangle{0, {{{1.3, 1.0}, {3.6, 1.0}, {3.6, 2.5}, {1.3, 2.5}}}};
  const CoverageGrid at4 = RasteriseLayer(rectangle, 20, 16, 4);
  const CoverageGrid at1 = BoxAverage(at4, 4);
  const double expected[4][5] = {
      {0, 0, 0, 0, 0}, {0, 0.7, 1, 0.6, 0}, {0, 0.35, 0.5, 0.3, 0}, {0, 0, 0, 0, 0}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_NEAR(at1(x, y), expected[y][x], 1e-6) << x << ", " << y;
}

// A hole turned the other way is cut out, two overlapping figures unite (nonzero rule).
TEST(FidelitySetDrawing, HolesCutAndOverlapsUnite) {
  const SceneLayer layer{0,
                         {{{0, 0}, {4, 0}, {4, 4}, {0, 4}},
                          {{1, 1}, {1, 3}, {3, 3}, {3, 1}},
                          {{2, 0}, {6, 0}, {6, 2}, {2, 2}}}};
  const CoverageGrid g = RasteriseLayer(layer, 6, 4, 1);
  const char* expected[] = {"######", "#.####", "#..#..", "####.."};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_FLOAT_EQ(g(x, y), expected[y][x] == '#' ? 1.0f : 0.0f) << x << ", " << y;
}

TEST(FidelitySetDrawing, BinaryThresholdedCopyIsTheGreyCopyBelow128) {
  Scene scene{24, 16, {{0x000000, {{{2.2, 1.7}, {21.4, 3.1}, {12.6, 14.3}}}}}};
  const FidelityPicture p = MakePicture("triangle", scene);
  ASSERT_FALSE(p.Colour());
  int grey = 0;
  for (int y = 0; y < p.Height; ++y)
    for (int x = 0; x < p.Width; ++x) {
      const std::uint8_t level = p.Grey.At(x, y)[0];
      grey += level != 0 && level != 255;
      EXPECT_EQ(p.Truth1(x, y) != 0, level < 128) << x << ", " << y;
      EXPECT_EQ(p.Thresholded.At(x, y)[0], p.Truth1(x, y) != 0 ? 0 : 255) << x << ", " << y;
    }
  EXPECT_GT(grey, 20);  // the slanted edges are anti-aliased
}

// ---- the converter's floors --------------------------------------------------------------------

// The converter's level, a little below (IoU) or above (farthest wrong pixel) what it reaches
// now, drawn exactly from each input with its default options; the goal is IoU at least
// potrace's (PotraceIoU, with `potrace -g -G 1 -x 4` on the thresholded picture) and no pixel
// wrong farther than 1.25 px. The scale-1 floor (the aliased render against the thresholded
// picture) is for the conversion with the compensation for the renderer's one-pixel pen on.
// Touching colour regions show no seam at either scale.
struct Floor {
  const char* Picture;
  FidelityInput Input;
  double MinIoU4, MaxFarthest, MinIoU1;
  std::int64_t MaxSeams1, MaxSeams4;
  double PotraceIoU;
};

constexpr auto Grey = FidelityInput::Grey;
constexpr auto Thresholded = FidelityInput::Thresholded;

const std::vector<Floor>& Floors() {
  static const std::vector<Floor> floors = {
      {"DejaVu Sans 40 px", Grey, 0.924, 0.98, 0.915, 0, 0, 0.860},
      {"DejaVu Sans 40 px", Thresholded, 0.880, 0.98, 0.915, 0, 0, 0.860},
      {"DejaVu Sans 24 px", Grey, 0.891, 0.98, 0.835, 0, 0, 0.780},
      {"DejaVu Sans 24 px", Thresholded, 0.828, 0.83, 0.835, 0, 0, 0.780},
      {"DejaVu Sans ExtraLight 110 px", Grey, 0.962, 0.72, 0.945, 0, 0, 0.888},
      {"DejaVu Sans ExtraLight 110 px", Thresholded, 0.888, 0.72, 0.945, 0, 0, 0.888},
      {"Liberation Serif 64 px", Grey, 0.938, 0.98, 0.91, 0, 0, 0.885},
      {"Liberation Serif 64 px", Thresholded, 0.904, 1.18, 0.91, 0, 0, 0.885},
      {"Liberation Serif 30 px", Grey, 0.870, 0.72, 0.85, 0, 0, 0.735},
      {"Liberation Serif 30 px", Thresholded, 0.777, 0.98, 0.85, 0, 0, 0.735},
      {"gear", Grey, 0.983, 0.83, 0.96, 0, 0, 0.985},
      {"gear", Thresholded, 0.979, 0.98, 0.96, 0, 0, 0.985},
      {"stars", Grey, 0.983, 0.48, 0.955, 0, 0, 0.986},
      {"stars", Thresholded, 0.981, 0.63, 0.955, 0, 0, 0.986},
      {"straight strokes", Grey, 0.983, 0.72, 0.94, 0, 0, 0.928},
      {"straight strokes", Thresholded, 0.949, 0.98, 0.94, 0, 0, 0.928},
      {"curved strokes", Grey, 0.971, 0.72, 0.92, 0, 0, 0.933},
      {"curved strokes", Thresholded, 0.961, 0.63, 0.92, 0, 0, 0.933},
      {"nested colours", Grey, 0.994, 0.48, 0.99, 0, 0, 0.999},
      {"nested colours", Thresholded, 0.994, 0.48, 0.99, 0, 0, 0.999},
      {"tilted checkerboard", Grey, 0.993, 0.83, 0.975, 0, 0, 0.994},
      {"tilted checkerboard", Thresholded, 0.993, 0.83, 0.975, 0, 0, 0.994},
      {"large 1000x1000", Grey, 0.979, 0.98, 0.95, 0, 0, 0.977},
      {"large 1000x1000", Thresholded, 0.977, 0.98, 0.95, 0, 0, 0.977},
  };
  return floors;
}

// The pictures drawn once for the whole test run.
const FidelityPicture& Picture(const FidelityCase& c) {
  static std::map<std::string, FidelityPicture> made;
  auto found = made.find(c.Name);
  if (found == made.end()) found = made.emplace(c.Name, MakePicture(c.Name, c.Make())).first;
  return found->second;
}

const FidelityCase* FindCase(const std::string& name) {
  for (const FidelityCase& c : FidelityCases())
    if (c.Name == name) return &c;
  return nullptr;
}

TEST(Fidelity, EveryPictureOfTheSetHasFloorsForBothInputs) {
  for (const FidelityCase& c : FidelityCases())
    for (const FidelityInput input : {Grey, Thresholded}) {
      bool found = false;
      for (const Floor& f : Floors()) found = found || (f.Picture == c.Name && f.Input == input);
      EXPECT_TRUE(found) << c.Name << ", " << InputName(input);
    }
}

class FidelityFloors : public ::testing::TestWithParam<Floor> {};

TEST_P(FidelityFloors, ConversionReachesTodaysLevel) {
  const Floor& f = GetParam();
  const FidelityCase* c = FindCase(f.Picture);
  ASSERT_NE(c, nullptr) << f.Picture << " is not in the set";
#ifdef ENGRAVING_TEST_ASAN
  // Under the sanitizers the 1000 × 1000 picture (16 million pixels at 4×) takes minutes; the
  // small pictures run the same code.
  if (c->Large) GTEST_SKIP() << "the 1000 x 1000 picture is left to the plain build";
#endif
  const FidelityPicture* picture = nullptr;
  try {
    picture = &Picture(*c);
  } catch (const FontMissing& missing) {
    GTEST_SKIP() << missing.what() << "; scripts/install-deps.sh test installs it";
  }
  const frombitmap::ConvertResult exact = ConvertFidelity(*picture, f.Input);
  const frombitmap::ConvertResult forScale1 = ConvertFidelity(*picture, f.Input, true);
  const Fidelity m = MeasureEngraving(*picture, exact.Records, forScale1.Records);
  const std::string what = std::string(f.Picture) + ", " + InputName(f.Input);
  EXPECT_GE(m.At4.IoU, f.MinIoU4) << what << " (goal: potrace's " << f.PotraceIoU << ")";
  EXPECT_LE(m.At4.FarthestWrong, f.MaxFarthest) << what << " (goal: 1.25)";
  EXPECT_GE(m.At1.IoU, f.MinIoU1) << what;
  EXPECT_LE(m.Seams1, f.MaxSeams1) << what << " (goal: 0)";
  EXPECT_LE(m.Seams4, f.MaxSeams4) << what << " (goal: 0)";
}

std::string FloorName(const ::testing::TestParamInfo<Floor>& info) {
  std::string name = std::string(info.param.Picture) + "_" + InputName(info.param.Input);
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Set, FidelityFloors, ::testing::ValuesIn(Floors()), FloorName);

}  // namespace
}  // namespace engraving::testing
