// Readers of the files AnimationFile writes, built on the same libraries: giflib's reader,
// libwebp's WebPAnimDecoder and FFmpeg's decoders. Test-only; failures throw std::runtime_error.
#pragma once

#include <filesystem>
#include <vector>

#include "canvas/Bitmap.h"

namespace engraving::testing {

// A decoded animation: every frame as shown, when it starts, and how often the whole repeats.
struct Decoded {
  std::vector<canvas::Bitmap> Frames;
  std::vector<int> StartMs;  // one per frame
  int EndMs = 0;             // when the last frame ends (GIF and WebP)
  int LoopCount = -1;        // 0: forever; -1: no loop information in the file
};

// Frames composited as a player shows them; GIF start times are centiseconds times 10.
Decoded DecodeGif(const std::filesystem::path& path);
Decoded DecodeWebp(const std::filesystem::path& path);
// Every frame converted back to RGB with the BT.709 limited-range matrix, at the coded size.
Decoded DecodeVideo(const std::filesystem::path& path);

// Peak signal-to-noise ratio over the red, green and blue samples of the overlapping top-left
// part of two bitmaps, in dB; infinity when they are equal there.
double Psnr(const canvas::Bitmap& a, const canvas::Bitmap& b);

}  // namespace engraving::testing
