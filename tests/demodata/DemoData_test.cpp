// The committed demonstration data against its generator and against what the slides need.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/BitmapFile.h"
#include "lib/InpOutp.h"
#include "slides/SlideTable.h"
#include "tests/support/Files.h"
#include "tools/demodata/Pictures.h"
#include "tools/demodata/Render.h"
#include "tools/demodata/Sketch.h"
#include "tools/demodata/Slides.h"

namespace engraving::testing {
namespace {

namespace fs = std::filesystem;
using namespace ::demodata;

const fs::path Demo = DEMO_DIR;

// Every name a slide opens, engravings and pictures.
const std::set<std::string>& SlideFiles() {
  static const std::set<std::string> names = [] {
    std::set<std::string> all;
    for (const engraving::slides::Slide& s : engraving::slides::Table())
      for (std::string_view name : {s.Main, s.Second, s.Image1, s.Image2})
        if (!name.empty()) all.emplace(name);
    return all;
  }();
  return names;
}

engraving::EngravingRecords Records(const std::string& name) {
  std::istringstream in(ReadBytes(Demo / name));
  return engraving::ReadEngravingRecords(in, name);
}

canvas::Image Picture(const std::string& name) { return canvas::ReadImage(Demo / name); }

TEST(DemoData, GeneratorReproducesTheCommittedFilesByteForByte) {
  const TempFolder folder("demodata");
  const fs::path& out = folder.Path();
  const std::string command = std::string("'") + MAKE_DEMO_DATA_EXE + "' '" + out.string() + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;

  std::set<std::string> made;
  for (const auto& entry : fs::directory_iterator(out))
    made.insert(entry.path().filename().string());
  EXPECT_EQ(made, SlideFiles());
  for (const std::string& name : made)
    EXPECT_TRUE(ReadBytes(out / name) == ReadBytes(Demo / name))
        << name << " differs from the committed file: run `make demo-data` and commit the result";
}

TEST(DemoData, EveryEngravingLoadsAndEveryPictureIsA24BitBmp) {
  for (const std::string& name : SlideFiles()) {
    SCOPED_TRACE(name);
    const std::string bytes = ReadBytes(Demo / name);
    ASSERT_FALSE(bytes.empty());
    if (name.ends_with(".enr")) {
      std::istringstream in(bytes);
      std::unique_ptr<engraving::TEngrave> engraving;
      std::unique_ptr<engraving::TFilm> film;
      ASSERT_NO_THROW(engraving::LoadEngraving(in, engraving, film, name));
      EXPECT_NE(engraving->FirstCurve(), nullptr);
    } else {
      ASSERT_GE(bytes.size(), 30u);
      EXPECT_EQ(bytes.substr(0, 2), "BM");
      EXPECT_EQ(std::uint8_t(bytes[28]) | std::uint8_t(bytes[29]) << 8, 24);
      EXPECT_GT(Picture(name).Width, 0);
    }
  }
}

// Whether two states of the pool differ at all.
bool Moves(const std::vector<Disc>& a, const std::vector<Disc>& b) {
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].X != b[i].X || a[i].Y != b[i].Y || a[i].R != b[i].R) return true;
  return false;
}

TEST(DemoData, FilmsMoveAtEveryKeyFrameAtACalmPace) {
  for (const SlideView& v : SlideViews()) {
    const engraving::EngravingRecords records = Records(v.File);
    SCOPED_TRACE(v.File);
    if (v.TimerMs == 0) {
      EXPECT_TRUE(records.Frames.empty()) << "a still slide's file holds a film";
      continue;
    }
    const auto states = KeyStates(records);
    ASSERT_GE(states.size(), 2u);
    // The playback loops from the last key frame back to the first, so that pair counts too.
    for (std::size_t k = 0; k < states.size(); ++k)
      EXPECT_TRUE(Moves(states[(k + states.size() - 1) % states.size()], states[k]))
          << "key frame " << k;
    // After the first segment every segment takes the last key frame's steps plus one tick.
    const double segment = (records.Frames.back().Steps + 1) * v.TimerMs / 1000.0;
    EXPECT_GE(segment, 0.15) << "jerky: each key frame is shown for too short a time";
    EXPECT_LE(segment, 2.0) << "sluggish";
    EXPECT_GE(segment * double(states.size()), 2.0) << "the loop repeats too quickly";
  }
}

