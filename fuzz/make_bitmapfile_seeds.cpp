// Writes the seed files of fuzz/corpus/bitmapfile: one small image of each kind the readers
// accept, made by our writers and by the test fixture builders.
// Usage: make_bitmapfile_seeds DIRECTORY
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "canvas/BitmapFile.h"
#include "tests/support/BmpBuilder.h"
#include "tests/support/PngWriter.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using engraving::testing::BmpFields;
using engraving::testing::BuildBmp;
using engraving::testing::PngWriter;

// Red grows by 40 for each column and green by 60 for each row, so every pixel of a small pattern
// differs from its neighbours and a swapped row or channel shows. At 5 by 3 the largest values are
// 160 and 120; from column 7 on, red would pass 255 and spill into the green byte.
canvas::Bitmap Pattern(int width, int height) {
  canvas::Bitmap b(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      b.SetPixel(x, y, canvas::Color(x * 40) | canvas::Color(y * 60) << 8);
  }
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  // The stream is a temporary, so each file is flushed and closed before the next save; a file of
  // the same name is replaced.
  auto save = [&](const char* name, const Bytes& bytes) {
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  };
  // Five pixels take 15 bytes, so each BMP row also needs a padding byte to reach a multiple of
  // four.
  save("rgb24.bmp", canvas::EncodeBmp(Pattern(5, 3)));
  save("rgb8.png", canvas::EncodePng(Pattern(5, 3)));
  // Nine one-bit pixels spill into a second byte, of which only the top bit counts: 0xA5, 0x80
  // reads 1 0 1 0 0 1 0 1 1.
  save("mono1.bmp", BuildBmp({.Width = 9,
                              .Height = 2,
                              .BitCount = 1,
                              .Palette = {0, 0xFFFFFF},
                              .Rows = {{0xA5, 0x80}, {0x5A, 0x00}}}));
  // The negative height marks rows stored top-down. Each byte holds two indexes, high half first,
  // so 0x20, 0x10 reads 2, 0, 1 and the last half byte is unused; the indexes stay below the three
  // colours declared.
  save("palette4-topdown.bmp", BuildBmp({.Width = 3,
                                         .Height = -2,
                                         .BitCount = 4,
                                         .ColoursUsed = 3,
                                         .Palette = {0xFF0000, 0x00FF00, 0x0000FF},
                                         .Rows = {{0x20, 0x10}, {0x11, 0x20}}}));
  save("palette8-v3.bmp", BuildBmp({.HeaderSize = 56,
                                    .Width = 2,
                                    .Height = 2,
                                    .BitCount = 8,
                                    .ColoursUsed = 2,
                                    .Palette = {0x123456, 0xFEDCBA},
                                    .Rows = {{0, 1}, {1, 0}}}));
  // Pixels are little-endian words with five bits per channel: 0x7C00 is full red, 0x001F full
  // blue and 0x4210 a grey with 16 in each channel.
  save("rgb555.bmp", BuildBmp({.Width = 3,
                               .Height = 1,
                               .BitCount = 16,
                               .Rows = {{0x00, 0x7C, 0x1F, 0x00, 0x10, 0x42}}}));
  // The masks give green six bits: 0x07E0 is full green, and 0x0820 has the lowest bit of red and
  // of green set.
  save("rgb565-bitfields.bmp", BuildBmp({.Width = 2,
                                         .Height = 1,
                                         .BitCount = 16,
                                         .Compression = 3,
                                         .Masks = {0xF800, 0x07E0, 0x001F},
                                         .Rows = {{0xE0, 0x07, 0x20, 0x08}}}));
  // The fourth mask adds alpha: the pixels read 0x80FF0000, a half-transparent red, and
  // 0x00302010, fully transparent.
  save("argb32-v5.bmp", BuildBmp({.HeaderSize = 124,
                                  .Width = 2,
                                  .Height = 1,
                                  .BitCount = 32,
                                  .Compression = 3,
                                  .Masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
                                  .Rows = {{0x00, 0x00, 0xFF, 0x80, 0x10, 0x20, 0x30, 0x00}}}));
  save("rgb24-v4.bmp", BuildBmp({.HeaderSize = 108,
                                 .Width = 1,
                                 .Height = 1,
                                 .BitCount = 24,
                                 .Rows = {{0x30, 0x20, 0x10}}}));
  // Only the top three bits are pixels (1, 0, 1); the rest fills the byte.
  save("grey1.png", PngWriter::Write(3, 1, PNG_COLOR_TYPE_GRAY, 1, {{0b1010'0000}}));
  save("grey16.png", PngWriter::Write(2, 1, PNG_COLOR_TYPE_GRAY, 16, {{0x40, 0x40, 0xFF, 0xFF}}));
  // The transparency list is shorter than the palette: entry 0 is opaque, entry 1 transparent, and
  // entry 2, having no value, counts as opaque.
  save("palette2-trns.png", PngWriter::Write(3, 1, PNG_COLOR_TYPE_PALETTE, 2, {{0b00'01'10'00}},
                                             {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, {255, 0}));
  // At 3 by 2 pixels, interlace passes 2, 3 and 5 are empty, which a reader has to step over.
  save("rgba-interlaced.png",
       PngWriter::Write(3, 2, PNG_COLOR_TYPE_RGBA, 8,
                        {{1, 2, 3, 255, 4, 5, 6, 0, 7, 8, 9, 128},
                         {10, 11, 12, 255, 13, 14, 15, 255, 16, 17, 18, 255}},
                        {}, {}, true));
  return 0;
}
