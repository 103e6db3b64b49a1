/*
 * Writes frames of one size and one frame time to an animation whose format follows from the path
 * or is given. AnimationFile checks the arguments, makes the writer for the format and hands it
 * each frame; Finish() has to be called once, after at least one frame, to complete the output.
 * Temporary keeps unfinished output under a hidden name beside the target, and Commit() renames it
 * into place, so a failed export leaves no half-written result under the final name.
 */
#include "encode/AnimationFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "encode/Writer.h"

namespace encode {
namespace fs = std::filesystem;

namespace detail {

void Fail(const fs::path& path, const std::string& what) {
  throw std::runtime_error(path.string() + ": " + what);
}

namespace {

// The output without the trailing '/' that names a folder.
fs::path WithoutTrailingSlash(const fs::path& output) {
  // With the slash left on, "out/frames/" would have the parent "out/frames" and an empty file
  // name. A lone "/" is kept.
  std::string s = output.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

bool IsFrameFileName(const std::string& name) {
  return name.starts_with("frame-") && name.ends_with(".png");
}

// Whether an existing folder may be replaced: it holds nothing but frames of an earlier export.
bool HoldsOnlyFrames(const fs::path& folder) {
  // An empty folder passes, while a single subfolder or foreign file rejects it. This guards the
  // user's files, since Commit() deletes the folder it replaces.
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    if (!e.is_regular_file() || !IsFrameFileName(e.path().filename().string())) return false;
  }
  return true;
}

}  // namespace

Temporary::Temporary(const fs::path& output, bool folder)
    : Output_(WithoutTrailingSlash(output)), Folder_(folder) {
  fs::path parent = Output_.parent_path();
  // A bare name such as "film.gif" has an empty parent path, meaning the current folder.
  if (parent.empty()) parent = ".";
  std::error_code ec;
  if (!fs::is_directory(parent, ec))
    Fail(output, "the folder " + parent.string() + " does not exist");
  // Checked before any frame is encoded, so that a bad name fails early; Commit() checks again
  // because the folder may have changed by then.
  if (folder && fs::exists(Output_, ec) &&
      (!fs::is_directory(Output_, ec) || !HoldsOnlyFrames(Output_))) {
    Fail(output, "exists and is not a folder of frame-*.png files; choose another name");
  }
  // Hidden and unique, so that neither a listing nor a second export trips over it.
  std::string pattern = (parent / ("." + Output_.filename().string() + ".tmp-XXXXXX")).string();
  // mkdtemp and mkstemp overwrite the six X's in place, so they need a writable, zero-terminated
  // buffer. "out/film.gif" gives "out/.film.gif.tmp-" and six characters. Staying in the same
  // folder lets Commit() use a plain rename, which does not work across file systems.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (folder) {
    if (!mkdtemp(name.data())) {
      Fail(output,
           std::string("cannot create a temporary folder beside it: ") + std::strerror(errno));
    }
  } else {
    int fd = mkstemp(name.data());
    if (fd < 0) {
      Fail(output,
           std::string("cannot create a temporary file beside it: ") + std::strerror(errno));
    }
    // mkstemp makes the file private; the finished file is as readable as any other output.
    fchmod(fd, 0644);
    // Only the name is needed from here on; the empty file stays and reserves it.
    close(fd);
  }
  Path_ = name.data();
}

Temporary::~Temporary() {
  if (Committed_) return;
  // Errors go into ec and are dropped, because an exception leaving a destructor would end the
  // program.
  std::error_code ec;
  fs::remove_all(Path_, ec);
}

void Temporary::Commit() {
  std::error_code ec;
  fs::path aside;
  if (Folder_) {
    // mkdtemp makes the folder private; the finished one is as readable as any other output.
    fs::permissions(Path_, fs::perms(0755), ec);
    if (fs::exists(Output_, ec)) {
      if (!fs::is_directory(Output_, ec) || !HoldsOnlyFrames(Output_)) {
        Fail(Output_, "exists and is not a folder of frame-*.png files; choose another name");
      }
      // A folder cannot be renamed onto one that is not empty, so the earlier frames step aside
      // first and are deleted only once the new ones are in place. A single file needs none of
      // this, as rename replaces an existing file.
      aside = Path_.string() + "-old";
      fs::rename(Output_, aside, ec);
      if (ec) Fail(Output_, "cannot move the earlier frames aside: " + ec.message());
    }
  }
  fs::rename(Path_, Output_, ec);
  if (ec) {
    // Puts the earlier frames back; a separate error code keeps the reason of the first failure
    // for the message.
    std::error_code ignored;
    if (!aside.empty()) fs::rename(aside, Output_, ignored);
    Fail(Output_, "cannot rename the finished file into place: " + ec.message());
  }
  // Set only after the rename, so that the destructor still removes the temporary output when
  // anything above throws. Failing to delete the old frames below is no error.
  Committed_ = true;
  if (!aside.empty()) fs::remove_all(aside, ec);
}

// Each delay is the difference of two rounded running times, so rounding errors do not add up. At
// 33 ms the times 0, 33, 66, 99 round to 0, 3, 7, 10, giving delays 3, 4, 3. Ticks below 10 ms
// make some delays 0: at 5 ms they alternate 1, 0.
int GifDelayCentiseconds(int index, int tickMs) {
  // Round half up: (ms + 5) / 10 is ms / 10 rounded to the nearest centisecond.
  auto roundedCs = [tickMs](std::int64_t frames) { return (frames * tickMs + 5) / 10; };
  return int(roundedCs(index + 1) - roundedCs(index));
}

}  // namespace detail