// No circle jumps from one tick to the next, the loop's way back to its first key frame
// included (regression: the dog's meadow tufts swept back across the picture there). A circle
// that has no size at both ends of a segment does not show and may move anywhere.
TEST(DemoData, NoCircleOfAFilmJumpsBetweenTwoTicks) {
  constexpr double MaxPixelsPerTick = 40;
  for (const SlideView& v : SlideViews()) {
    if (v.TimerMs == 0) continue;
    SCOPED_TRACE("slide " + std::to_string(v.Slide) + " " + v.File);
    const engraving::EngravingRecords records = Records(v.File);
    const auto states = KeyStates(records);
    const double ticks = records.Frames.back().Steps + 1;
    for (std::size_t k = 0; k < states.size(); ++k) {
      const auto& from = states[k];
      const auto& to = states[(k + 1) % states.size()];
      for (std::size_t i = 0; i < from.size(); ++i) {
        if (from[i].R == 0 && to[i].R == 0) continue;
        const double move = std::hypot(to[i].X - from[i].X, to[i].Y - from[i].Y) * v.Scale;
        EXPECT_LE(move / ticks, MaxPixelsPerTick) << "key frame " << k << ", circle " << i;
      }
    }
  }
}

TEST(DemoData, EveryDiscOfEveryKeyFrameFitsItsPaintBox) {
  for (const SlideView& v : SlideViews()) {
    SCOPED_TRACE("slide " + std::to_string(v.Slide) + " " + v.File);
    // The control skeleton is drawn unscaled, so with the marks on it must fit as well.
    std::vector<double> scales{v.Scale};
    if (v.Marks && v.Scale != 1.0) scales.push_back(1.0);
    const auto states = KeyStates(Records(v.File));
    for (double s : scales)
      for (std::size_t k = 0; k < states.size(); ++k)
        for (std::size_t i = 0; i < states[k].size(); ++i) {
          const Disc& d = states[k][i];
          const bool inside = (d.X - d.R) * s >= 0 && (d.X + d.R) * s <= v.Width &&
                              (d.Y - d.R) * s >= 0 && (d.Y + d.R) * s <= v.Height;
          EXPECT_TRUE(inside) << "key state " << k << ", circle " << i << " (" << d.X << ", " << d.Y
                              << ", " << d.R << ") at scale " << s;
        }
  }
}

// Image1 shows its picture over the top-left corner of the drawing area, so the main engraving
// of a slide with a picture must keep out of the picture's rectangle, with a gap that reads as
// one (regressions: the fat bull of slide 10 lost a notch of its back under the picture, and
// later its back all but touched the picture's corner).
TEST(DemoData, MainEngravingsStayClearOfThePictureOverThem) {
  constexpr double GapPixels = 12;
  for (const SlideView& v : SlideViews()) {
    const engraving::slides::Slide& slide = engraving::slides::Table()[std::size_t(v.Slide)];
    if (slide.Image1.empty() || v.File != slide.Main) continue;
    SCOPED_TRACE("slide " + std::to_string(v.Slide) + " " + v.File);
    const canvas::Image picture = Picture(std::string(slide.Image1));
    // The picture's rectangle in the engraving's view units, y up from the box's bottom edge.
    const double left = 0, right = picture.Width, top = v.Height,
                 bottom = v.Height - double(picture.Height);
    const auto states = KeyStates(Records(v.File));
    for (std::size_t k = 0; k < states.size(); ++k)
      for (std::size_t i = 0; i < states[k].size(); ++i) {
        const Disc& d = states[k][i];
        const double x = d.X * v.Scale, y = d.Y * v.Scale, r = d.R * v.Scale;
        const double dx = x - std::clamp(x, left, right), dy = y - std::clamp(y, bottom, top);
        EXPECT_GE(std::hypot(dx, dy), r + GapPixels)
            << "key state " << k << ", circle " << i << " (" << d.X << ", " << d.Y << ", " << d.R
            << ") reaches under " << slide.Image1;
      }
  }
}

