/*
 * Checks reading and writing of PNG and BMP images: exact round trips, decoding of many pixel
 * layouts, error messages, size limits, and the steps from a decoded image to a bitmap or an ink
 * mask. Round trips start from Sample, encode it, read it back and compare bitmaps. Layout tests
 * instead build file bytes field by field or sample by sample, decode them and compare the result
 * of PixelsOf with literal colours, so a mistake shared by encoder and decoder cannot hide there.
 * Failure tests mostly go through ReadError, which turns the exception into text that can be
 * compared. The tests share no state and can run in any order.
 */
#include "canvas/BitmapFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/BmpBuilder.h"
#include "tests/support/PngWriter.h"

namespace engraving::testing {
namespace {

using namespace ::canvas;

using Bytes = std::vector<std::uint8_t>;

// Expected pixels as 0xAARRGGBB, rows top-down.
using Pixels = std::vector<std::vector<std::uint32_t>>;

// Repacks the image's R, G, B, A bytes into one number per pixel, alpha on top: bytes 11 22 33 FF
// become 0xFF112233. Row 0 of the result is the top row, whatever order the file stored its rows
// in.
Pixels PixelsOf(const Image& image) {
  Pixels out(std::size_t(image.Height), std::vector<std::uint32_t>(std::size_t(image.Width)));
  for (int y = 0; y < image.Height; ++y) {
    for (int x = 0; x < image.Width; ++x) {
      const std::uint8_t* p = image.At(x, y);
      out[std::size_t(y)][std::size_t(x)] =
          std::uint32_t(p[3]) << 24 | std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
    }
  }
  return out;
}

// The message of the runtime_error that reading throws, or "no error".
std::string ReadError(const Bytes& bytes, const char* name = "fixture.bmp") {
  // Only runtime_error is turned into text. Any other exception type leaves this function and
  // fails the calling test, so readers are also held to throwing the right type.
  try {
    ReadImage(bytes, name);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "no error";
}

// A bitmap of distinct colours whose rows need padding in a 24-bit BMP.
Bitmap Sample(int width, int height) {
  // Red lies in the low byte of a Color, so x mainly drives red, y green, and x ^ y blue. Pixel
  // (1, 0), for example, is 38 | 0 | 1 << 19 = 0x080026. Swapped channels, rows or columns
  // therefore show up as a difference.
  Bitmap b(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      b.SetPixel(x, y, Color(x * 37 + 1) | Color(y * 91) << 8 | Color(x ^ y) << 19);
  }
  return b;
}

TEST(BitmapFile, RoundTripsThroughPngAndBmpExactly) {
  // The first size is spelled out as std::pair so that the list's element type can be deduced; the
  // other braces are converted to it.
  for (auto [w, h] : {std::pair{1, 1}, {3, 2}, {5, 7}, {64, 3}}) {
    // The leading colons are needed: inside engraving::testing a plain testing would name the
    // enclosing namespace, not GoogleTest's.
    SCOPED_TRACE(::testing::Message() << w << " x " << h);
    const Bitmap original = Sample(w, h);
    EXPECT_TRUE(ToBitmap(ReadPng(EncodePng(original), "a.png")) == original);
    EXPECT_TRUE(ToBitmap(ReadBmp(EncodeBmp(original), "a.bmp")) == original);
    // The name "a" has no extension here, so ReadImage has to tell the format from the bytes.
    EXPECT_TRUE(ToBitmap(ReadImage(EncodePng(original), "a")) == original);
    EXPECT_TRUE(ToBitmap(ReadImage(EncodeBmp(original), "a")) == original);
  }
}

TEST(BitmapFile, RoundTripsThroughFiles) {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "canvas_files";
  // Succeeds as well when the directory is already there.
  std::filesystem::create_directories(dir);
  const Bitmap original = Sample(9, 4);
  WritePng(original, dir / "a.png");
  WriteBmp(original, dir / "a.bmp");
  EXPECT_TRUE(ToBitmap(ReadImage(dir / "a.png")) == original);
  EXPECT_TRUE(ToBitmap(ReadImage(dir / "a.bmp")) == original);
  std::filesystem::remove_all(dir);
}

TEST(BitmapFile, FileErrorsNameTheFile) {
  // The parent directory is missing too. If only the file were missing, reading would still fail,
  // but WriteBmp below could simply create it.
  const std::filesystem::path missing = std::filesystem::path(::testing::TempDir()) / "no/such.png";
  try {
    ReadImage(missing);
    // Reached only if nothing was thrown; without it a silent success would pass the test.
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), missing.string() + ": cannot open file");
  }
  try {
    WriteBmp(Sample(2, 2), missing);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), missing.string() + ": cannot write file");
  }
  // A bitmap with no pixels has no valid file form; a single zero side is enough, as in 0 x 5.
  EXPECT_THROW(WritePng(Bitmap(), "empty.png"), std::runtime_error);
  EXPECT_THROW(EncodeBmp(Bitmap(0, 5)), std::runtime_error);
}

