// The export library: a placement paints what the moved circles paint and gives them back, and
// long work reports its progress in order and, stopped, leaves no file behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

#include "export/Export.h"
#include "tests/support/Files.h"

namespace engraving::testing {
namespace {

// Two curves and a film of three key frames over their circles; values are small integers, so
// that moving them by hand is exact.
engraving::EngravingRecords SmallFilm() {
  // Film tests use these records as they are; tests that need a still clear Frames on their copy.
  engraving::EngravingRecords records;
  records.Circles = {{40, 30, 12}, {120, 70, 18}, {200, 40, 10}};
  records.Curves = {{0x3050C0, {0, 1}}, {0x20A040, {0, 1, 2}}};
  records.Frames = {
      {3, {{0, 50, 40, 14}}}, {2, {{1, 110, 90, 12}, {2, 190, 60, 16}}}, {4, {{0, 30, 20, 10}}}};
  return records;
}

// Sizes are compared first, so no row or column is read beyond either bitmap. Whole words are
// compared, including the top byte.
bool SamePixels(const canvas::Bitmap& a, const canvas::Bitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.Row(y)[x] != b.Row(y)[x]) return false;
  return true;
}

// Renders the same picture by two routes, from circles moved by hand and from untouched circles
// with a placement, and expects equal pixels. It then paints a model directly, to check that the
// circles have their old values again afterwards.
TEST(ExportPicture, PlacementPaintsTheMovedCirclesAndGivesThemBack) {
  const exporting::Placement place{.Scale = 2, .OffsetX = 10, .OffsetY = -20};
  engraving::EngravingRecords moved = SmallFilm();
  moved.Frames.clear();
  for (engraving::CircleRecord& c : moved.Circles) {
    // The same mapping as the placement, scale first and then offset: an X of 40 becomes 90 and a
    // Y of 30 becomes 40. Radii are scaled but not shifted.
    c.X = c.X * 2 + 10;
    c.Y = c.Y * 2 - 20;
    c.R = c.R * 2;
  }
  engraving::EngravingRecords still = SmallFilm();
  still.Frames.clear();
  for (const bool antialias : {false, true}) {
    exporting::FrameOptions frame{.Antialias = antialias};
    frame.Picture.Width = 480;
    frame.Picture.Height = 220;
    frame.Picture.Layers = 4;
    frame.Picture.Marks = true;
    // Rendered before the placement is set, because the same options object is changed for the
    // second route.
    const canvas::Bitmap expected = exporting::RenderFrame(moved, "moved", frame);
    frame.Picture.Place = place;
    // A value far from the placement's 2, so the pixels would differ if this one were used.
    frame.Picture.Scale = 7;  // replaced by the placement's
    EXPECT_TRUE(SamePixels(exporting::RenderFrame(still, "placed", frame), expected)) << antialias;

    exporting::Model model = exporting::BuildModel(still, "model");
    canvas::Bitmap bitmap(480, 220, 0xFFFFFF);
    exporting::PaintModel(*model.Engraving, frame.Picture,
                          *exporting::FrameCanvas(bitmap, antialias));
    EXPECT_TRUE(SamePixels(bitmap, expected));
    // The model's circles are compared with the unmoved records, in record order and exactly, so a
    // placement that stayed applied after painting would show here.
    const engraving::TCircle* c = model.Engraving->FirstCircle();
    for (const engraving::CircleRecord& r : still.Circles) {
      // ASSERT rather than EXPECT, so a list shorter than the records ends the test before the
      // null pointer is read.
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(c->X, r.X);
      EXPECT_EQ(c->Y, r.Y);
      EXPECT_EQ(c->R, r.R);
      c = engraving::TEngrave::NextCircle(c);
    }
  }
}

TEST(ExportProgress, FilmReportsEveryFrameInOrder) {
  const TempFolder folder("export-progress");
  const engraving::EngravingRecords records = SmallFilm();
  exporting::FilmOptions film;
  film.Picture.Width = 64;
  film.Picture.Height = 48;
  // More than one job, so the order of the reports has to hold while frames are shared out among
  // workers.
  film.Jobs = 3;
  std::vector<std::int64_t> done;
  exporting::WriteFilm(records, "small.enr", film, folder.Path() / "film.gif",
                       {.Report = [&](std::int64_t d, std::int64_t total) {
                         EXPECT_EQ(total, exporting::LoopOf(records).Length);
                         // The vector has no lock, so the test counts on reports never
                         // overlapping.
                         done.push_back(d);
                       }});
  // One report more than there are frames, because the count starts at 0, before the first frame
  // is done, and runs up to the full length.
  ASSERT_EQ(std::int64_t(done.size()), exporting::LoopOf(records).Length + 1);
  for (std::size_t i = 0; i < done.size(); ++i) EXPECT_EQ(done[i], std::int64_t(i));
  EXPECT_TRUE(std::filesystem::exists(folder.Path() / "film.gif"));
}

// Stopped before it starts, or after a few frames of a film: Cancelled, and the folder holds
// nothing, for every kind of output.
TEST(ExportProgress, StoppedWorkLeavesNothing) {
  const engraving::EngravingRecords records = SmallFilm();
  struct Case {
    std::string Output;
    // Compared with the reported number of finished frames, so 3 requests the stop from inside the
    // report of the third frame.
    int StopAfter;  // frames of a film; -1 stops before the work starts
  } cases[] = {{"film.gif", 3},  {"film.webp", 5},  {"film.mp4", 2},  {"frames/", 4},
               {"film.gif", -1}, {"frame.png", -1}, {"frame.svg", -1}};
  for (const Case& c : cases) {
    const TempFolder folder("export-stop");
    const std::string output = (folder.Path() / c.Output).string();
    std::stop_source stop;
    // The token taken below shares the source's state, so the work sees this request from its very
    // start. The callback stays idle in these cases, as no count of finished frames equals -1.
    if (c.StopAfter < 0) stop.request_stop();
    const exporting::Progress progress{.Report =
                                           [&](std::int64_t done, std::int64_t) {
                                             if (done == c.StopAfter) stop.request_stop();
                                           },
                                       .Stop = stop.get_token()};
    exporting::FrameOptions frame;
    frame.Picture.Width = 64;
    frame.Picture.Height = 48;
    exporting::FilmOptions film{.Picture = frame.Picture, .Jobs = 2};
    // An output such as "frames/" ends in a slash and has no extension, so it falls through to
    // WriteFilm together with the film formats.
    const std::string ext = std::filesystem::path(c.Output).extension().string();
    if (ext == ".png")
      EXPECT_THROW(exporting::WritePng(records, "small.enr", frame, output, progress),
                   exporting::Cancelled);
    else if (ext == ".svg")
      EXPECT_THROW(exporting::WriteSvg(records, "small.enr", frame, output, progress),
                   exporting::Cancelled);
    else
      EXPECT_THROW(exporting::WriteFilm(records, "small.enr", film, output, progress),
                   exporting::Cancelled)
          << c.Output;
    // The folder must be empty in every sense: a partial file counts as a leftover, and so does an
    // empty "frames" subfolder.
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path())) << c.Output;
  }
}