// The strolling hen's ground and grains lie still through the whole film: every circle of a
// curve in their colours holds its place in every key state (regression report: the grains
// seemed to jump from frame to frame).
TEST(DemoData, TheHensGroundAndGrainsStayStill) {
  const engraving::EngravingRecords records = Records("Chiken2.enr");
  const std::set<std::uint32_t> scenery{Rgb(170, 140, 90), Rgb(240, 200, 80)};
  std::set<std::uint16_t> still;
  for (const engraving::CurveRecord& c : records.Curves)
    if (scenery.contains(c.Color)) still.insert(c.Discs.begin(), c.Discs.end());
  ASSERT_GE(still.size(), 2u + 3u * 4u) << "the ground and at least four grains";
  const auto states = KeyStates(records);
  for (std::size_t k = 1; k < states.size(); ++k)
    for (std::uint16_t i : still) {
      const Disc &a = states.front()[i], &b = states[k][i];
      EXPECT_TRUE(a.X == b.X && a.Y == b.Y && a.R == b.R) << "key state " << k << ", circle " << i;
    }
}

TEST(DemoData, TheSharkStaysLeftOfTheBoxesOnTheRight) {
  const auto states = KeyStates(Records("Shark.enr"));
  for (const Disc& d : states.front()) EXPECT_LE(d.X + d.R, 338);
  EXPECT_LE(Picture("Shark.bmp").Width, 338);
  EXPECT_LE(Picture("SharkTr.bmp").Width, 353);
  EXPECT_LE(Picture("SharkTr.bmp").Height, 282);
}

// An engraving made from a picture, painted back over the picture's frame, covers the picture:
// the two agree everywhere except within the converter's tolerance of an outline (one more
// pixel for the rounding of both to pixels), and their figures overlap almost wholly. In colour
// every region has its own outline, so the seams between regions may differ too.
TEST(DemoData, EngravingsMadeFromPicturesPaintBackThePicture) {
  for (const PictureSource& source : PictureSources()) {
    SCOPED_TRACE(source.Engraving);
    const canvas::Image picture = Picture(source.Picture);
    const engraving::EngravingRecords records = Records(source.Engraving);
    canvas::Bitmap painted(picture.Width, picture.Height, 0xFFFFFF);
    PaintRecords(
        painted, records, KeyStates(records).front(),
        View{picture.Width, picture.Height, 1.0, 1, false, {-source.Place.X, -source.Place.Y}});
    // What a pixel shows: its colour in colour mode, else only whether it is figure.
    auto shown = [&](canvas::Color c) { return source.Colour ? c : canvas::Color(c != 0xFFFFFF); };
    auto inPicture = [&](int x, int y) { return shown(picture.PixelColor(x, y)); };
    const int reach = int(std::ceil(ConvertTolerance + 1));
    long both = 0, either = 0, far = 0, agree = 0;
    std::string farPlaces;  // the first few, for the failure message
    for (int y = 0; y < picture.Height; ++y)
      for (int x = 0; x < picture.Width; ++x) {
        const canvas::Color p = inPicture(x, y), q = shown(painted.Pixel(x, y));
        const bool a = picture.PixelColor(x, y) != 0xFFFFFF, b = painted.Pixel(x, y) != 0xFFFFFF;
        both += a && b;
        either += a || b;
        agree += a && b && p == q;
        if (p == q) continue;
        // A pixel on which they disagree must lie near an outline: its centre within reach of
        // the edge of a pixel that shows something else in the picture.
        bool near = false;
        for (int dy = -reach; dy <= reach && !near; ++dy)
          for (int dx = -reach; dx <= reach && !near; ++dx) {
            const int u = x + dx, v = y + dy;
            const double ex = std::max(0.0, std::abs(dx) - 0.5),
                         ey = std::max(0.0, std::abs(dy) - 0.5);
            if (ex * ex + ey * ey > (ConvertTolerance + 1) * (ConvertTolerance + 1)) continue;
            near =
                u < 0 || v < 0 || u >= picture.Width || v >= picture.Height || inPicture(u, v) != p;
          }
        if (!near && far++ < 5)
          farPlaces += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
      }
    EXPECT_EQ(far, 0) << "pixels where the engraving strays beyond the tolerance:" << farPlaces;
    EXPECT_GE(double(both) / double(either), 0.98) << "intersection over union of the figures";
    EXPECT_GE(double(agree) / double(both), 0.99)
        << "figure pixels painted as the picture shows them";
  }
}

}  // namespace
}  // namespace engraving::testing
