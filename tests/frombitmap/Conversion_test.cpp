// Whole conversions: each picture is converted, painted back by the real renderer at scale 1
// over a surface of the picture's size, and compared pixel by pixel. The circles are written for
// that renderer (pen compensation on) wherever the test paints them back.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <sstream>

#include "canvas/BitmapFile.h"
#include "frombitmap/FromBitmap.h"
#include "tests/support/Pictures.h"

namespace engraving::testing {
namespace {

using namespace frombitmap;

// The renderer draws every envelope polygon with its pen border as well, a pixel further right
// and down than the fill, and rounds every point to whole pixels: a wrong pixel may lie one
// pixel beyond the tolerance from the outline.
constexpr double RendererSlack = 1.0;

// The colour-mode test pictures: region 0 white, 1 blue, 2 red, by pixel centre.
const canvas::Color RegionShade[3] = {0xFFFFFF, 0xFF0000, 0x0000FF};

// An opaque picture: each pixel takes the colour that At gives for its centre.
canvas::Image Paint(int w, int h, const std::function<canvas::Color(double, double)>& at) {
  canvas::Image image;
  image.Width = w;
  image.Height = h;
  image.Rgba.resize(std::size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = image.Rgba.data() + (std::size_t(y) * w + x) * 4;
      const canvas::Color c = at(x + 0.5, y + 0.5);
      p[0] = std::uint8_t(c & 0xFF);
      p[1] = std::uint8_t((c >> 8) & 0xFF);
      p[2] = std::uint8_t((c >> 16) & 0xFF);
      p[3] = 255;
    }
  return image;
}

canvas::Image RegionPicture(int w, int h, const std::function<int(double, double)>& regionAt) {
  return Paint(w, h, [&](double x, double y) { return RegionShade[regionAt(x, y)]; });
}

// The pixels painted in one colour.
BitMask PaintedIn(const canvas::Bitmap& painted, canvas::Color shade) {
  BitMask got(painted.Width(), painted.Height());
  for (int y = 0; y < painted.Height(); ++y)
    for (int x = 0; x < painted.Width(); ++x) got.At(x, y) = painted.Pixel(x, y) == shade;
  return got;
}

TEST(FromBitmapPictures, RenderBackOverThePicture) {
  for (const PictureCase& c : Pictures()) {
    SCOPED_TRACE(c.Name);
    const BitMask picture = Draw(c.Width, c.Height, c.Inside);
    ConvertOptions options;
    options.PenCompensation = true;
    const ConvertResult result = ConvertMask(picture, options);
    EXPECT_TRUE(result.Warnings.empty());
    EXPECT_GE(result.Records.Curves.size(), c.MinCurves);
    EXPECT_LE(result.Records.Curves.size(), c.MaxCurves);
    const auto a = Compare(picture, Painted(Render(result.Records, c.Width, c.Height)));
    EXPECT_GE(a.IoU, c.MinIoU) << a.Wrong << " wrong pixels";
    EXPECT_LE(a.FarthestWrong, options.Tolerance + RendererSlack);
  }
}

TEST(FromBitmapPictures, BlackFigureOnlyTwoDiscCurvesBeforeThreeDiscCurves) {
  const BitMask picture = Draw(100, 80, [](double x, double y) {
    return std::hypot(x - 30, y - 40) < 20 || SegmentDistance({x, y}, {55, 10}, {90, 70}) < 5;
  });
  const ConvertResult result = ConvertMask(picture, {});
  bool seenThree = false;
  for (const CurveRecord& c : result.Records.Curves) {
    EXPECT_EQ(c.Color, 0u);
    if (c.Discs.size() == 3) seenThree = true;
    if (seenThree) {
      EXPECT_EQ(c.Discs.size(), 3u);
    }
  }
  std::ostringstream out;
  EXPECT_NO_THROW(WriteEngravingRecords(out, result.Records, "picture"));
}

TEST(FromBitmapPictures, CurvesMeetingAtASkeletonVertexShareOneCircle) {
  // A plus sign: four arms meet in the middle, so at most a few circles sit there.
  const BitMask picture = Draw(80, 80, [](double x, double y) {
    return (std::abs(x - 40) < 5 && y > 10 && y < 70) || (std::abs(y - 40) < 5 && x > 10 && x < 70);
  });
  const ConvertResult result = ConvertMask(picture, {});
  std::vector<int> uses(result.Records.Circles.size(), 0);
  for (const CurveRecord& c : result.Records.Curves) {
    ++uses[c.Discs.front()];
    ++uses[c.Discs.back()];
  }
  EXPECT_GE(*std::max_element(uses.begin(), uses.end()), 2);
}

// Colour mode: a red disc inside a blue square on white. The square is converted with its hole
// filled, painted first, and the disc painted over it.
TEST(FromBitmapColour, NestedRegionsPaintBackInTheirColours) {
  constexpr int W = 90, H = 90;
  auto regionAt = [](double x, double y) {
    if (std::hypot(x - 45, y - 45) < 18) return 2;
    if (x > 10 && x < 80 && y > 10 && y < 80) return 1;
    return 0;
  };
  const canvas::Image image = RegionPicture(W, H, regionAt);
  ConvertOptions options;
  options.Colour = true;
  options.PenCompensation = true;
  const ConvertResult result = ConvertImage(image, options);
  ASSERT_FALSE(result.Records.Curves.empty());
  EXPECT_EQ(result.Stats.Regions, 2u);
  // Every blue curve comes before every red one.
  const std::uint32_t blue = RegionShade[1], red = RegionShade[2];
  bool seenRed = false;
  for (const CurveRecord& c : result.Records.Curves) {
    ASSERT_TRUE(c.Color == blue || c.Color == red) << std::hex << c.Color;
    if (c.Color == red) seenRed = true;
    if (seenRed) {
      EXPECT_EQ(c.Color, red);
    }
  }
  const canvas::Bitmap painted = Render(result.Records, W, H);
  for (int region = 1; region <= 2; ++region) {
    SCOPED_TRACE(region);
    const BitMask want = Draw(W, H, [&](double x, double y) { return regionAt(x, y) == region; });
    const auto a = Compare(want, PaintedIn(painted, RegionShade[region]));
    EXPECT_GE(a.IoU, 0.9);
    EXPECT_LE(a.FarthestWrong, options.Tolerance + RendererSlack);
  }
}

// A disc painted after a bent stroke must be written with three discs to keep the paint order;
// it still paints as the disc it is.
TEST(FromBitmapColour, DiscAfterBentCurvesKeepsItsSize) {
  constexpr int W = 90, H = 90;
  auto regionAt = [](double x, double y) {
    if (std::hypot(x - 70, y - 70) < 10) return 2;
    if (std::abs(std::hypot(x - 10, y - 10) - 50) < 4) return 1;
    return 0;
  };
  const canvas::Image image = RegionPicture(W, H, regionAt);
  ConvertOptions options;
  options.Colour = true;
  options.PenCompensation = true;
  const ConvertResult result = ConvertImage(image, options);
  const std::uint32_t red = RegionShade[2];
  ASSERT_FALSE(result.Records.Curves.empty());
  EXPECT_EQ(result.Records.Curves.back().Color, red);
  EXPECT_EQ(result.Records.Curves.back().Discs.size(), 3u);
  const canvas::Bitmap painted = Render(result.Records, W, H);
  const BitMask want = Draw(W, H, [&](double x, double y) { return regionAt(x, y) == 2; });
  EXPECT_GE(Compare(want, PaintedIn(painted, red)).IoU, 0.99);
}

// Regions that touch in the picture show no background between them, painted aliased at scale
// 1 (circles written for that renderer) or exactly at scale 4: every pixel two pixels or more
// inside the figure (beyond where a curve may fall short of the background) keeps no trace of
// the white background. The colours hold no green, the background
// does, so green is the background showing through.
TEST(FromBitmapColour, TouchingRegionsShowNoBackgroundBetweenThem) {
  struct Case {
    const char* Name;
    std::function<int(double, double)> RegionAt;
  };
  const std::vector<Case> cases{
      {"slanted border",
       [](double x, double y) {
         if (x < 8 || x > 82 || y < 10 || y > 60) return 0;
         return x + 0.4 * y < 50 ? 1 : 2;
       }},
      {"disc half over a square",
       [](double x, double y) {
         if (std::hypot(x - 60, y - 35) < 20) return 2;
         return x > 12 && x < 60 && y > 12 && y < 58 ? 1 : 0;
       }},
      {"bent stripes",
       [](double x, double y) {
         if (x < 6 || x > 84 || y < 6 || y > 64) return 0;
         return int(std::fmod(x + 6 * std::sin(y / 9) + 100, 13) / 6.5) + 1;
       }},
  };
  constexpr int W = 90, H = 70, Fine = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const canvas::Image image = RegionPicture(W, H, c.RegionAt);
    auto deepInside = [&](int x, int y) {
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
          if (c.RegionAt(x + dx + 0.5, y + dy + 0.5) == 0) return false;
      return true;
    };
    for (const bool exact : {false, true}) {
      SCOPED_TRACE(exact ? "exact at scale 4" : "aliased at scale 1");
      ConvertOptions options;
      options.Colour = true;
      options.PenCompensation = !exact;
      const ConvertResult result = ConvertImage(image, options);
      const int scale = exact ? Fine : 1;
      const canvas::Bitmap painted =
          exact ? RenderExact(result.Records, W, H, Fine) : Render(result.Records, W, H);
      int seams = 0;
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          if (!deepInside(x, y)) continue;
          for (int j = 0; j < scale; ++j)
            for (int i = 0; i < scale; ++i)
              seams += ((painted.Pixel(x * scale + i, y * scale + j) >> 8) & 0xFF) > 16;
        }
      EXPECT_EQ(seams, 0);
    }
  }
}

