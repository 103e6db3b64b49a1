// engrave film run as a user runs it: every format decoded back with the libraries that wrote
// it and compared with engrave render at the same playback step, the same bytes whatever the
// number of threads, an interrupted export that leaves nothing, and the errors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "canvas/Bitmap.h"
#include "canvas/BitmapFile.h"
#include "tests/encode/Decode.h"
#include "tests/support/EngraveRun.h"
#include "tests/support/EnrBuilder.h"

namespace engraving::testing {
namespace {

namespace fs = std::filesystem;
using engraving::testing::EnrBuilder;

// Small and even-sided, so that video needs no padding; shaded layers as on the slides.
const std::vector<std::string> Picture = {"--size", "96x72", "--layers", "8"};

// Three key frames whose first and last step counts differ (1 and 2), so that the loop is not
// the playback's first pass: it starts at step 2 + 1 + 2 · 3 = 9 after StartPlayback and has
// 3 · 3 = 9 frames, the playback's steps 9 to 17.
constexpr int LoopStart = 9;
constexpr int LoopLength = 9;

std::string SmallFilm() {
  EnrBuilder b;
  b.Header(5, 2, 1, 3);
  b.Circle(20, 20, 8).Circle(50, 40, 12).Circle(75, 25, 6).Circle(30, 55, 5).Circle(60, 60, 9);
  b.Curve2(0x2060C0, 0, 1).Curve2(0x30A040, 3, 4);
  b.Curve3(0xB04020, 1, 2, 4);
  b.Frame(0, 1);
  b.Frame(2, 4).Change(0, 35, 15, 10).Change(2, 80, 45, 10);
  b.Frame(3, 2).Change(1, 45, 30, 6).Change(3, 15, 40, 9).Change(4, 70, 50, 4);
  return b.Bytes;
}

class FilmTest : public EngraveTest {
 protected:
  void SetUp() override {
    EngraveTest::SetUp();
    Put("f.enr", SmallFilm());
  }

  // engrave film f.enr -o OUT with the small picture and these options.
  RunResult Film(const std::string& out, std::vector<std::string> options = {},
                 const RunOptions& run = {}) {
    std::vector<std::string> args{"film", "f.enr", "-o", out};
    args.insert(args.end(), Picture.begin(), Picture.end());
    args.insert(args.end(), options.begin(), options.end());
    return Engrave(args, run);
  }

  // What engrave render paints after `steps` playback steps.
  canvas::Bitmap Rendered(int steps, const std::vector<std::string>& options = {}) {
    std::vector<std::string> args{"render",   "f.enr",   "-o",
                                  "step.png", "--steps", std::to_string(steps)};
    args.insert(args.end(), Picture.begin(), Picture.end());
    args.insert(args.end(), options.begin(), options.end());
    const RunResult r = Engrave(args);
    EXPECT_EQ(r.Status, 0) << r.Err;
    return canvas::ToBitmap(canvas::ReadImage(Path("step.png")));
  }

  // The names in the test's folder, the encoders' hidden temporaries included, leaving out the
  // captured output of the runs.
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(Dir)) {
      const std::string name = entry.path().filename().string();
      if (!name.starts_with(".stdout") && !name.starts_with(".stderr")) names.insert(name);
    }
    return names;
  }
};

// ---- Every format, decoded back --------------------------------------------------------------

enum class Kind { Gif, Webp, Video, Pngs };

struct Export {
  const char* Name;
  const char* Out;
  Kind Decoder;
  std::vector<std::string> Options;
  int TickMs;      // what the options ask for
  double MinPsnr;  // lossy formats: the floor beside engrave render; the others are exact
};

void PrintTo(const Export& c, std::ostream* os) { *os << c.Name; }

const Export Exports[] = {
    {"Gif", "f.gif", Kind::Gif, {}, 50, INFINITY},
    {"GifAtTwentyFiveFps", "f.gif", Kind::Gif, {"--fps", "25"}, 40, INFINITY},
    {"WebpLossless", "f.webp", Kind::Webp, {"--tick", "30"}, 30, INFINITY},
    {"PngFolder", "frames/", Kind::Pngs, {}, 50, INFINITY},
};

// The lossy formats on a demonstration film at the demonstration's size. 35 dB is where the
// artefacts of a lossy codec stop being visible; the small film above, whose one-pixel edges
// between saturated colours are a large share of its 96 × 72 pixels, cannot reach it through
// 4:2:0 chroma (31 to 33 dB), while the slides' films at their size give 41 dB and more.
const Export LossyExports[] = {
    {"WebpLossy", "f.webp", Kind::Webp, {"--quality", "90"}, 50, 35},
    {"Mp4", "f.mp4", Kind::Video, {}, 50, 35},
    {"Webm", "f.webm", Kind::Video, {"--tick", "40"}, 40, 35},
};
// All 32 key frames of Film2.enr have 2 steps: its loop starts at step 3 + 1 + 31 · 3 = 97.
constexpr int DemoLoopStart = 97;
constexpr int DemoLoopLength = 96;

