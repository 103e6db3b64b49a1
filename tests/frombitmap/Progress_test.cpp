// What a long conversion tells and obeys: progress through every phase, a stop request or a
// throwing callback ending it promptly, and figures too intricate for the file format refused
// before any Voronoi diagram.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <stop_token>
#include <utility>

#include "canvas/BitmapFile.h"
#include "frombitmap/FromBitmap.h"
#include "frombitmap/Skeleton.h"
#include "tests/support/Pictures.h"

namespace engraving::testing {
namespace {

using namespace frombitmap;

using Report = std::pair<std::size_t, std::size_t>;  // (done, total)

BitMask Noise(int w, int h, unsigned seed) {
  std::mt19937 random(seed);
  std::bernoulli_distribution ink(0.5);
  BitMask m(w, h);
  for (auto& b : m.Bits) b = ink(random);
  return m;
}

// Two discs, a ring and a row of nine small squares: shapes, holes and curves enough for every
// phase to report.
BitMask Figures() {
  return testing::Draw(160, 140, [](double x, double y) {
    const double ring = std::hypot(x - 110, y - 60);
    return std::hypot(x - 30, y - 30) < 20 || std::hypot(x - 40, y - 90) < 12 ||
           (ring > 25 && ring < 40) || (y > 125 && y < 133 && std::fmod(x, 18) < 8);
  });
}

void ExpectHonest(const std::vector<Report>& reports, bool finished) {
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.front().first, 0u);
  for (std::size_t i = 1; i < reports.size(); ++i) {
    EXPECT_GE(reports[i].first, reports[i - 1].first) << "report " << i;
    EXPECT_GE(reports[i].second, reports[i - 1].second) << "report " << i;
    EXPECT_LE(reports[i].first, reports[i].second) << "report " << i;
  }
  if (finished) {
    EXPECT_EQ(reports.back().first, reports.back().second);
  }
}

TEST(FromBitmapProgress, AdvancesThroughEveryPhaseAndReachesTheTotal) {
  std::vector<Report> reports;
  const ConvertResult result = ConvertMask(Figures(), {}, [&](std::size_t d, std::size_t t) {
    reports.push_back({d, t});
  });
  ASSERT_EQ(result.Stats.Shapes, 12u);
  ExpectHonest(reports, true);
  // Tracing and simplifying report before the first shape is engraved: the bar is not left
  // empty while they run, nor full while the shapes are.
  const std::size_t total = reports.back().second;
  std::size_t before = 0, halfway = 0;
  for (const Report& r : reports) {
    before += r.first > 0 && r.first * 10 < total * 3;
    halfway += r.first * 10 > total * 3 && r.first * 10 < total * 9;
  }
  EXPECT_GE(before, 5u);
  EXPECT_GE(halfway, 2u);
}

TEST(FromBitmapProgress, EachRaiseOfTheToleranceAddsToTheTotal) {
  // Isolated pixels, one curve and two circles each: every attempt overflows.
  BitMask dots(400, 400);
  for (int y = 0; y < 400; y += 2)
    for (int x = 0; x < 400; x += 2) dots.At(x, y) = 1;
  ConvertOptions options;
  options.MaxToleranceRaises = 2;
  std::vector<Report> reports;
  EXPECT_THROW(ConvertMask(dots, options,
                           [&](std::size_t d, std::size_t t) {
                             reports.push_back({d, t});
                           }),
               TooLargeError);
  ExpectHonest(reports, false);
  std::vector<std::size_t> totals;
  for (const Report& r : reports)
    if (totals.empty() || totals.back() != r.second) totals.push_back(r.second);
  EXPECT_EQ(totals.size(), 3u);  // the first attempt and two raises
}

// Where in the work a conversion is stopped, as a share of the first total.
struct StopCase {
  const char* Name;
  double At;
  bool Colour;
};

TEST(FromBitmapCancel, AStopRequestEndsTheConversionAtTheNextCheck) {
  const StopCase cases[] = {
      {"while tracing", 0.01, false},
      {"while simplifying", 0.2, false},
      {"between shapes", 0.6, false},
      {"colour mode, between shapes", 0.6, true},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::stop_source stop;
    ConvertOptions options;
    options.Stop = stop.get_token();
    options.Colour = c.Colour;
    std::size_t after = 0;
    auto progress = [&](std::size_t d, std::size_t t) {
      if (stop.stop_requested()) ++after;
      if (double(d) >= c.At * double(t)) stop.request_stop();
    };
    if (c.Colour) {
      const BitMask m = Noise(200, 200, 5);
      canvas::Image picture;
      picture.Width = m.Width;
      picture.Height = m.Height;
      for (const std::uint8_t b : m.Bits)
        for (const std::uint8_t v : {std::uint8_t(b ? 200 : 255), std::uint8_t(b ? 40 : 255),
                                     std::uint8_t(b ? 40 : 255), std::uint8_t(255)})
          picture.Rgba.push_back(v);
      EXPECT_THROW(ConvertImage(picture, options, progress), ConvertCancelled);
    } else {
      EXPECT_THROW(ConvertMask(Noise(200, 200, 5), options, progress), ConvertCancelled);
    }
    EXPECT_EQ(after, 0u) << "progress reported after the stop request";
  }
}

TEST(FromBitmapCancel, AStopRequestReachesARaisedAttempt) {
  // Isolated pixels overflow every attempt; stopped when the first raise adds to the total.
  BitMask dots(400, 400);
  for (int y = 0; y < 400; y += 2)
    for (int x = 0; x < 400; x += 2) dots.At(x, y) = 1;
  std::stop_source stop;
  ConvertOptions options;
  options.Stop = stop.get_token();
  options.MaxToleranceRaises = 2;
  std::size_t after = 0;
  EXPECT_THROW(ConvertMask(dots, options,
                           [&](std::size_t, std::size_t t) {
                             if (stop.stop_requested()) ++after;
                             if (t > 1000) stop.request_stop();
                           }),
               ConvertCancelled);
  EXPECT_EQ(after, 0u) << "progress reported after the stop request";
}

TEST(FromBitmapCancel, TheStagesInsideAShapeCheckAsTheyGo) {
  // One large shape: its rings are simplified and its diagrams built with checks between them,
  // which a stop request reaches before the shape is done.
  const BitMask ring = testing::Draw(200, 200, [](double x, double y) {
    const double r = std::hypot(x - 100, y - 100);
    return r > 40 && r < 90 && std::fmod(x + y, 30) > 2;
  });
  const std::vector<Shape> shapes = TraceShapes(ring, 0, 0, 200);
  ASSERT_FALSE(shapes.empty());
  struct Stopped {};
  int rows = 0;
  EXPECT_THROW(TraceShapes(ring, 0, 0, 200,
                           [&](int) {
                             if (++rows == 3) throw Stopped{};
                           }),
               Stopped);
  std::size_t rings = 0;
  EXPECT_THROW(ShapePolygons(shapes[0], nullptr,
                             [&](std::size_t) {
                               if (++rings == 2) throw Stopped{};
                             }),
               Stopped);
  SkeletonGraph graph;
  EXPECT_THROW(BuildSkeleton(ShapePolygons(shapes[0]), graph, nullptr, [] { throw Stopped{}; }),
               Stopped);
}

TEST(FromBitmapCancel, AThrowingCallbackStopsTheConversionAndItsExceptionGetsOut) {
  struct Stopped {};
  for (const double at : {0.0, 0.02, 0.2, 0.5, 0.9}) {
    SCOPED_TRACE(at);
    EXPECT_THROW(ConvertMask(Noise(150, 150, 9), {},
                             [&](std::size_t d, std::size_t t) {
                               if (double(d) >= at * double(t)) throw Stopped{};
                             }),
                 Stopped);
  }
}

TEST(FromBitmapLimits, FiguresTooIntricateForTheFormatAreRefusedBeforeTheirDiagrams) {
  // A black field with a white pixel at every other column and row: 399 x 399 holes.
  BitMask holes(800, 800);
  for (int y = 0; y < 800; ++y)
    for (int x = 0; x < 800; ++x) holes.At(x, y) = !(x % 2 == 1 && y % 2 == 1);
  const struct {
    const char* Name;
    BitMask Mask;
    const char* Says;
  } cases[] = {
      {"too many holes", holes, "159201 holes"},
      {"one shape of too many corners", Noise(800, 800, 1), "corners after simplification"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::size_t lastDone = 0, total = 1;
    try {
      ConvertMask(c.Mask, {}, [&](std::size_t d, std::size_t t) {
        lastDone = d;
        total = t;
      });
      ADD_FAILURE() << "no error";
    } catch (const TooIntricateError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Says), std::string::npos) << e.what();
    }
    // Refused while tracing or simplifying, before the shapes' share of the work.
    EXPECT_LT(double(lastDone), 0.3 * double(total));
  }
}

}  // namespace
}  // namespace engraving::testing