TEST(BitmapFile, LiteralTwentyFourBitBmp) {
  // Written out by hand so that the reader is checked without EncodeBmp or BuildBmp. Each row
  // holds 2 × 3 = 6 bytes and is padded to a multiple of four, 8, so the pixel data takes 16 bytes
  // and the file 54 + 16 = 70. Pixels are stored blue, green, red.
  const Bytes file = {
      'B',  'M', 70,   0,    0,    0,    0, 0, 0,    0,    54, 0, 0,    0,  // file header
      40,   0,   0,    0,    2,    0,    0, 0, 2,    0,    0,  0, 1,    0,
      24,   0,  // size, width, height, planes, bits
      0,    0,   0,    0,    16,   0,    0, 0, 0x13, 0x0B, 0,  0, 0x13, 0x0B,
      0,    0,                                  // BI_RGB, image size, dpi
      0,    0,   0,    0,    0,    0,    0, 0,  // colours used, important
      0xFF, 0,   0,    0,    0xFF, 0,    0, 0,  // bottom row: blue, green, padding
      0,    0,   0xFF, 0xFF, 0xFF, 0xFF, 0, 0,  // top row: red, white, padding
  };
  const Image image = ReadBmp(file, "literal.bmp");
  // The expected rows are in the opposite order to the file's, because a positive height means the
  // bottom row is stored first.
  EXPECT_EQ(PixelsOf(image), (Pixels{{0xFFFF0000, 0xFFFFFFFF}, {0xFF0000FF, 0xFF00FF00}}));
}