Decoded Decode(const Export& c, const fs::path& path) {
  switch (c.Decoder) {
    case Kind::Gif: return DecodeGif(path);
    case Kind::Webp: return DecodeWebp(path);
    case Kind::Video: return DecodeVideo(path);
    case Kind::Pngs: break;
  }
  Decoded d;
  for (int i = 1; fs::exists(path / ("frame-000" + std::to_string(i) + ".png")); ++i)
    d.Frames.push_back(
        canvas::ToBitmap(canvas::ReadImage(path / ("frame-000" + std::to_string(i) + ".png"))));
  return d;
}

class FilmExport : public FilmTest, public ::testing::WithParamInterface<Export> {};

TEST_P(FilmExport, DecodesToOneFramePerStepOfOneLoopAtTheTick) {
  const Export& c = GetParam();
  std::vector<std::string> options = c.Options;
  options.push_back("--no-antialias");
  const RunResult r = Film(c.Out, options);
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Err, "");
  const Decoded d = Decode(c, Path(c.Out));
  ASSERT_EQ(d.Frames.size(), std::size_t(LoopLength));
  for (int i = 0; i < LoopLength; ++i) {
    SCOPED_TRACE(::testing::Message() << "frame " << i);
    const canvas::Bitmap expected = Rendered(LoopStart + i);
    ASSERT_EQ(d.Frames[i].Width(), expected.Width());
    ASSERT_EQ(d.Frames[i].Height(), expected.Height());
    EXPECT_TRUE(d.Frames[i] == expected);
    if (c.Decoder != Kind::Pngs) {
      EXPECT_EQ(d.StartMs[i], i * c.TickMs);
    }
  }
  if (c.Decoder == Kind::Gif || c.Decoder == Kind::Webp) {
    EXPECT_EQ(d.LoopCount, 0);
    EXPECT_EQ(d.EndMs, LoopLength * c.TickMs);
  }
  // The loop closes: its first frame is the first key frame, which follows its last frame.
  EXPECT_TRUE(Rendered(LoopStart + LoopLength) == Rendered(1));
  EXPECT_TRUE(Rendered(LoopStart) == Rendered(1));
}

INSTANTIATE_TEST_SUITE_P(Formats, FilmExport, ::testing::ValuesIn(Exports),
                         [](const auto& info) { return std::string(info.param.Name); });

class FilmLossyExport : public FilmTest, public ::testing::WithParamInterface<Export> {};

