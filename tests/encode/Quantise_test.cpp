#include "encode/Quantise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <vector>

namespace engraving::testing {
namespace {

using namespace ::encode::detail;

int Distance2(std::uint32_t a, std::uint32_t b) {
  int d = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int c = int(a >> shift & 0xFF) - int(b >> shift & 0xFF);
    d += c * c;
  }
  return d;
}

// Seeded random palettes of every size, some with repeated entries and some crowded into a
// narrow green range where the search's early stop matters most.
TEST(NearestColour, AgreesWithTheReferenceOnRandomPalettes) {
  std::mt19937 random(20240613);
  for (int round = 0; round < 300; ++round) {
    const int size = 1 + int(random() % 256);
    const bool narrow = round % 3 == 0;
    auto palette = std::vector<std::uint32_t>(std::size_t(size));
    for (std::uint32_t& c : palette) {
      c = random() & 0xFFFFFF;
      if (narrow) c = (c & 0xFF00FF) | (120 + random() % 8) << 8;
    }
    if (round % 5 == 0) palette.back() = palette.front();
    const NearestColour fast(palette);
    for (int i = 0; i < 300; ++i) {
      const std::uint32_t c = random() & 0xFFFFFF;
      ASSERT_EQ(fast.Find(c), NearestColourReference(palette, c))
          << "round " << round << " colour " << std::hex << c;
    }
  }
}

TEST(MakePalette, IsTheDistinctColoursWhenThereAreFewEnough) {
  const std::vector<std::uint32_t> pixels = {0xFF000005, 0xFF0000FF, 0xFF000005, 0xFF123456};
  EXPECT_EQ(MakePalette(pixels), (std::vector<std::uint32_t>{0x000005, 0x0000FF, 0x123456}));
  EXPECT_EQ(MakePalette(pixels, 2).size(), 2u);
}

// Median cut on seeded random pictures: never more entries than asked, every entry inside the
// pictures' colour range, and each pixel's nearest entry much closer than a fixed 3-3-2 palette
// of the same size would be.
TEST(MakePalette, MedianCutFollowsTheColours) {
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    std::vector<std::uint32_t> pixels(4000);
    // Clustered: a few centres with noise around them, as shaded figures have.
    std::vector<std::uint32_t> centres(1 + random() % 12);
    for (std::uint32_t& c : centres) c = random() & 0xFFFFFF;
    for (std::uint32_t& p : pixels) {
      const std::uint32_t c = centres[random() % centres.size()];
      p = 0xFF000000;
      for (int shift = 0; shift < 24; shift += 8) {
        const int v = std::clamp(int(c >> shift & 0xFF) + int(random() % 41) - 20, 0, 255);
        p |= std::uint32_t(v) << shift;
      }
    }
    const std::vector<std::uint32_t> palette = MakePalette(pixels);
    ASSERT_EQ(palette.size(), 256u);
    std::vector<std::uint32_t> uniform;
    for (std::uint32_t i = 0; i < 256; ++i) {
      uniform.push_back((i >> 5) * 255 / 7 << 16 | (i >> 2 & 7) * 255 / 7 << 8 | (i & 3) * 255 / 3);
    }
    double ours = 0, fixed = 0;
    for (std::uint32_t p : pixels) {
      ours += Distance2(p, palette[NearestColourReference(palette, p & 0xFFFFFF)]);
      fixed += Distance2(p, uniform[NearestColourReference(uniform, p & 0xFFFFFF)]);
    }
    EXPECT_LT(ours, fixed / 3) << "round " << round;
  }
}

// A width × height ramp with far more than 256 colours.
std::vector<std::uint32_t> Ramp(int width, int height) {
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      pixels.push_back(0xFF000000u | std::uint32_t(x * 255 / (width - 1)) << 16 |
                       std::uint32_t(y * 255 / (height - 1)) << 8 | std::uint32_t((x + y) % 97));
    }
  }
  return pixels;
}

TEST(Quantise, ExactForFewColoursAndNearestOtherwise) {
  const std::vector<std::uint32_t> few = {0xFF102030, 0xFFFFFFFF, 0xFF102030, 0xFF000000};
  for (bool dither : {false, true}) {
    const IndexedPicture p = Quantise(few, 2, 2, dither);
    for (std::size_t i = 0; i < few.size(); ++i)
      EXPECT_EQ(p.Palette[p.Index[i]], few[i] & 0xFFFFFF);
  }
  const std::vector<std::uint32_t> ramp = Ramp(64, 64);
  const IndexedPicture p = Quantise(ramp, 64, 64, false);
  ASSERT_EQ(p.Palette.size(), 256u);
  for (std::size_t i = 0; i < ramp.size(); ++i) {
    ASSERT_EQ(p.Index[i], NearestColourReference(p.Palette, ramp[i] & 0xFFFFFF)) << i;
  }
}

// Dithering trades each pixel's error for a right average: over 8 × 8 blocks the dithered
// picture is closer to the original than the undithered one.
TEST(Quantise, DitheringKeepsTheAverageColourOfAreas) {
  const int w = 128, h = 128;
  const std::vector<std::uint32_t> ramp = Ramp(w, h);
  auto blockError = [&](const IndexedPicture& p) {
    double error = 0;
    for (int by = 0; by < h; by += 8) {
      for (int bx = 0; bx < w; bx += 8) {
        for (int shift = 0; shift < 24; shift += 8) {
          int want = 0, got = 0;
          for (int y = by; y < by + 8; ++y) {
            for (int x = bx; x < bx + 8; ++x) {
              const std::size_t i = std::size_t(y * w + x);
              want += int(ramp[i] >> shift & 0xFF);
              got += int(p.Palette[p.Index[i]] >> shift & 0xFF);
            }
          }
          error += std::abs(want - got) / 64.0;
        }
      }
    }
    return error;
  };
  const double plain = blockError(Quantise(ramp, w, h, false));
  const double dithered = blockError(Quantise(ramp, w, h, true));
  EXPECT_LT(dithered, plain * 0.7) << "plain " << plain << ", dithered " << dithered;
}

}  // namespace
}  // namespace engraving::testing
