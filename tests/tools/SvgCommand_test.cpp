// engrave svg, run as a user runs it: the document against the same drawing made in-process,
// its filled area against the union of the engraving's discs as librsvg and headless Chromium
// draw it, a golden document, the options and the errors it reports.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "canvas/BitmapFile.h"
#include "canvas/SvgCanvas.h"
#include "lib/Animator.h"
#include "lib/DrawFC.h"
#include "lib/InpOutp.h"
#include "tests/support/EngraveRun.h"
#include "tests/support/Files.h"
#include "tests/support/SvgRaster.h"

namespace engraving::testing {
namespace {

// A bent curve, a curve folded back on itself, a straight one that grows, a straight one whose
// end disc holds the other (no envelope) and one that shares a circle with the bent one; all
// black, so that the document's painted area is the union of everything.
EngravingRecords FigureRecords() {
  EngravingRecords records;
  records.Circles = {{20, 30, 8},  {50, 70, 5},   {80, 30, 10}, {15, 70, 3},
                     {40, 95, 9},  {120, 80, 12}, {124, 83, 4}, {95, 100, 7},
                     {140, 20, 7}, {100, 14, 6},  {110, 45, 5}};
  records.Curves = {{0, {3, 4}}, {0, {6, 5}}, {0, {0, 1, 2}}, {0, {7, 8, 9}}, {0, {2, 10, 9}}};
  return records;
}

std::string FileOf(const EngravingRecords& records) {
  std::ostringstream out;
  WriteEngravingRecords(out, records, "figure");
  return out.str();
}

// Whether the point (in device pixels) lies strictly inside a disc of one of the curves, whose
// centre and radius are the Bezier combinations of its control discs', at some parameter: the
// figure the document must fill, by brute force over the parameter.
class DiscUnion {
 public:
  DiscUnion(const EngravingRecords& records, double scale, double height) {
    for (const CurveRecord& c : records.Curves) {
      Curve curve;
      for (const std::uint16_t i : c.Discs) {
        const CircleRecord& k = records.Circles[i];
        curve.Controls.push_back({k.X * scale, height - k.Y * scale, k.R * scale});
      }
      // The discs' centres lie in the hull of the control centres and their radii below the
      // largest control radius.
      double reach = 0;
      for (const Disc& d : curve.Controls) reach = std::max(reach, d.R);
      curve.X0 = curve.Y0 = 1e300;
      curve.X1 = curve.Y1 = -1e300;
      for (const Disc& d : curve.Controls) {
        curve.X0 = std::min(curve.X0, d.X - reach);
        curve.X1 = std::max(curve.X1, d.X + reach);
        curve.Y0 = std::min(curve.Y0, d.Y - reach);
        curve.Y1 = std::max(curve.Y1, d.Y + reach);
      }
      // The derivative of a Bezier combination is bounded by the degree times the largest step
      // between neighbouring controls, in the centre and in the radius.
      curve.Slope = 0;
      for (std::size_t k = 1; k < curve.Controls.size(); ++k) {
        const Disc& a = curve.Controls[k - 1];
        const Disc& b = curve.Controls[k];
        curve.Slope = std::max(curve.Slope, std::hypot(b.X - a.X, b.Y - a.Y) + std::abs(b.R - a.R));
      }
      curve.Slope *= double(curve.Controls.size() - 1);
      Curves_.push_back(curve);
    }
  }

  bool operator()(double x, double y) const {
    return std::any_of(Curves_.begin(), Curves_.end(), [&](const Curve& c) {
      return x > c.X0 && x < c.X1 && y > c.Y0 && y < c.Y1 && Gap(c, x, y) < 0;
    });
  }

