// AnimationFile: a sequence of equal-sized bitmaps, one per step of a film, written as a GIF, an
// animated WebP, an H.264 MP4, a VP9 WebM or a folder of numbered PNGs.
//
// Frames are taken one by one, in order, so a film can be streamed as it is rendered. The file is
// built in a temporary file (or folder) beside the output and renamed into place by Finish(); an
// encoder destroyed without Finish() removes the temporary, so an error or an interrupt that
// unwinds the stack leaves nothing behind (a signal handler cannot: it should set a flag that the
// caller checks between frames). The same frames and options give the same bytes: libwebp and
// FFmpeg's encoders run on one thread, and FFmpeg's muxers in bit-exact mode, with no version
// strings, times or random identifiers. FFmpeg's log level, when still its default, is lowered to
// errors, so that encoder statistics do not reach stderr.
//
// Errors are std::runtime_error (std::invalid_argument for bad arguments) whose message starts
// with the output's path and says what is wrong.
//
// What each format does with the frames:
// - GIF: loops forever. A frame's delay is in centiseconds: frame i lasts
//   round((i + 1) · tick / 10) − round(i · tick / 10) cs, so the time after every frame is the
//   exact time rounded to the nearest centisecond (a 15 ms tick alternates 1 and 2 cs); a tick
//   under 20 ms gives delays that many players stretch. Each frame has its own palette: the
//   written pixels (the whole frame, or where it changed) keep their colours exactly when they
//   have at most 256; otherwise they get a median-cut palette of 256 and each pixel the nearest
//   palette colour (Floyd–Steinberg dithering with GifDither).
// - WebP: loops forever; lossless unless WebpQuality is set. Every frame is a frame of the file,
//   one tick long, also one equal to the frame before it (which libwebp's animation encoder
//   would fold into that one: it is written as a 1 × 1 transparent frame over it instead).
// - MP4 (H.264, libx264, tuned for animation) and WebM (VP9, libvpx-vp9): yuv420p with BT.709
//   coefficients, limited range, one frame every tick at 1000 / tick frames per second. yuv420p
//   needs even sides: an odd width or height is padded by repeating the last column or row, so the
//   video is one pixel wider or taller than the frames.
// - PNG folder: frame-0001.png, frame-0002.png, … (more digits when there are more than 9999
//   frames); no timing is stored. An existing folder is replaced only when it is empty or holds
//   nothing but frame-*.png files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "canvas/Bitmap.h"

namespace encode {

enum class Format { Gif, Webp, Mp4, Webm, PngFolder };

// The format an output path asks for: its extension (.gif, .webp, .mp4, .webm, any case), or the
// PNG folder when it ends with '/'. Throws std::runtime_error naming the path otherwise.
Format FormatForPath(const std::filesystem::path& path);

struct EncodeOptions {
  // GIF: diffuse the quantisation error of frames with more than 256 colours.
  bool GifDither = false;
  // GIF: write only the rectangle in which a frame differs from the one before it.
  bool GifChangedRectangle = true;
  // WebP: lossy at this quality (0..100) instead of lossless.
  std::optional<int> WebpQuality;
  // MP4 and WebM: the constant-rate factor, 0..51 (lower is better); unset, 16 for H.264 and 18
  // for VP9.
  std::optional<int> VideoCrf;
};

namespace detail {
class Writer;
}

// One animation being written. Not copyable; the output appears only when Finish() succeeds.
class AnimationFile {
 public:
  // Opens the temporary output beside `path`. Width and height are 1..Bitmap::MaxSide, the tick
  // (the time per frame, milliseconds) 1..65535. Throws when an argument is out of range, when
  // the folder cannot be written, or when the machine's libraries lack the format's encoder.
  AnimationFile(const std::filesystem::path& path, Format format, std::int32_t width,
                std::int32_t height, int tickMs, const EncodeOptions& options = {});
  // The format from the path's extension.
  AnimationFile(const std::filesystem::path& path, std::int32_t width, std::int32_t height,
                int tickMs, const EncodeOptions& options = {});
  AnimationFile(const AnimationFile&) = delete;
  AnimationFile& operator=(const AnimationFile&) = delete;
  // Without Finish(): removes the temporary and writes nothing.
  ~AnimationFile();

  // Appends the next frame; it must have the size given at opening.
  void Add(const canvas::Bitmap& frame);
  // Completes the file and renames it into place. At least one frame is needed. After Finish(),
  // successful or not, the encoder takes no more frames.
  void Finish();

  const std::filesystem::path& Path() const { return Path_; }
  int FrameCount() const { return FrameCount_; }

 private:
  std::filesystem::path Path_;
  std::int32_t Width_;
  std::int32_t Height_;
  int FrameCount_ = 0;
  std::unique_ptr<detail::Writer> Writer_;
};

}  // namespace encode
