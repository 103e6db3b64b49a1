// engrave from-bitmap on binary noise, run as a user runs it under a memory limit: pictures too
// intricate for the file format fail at once with a message naming the file, and a smaller one
// converts, all within the stated memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "canvas/BitmapFile.h"
#include "tests/support/EngraveRun.h"

namespace engraving::testing {
namespace {

// The converter's peak memory: about 40 bytes for each pixel of the picture (its file, the
// decoded picture, masks, labels and outlines), plus the Voronoi diagram of its largest shape,
// which holds no more than 2^18 corners at about 1.5 kB each.
// AddressSanitizer pads every allocation and keeps freed memory in quarantine for a while: about
// three times a plain build's memory for the millions of small outlines of noise.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint64_t Overhead = 3;
#else
constexpr std::uint64_t Overhead = 1;
#endif
// The limit is set on address space, and each of the converter's worker threads (one per core)
// reserves some that it never fills: its stack (8 MB) and its own malloc arena (64 MB), which
// count against the limit though they take no memory. Under the sanitizers the limit is on the
// resident set instead, which they do not touch.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint64_t WorkerReserve = 0;
#else
constexpr std::uint64_t WorkerReserve = std::uint64_t{72} << 20;
#endif
std::uint64_t MemoryBound(std::uint64_t pixels) {
  const std::uint64_t workers = std::max(1u, std::thread::hardware_concurrency());
  return Overhead * (40 * pixels + (std::uint64_t{400} << 20)) + workers * WorkerReserve;
}

class NoisyPictureTest : public EngraveTest {
 protected:
  // Black and white pixels at random, half of each.
  std::string Noise(int side, unsigned seed, const std::string& name) {
    canvas::Bitmap picture(side, side, 0xFFFFFF);
    std::mt19937 random(seed);
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x)
        if (random() & 1) picture.SetPixel(x, y, 0);
    canvas::WriteBmp(picture, Path(name));
    return name;
  }
};

TEST_F(NoisyPictureTest, NoiseFailsFastNamingTheFileOrConvertsWithinTheMemoryBound) {
  const struct {
    int Side;
    int Status;
    std::string Err;  // expected in standard error
  } cases[] = {
      // A million holes: more curves than the format holds, known as soon as it is traced.
      {4000, 1, "engrave from-bitmap: noise4000.bmp: the figure has "},
      // One shape of some 400000 corners: refused before its diagram is built.
      {800, 1, "engrave from-bitmap: noise800.bmp: the shape at pixel "},
      {200, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Side);
    const std::string name = Noise(c.Side, 1, "noise" + std::to_string(c.Side) + ".bmp");
    RunOptions limited;
    limited.MemoryLimit = MemoryBound(std::uint64_t(c.Side) * std::uint64_t(c.Side));
    const RunResult r = Engrave({"from-bitmap", name, "-o", "out.enr"}, limited);
    EXPECT_EQ(r.Status, c.Status) << r.Err;
    if (c.Status != 0) {
      EXPECT_EQ(r.Err.rfind(c.Err, 0), 0u) << r.Err;
      EXPECT_NE(r.Err.find("--despeckle"), std::string::npos) << r.Err;
      EXPECT_FALSE(std::filesystem::exists(Path("out.enr")));
    } else {
      EXPECT_TRUE(std::filesystem::exists(Path("out.enr")));
    }
  }
}

TEST_F(NoisyPictureTest, EveryWarningAndErrorNamesThePicture) {
  // Isolated pixels: two circles each, beyond the format at every tolerance tried.
  canvas::Bitmap dots(400, 400, 0xFFFFFF);
  for (int y = 0; y < 400; y += 2)
    for (int x = 0; x < 400; x += 2) dots.SetPixel(x, y, 0);
  canvas::WritePng(dots, Path("dots.png"));
  const RunResult r = Engrave({"from-bitmap", "dots.png", "-o", "out.enr"});
  EXPECT_EQ(r.Status, 1);
  std::istringstream lines(r.Err);
  int warnings = 0;
  for (std::string line; std::getline(lines, line);) {
    SCOPED_TRACE(line);
    const bool warning = line.rfind("engrave from-bitmap: warning: dots.png: ", 0) == 0;
    warnings += warning;
    EXPECT_TRUE(warning || line.rfind("engrave from-bitmap: dots.png: ", 0) == 0);
  }
  EXPECT_EQ(warnings, 4);  // one for each raise of the tolerance
}

}  // namespace
}  // namespace engraving::testing
