// BitmapFile: reading PNG and BMP images from files or bytes, and writing bitmaps as PNG and BMP.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "canvas/Bitmap.h"
#include "canvas/Canvas.h"

namespace canvas {

// A decoded image: 8-bit red, green, blue, alpha per pixel, rows top-down without padding.
struct Image {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::vector<std::uint8_t> Rgba;

  // Unchecked: (x, y) must lie in the image.
  const std::uint8_t* At(std::int32_t x, std::int32_t y) const {
    return Rgba.data() + (std::size_t(y) * std::size_t(Width) + std::size_t(x)) * 4;
  }
  Color PixelColor(std::int32_t x, std::int32_t y) const {
    const std::uint8_t* p = At(x, y);
    return Color(p[0]) | Color(p[1]) << 8 | Color(p[2]) << 16;
  }
  std::uint8_t Alpha(std::int32_t x, std::int32_t y) const { return At(x, y)[3]; }
};

// Images beyond these are refused before any pixel memory is allocated.
struct ImageLimits {
  std::int32_t MaxSide = Bitmap::MaxSide;
  std::int64_t MaxPixels = Bitmap::MaxPixels;
};

// Readers. Every error is a std::runtime_error whose message starts with the file's name (or the
// `name` given) and says what is wrong, e.g. "x.png: not a PNG file". Outside input is trusted in
// nothing: every header field, size and offset is checked before use.
//
// PNG: any colour type and bit depth, converted to 8-bit RGBA (16-bit samples without gamma
// information keep their values rather than being taken as linear light). BMP: BITMAPINFOHEADER and
// its V2..V5 successors; 1, 4 and 8 bit palettised, 16 bit (5-5-5 or bit fields), 24 and 32 bit
// (BI_RGB: the fourth byte is unused and the image opaque; BI_BITFIELDS and BI_ALPHABITFIELDS:
// the masks decide, alpha included); bottom-up or top-down. RLE-compressed BMPs are refused.
Image ReadImage(const std::filesystem::path& path, const ImageLimits& limits = {});
// The format is recognised from the signature.
Image ReadImage(std::span<const std::uint8_t> bytes, std::string_view name,
                const ImageLimits& limits = {});
Image ReadPng(std::span<const std::uint8_t> bytes, std::string_view name,
              const ImageLimits& limits = {});
Image ReadBmp(std::span<const std::uint8_t> bytes, std::string_view name,
              const ImageLimits& limits = {});

// Writers: 8-bit RGB PNG and 24-bit bottom-up BMP. An empty bitmap cannot be written; errors are
// std::runtime_error naming the file.
std::vector<std::uint8_t> EncodePng(const Bitmap& bitmap);
std::vector<std::uint8_t> EncodeBmp(const Bitmap& bitmap);
void WritePng(const Bitmap& bitmap, const std::filesystem::path& path);
void WriteBmp(const Bitmap& bitmap, const std::filesystem::path& path);

// The image composited over `background` by its alpha.
Bitmap ToBitmap(const Image& image, Color background = 0xFFFFFF);

// Which pixels of an image are ink: dark once composited over white, so that a transparent pixel
// always counts as background.
struct InkMask {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::vector<std::uint8_t> Ink;  // 1 for ink, 0 for background, rows top-down

  bool At(std::int32_t x, std::int32_t y) const {
    return Ink[std::size_t(y) * std::size_t(Width) + std::size_t(x)] != 0;
  }
};

// Per pixel (rows top-down) its luminance, 0 to 255 (Rec. 601 weights), after compositing over
// white.
std::vector<std::uint8_t> LuminanceOverWhite(const Image& image);

// Ink is a luminance (0..255) below `threshold` after compositing over white.
InkMask DarkPixels(const Image& image, int threshold = 128);

}  // namespace canvas
