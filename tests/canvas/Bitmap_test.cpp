/*
 * Checks how Bitmap stores, bounds, resizes, copies and moves its pixels. Colours go in with red
 * in the low byte and come back in that form through Pixel, or as packed 32-bit words through Data
 * and Row. Each test builds its own bitmaps, so no state passes from one to another.
 */
#include "canvas/Bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <utility>

namespace engraving::testing {
namespace {

using namespace ::canvas;

TEST(Bitmap, StoresPixelsAsRgb32Words) {
  Bitmap b(3, 2, 0x000000);
  b.SetPixel(0, 0, 255);       // red
  b.SetPixel(1, 0, 0x8000);    // green
  b.SetPixel(2, 1, 0xFF0000);  // blue
  // Rows top-down, no padding, 0xFFRRGGBB: what QImage::Format_RGB32 and CAIRO_FORMAT_RGB24 read.
  EXPECT_EQ(b.Stride(), 12);
  // Red is the low byte of a colour but bits 16 to 23 of a stored word, so 255 becomes 0xFFFF0000.
  // Index 5 below is row 1 × 3 + column 2.
  EXPECT_EQ(b.Data()[0], 0xFFFF0000u);
  EXPECT_EQ(b.Data()[1], 0xFF008000u);
  EXPECT_EQ(b.Data()[5], 0xFF0000FFu);
  EXPECT_EQ(b.Data()[3], 0xFF000000u);
  EXPECT_EQ(b.Row(1), b.Data() + 3);
  EXPECT_EQ(b.Pixel(0, 0), 255u);
  EXPECT_EQ(b.Pixel(1, 0), 0x8000u);
  EXPECT_EQ(b.Pixel(2, 1), 0xFF0000u);
}

TEST(Bitmap, IgnoresTheHighByteOfAColour) {
  Bitmap b(1, 1);
  b.SetPixel(0, 0, 0xAB123456);
  EXPECT_EQ(b.Pixel(0, 0), 0x123456u);
  // The 0xAB is dropped; red 0x56, green 0x34 and blue 0x12 are repacked in the opposite order
  // under a top byte of 0xFF.
  EXPECT_EQ(b.Data()[0], 0xFF563412u);
}

TEST(Bitmap, NewAndFilledBitmapsHaveOneColour) {
  Bitmap white(2, 2);
  for (std::uint32_t w : {white.Data()[0], white.Data()[3]}) EXPECT_EQ(w, 0xFFFFFFFFu);
  Bitmap b(4, 3, 0x123456);
  EXPECT_EQ(b.Pixel(3, 2), 0x123456u);
  b.Fill(0xFFFF);
  for (std::int32_t y = 0; y < 3; ++y)
    for (std::int32_t x = 0; x < 4; ++x) EXPECT_EQ(b.Pixel(x, y), 0xFFFFu);
}

TEST(Bitmap, RejectsBadSizes) {
  struct Case {
    std::int32_t W, H;
    bool Ok;
  };
  const Case cases[] = {
      {0, 0, true},
      {0, 100, true},
      {Bitmap::MaxSide, 1, true},
      {-1, 1, false},
      {1, -1, false},
      {Bitmap::MaxSide + 1, 1, false},
      {1, INT32_MAX, false},
      {16384, 16385, false},  // one row more than MaxPixels allows
      {INT32_MIN, INT32_MIN, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.W << " x " << c.H);
    if (c.Ok) {
      EXPECT_NO_THROW(Bitmap(c.W, c.H));
    } else {
      EXPECT_THROW(Bitmap(c.W, c.H), std::invalid_argument);
      Bitmap b(2, 2);
      EXPECT_THROW(b.Resize(c.W, c.H), std::invalid_argument);
      EXPECT_EQ(b.Width(), 2);  // a failed resize changes nothing
    }
  }
}

TEST(Bitmap, PixelAccessOutsideThrows) {
  Bitmap b(3, 2);
  // Only the first entry spells out std::pair: the element type is deduced from it, and the other
  // braces convert to that type.
  for (auto [x, y] : {std::pair{-1, 0}, {3, 0}, {0, -1}, {0, 2}, {INT32_MIN, INT32_MAX}}) {
    EXPECT_FALSE(b.Contains(x, y));
    EXPECT_THROW(b.Pixel(x, y), std::out_of_range);
    EXPECT_THROW(b.SetPixel(x, y, 0), std::out_of_range);
  }
  EXPECT_TRUE(b.Contains(2, 1));
}

TEST(Bitmap, ResizeKeepsTheTopLeftOverlap) {
  Bitmap b(3, 3, 0x000000);
  b.SetPixel(1, 1, 0x0000FF);
  b.SetPixel(2, 2, 0x00FF00);
  // The width shrinks while the height grows, so the kept rows get a new stride. Pixel (2, 2) is
  // cut off, (0, 2) keeps its black, and the new row 3 takes the fill colour.
  b.Resize(2, 4, 0xFFFFFF);
  ASSERT_EQ(b.Width(), 2);
  ASSERT_EQ(b.Height(), 4);
  EXPECT_EQ(b.Pixel(1, 1), 0x0000FFu);
  EXPECT_EQ(b.Pixel(0, 2), 0x000000u);
  EXPECT_EQ(b.Pixel(1, 3), 0xFFFFFFu);
  b.Resize(0, 0);
  EXPECT_TRUE(b.Empty());
}

TEST(Bitmap, CopiesAreIndependentAndMovesLeaveEmpty) {
  Bitmap a(2, 2, 0);
  Bitmap copy = a;
  copy.SetPixel(0, 0, 0xFF);
  EXPECT_EQ(a.Pixel(0, 0), 0u);
  EXPECT_FALSE(a == copy);
  Bitmap moved = std::move(copy);
  EXPECT_EQ(moved.Pixel(0, 0), 0xFFu);
  EXPECT_TRUE(copy.Empty());  // NOLINT(bugprone-use-after-move): the moved-from state is promised
  EXPECT_EQ(copy.Width(), 0);
  // Move assignment replaces a bitmap that already holds pixels, and its source must end up empty
  // just as after move construction.
  a = std::move(moved);
  EXPECT_EQ(a.Pixel(0, 0), 0xFFu);
  EXPECT_EQ(moved.Height(), 0);
}

}  // namespace
}  // namespace engraving::testing
