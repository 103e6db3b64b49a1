#include "encode/AnimationFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "canvas/BitmapFile.h"
#include "encode/Writer.h"
#include "tests/encode/Decode.h"
#include "tests/support/Files.h"
#include "tests/support/SyntheticFilms.h"

namespace engraving::testing {
namespace {

using namespace ::encode;

namespace fs = std::filesystem;
using canvas::Bitmap;

// Test films: 64 × 48, 10 frames.
constexpr int W = 64, H = 48, Frames = 10;

// A fresh empty folder per test, removed afterwards.
class EncodeTest : public ::testing::Test {
 protected:
  // Names left in the folder, so that a stray temporary shows up in the failure.
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  const TempFolder Folder{"encode-test"};
  const fs::path Dir = Folder.Path();
};

void Write(const fs::path& path, const std::vector<Bitmap>& film, int tickMs,
           const EncodeOptions& options = {}) {
  AnimationFile file(path, film[0].Width(), film[0].Height(), tickMs, options);
  for (const Bitmap& frame : film) file.Add(frame);
  file.Finish();
}

std::vector<char> Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Decoded Decode(const fs::path& path) {
  switch (FormatForPath(path)) {
    case Format::Gif: return DecodeGif(path);
    case Format::Webp: return DecodeWebp(path);
    case Format::Mp4:
    case Format::Webm: return DecodeVideo(path);
    case Format::PngFolder: break;
  }
  Decoded out;
  for (int i = 1; fs::exists(
           path / ("frame-" + std::string(i < 10 ? "000" : "00") + std::to_string(i) + ".png"));
       ++i) {
    const std::string name = "frame-" + std::string(i < 10 ? "000" : "00") + std::to_string(i);
    out.Frames.push_back(canvas::ToBitmap(canvas::ReadImage(path / (name + ".png"))));
  }
  return out;
}

TEST(FormatForPath, ChoosesByExtensionAndNamesTheFileOtherwise) {
  struct Case {
    const char* Path;
    std::optional<Format> Expected;
    const char* Message;  // a part of the error
  };
  const Case cases[] = {
      {"film.gif", Format::Gif, ""},
      {"a/b/film.GIF", Format::Gif, ""},
      {"film.webp", Format::Webp, ""},
      {"film.mp4", Format::Mp4, ""},
      {"film.WebM", Format::Webm, ""},
      {"frames/", Format::PngFolder, ""},
      {"out/frames.gif/", Format::PngFolder, ""},
      {"film.avi", std::nullopt, "film.avi: unknown extension '.avi'"},
      {"film", std::nullopt, "film: no extension"},
      {"film.gif.part", std::nullopt, "unknown extension '.part'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Path);
    if (c.Expected) {
      EXPECT_EQ(FormatForPath(c.Path), *c.Expected);
      continue;
    }
    try {
      FormatForPath(c.Path);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    }
  }
}

// The sum of the first n delays is n · tick rounded to the nearest centisecond, for every n.
TEST(GifDelay, CarriesTheRoundingSoThatTheTotalTimeIsRight) {
  for (int tick : {1, 4, 5, 10, 15, 33, 50, 67, 1001, 65535}) {
    SCOPED_TRACE(tick);
    long long totalCs = 0;
    for (int i = 0; i < 1000; ++i) {
      const int d = detail::GifDelayCentiseconds(i, tick);
      ASSERT_GE(d, 0);
      ASSERT_LE(d, 65535);
      totalCs += d;
      ASSERT_EQ(totalCs, (static_cast<long long>(i + 1) * tick + 5) / 10) << "after frame " << i;
    }
  }
  const int expected15[] = {2, 1, 2, 1};  // 15 ms: 20, 30, 50, 60 ms after each frame
  for (int i = 0; i < 4; ++i) EXPECT_EQ(detail::GifDelayCentiseconds(i, 15), expected15[i]);
}

struct RoundTrip {
  const char* Name;
  const char* File;
  bool Smooth;  // SmoothFilm, else FewColourFilm
  int TickMs;
  EncodeOptions Options;
  double MinPsnr;  // infinity: exact pixels
  bool Timed;      // whether the file stores frame times
  bool Loops;      // whether the file says it loops forever
};

void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.Name; }

const double Exact = INFINITY;

EncodeOptions WholeFrames() {
  EncodeOptions o;
  o.GifChangedRectangle = false;
  return o;
}
EncodeOptions Dithered() {
  EncodeOptions o;
  o.GifDither = true;
  return o;
}
EncodeOptions Lossy(int quality) {
  EncodeOptions o;
  o.WebpQuality = quality;
  return o;
}

// Lossy floors: 35 dB is where codec artefacts on this film stop being visible. A GIF of more
// than 256 colours is held to 38 dB: median cut gives this film over 40, a fixed 3-3-2 palette
// 23.
const RoundTrip RoundTrips[] = {
    {"GifFewColours", "f.gif", false, 50, {}, Exact, true, true},
    {"GifFewColoursWholeFrames", "f.gif", false, 50, WholeFrames(), Exact, true, true},
    {"GifOddTick", "f.gif", false, 33, {}, Exact, true, true},
    {"GifSmooth", "f.gif", true, 50, {}, 38, true, true},
    {"GifSmoothDithered", "f.gif", true, 50, Dithered(), 38, true, true},
    {"WebpLossless", "f.webp", true, 50, {}, Exact, true, true},
    {"WebpLossy", "f.webp", true, 40, Lossy(90), 35, true, true},
    {"Mp4", "f.mp4", true, 50, {}, 35, true, false},
    {"Mp4OddTick", "f.mp4", true, 33, {}, 35, true, false},
    {"Webm", "f.webm", true, 50, {}, 35, true, false},
    {"PngFolder", "f/", true, 50, {}, Exact, false, false},
};

class EncodeRoundTrip : public EncodeTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(EncodeRoundTrip, DecodesToTheFramesAtTheTick) {
  const RoundTrip& c = GetParam();
  const auto film = c.Smooth ? SmoothFilm(W, H, Frames) : FewColourFilm(W, H, Frames);
  const fs::path path = Dir / c.File;
  Write(path, film, c.TickMs, c.Options);
  EXPECT_EQ(Listing(), std::vector<std::string>{fs::path(c.File).parent_path().empty()
                                                    ? std::string(c.File)
                                                    : fs::path(c.File).parent_path().string()});
  const Decoded d = Decode(path);
  ASSERT_EQ(d.Frames.size(), film.size());
  for (std::size_t i = 0; i < film.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "frame " << i);
    EXPECT_EQ(d.Frames[i].Width(), W);
    EXPECT_EQ(d.Frames[i].Height(), H);
    if (c.MinPsnr == Exact) {
      EXPECT_TRUE(d.Frames[i] == film[i]);
    } else {
      EXPECT_GE(Psnr(d.Frames[i], film[i]), c.MinPsnr);
    }
    if (!c.Timed) continue;
    const bool gif = FormatForPath(path) == Format::Gif;
    // GIF times are whole centiseconds: the exact time rounded to the nearest one.
    const int expected = gif ? int((i * c.TickMs + 5) / 10 * 10) : int(i) * c.TickMs;
    EXPECT_EQ(d.StartMs[i], expected);
  }
  if (c.Loops) {
    EXPECT_EQ(d.LoopCount, 0);
    const int end = Frames * c.TickMs;
    EXPECT_EQ(d.EndMs, FormatForPath(path) == Format::Gif ? (end + 5) / 10 * 10 : end);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, EncodeRoundTrip, ::testing::ValuesIn(RoundTrips),
                         [](const auto& info) { return std::string(info.param.Name); });

// Video needs even sides: an odd frame is padded by one repeated column and row.
TEST_F(EncodeTest, VideoPadsOddSidesByRepeatingTheEdge) {
  for (const char* name : {"odd.mp4", "odd.webm"}) {
    SCOPED_TRACE(name);
    const auto film = SmoothFilm(W - 1, H - 1, 4);
    Write(Dir / name, film, 50);
    const Decoded d = DecodeVideo(Dir / name);
    ASSERT_EQ(d.Frames.size(), film.size());
    for (std::size_t i = 0; i < film.size(); ++i) {
      ASSERT_EQ(d.Frames[i].Width(), W);
      ASSERT_EQ(d.Frames[i].Height(), H);
      EXPECT_GE(Psnr(d.Frames[i], film[i]), 35);
      // The padding column repeats the last one, up to the codec's error.
      Bitmap edge(1, H - 1), pad(1, H - 1);
      for (int y = 0; y < H - 1; ++y) {
        edge.SetPixel(0, y, film[i].Pixel(W - 2, y));
        pad.SetPixel(0, y, d.Frames[i].Pixel(W - 1, y));
      }
      EXPECT_GE(Psnr(pad, edge), 30);
    }
  }
}

// A frame equal to the one before it stays its own frame, at its own time, in every format:
// libwebp folds it into the frame before, and the writer splits it out again.
TEST_F(EncodeTest, RepeatedFramesKeepTheirTime) {
  auto moving = FewColourFilm(W, H, 4);
  moving.insert(moving.begin() + 1, moving[1]);     // frames 1 and 2 equal
  moving.insert(moving.begin() + 4, 2, moving[4]);  // frames 4, 5 and 6 equal, and the last
  // libwebp writes a still picture for this one.
  const std::vector<canvas::Bitmap> still(3, FewColourFilm(W, H, 1)[0]);
  const struct {
    const char* Name;
    EncodeOptions Options;
    bool Exact;
  } cases[] = {
      {"r.gif", {}, true},  {"r.webp", {}, true},  {"r.webp", Lossy(90), false},
      {"r.mp4", {}, false}, {"r.webm", {}, false},
  };
  for (const std::vector<canvas::Bitmap>* film : {&std::as_const(moving), &still}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.Name << (film == &still ? ", still" : ", moving"));
      Write(Dir / c.Name, *film, 50, c.Options);
      const Decoded d = Decode(Dir / c.Name);
      ASSERT_EQ(d.Frames.size(), film->size());
      for (std::size_t i = 0; i < film->size(); ++i) EXPECT_EQ(d.StartMs[i], int(i) * 50);
      if (!c.Exact) continue;
      EXPECT_EQ(d.EndMs, int(film->size()) * 50);
      for (std::size_t i = 0; i < film->size(); ++i) EXPECT_TRUE(d.Frames[i] == (*film)[i]) << i;
    }
  }
}