TEST(FromBitmapColour, ClustersReduceAntialiasedEdgesToFewRegions) {
  // A disc whose edge pixels blend from black to white: exact colours make a region of each
  // shade; two clusters leave the disc (and perhaps a few edge pieces).
  const canvas::Image image = Paint(60, 60, [](double x, double y) {
    const double d = std::hypot(x - 30, y - 30) - 20;
    const auto v = canvas::Color(std::lround(255 * std::clamp(d + 0.5, 0.0, 1.0)));
    return v | v << 8 | v << 16;
  });
  ConvertOptions exact;
  exact.Colour = true;
  ConvertOptions two = exact;
  two.Colours = 2;
  const ConvertResult many = ConvertImage(image, exact);
  const ConvertResult few = ConvertImage(image, two);
  EXPECT_GT(many.Stats.Regions, few.Stats.Regions);
  EXPECT_LE(few.Stats.Regions, 8u);
  std::set<std::uint32_t> colours;
  for (const CurveRecord& c : few.Records.Curves) colours.insert(c.Color);
  EXPECT_EQ(colours.size(), 1u);  // white is the background
}

TEST(FromBitmapLimits, EmptyAndFigurelessPicturesGiveAnEmptyEngravingAndAWarning) {
  canvas::Image empty;
  const ConvertResult none = ConvertImage(empty, {});
  EXPECT_TRUE(none.Records.Curves.empty());
  EXPECT_FALSE(none.Warnings.empty());
  const ConvertResult blank = ConvertMask(BitMask(30, 20), {});
  EXPECT_TRUE(blank.Records.Curves.empty());
  ASSERT_EQ(blank.Warnings.size(), 1u);
  EXPECT_NE(blank.Warnings[0].find("no figure"), std::string::npos);
}