 private:
  struct Disc {
    double X, Y, R;
  };
  struct Curve {
    std::vector<Disc> Controls;
    double X0, Y0, X1, Y1;
    double Slope;  // a bound on how fast the gap to a point changes with the parameter
  };
  static Disc At(const Curve& c, double t) {
    const std::vector<Disc>& d = c.Controls;
    const double s = 1 - t;
    if (d.size() == 2)
      return {s * d[0].X + t * d[1].X, s * d[0].Y + t * d[1].Y, s * d[0].R + t * d[1].R};
    const double a = s * s, b = 2 * s * t, e = t * t;
    return {a * d[0].X + b * d[1].X + e * d[2].X, a * d[0].Y + b * d[1].Y + e * d[2].Y,
            a * d[0].R + b * d[1].R + e * d[2].R};
  }
  // The least over the parameter of the distance to the disc's centre less its radius, or some
  // positive value when that is positive: coarse samples, then where they leave it open the
  // best three refined by ternary search. Between samples the gap changes by at most
  // Slope · (1 / kSamples) / 2.
  static double Gap(const Curve& c, double x, double y) {
    constexpr int kSamples = 64;
    auto gap = [&](double t) {
      const Disc d = At(c, t);
      return std::hypot(x - d.X, y - d.Y) - d.R;
    };
    std::pair<double, int> coarse[kSamples + 1];
    for (int k = 0; k <= kSamples; ++k) {
      coarse[k] = {gap(double(k) / kSamples), k};
      if (coarse[k].first < 0) return coarse[k].first;
    }
    std::partial_sort(coarse, coarse + 3, coarse + kSamples + 1);
    double best = coarse[0].first;
    if (best > c.Slope / kSamples) return best;
    for (int m = 0; m < 3 && best >= 0; ++m) {
      double lo = std::max(0, coarse[m].second - 1) / double(kSamples);
      double hi = std::min(kSamples, coarse[m].second + 1) / double(kSamples);
      for (int step = 0; step < 40; ++step) {
        const double a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
        if (gap(a) < gap(b))
          hi = b;
        else
          lo = a;
      }
      best = std::min(best, gap((lo + hi) / 2));
    }
    return best;
  }

