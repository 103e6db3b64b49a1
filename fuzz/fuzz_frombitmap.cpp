// Feeds small pictures made from arbitrary bytes to the bitmap converter, in binary and in
// colour mode. Every conversion must end without error, and what it returns must be records
// the file format holds, with finite circles of radius zero or more.
//
// Input: byte 0 chooses the mode (bit 0: colour), bytes 1 and 2 the width and height (1..48),
// byte 3 the tolerance, byte 4 the number of colour clusters (0: exact colours), byte 5 the
// speckle size, byte 6 the threshold; every further byte is one pixel, rows top-down (pixels
// beyond the input are white).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>

#include "canvas/BitmapFile.h"
#include "frombitmap/FromBitmap.h"
#include "lib/InpOutp.h"

namespace {

// Pictures this small convert in milliseconds, yet have room for holes, necks and pinches.
constexpr int MaxSide = 48;
constexpr std::size_t HeaderBytes = 7;

// The colours a pixel byte picks from (its low three bits), $00BBGGRR.
constexpr std::uint32_t Palette[8] = {0xFFFFFF, 0x000000, 0x0000FF, 0x00FF00,
                                      0xFF0000, 0x808080, 0x00FFFF, 0x204060};

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

std::uint8_t ByteAt(const std::uint8_t* data, std::size_t size, std::size_t i) {
  return i < size ? data[i] : 0;
}

// Pixel byte b: a palette colour whose channels bits 3..5 of b nudge (so that exact colours
// make many regions and clusters have something to merge); bytes of 0xF8 and over are
// transparent.
canvas::Image Picture(const std::uint8_t* data, std::size_t size, int w, int h) {
  canvas::Image image;
  image.Width = w;
  image.Height = h;
  image.Rgba.resize(std::size_t(w) * h * 4);
  for (std::size_t i = 0; i < std::size_t(w) * h; ++i) {
    const std::size_t at = HeaderBytes + i;
    const std::uint8_t b = at < size ? data[at] : 0;
    const std::uint32_t c = Palette[b & 7] ^ std::uint32_t((b >> 3) & 7) * 0x010101;
    std::uint8_t* p = image.Rgba.data() + i * 4;
    p[0] = std::uint8_t(c & 0xFF);
    p[1] = std::uint8_t((c >> 8) & 0xFF);
    p[2] = std::uint8_t((c >> 16) & 0xFF);
    p[3] = b >= 0xF8 ? 0 : 255;
  }
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  namespace fb = engraving::frombitmap;
  const int w = 1 + ByteAt(data, size, 1) % MaxSide, h = 1 + ByteAt(data, size, 2) % MaxSide;
  fb::ConvertOptions options;
  options.Colour = (ByteAt(data, size, 0) & 1) != 0;
  options.Tolerance = 0.05 + ByteAt(data, size, 3) / 64.0;  // 0.05 .. about 4 pixels
  options.Colours = ByteAt(data, size, 4) % 9;
  options.Despeckle = ByteAt(data, size, 5) % 6;
  options.Threshold = ByteAt(data, size, 6);
  fb::ConvertResult result;
  try {
    result = fb::ConvertImage(Picture(data, size, w, h), options);
  } catch (const std::exception&) {
    Check(false);  // nothing this small can overflow the format
  }
  try {
    engraving::ValidateEngravingRecords(result.Records, "fuzz");
  } catch (const std::exception&) {
    Check(false);
  }
  for (const engraving::CircleRecord& c : result.Records.Circles)
    Check(std::isfinite(c.X) && std::isfinite(c.Y) && std::isfinite(c.R) && c.R >= 0);
  Check(result.Stats.Tolerance >= options.Tolerance);
  return 0;
}