// Each failing call must throw a runtime_error whose message names the file concerned: the input
// for a still used as a film, the output for a path that cannot be written.
TEST(ExportErrors, NameTheFile) {
  const TempFolder folder("export-errors");
  engraving::EngravingRecords still = SmallFilm();
  still.Frames.clear();
  const std::string film = (folder.Path() / "film.gif").string();
  try {
    exporting::WriteFilm(still, "still.enr", {}, film);
    // Reached only if nothing was thrown; it records the failure and leaves the test.
    FAIL() << "a film of a still";
  } catch (const std::runtime_error& e) {
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix
    // and leaves the rest of the message free.
    EXPECT_EQ(std::string(e.what()).rfind("still.enr: the file has no key frames", 0), 0u)
        << e.what();
  }
  try {
    exporting::BuildModel(still, "still.enr", 3);
    FAIL() << "steps of a still";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("still.enr: ", 0), 0u) << e.what();
  }
  // The "missing" folder is not created here, so the writer has nowhere to put the file.
  const std::string missing = (folder.Path() / "missing" / "frame.svg").string();
  try {
    exporting::WriteSvg(still, "still.enr", {}, missing);
    FAIL() << "an SVG into a missing folder";
  } catch (const std::runtime_error& e) {
    // Here the path may stand anywhere in the message, unlike the input name above, which must
    // come first.
    EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
  }
  // Checks all three failures at once: no partial film or SVG, and no "missing" folder created
  // along the way.
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

}  // namespace
}  // namespace engraving::testing