  std::vector<Curve> Curves_;
};

// The document written in-process for the same options: what engrave svg must write.
std::string DrawInProcess(const EngravingRecords& records, std::int32_t w, std::int32_t h,
                          double scale, std::int32_t layers, bool marks, bool lines) {
  std::unique_ptr<TEngrave> engraving;
  std::unique_ptr<TFilm> film;
  BuildEngraving(records, engraving, film, "figure");
  canvas::SvgCanvas svg(w, h, canvas::Color{0xFFFFFF});
  {
    const DrawingContext context({.Canvas = &svg,
                                  .Height = h,
                                  .Scale = scale,
                                  .Layers = layers,
                                  .ControlDiscs = marks,
                                  .ControlPolygon = marks,
                                  .Outline = lines,
                                  .Axis = lines});
    PaintAllPasses(engraving.get());
  }
  return svg.Text();
}

constexpr std::int32_t kW = 240, kH = 180;
constexpr double kScale = 1.5;
constexpr int kZoom = 4;

TEST_F(EngraveTest, SvgIsTheDrawingMadeInProcess) {
  const EngravingRecords records = FigureRecords();
  Put("figure.enr", FileOf(records));
  const struct {
    std::vector<std::string> Args;
    std::int32_t Layers;
    bool Marks, Lines;
  } cases[] = {
      {{}, 1, false, false},
      {{"--layers", "5"}, 5, false, false},
      {{"--marks", "--outline", "--axis"}, 1, true, true},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"svg",    "figure.enr", "-o",      "out.svg",
                                  "--size", "240x180",    "--scale", "1.5"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    const RunResult run = Engrave(args);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(ReadBytes(Path("out.svg")),
              DrawInProcess(records, kW, kH, kScale, c.Layers, c.Marks, c.Lines))
        << c.Layers;
  }
}

// The document drawn at 4× against the union of the discs; `how` names the renderer.
void ExpectTheUnion(const canvas::Image& picture, const std::string& how) {
  ASSERT_EQ(picture.Width, kW * kZoom) << how;
  ASSERT_EQ(picture.Height, kH * kZoom) << how;
  const Agreement a = Compare(picture, kZoom, Dark, DiscUnion(FigureRecords(), kScale, kH));
  EXPECT_GE(a.IoU, 0.985) << how;
  EXPECT_LE(a.WorstDistance, 0.3) << how << " at " << a.WorstX << "," << a.WorstY;
  std::cout << "[ " << how << " ] IoU " << a.IoU << ", farthest wrong sample " << a.WorstDistance
            << " px\n";
}

TEST_F(EngraveTest, SvgFillsTheUnionOfTheDiscsAsLibrsvgDrawsIt) {
  Put("figure.enr", FileOf(FigureRecords()));
  const RunResult run =
      Engrave({"svg", "figure.enr", "-o", "out.svg", "--size", "240x180", "--scale", "1.5"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const std::string document = ReadBytes(Path("out.svg"));
  EXPECT_EQ(std::count(document.begin(), document.end(), '\n'), 3 + 5)
      << "one path per curve: " << document;
  ExpectTheUnion(RasteriseWithRsvg(document, kZoom), "librsvg");
}

// Headless Chromium shows the document as a browser would, at 4 device pixels per pixel.
TEST_F(EngraveTest, SvgFillsTheUnionOfTheDiscsAsChromiumShowsIt) {
  const auto chromium = FindProgram("chromium");
  if (!chromium) GTEST_SKIP() << "chromium is missing (scripts/install-deps.sh test installs it)";
  Put("figure.enr", FileOf(FigureRecords()));
  const RunResult run =
      Engrave({"svg", "figure.enr", "-o", "out.svg", "--size", "240x180", "--scale", "1.5"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  TempFolder profile("svg-chromium");
  std::string command = chromium->string() +
                        " --headless --disable-gpu --no-first-run --disable-background-networking"
                        " --disable-component-update --disable-sync --hide-scrollbars"
                        " --force-device-scale-factor=4 --window-size=240,180"
                        " --user-data-dir='" +
                        profile.Path().string() + "'" + " --screenshot='" + Path("shot.png") + "'";
  // Chromium refuses to run as root inside its sandbox.
  if (geteuid() == 0) command += " --no-sandbox";
  command += " 'file://" + Path("out.svg") + "' > '" + Path("chromium.log") + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadBytes(Path("chromium.log"));
  ExpectTheUnion(canvas::ReadImage(Path("shot.png")), "chromium");
}

// Two curves, flat colour, marks on: every element of the format in a few lines. A change here
// is a change of the format: look at the new document in a viewer before taking it.
TEST_F(EngraveTest, SvgGoldenDocument) {
  EngravingRecords records;
  records.Circles = {{10, 10, 4}, {30, 20, 6}, {40, 8, 3}};
  records.Curves = {{0x0000FF, {0, 1}}, {0x00A000, {0, 2, 1}}};
  Put("small.enr", FileOf(records));
  const RunResult run = Engrave(
      {"svg", "small.enr", "-o", "-", "--size", "50x30", "--marks", "--background", "102030"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out,
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"50\" height=\"30\" viewBox=\"0 "
            "0 50 30\">\n"
            "<rect width=\"50\" height=\"30\" fill=\"#102030\"/>\n"
            "<path fill=\"#ff0000\" d=\"M32.19 15.58l-20.73 8.14a4 4 0 0 1-4.76-5.97 4 4 0 0 "
            "1 1.2-1.15l18.95-11.71a6 6 0 0 1 8.56 7.71 6 6 0 0 1-3.22 2.98z\"/>\n"
            "<path fill=\"#00a000\" d=\"M35.26 7.12c1.92 3.55 3.19 7.89.81 11.57-.7 1.08-1.69 "
            "2.01-2.81 2.65-1.14.68-2.38 1.15-3.66 1.49-2.89.77-5.91 1.02-8.89 "
            "1.16-3.61.17-7.23.12-10.84.01a4 4 0 0 1-2.04-7.36 4 4 0 0 1 2.57-.62c4.54.42 "
            "12.39 1.08 16.73-.56l-.92-.8a6 6 0 0 1 4.64-10.6 6 6 0 0 1 4.41 3.06z\"/>\n"
            "<path fill=\"#ff0000\" d=\"M11 21l-2 0 0-2 2 0z\"/>\n"
            "<circle fill=\"none\" stroke=\"#ff0000\" stroke-linejoin=\"round\" cx=\"10\" "
            "cy=\"20\" r=\"4\"/>\n"
            "<path fill=\"#ff0000\" d=\"M31 11l-2 0 0-2 2 0z\"/>\n"
            "<circle fill=\"none\" stroke=\"#ff0000\" stroke-linejoin=\"round\" cx=\"30\" "
            "cy=\"10\" r=\"6\"/>\n"
            "<path fill=\"none\" stroke=\"#008000\" stroke-linejoin=\"round\" d=\"M10 "
            "20l20-10\"/>\n"
            "<path fill=\"#ff0000\" d=\"M11 21l-2 0 0-2 2 0z\"/>\n"
            "<circle fill=\"none\" stroke=\"#ff0000\" stroke-linejoin=\"round\" cx=\"10\" "
            "cy=\"20\" r=\"4\"/>\n"
            "<path fill=\"#ff0000\" d=\"M41 23l-2 0 0-2 2 0z\"/>\n"
            "<circle fill=\"none\" stroke=\"#ff0000\" stroke-linejoin=\"round\" cx=\"40\" "
            "cy=\"22\" r=\"3\"/>\n"
            "<path fill=\"none\" stroke=\"#008000\" stroke-linejoin=\"round\" d=\"M10 20l30 "
            "2\"/>\n"
            "<path fill=\"#ff0000\" d=\"M31 11l-2 0 0-2 2 0z\"/>\n"
            "<circle fill=\"none\" stroke=\"#ff0000\" stroke-linejoin=\"round\" cx=\"30\" "
            "cy=\"10\" r=\"6\"/>\n"
            "<path fill=\"none\" stroke=\"#008000\" stroke-linejoin=\"round\" d=\"M40 "
            "22l-10-12\"/>\n"
            "</svg>\n");
}

TEST_F(EngraveTest, SvgBackgroundAndColours) {
  EngravingRecords records;
  records.Circles = {{10, 10, 4}, {30, 20, 6}};
  records.Curves = {{0x336699, {0, 1}}};
  Put("one.enr", FileOf(records));
  const struct {
    std::vector<std::string> Args;
    std::string Rect;  // the background element, or "" for none
  } cases[] = {
      {{}, "<rect width=\"40\" height=\"30\" fill=\"#ffffff\"/>"},
      {{"--background", "102030"}, "<rect width=\"40\" height=\"30\" fill=\"#102030\"/>"},
      {{"--background", "none"}, ""},
      {{"--background=none"}, ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"svg", "one.enr", "-o", "-", "--size", "40x30"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    const RunResult run = Engrave(args);
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out.find("<rect") != std::string::npos, !c.Rect.empty()) << run.Out;
    if (!c.Rect.empty()) {
      EXPECT_NE(run.Out.find(c.Rect), std::string::npos) << run.Out;
    }
    // The curve's $00BBGGRR colour 0x336699 is red 0x99, green 0x66, blue 0x33.
    EXPECT_NE(run.Out.find("<path fill=\"#996633\""), std::string::npos) << run.Out;
  }
}

TEST_F(EngraveTest, SvgReportsBadInput) {
  Put("figure.enr", FileOf(FigureRecords()));
  const struct {
    std::vector<std::string> Args;
    std::string Message;
  } cases[] = {
      {{"svg", "missing.enr", "-o", "out.svg"}, "Cannot open file missing.enr"},
      {{"svg", "figure.enr"}, "needs -o OUT.svg"},
      {{"svg", "-o", "out.svg"}, "needs one engraving file"},
      {{"svg", "figure.enr", "-o", "out.svg", "--steps", "2"}, "needs key frames"},
      {{"svg", "figure.enr", "-o", "out.svg", "--layers", "0"}, "--layers must be"},
      {{"svg", "figure.enr", "-o", "out.svg", "--background", "nonee"}, "--background must"},
      {{"svg", "figure.enr", "-o", "out.svg", "--size", "0x5"}, "--size must be"},
      {{"svg", "figure.enr", "-o", "figure.enr"}, "is the same file as the input"},
  };
  for (const auto& c : cases) {
    const RunResult run = Engrave(c.Args);
    EXPECT_EQ(run.Status, 1) << c.Message;
    EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
  }
  EXPECT_FALSE(std::filesystem::exists(Path("out.svg")));
  EXPECT_EQ(ReadBytes(Path("figure.enr")), FileOf(FigureRecords()));

  const RunResult help = Engrave({"svg", "--help"});
  EXPECT_EQ(help.Status, 0);
  EXPECT_NE(help.Out.find("Usage: engrave svg FILE.enr -o OUT.svg"), std::string::npos);
}

}  // namespace
}  // namespace engraving::testing