TEST_F(EncodeTest, SameFramesGiveTheSameBytes) {
  const auto film = SmoothFilm(W, H, Frames);
  for (const char* name : {"a.gif", "a.webp", "a.mp4", "a.webm"}) {
    SCOPED_TRACE(name);
    const fs::path first = Dir / name, second = Dir / ("again-" + std::string(name));
    EncodeOptions options;
    options.GifDither = true;
    Write(first, film, 50, options);
    Write(second, film, 50, options);
    EXPECT_EQ(Bytes(first), Bytes(second));
    EXPECT_GT(Bytes(first).size(), 100u);
  }
  Write(Dir / "p/", film, 50);
  Write(Dir / "q/", film, 50);
  for (int i = 1; i <= Frames; ++i) {
    const std::string name =
        "frame-" + std::string(i < 10 ? "000" : "00") + std::to_string(i) + ".png";
    EXPECT_EQ(Bytes(Dir / "p" / name), Bytes(Dir / "q" / name)) << name;
  }
}

// An encoder destroyed before Finish(), after frames or after an error, leaves the folder as it
// was; so does Finish() without frames.
TEST_F(EncodeTest, UnfinishedEncoderLeavesNothing) {
  const auto film = FewColourFilm(W, H, 3);
  for (const char* name : {"u.gif", "u.webp", "u.mp4", "u.webm", "u/"}) {
    SCOPED_TRACE(name);
    {
      AnimationFile file(Dir / name, W, H, 50);
      file.Add(film[0]);
      file.Add(film[1]);
      EXPECT_FALSE(Listing().empty());  // the temporary exists while encoding
    }
    EXPECT_EQ(Listing(), std::vector<std::string>{});
    {
      AnimationFile file(Dir / name, W, H, 50);
      file.Add(film[0]);
      EXPECT_THROW(file.Add(Bitmap(W + 1, H)), std::runtime_error);
    }
    EXPECT_EQ(Listing(), std::vector<std::string>{});
    {
      AnimationFile file(Dir / name, W, H, 50);
      EXPECT_THROW(file.Finish(), std::runtime_error);
      EXPECT_THROW(file.Add(film[0]), std::runtime_error);  // finished, though unsuccessfully
    }
    EXPECT_EQ(Listing(), std::vector<std::string>{});
  }
}