TEST(BitmapFile, BmpVariants) {
  // Multiplying by 0x010101 copies the index into all three channels: 128 becomes 0x808080.
  std::vector<std::uint32_t> grey(256);
  for (std::uint32_t i = 0; i < 256; ++i) grey[i] = i * 0x010101;
  struct Case {
    const char* What;
    // Rows are in file order. With a positive height the first one is the bottom of the picture:
    // in the 1-bit case 0b0110'0000 holds indices 0, 1, 1 and matches the second expected row.
    // With a negative height the first row is the top one.
    BmpFields Fields;
    Pixels Expected;
  };
  // Samples narrower than 8 bits are scaled to the full range. In 5-5-5 the bytes 10 42 form
  // 0x4210, which is 16 in each channel, and 16 of 31 gives 132, or 0x84. In 5-6-5 the bytes 20 08
  // form 0x0820: red 1 of 31 gives 8, green 1 of 63 gives 4. In the 4-bit case 0x20, 0x10 holds
  // indices 2, 0, 1 and an unused nibble. Alpha is 0xFF unless a mask supplies it.
  const Case cases[] = {
      {"1 bit, bottom-up",
       {.Width = 3,
        .Height = 2,
        .BitCount = 1,
        .Palette = {0x112233, 0xAABBCC},
        .Rows = {{0b0110'0000}, {0b1010'0000}}},
       {{0xFFAABBCC, 0xFF112233, 0xFFAABBCC}, {0xFF112233, 0xFFAABBCC, 0xFFAABBCC}}},
      {"4 bit, top-down, short palette",
       {.Width = 3,
        .Height = -2,
        .BitCount = 4,
        .ColoursUsed = 3,
        .Palette = {0xFF0000, 0x00FF00, 0x0000FF},
        .Rows = {{0x20, 0x10}, {0x11, 0x20}}},
       {{0xFF0000FF, 0xFFFF0000, 0xFF00FF00}, {0xFF00FF00, 0xFF00FF00, 0xFF0000FF}}},
      {"8 bit, full palette",
       {.Width = 2, .Height = 2, .BitCount = 8, .Palette = grey, .Rows = {{128, 7}, {0, 255}}},
       {{0xFF000000, 0xFFFFFFFF}, {0xFF808080, 0xFF070707}}},
      {"8 bit, V3 header",
       {.HeaderSize = 56,
        .Width = 1,
        .Height = 1,
        .BitCount = 8,
        .ColoursUsed = 1,
        .Palette = {0x123456},
        .Rows = {{0}}},
       {{0xFF123456}}},
      {"16 bit 5-5-5",
       {.Width = 3, .Height = 1, .BitCount = 16, .Rows = {{0x00, 0x7C, 0x1F, 0x00, 0x10, 0x42}}},
       {{0xFFFF0000, 0xFF0000FF, 0xFF848484}}},
      {"16 bit 5-6-5 bit fields after the header",
       {.Width = 2,
        .Height = 1,
        .BitCount = 16,
        .Compression = 3,
        .Masks = {0xF800, 0x07E0, 0x001F},
        .Rows = {{0xE0, 0x07, 0x20, 0x08}}},
       {{0xFF00FF00, 0xFF080400}}},
      {"24 bit, top-down",
       {.Width = 2,
        .Height = -2,
        .BitCount = 24,
        .Rows = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}},
       {{0xFF030201, 0xFF060504}, {0xFF090807, 0xFF0C0B0A}}},
      {"24 bit, V4 header",
       {.HeaderSize = 108, .Width = 1, .Height = 1, .BitCount = 24, .Rows = {{0x30, 0x20, 0x10}}},
       {{0xFF102030}}},
      {"32 bit BI_RGB: the fourth byte is not alpha",
       {.Width = 2, .Height = 1, .BitCount = 32, .Rows = {{1, 2, 3, 0, 4, 5, 6, 0x80}}},
       {{0xFF030201, 0xFF060504}}},
      {"32 bit bit fields with alpha, V5 header",
       {.HeaderSize = 124,
        .Width = 1,
        .Height = 1,
        .BitCount = 32,
        .Compression = 3,
        .Masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
        .Rows = {{0x00, 0x00, 0xFF, 0x80}}},
       {{0x80FF0000}}},
      {"32 bit alpha bit fields after the header, unusual order",
       {.Width = 1,
        .Height = 1,
        .BitCount = 32,
        .Compression = 6,
        .Masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000},
        .Rows = {{0x10, 0x20, 0x30, 0x40}}},
       {{0x40102030}}},
      {"16 bit 4-4-4-4 with alpha, V3 header",
       {.HeaderSize = 56,
        .Width = 1,
        .Height = 1,
        .BitCount = 16,
        .Compression = 3,
        .Masks = {0x0F00, 0x00F0, 0x000F, 0xF000},
        .Rows = {{0x5F, 0x0A}}},
       {{0x00AA55FF}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // An exception is recorded as a failure of this case alone, so the remaining cases still run.
    try {
      EXPECT_EQ(PixelsOf(ReadBmp(BuildBmp(c.Fields), "variant.bmp")), c.Expected);
    } catch (const std::runtime_error& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

// A valid 2 × 2 8-bit file, changed by each case.
BmpFields Base() {
  // Two palette entries make 0 and 1 the only valid pixel indices, which the index error case
  // relies on.
  return {.Width = 2,
          .Height = 2,
          .BitCount = 8,
          .ColoursUsed = 2,
          .Palette = {0, 0xFFFFFF},
          .Rows = {{0, 1}, {1, 0}}};
}

TEST(BitmapFile, BmpErrorsSayWhatIsWrong) {
  struct Case {
    // Applied to a fresh copy of Base, so a case states only what differs from a valid file.
    std::function<void(BmpFields&)> Change;
    const char* Message;
  };
  // Most cases leave the rest of the file as it was, which also fixes which check answers first:
  // 20000 x 20000 is refused for its size although the file holds only 2 × 2 pixels, and 300
  // colours are refused as too many rather than as a truncated palette.
  const Case cases[] = {
      {[](BmpFields& f) { f.HeaderSize = 12; }, "unsupported BMP header size 12"},
      {[](BmpFields& f) { f.HeaderSize = 64; }, "unsupported BMP header size 64"},
      {[](BmpFields& f) { f.Width = 0; }, "BMP width 0 is out of range"},
      {[](BmpFields& f) { f.Width = -3; }, "BMP width -3 is out of range"},
      {[](BmpFields& f) { f.Width = 65536; }, "BMP width 65536 is out of range"},
      {[](BmpFields& f) { f.Height = 0; }, "BMP height 0 is out of range"},
      {[](BmpFields& f) { f.Height = INT32_MIN; }, "BMP height -2147483648 is out of range"},
      {[](BmpFields& f) { f.Width = f.Height = 20000; },
       "image of 20000 x 20000 pixels is too large"},
      {[](BmpFields& f) { f.Planes = 2; }, "BMP plane count 2 is not 1"},
      {[](BmpFields& f) { f.BitCount = 7; }, "unsupported BMP bit depth 7"},
      {[](BmpFields& f) { f.Compression = 1; }, "unsupported BMP compression 1 (RLE8)"},
      {[](BmpFields& f) { f.Compression = 2; }, "unsupported BMP compression 2 (RLE4)"},
      {[](BmpFields& f) { f.Compression = 4; }, "unsupported BMP compression 4"},
      {[](BmpFields& f) { f.Compression = 3; },
       "unsupported BMP compression 3 with 8 bits per pixel"},
      {[](BmpFields& f) { f.ColoursUsed = 300; },
       "BMP palette of 300 colours is too large for 8 bits per pixel"},
      {[](BmpFields& f) { f.ColoursUsed = 200; }, "truncated BMP palette"},
      {[](BmpFields& f) { f.DataOffset = 1000; }, "BMP pixel data offset 1000 is outside the file"},
      {[](BmpFields& f) { f.DataOffset = 20; }, "BMP pixel data offset 20 overlaps the header"},
      {[](BmpFields& f) {
         f.Rows[1] = {1, 5};
       },
       "BMP pixel index 5 is outside the palette of 2 colours"},
      {[](BmpFields& f) { f.Rows.pop_back(); }, "BMP pixel data is truncated"},
      {[](BmpFields& f) {
         // The first two masks share the bit 0x0800. The whole description is replaced because
         // masks need a 16 or 32-bit file.
         f = {.Width = 1,
              .Height = 1,
              .BitCount = 16,
              .Compression = 3,
              .Masks = {0xF800, 0x0FE0, 0x001F},
              .Rows = {{0, 0}}};
       },
       "BMP bit masks overlap"},
      {[](BmpFields& f) {
         // 0xF0F0 has a gap at bits 8 to 11. The second mask fills that gap exactly, so no masks
         // overlap and the gap is the only fault.
         f = {.Width = 1,
              .Height = 1,
              .BitCount = 16,
              .Compression = 3,
              .Masks = {0xF0F0, 0x0F00, 0x000F},
              .Rows = {{0, 0}}};
       },
       "BMP bit mask is not contiguous"},
      {[](BmpFields& f) {
         // These masks are contiguous and disjoint, but the first uses bits 16 to 23, which a
         // 16-bit pixel does not have.
         f = {.Width = 1,
              .Height = 1,
              .BitCount = 16,
              .Compression = 3,
              .Masks = {0xFF0000, 0xFF00, 0xFF},
              .Rows = {{0, 0}}};
       },
       "BMP bit mask exceeds 16 bits per pixel"},
      {[](BmpFields& f) {
         // Only one of the colour masks is given and there are no rows, so the file ends where the
         // next mask should be.
         f = {.Width = 1, .Height = 1, .BitCount = 32, .Compression = 3, .Masks = {0xFF}};
       },
       "truncated BMP header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Message);
    BmpFields fields = Base();
    c.Change(fields);
    EXPECT_EQ(ReadError(BuildBmp(fields)), std::string("fixture.bmp: ") + c.Message);
  }
  // The signature alone is enough to choose the BMP reader, which then misses its header; an empty
  // input matches neither format.
  EXPECT_EQ(ReadError({'B', 'M', 1}), "fixture.bmp: truncated BMP header");
  EXPECT_EQ(ReadError({}), "fixture.bmp: not a PNG or BMP file");
  // Calls ReadBmp directly, so no format detection has looked at the bytes beforehand.
  EXPECT_THROW(ReadBmp(Bytes{'G', 'I', 'F', '8'}, "x.bmp"), std::runtime_error);
}

// Every proper prefix of a file lacks something the reader needs.
void ExpectEveryPrefixRejected(const Bytes& file, const char* name) {
  // The complete file must be readable first, or the rejections below would prove nothing. A
  // failed ASSERT leaves only this helper, and it requires a void return type.
  ASSERT_NO_THROW(ReadImage(file, name));
  for (std::size_t size = 0; size < file.size(); ++size) {
    const Bytes prefix(file.begin(), file.begin() + std::ptrdiff_t(size));
    const std::string error = ReadError(prefix, name);
    // rfind with position 0 tests whether the text starts with the name. "no error" does not, so a
    // prefix that was accepted fails here too.
    ASSERT_EQ(error.rfind(std::string(name) + ": ", 0), 0u) << size << " bytes: " << error;
  }
}

TEST(BitmapFile, EveryTruncationIsAnError) {
  // Rows of 4 × 3 bytes need no padding, so even the last byte of pixel data is missed.
  BmpFields fields{.Width = 4,
                   .Height = 3,
                   .BitCount = 24,
                   .Rows = {Bytes(12, 0x10), Bytes(12, 0x20), Bytes(12, 0x30)}};
  ExpectEveryPrefixRejected(BuildBmp(fields), "cut.bmp");
  // Adds a palette and top-down rows; 4 one-byte pixels again need no padding.
  ExpectEveryPrefixRejected(BuildBmp({.Width = 4,
                                      .Height = -2,
                                      .BitCount = 8,
                                      .ColoursUsed = 4,
                                      .Palette = {1, 2, 3, 4},
                                      .Rows = {{0, 1, 2, 3}, {3, 2, 1, 0}}}),
                            "cut8.bmp");
  // The last prefixes hold all the image data and lack only part of the closing chunk, yet they
  // must be rejected too.
  ExpectEveryPrefixRejected(EncodePng(Sample(5, 3)), "cut.png");
}

TEST(BitmapFile, AnyHeaderByteCorruptedIsReadOrRejected) {
  const Bytes file = BuildBmp({.HeaderSize = 124,
                               .Width = 3,
                               .Height = 2,
                               .BitCount = 32,
                               .Compression = 3,
                               .Masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                               .Rows = {Bytes(12, 7), Bytes(12, 9)}});
  // Covers the 14-byte file header and the 124-byte info header, which includes the masks: 138
  // positions with 5 values each. A value may equal the original byte, in which case the file
  // simply reads as before.
  for (std::size_t at = 0; at < 14 + 124; ++at) {
    for (std::uint8_t value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
      Bytes changed = file;
      changed[at] = value;
      try {
        const Image image = ReadImage(changed, "bad.bmp");
        // Some changes still give a readable file. The buffer must then match the reported size,
        // four bytes per pixel, or later pixel access would run past its end.
        EXPECT_EQ(image.Rgba.size(), std::size_t(image.Width) * std::size_t(image.Height) * 4);
      } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("bad.bmp: ", 0), 0u) << e.what();
      }
    }
  }
}

TEST(BitmapFile, PngColourTypesAndDepths) {
  struct Case {
    const char* What;
    Bytes File;
    Pixels Expected;
  };
  // The 16-bit samples repeat their byte, as in 0x4040, so dropping the low byte and rounding both
  // give 0x40. In the palette case 0b00'01'10'00 holds indices 0, 1, 2 and two unused bits. The
  // alpha list {255, 0} covers only two entries, so the third stays opaque, while the second keeps
  // its green under alpha 0. The final true asks for interlacing.
  const Case cases[] = {
      {"grey, 1 bit",
       PngWriter::Write(3, 1, PNG_COLOR_TYPE_GRAY, 1, {{0b1010'0000}}),
       {{0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}}},
      {"grey, 8 bit",
       PngWriter::Write(2, 1, PNG_COLOR_TYPE_GRAY, 8, {{0x40, 0xC0}}),
       {{0xFF404040, 0xFFC0C0C0}}},
      {"grey, 16 bit",
       PngWriter::Write(2, 1, PNG_COLOR_TYPE_GRAY, 16, {{0x40, 0x40, 0xFF, 0xFF}}),
       {{0xFF404040, 0xFFFFFFFF}}},
      {"grey and alpha, 8 bit",
       PngWriter::Write(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{0x20, 0xFF, 0x90, 0x00}}),
       {{0xFF202020, 0x00909090}}},
      {"palette, 2 bit, with transparency",
       PngWriter::Write(3, 1, PNG_COLOR_TYPE_PALETTE, 2, {{0b00'01'10'00}},
                        {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, {255, 0}),
       {{0xFFFF0000, 0x0000FF00, 0xFF0000FF}}},
      {"RGB, 16 bit",
       PngWriter::Write(1, 1, PNG_COLOR_TYPE_RGB, 16, {{0x12, 0x12, 0x34, 0x34, 0x56, 0x56}}),
       {{0xFF123456}}},
      {"RGBA, 8 bit",
       PngWriter::Write(1, 1, PNG_COLOR_TYPE_RGBA, 8, {{1, 2, 3, 255}}),
       {{0xFF010203}}},
      {"RGB, interlaced",
       PngWriter::Write(3, 2, PNG_COLOR_TYPE_RGB, 8,
                        {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15, 16, 17, 18}}, {}, {},
                        true),
       {{0xFF010203, 0xFF040506, 0xFF070809}, {0xFF0A0B0C, 0xFF0D0E0F, 0xFF101112}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    try {
      EXPECT_EQ(PixelsOf(ReadPng(c.File, "type.png")), c.Expected);
    } catch (const std::runtime_error& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

// The CRC-32 that PNG chunks use, computed bit by bit. It works from the lowest bit up, hence the
// right shifts and the reversed polynomial, starting from all ones and inverting at the end.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
  }
  return ~crc;
}

// Sets the IHDR width and repairs the chunk's checksum.
Bytes WithWidth(Bytes png, std::uint32_t width) {
  // The width follows the 8-byte signature, the 4-byte chunk length and the 4-byte type, so it
  // starts at 16, high byte first: 70000 is written as 00 01 11 70. The array is a copy, so the
  // caller's file is unchanged.
  for (int i = 0; i < 4; ++i) png[16 + std::size_t(i)] = std::uint8_t(width >> (24 - 8 * i));
  // The checksum covers the type and the 13 data bytes, 17 in all from offset 12, and is stored
  // right after them at 29. Unless it is repaired, the file would be rejected for its checksum and
  // not for its width.
  const std::uint32_t crc = Crc32(png.data() + 12, 17);
  for (int i = 0; i < 4; ++i) png[29 + std::size_t(i)] = std::uint8_t(crc >> (24 - 8 * i));
  return png;
}

TEST(BitmapFile, PngErrorsSayWhatIsWrong) {
  const Bytes good = EncodePng(Sample(3, 2));
  EXPECT_EQ(ReadError({'h', 'e', 'l', 'l', 'o', 0, 0, 0, 0}, "x.png"),
            "x.png: not a PNG or BMP file");
  // The inner catch checks the text, then throws again so that EXPECT_THROW can check the type.
  EXPECT_THROW(
      {
        try {
          ReadPng(Bytes{'B', 'M'}, "x.png");
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "x.png: not a PNG file");
          throw;
        }
      },
      std::runtime_error);
  EXPECT_EQ(ReadError(WithWidth(good, 70000), "big.png"),
            "big.png: image of 70000 x 2 pixels is too large");
  Bytes badCrc = good;
  badCrc[20] ^= 1;  // inside IHDR, checksum not repaired
  // Only the start of the message is compared; the detail after it is left open.
  EXPECT_EQ(ReadError(badCrc, "crc.png").rfind("crc.png: invalid PNG: ", 0), 0u);
  // The header checksum is valid here, so the error has to come from the image data.
  Bytes badData = WithWidth(good, 4);  // too little image data for the new width
  EXPECT_EQ(ReadError(badData, "short.png").rfind("short.png: invalid PNG: ", 0), 0u);
}

TEST(BitmapFile, LimitsAreAppliedBeforeDecoding) {
  const Bytes png = EncodePng(Sample(40, 30));
  const Bytes bmp = EncodeBmp(Sample(40, 30));
  // The picture has 40 × 30 = 1200 pixels, so each limit is too small by exactly one.
  const ImageLimits narrow{.MaxSide = 39};
  const ImageLimits small{.MaxPixels = 1199};
  for (const Bytes* file : {&png, &bmp}) {
    EXPECT_THROW(ReadImage(*file, "x", narrow), std::runtime_error);
    EXPECT_THROW(ReadImage(*file, "x", small), std::runtime_error);
    // Both limits are inclusive: a picture exactly at them is accepted.
    EXPECT_NO_THROW(ReadImage(*file, "x", {.MaxSide = 40, .MaxPixels = 1200}));
  }
}

TEST(BitmapFile, CompositingAndInk) {
  // Four pixels: opaque black, fully transparent black, opaque light grey and half-transparent
  // black.
  Image image{.Width = 4,
              .Height = 1,
              .Rgba = {0, 0, 0, 255, 0, 0, 0, 0, 200, 200, 200, 255, 0, 0, 0, 128}};
  const Bitmap onRed = ToBitmap(image, 0x0000FF);
  EXPECT_EQ(onRed.Pixel(0, 0), 0x000000u);
  EXPECT_EQ(onRed.Pixel(1, 0), 0x0000FFu);  // transparent: the background
  EXPECT_EQ(onRed.Pixel(2, 0), 0xC8C8C8u);
  // Black at alpha 128 leaves 127/255 of the background, so red 255 becomes 127, or 0x7F.
  EXPECT_EQ(onRed.Pixel(3, 0), 0x00007Fu);  // half black over red
  const InkMask ink = DarkPixels(image);
  // Stops the test if the width is wrong, before At is called with columns up to 3.
  ASSERT_EQ(ink.Width, 4);
  EXPECT_TRUE(ink.At(0, 0));
  EXPECT_FALSE(ink.At(1, 0));  // black but transparent
  EXPECT_FALSE(ink.At(2, 0));
  EXPECT_TRUE(ink.At(3, 0));  // 127 over white: just dark
  // The threshold itself does not count as dark: a level of 127 is ink with the default but not
  // with a threshold of 127.
  EXPECT_FALSE(DarkPixels(image, 127).At(3, 0));
}

}  // namespace
}  // namespace engraving::testing
