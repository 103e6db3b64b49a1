// Feeds arbitrary bytes to the PNG and BMP readers. Anything they accept must be a well-formed
// image that survives our own writers unchanged; anything they refuse must be refused with a
// runtime_error naming the input.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "canvas/BitmapFile.h"

namespace {

// Small limits keep each run fast; the checks made before allocating are the same at any limit.
constexpr canvas::ImageLimits Limits{.MaxSide = 4096, .MaxPixels = std::int64_t{1} << 20};
// Re-encoding as PNG is slow; only images up to this many pixels take that round trip.
constexpr std::int64_t PngRoundTripPixels = 4096;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  canvas::Image image;
  try {
    image = canvas::ReadImage(std::span<const std::uint8_t>(data, size), "input", Limits);
  } catch (const std::runtime_error& e) {
    Check(std::string_view(e.what()).starts_with("input: "));
    return 0;
  }
  const std::int64_t pixels = std::int64_t{image.Width} * image.Height;
  Check(image.Width > 0 && image.Height > 0 && image.Width <= Limits.MaxSide &&
        image.Height <= Limits.MaxSide && pixels <= Limits.MaxPixels);
  Check(image.Rgba.size() == std::size_t(pixels) * 4);

  const canvas::Bitmap bitmap = canvas::ToBitmap(image);
  Check(canvas::ToBitmap(canvas::ReadBmp(canvas::EncodeBmp(bitmap), "again.bmp", Limits)) ==
        bitmap);
  if (pixels <= PngRoundTripPixels) {
    Check(canvas::ToBitmap(canvas::ReadPng(canvas::EncodePng(bitmap), "again.png", Limits)) ==
          bitmap);
  }
  const canvas::InkMask ink = canvas::DarkPixels(image);
  Check(ink.Ink.size() == std::size_t(pixels));
  return 0;
}