TEST_P(FilmLossyExport, DecodesCloseToRenderAtEveryStepOfADemoFilm) {
  const Export& c = GetParam();
  fs::copy_file(fs::path(ENGRAVING_DEMO_DIR) / "Film2.enr", Path("film2.enr"));
  std::vector<std::string> args{"film", "film2.enr",     "-o", c.Out, "--layers",
                                "8",    "--no-antialias"};
  args.insert(args.end(), c.Options.begin(), c.Options.end());
  const RunResult r = Engrave(args);
  ASSERT_EQ(r.Status, 0) << r.Err;
  const Decoded d = Decode(c, Path(c.Out));
  ASSERT_EQ(d.Frames.size(), std::size_t(DemoLoopLength));
  for (int i = 0; i < DemoLoopLength; ++i) {
    SCOPED_TRACE(::testing::Message() << "frame " << i);
    const RunResult rendered = Engrave({"render", "film2.enr", "-o", "step.png", "--layers", "8",
                                        "--steps", std::to_string(DemoLoopStart + i)});
    ASSERT_EQ(rendered.Status, 0) << rendered.Err;
    const canvas::Bitmap expected = canvas::ToBitmap(canvas::ReadImage(Path("step.png")));
    EXPECT_GE(Psnr(d.Frames[i], expected), c.MinPsnr);
    EXPECT_EQ(d.StartMs[i], i * c.TickMs);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, FilmLossyExport, ::testing::ValuesIn(LossyExports),
                         [](const auto& info) { return std::string(info.param.Name); });

// Anti-aliased frames equal engrave render's anti-aliased pictures, once render paints them.
TEST_F(FilmTest, AntialiasedFramesAreThoseOfRender) {
  if (Engrave({"render", "f.enr", "-o", "probe.png", "--antialias"}).Status != 0)
    GTEST_SKIP() << "engrave render does not take --antialias yet";
  ASSERT_EQ(Film("frames/").Status, 0);
  for (int i = 0; i < LoopLength; ++i) {
    const fs::path png = Dir / "frames" / ("frame-000" + std::to_string(i + 1) + ".png");
    EXPECT_TRUE(canvas::ToBitmap(canvas::ReadImage(png)) ==
                Rendered(LoopStart + i, {"--antialias"}))
        << "frame " << i;
  }
}

TEST_F(FilmTest, OneThreadAndFourGiveTheSameBytes) {
  for (const char* out : {"f.gif", "f.webp", "f.mp4", "f.webm"}) {
    SCOPED_TRACE(out);
    ASSERT_EQ(Film(out, {"--jobs", "1"}).Status, 0);
    const std::string one = ReadBytes(Path(out));
    ASSERT_EQ(Film(out, {"--jobs", "4"}).Status, 0);
    EXPECT_TRUE(ReadBytes(Path(out)) == one);
    EXPECT_FALSE(one.empty());
  }
}

// A key frame of its own: nothing moves, and the loop is the step count plus one frames.
TEST_F(FilmTest, OneKeyFrameGivesItsStepsPlusOneStillFrames) {
  EnrBuilder b;
  b.Header(2, 1, 0, 1).Circle(30, 30, 10).Circle(60, 40, 6).Curve2(0x4080C0, 0, 1).Frame(0, 3);
  Put("f.enr", b.Bytes);
  for (const char* out : {"f.gif", "f.webp"}) {
    SCOPED_TRACE(out);
    ASSERT_EQ(Film(out).Status, 0);
    const Decoded d =
        fs::path(out).extension() == ".gif" ? DecodeGif(Path(out)) : DecodeWebp(Path(out));
    ASSERT_EQ(d.Frames.size(), 4u);
    EXPECT_EQ(d.StartMs, (std::vector<int>{0, 50, 100, 150}));
    for (const canvas::Bitmap& frame : d.Frames) EXPECT_TRUE(frame == d.Frames[0]);
  }
}

// ---- Interrupts and errors --------------------------------------------------------------------

// The export stops halfway, on the hook the tests have for this, and gets a signal there.
TEST_F(FilmTest, ASignalMidwayLeavesNoFileAndNoTemporary) {
  for (const char* out : {"f.webm", "frames/"}) {
    for (const int signal : {SIGINT, SIGTERM}) {
      SCOPED_TRACE(::testing::Message() << out << ", " << strsignal(signal));
      ASSERT_EQ(mkfifo(Path("pause").c_str(), 0600), 0);
      RunOptions pause;
      pause.Env.push_back("ENGRAVE_TEST_PAUSE_IN_WRITE=" + Path("pause"));
      std::vector<std::string> args{"film", "f.enr", "-o", out};
      args.insert(args.end(), Picture.begin(), Picture.end());
      const pid_t pid = Start(args, pause);
      // The write end opens once the run waits at the FIFO.
      int release = -1;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (release < 0 && std::chrono::steady_clock::now() < deadline) {
        release = open(Path("pause").c_str(), O_WRONLY | O_NONBLOCK);
        siginfo_t info{};
        if (release < 0 && waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid)
          break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      ASSERT_GE(release, 0) << Finish(pid).Err;
      EXPECT_EQ(Names().size(), 3u) << "the encoder's temporary is beside the input";
      ASSERT_EQ(kill(pid, signal), 0);
      EXPECT_EQ(write(release, "x", 1), 1);
      close(release);
      const RunResult r = Finish(pid);
      EXPECT_EQ(r.Signal, signal) << r.Err;
      EXPECT_EQ(Names(), (std::set<std::string>{"f.enr", "pause"}));
      fs::remove(Path("pause"));
    }
  }
}

TEST_F(FilmTest, ErrorsNameTheFileAndWriteNothing) {
  EnrBuilder still;
  still.Header(2, 1, 0, 0).Circle(30, 30, 10).Circle(60, 40, 6).Curve2(0x4080C0, 0, 1);
  Put("still.enr", still.Bytes);
  const struct {
    std::vector<std::string> Args;
    std::string Message;
  } cases[] = {
      {{"still.enr", "-o", "s.gif"}, "still.enr: the file has no key frames"},
      {{"f.enr", "-o", "f.avi"}, "f.avi: unknown extension '.avi'"},
      {{"f.enr", "-o", "f"}, "f: no extension"},
      {{"f.enr", "-o", "f.enr.gif", "--tick", "0"}, "--tick"},
      {{"f.enr", "-o", "f.gif", "--tick", "40", "--fps", "25"}, "--tick or --fps, not both"},
      {{"f.enr", "-o", "-"}, "not standard output"},
      {{"missing.enr", "-o", "f.gif"}, "Cannot open file missing.enr"},
      {{"f.enr"}, "needs -o OUT"},
      {{"f.enr", "-o", "f.gif", "--jobs", "0"}, "--jobs"},
      {{"f.enr", "-o", "f.mp4", "--quality", "80"}, "--quality is for WebP films only"},
      {{"f.enr", "-o", "f.webp", "--dither"}, "--dither is for GIF films only"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"film"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    const RunResult r = Engrave(args);
    EXPECT_EQ(r.Status, 1) << c.Message;
    EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
    EXPECT_EQ(Names(), (std::set<std::string>{"f.enr", "still.enr"})) << c.Message;
  }
}

TEST_F(FilmTest, AnOutputThatIsTheInputIsRefused) {
  ASSERT_EQ(symlink("f.enr", Path("f.gif").c_str()), 0);
  const RunResult r = Film("f.gif");
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("f.gif is the same file as the input f.enr"), std::string::npos) << r.Err;
  EXPECT_EQ(ReadBytes(Path("f.enr")), SmallFilm());
}

}  // namespace
}  // namespace engraving::testing