// The message of the exception that opening throws, or "no error".
std::string OpenError(const fs::path& path, int width = W, int height = H, int tick = 50,
                      const EncodeOptions& options = {}) {
  try {
    AnimationFile file(path, width, height, tick, options);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

TEST_F(EncodeTest, BadOutputsAndArgumentsAreRefusedWithoutWriting) {
  std::ofstream(Dir / "plain") << "x";
  EncodeOptions badQuality;
  badQuality.WebpQuality = 101;
  EncodeOptions badCrf;
  badCrf.VideoCrf = -1;
  struct Case {
    fs::path Path;
    int Width, Height, Tick;
    EncodeOptions Options;
    std::string Message;
  };
  const Case cases[] = {
      {Dir / "f.avi", W, H, 50, {}, (Dir / "f.avi").string() + ": unknown extension '.avi'"},
      {Dir / "missing/f.gif", W, H, 50, {}, "missing/f.gif: the folder "},
      {Dir / "missing/frames/", W, H, 50, {}, "missing/frames/: the folder "},
      {Dir / "plain/f.webp", W, H, 50, {}, "plain/f.webp: the folder "},
      {Dir / "plain/", W, H, 50, {}, "plain/: exists and is not a folder of frame-*.png"},
      {Dir / "f.gif", 0, H, 50, {}, "f.gif: frame size 0 × 48 is not in"},
      {Dir / "f.gif", W, 70000, 50, {}, "f.gif: frame size 64 × 70000 is not in"},
      {Dir / "f.mp4", W, H, 0, {}, "f.mp4: frame time 0 ms is not in 1..65535 ms"},
      {Dir / "f.webp", W, H, 50, badQuality, "f.webp: WebP quality 101 is not in 0..100"},
      {Dir / "f.webm", W, H, 50, badCrf, "f.webm: video CRF -1 is not in 0..51"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Path.string());
    const std::string message = OpenError(c.Path, c.Width, c.Height, c.Tick, c.Options);
    EXPECT_NE(message.find(c.Message), std::string::npos) << message;
    EXPECT_EQ(Listing(), std::vector<std::string>{"plain"});
  }
  if (geteuid() != 0) {  // the superuser writes anywhere
    fs::create_directory(Dir / "locked");
    fs::permissions(Dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    const std::string message = OpenError(Dir / "locked/f.gif");
    EXPECT_NE(message.find("locked/f.gif: cannot create a temporary file"), std::string::npos)
        << message;
    EXPECT_TRUE(fs::is_empty(Dir / "locked"));
  }
}

TEST_F(EncodeTest, FramesOfAnotherSizeAreRefusedNamingTheFile) {
  AnimationFile file(Dir / "s.gif", W, H, 50);
  file.Add(Bitmap(W, H));
  try {
    file.Add(Bitmap(W, H + 1));
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              (Dir / "s.gif").string() + ": frame 2 is 64 × 49, the animation is 64 × 48");
  }
}

// A finished file replaces an earlier one; a folder of frames replaces an earlier export, whose
// extra frames go, but never a folder with other files in it.
TEST_F(EncodeTest, FinishedOutputReplacesAnEarlierExport) {
  const auto film = FewColourFilm(W, H, 5);
  Write(Dir / "g.gif", film, 50);
  Write(Dir / "g.gif", {film[0], film[1]}, 50);
  EXPECT_EQ(DecodeGif(Dir / "g.gif").Frames.size(), 2u);

  Write(Dir / "frames/", film, 50);
  Write(Dir / "frames/", {film[3], film[4]}, 50);
  EXPECT_EQ(Decode(Dir / "frames/").Frames.size(), 2u);
  EXPECT_TRUE(Decode(Dir / "frames/").Frames[0] == film[3]);

  std::ofstream(Dir / "frames" / "notes.txt") << "mine";
  AnimationFile file(Dir / "other/", W, H, 50);
  file.Add(film[0]);
  fs::rename(Dir / "frames", Dir / "other");  // appears while encoding
  EXPECT_THROW(file.Finish(), std::runtime_error);
  EXPECT_TRUE(fs::exists(Dir / "other" / "notes.txt"));
  EXPECT_EQ(Listing(), (std::vector<std::string>{"g.gif", "other"}));
}

TEST_F(EncodeTest, FolderNumbersWidenPast9999Frames) {
  const Bitmap tiny(1, 1);
  AnimationFile file(Dir / "many/", 1, 1, 50);
  for (int i = 0; i < 10000; ++i) file.Add(tiny);
  file.Finish();
  EXPECT_TRUE(fs::exists(Dir / "many" / "frame-00001.png"));
  EXPECT_TRUE(fs::exists(Dir / "many" / "frame-10000.png"));
  EXPECT_FALSE(fs::exists(Dir / "many" / "frame-0001.png"));
}

}  // namespace
}  // namespace engraving::testing