TEST(FromBitmapLimits, MoreCurvesThanTheFormatHoldsFailsClearly) {
  // 65536 isolated pixels, one curve each; raising the tolerance cannot merge them.
  BitMask dots(512, 512);
  for (int y = 0; y < 512; y += 2)
    for (int x = 0; x < 512; x += 2) dots.At(x, y) = 1;
  ConvertOptions options;
  options.MaxToleranceRaises = 0;
  try {
    ConvertMask(dots, options);
    FAIL() << "no error";
  } catch (const TooLargeError& e) {
    EXPECT_NE(std::string(e.what()).find("65535"), std::string::npos) << e.what();
    EXPECT_EQ(e.Curves, 65536u);
    EXPECT_EQ(e.Tolerance, options.Tolerance);
  }
}

TEST(FromBitmapLimits, SpecklesAreDroppedOnRequest) {
  BitMask picture =
      Draw(60, 40, [](double x, double y) { return std::hypot(x - 20, y - 20) < 10; });
  picture.At(50, 5) = 1;
  picture.At(20, 20) = 0;  // a one-pixel hole
  ConvertOptions options;
  options.Despeckle = 2;
  options.PenCompensation = true;
  const ConvertResult result = ConvertMask(picture, options);
  EXPECT_EQ(result.Stats.Shapes, 1u);
  const auto painted = Painted(Render(result.Records, 60, 40));
  EXPECT_FALSE(painted(50, 5));
  EXPECT_TRUE(painted(20, 20));
}

}  // namespace
}  // namespace engraving::testing
