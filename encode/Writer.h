// The encoders behind AnimationFile: one Writer per format, and the temporary output they share.
// Private to encode/.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "canvas/Bitmap.h"
#include "encode/AnimationFile.h"

namespace encode::detail {

// Throws std::runtime_error "PATH: WHAT".
[[noreturn]] void Fail(const std::filesystem::path& path, const std::string& what);

// A temporary file or folder beside an output, removed on destruction unless committed.
class Temporary {
 public:
  // `output` is the final path; for a folder its trailing '/' may be present or not.
  Temporary(const std::filesystem::path& output, bool folder);
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;
  ~Temporary();

  const std::filesystem::path& Path() const { return Path_; }
  // Renames the temporary to the output, replacing a file, or a folder that is empty or holds
  // only frame-*.png files.
  void Commit();

 private:
  std::filesystem::path Output_;
  std::filesystem::path Path_;
  bool Folder_;
  bool Committed_ = false;
};

// What every writer is opened with; the arguments are already validated.
struct Setup {
  std::filesystem::path Output;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  int TickMs = 0;
  EncodeOptions Options;
};

// One format's encoder: takes frames in order, then completes and commits its temporary.
class Writer {
 public:
  Writer() = default;
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  virtual ~Writer() = default;

  virtual void Add(const canvas::Bitmap& frame) = 0;
  virtual void Finish() = 0;
};

std::unique_ptr<Writer> MakeGifWriter(const Setup& setup);
std::unique_ptr<Writer> MakeWebpWriter(const Setup& setup);
std::unique_ptr<Writer> MakeVideoWriter(const Setup& setup, Format format);
std::unique_ptr<Writer> MakePngFolderWriter(const Setup& setup);

// Centiseconds that frame `index` of a GIF lasts at `tickMs` per frame: the rounding carried
// over so that the time after each frame is the exact time rounded to the nearest centisecond.
int GifDelayCentiseconds(int index, int tickMs);

}  // namespace encode::detail