Format FormatForPath(const fs::path& path) {
  const std::string s = path.string();
  // Tested before the extension, so "clip.gif/" is a folder of PNGs.
  if (!s.empty() && s.back() == '/') return Format::PngFolder;
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  if (ext == ".gif") return Format::Gif;
  if (ext == ".webp") return Format::Webp;
  if (ext == ".mp4") return Format::Mp4;
  if (ext == ".webm") return Format::Webm;
  detail::Fail(path,
               (ext.empty() ? std::string("no extension") : "unknown extension '" + ext + "'") +
                   "; use .gif, .webp, .mp4, .webm, or a folder name ending in '/' for PNGs");
}

namespace {

// The GIF delay field is 16 bits of centiseconds and WebP durations 24 bits of milliseconds;
// 65535 ms keeps every format's frame time exact and is far beyond any film's tick.
constexpr int MaxTickMs = 65535;

void CheckArguments(const fs::path& path, std::int32_t width, std::int32_t height, int tickMs) {
  auto bad = [&](const std::string& what) {
    throw std::invalid_argument(path.string() + ": " + what);
  };
  if (width < 1 || height < 1 || width > canvas::Bitmap::MaxSide ||
      height > canvas::Bitmap::MaxSide) {
    bad("frame size " + std::to_string(width) + " × " + std::to_string(height) +
        " is not in 1..65535 × 1..65535");
  }
  if (tickMs < 1 || tickMs > MaxTickMs) {
    bad("frame time " + std::to_string(tickMs) + " ms is not in 1..65535 ms");
  }
}

}  // namespace

AnimationFile::AnimationFile(const fs::path& path, Format format, std::int32_t width,
                             std::int32_t height, int tickMs, const EncodeOptions& options)
    : Path_(path), Width_(width), Height_(height) {
  CheckArguments(path, width, height, tickMs);
  // Both options are checked whatever the format, so a WebP quality of 101 is refused even for a
  // GIF. An unset option passes.
  if (options.WebpQuality && (*options.WebpQuality < 0 || *options.WebpQuality > 100)) {
    throw std::invalid_argument(path.string() + ": WebP quality " +
                                std::to_string(*options.WebpQuality) + " is not in 0..100");
  }
  if (options.VideoCrf && (*options.VideoCrf < 0 || *options.VideoCrf > 51)) {
    throw std::invalid_argument(path.string() + ": video CRF " + std::to_string(*options.VideoCrf) +
                                " is not in 0..51");
  }
  const detail::Setup setup{path, width, height, tickMs, options};
  switch (format) {
    case Format::Gif: Writer_ = detail::MakeGifWriter(setup); break;
    case Format::Webp: Writer_ = detail::MakeWebpWriter(setup); break;
    case Format::Mp4:
    case Format::Webm: Writer_ = detail::MakeVideoWriter(setup, format); break;
    case Format::PngFolder: Writer_ = detail::MakePngFolderWriter(setup); break;
  }
}

AnimationFile::AnimationFile(const fs::path& path, std::int32_t width, std::int32_t height,
                             int tickMs, const EncodeOptions& options)
    : AnimationFile(path, FormatForPath(path), width, height, tickMs, options) {}

// Destroying the writer needs its complete type, which encode/Writer.h supplies here.
AnimationFile::~AnimationFile() = default;

void AnimationFile::Add(const canvas::Bitmap& frame) {
  if (!Writer_) detail::Fail(Path_, "the animation is already finished");
  if (frame.Width() != Width_ || frame.Height() != Height_) {
    auto size = [](std::int32_t w, std::int32_t h) {
      return std::to_string(w) + " × " + std::to_string(h);
    };
    detail::Fail(Path_, "frame " + std::to_string(FrameCount_ + 1) + " is " +
                            size(frame.Width(), frame.Height()) + ", the animation is " +
                            size(Width_, Height_));
  }
  Writer_->Add(frame);
  // Counted only after the writer has taken the frame, so a frame that throws does not count.
  ++FrameCount_;
}

void AnimationFile::Finish() {
  if (!Writer_) detail::Fail(Path_, "the animation is already finished");
  // Moved out before anything can fail: an empty animation or a throwing writer also leaves
  // Writer_ null, so later calls report it as finished, and the writer is destroyed on leaving.
  std::unique_ptr<detail::Writer> writer = std::move(Writer_);
  if (FrameCount_ == 0) detail::Fail(Path_, "an animation needs at least one frame");
  writer->Finish();
}

}  // namespace encode
