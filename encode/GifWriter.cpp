// GIF89a through giflib: a looping animation, one local palette per frame.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "encode/Quantise.h"
#include "encode/Writer.h"

namespace encode::detail {
namespace {

// The part of a frame that is written: the whole frame, or where it changed.
struct Rect {
  std::int32_t X = 0, Y = 0, W = 0, H = 0;
};

// The smallest rectangle holding every pixel in which the frames differ; 1 × 1 at the origin
// when they are equal, since a GIF image cannot be empty.
Rect ChangedRect(const canvas::Bitmap& before, const canvas::Bitmap& now) {
  std::int32_t x0 = now.Width(), y0 = now.Height(), x1 = -1, y1 = -1;
  for (std::int32_t y = 0; y < now.Height(); ++y) {
    const std::uint32_t* a = before.Row(y);
    const std::uint32_t* b = now.Row(y);
    for (std::int32_t x = 0; x < now.Width(); ++x) {
      if (Rgb(a[x]) == Rgb(b[x])) continue;
      x0 = std::min(x0, x), x1 = std::max(x1, x);
      y0 = std::min(y0, y), y1 = y;
    }
  }
  if (x1 < 0) return {0, 0, 1, 1};
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

class GifWriter final : public Writer {
 public:
  explicit GifWriter(const Setup& setup) : Setup_(setup), Temp_(setup.Output, false) {
    int error = 0;
    Gif_ = EGifOpenFileName(Temp_.Path().c_str(), false, &error);
    if (!Gif_) Fail(Setup_.Output, std::string("cannot write: ") + GifErrorString(error));
    EGifSetGifVersion(Gif_, true);
    Check(EGifPutScreenDesc(Gif_, Setup_.Width, Setup_.Height, 8, 0, nullptr));
    PutLoopForever();
  }

  ~GifWriter() override {
    if (Gif_) EGifCloseFile(Gif_, nullptr);
  }

  void Add(const canvas::Bitmap& frame) override {
    Rect r{0, 0, frame.Width(), frame.Height()};
    if (Setup_.Options.GifChangedRectangle && Index_ > 0) r = ChangedRect(Previous_, frame);
    PutDelay();
    PutImage(frame, r);
    if (Setup_.Options.GifChangedRectangle) Previous_ = frame;
    ++Index_;
  }

  void Finish() override {
    int error = 0;
    GifFileType* gif = Gif_;
    Gif_ = nullptr;
    if (EGifCloseFile(gif, &error) != GIF_OK) {
      Fail(Setup_.Output, std::string("cannot write: ") + GifErrorString(error));
    }
    Temp_.Commit();
  }

 private:
  void Check(int status) {
    if (status != GIF_OK)
      Fail(Setup_.Output, std::string("cannot write: ") + GifErrorString(Gif_->Error));
  }

  // The NETSCAPE2.0 application extension with a loop count of 0: repeat forever.
  void PutLoopForever() {
    static const char app[] = "NETSCAPE2.0";
    static const std::uint8_t loop[] = {1, 0, 0};  // sub-block 1, then the 16-bit count 0
    Check(EGifPutExtensionLeader(Gif_, APPLICATION_EXT_FUNC_CODE));
    Check(EGifPutExtensionBlock(Gif_, 11, app));
    Check(EGifPutExtensionBlock(Gif_, 3, loop));
    Check(EGifPutExtensionTrailer(Gif_));
  }

  // Each frame stays under the next (no disposal), so a changed rectangle draws over it.
  void PutDelay() {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.UserInputFlag = false;
    gcb.DelayTime = GifDelayCentiseconds(Index_, Setup_.TickMs);
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    Check(EGifPutExtension(Gif_, GRAPHICS_EXT_FUNC_CODE, 4, ext));
  }

  void PutImage(const canvas::Bitmap& frame, const Rect& r) {
    std::vector<std::uint32_t> pixels(std::size_t(r.W) * std::size_t(r.H));
    for (std::int32_t y = 0; y < r.H; ++y) {
      std::memcpy(&pixels[std::size_t(y) * std::size_t(r.W)], frame.Row(r.Y + y) + r.X,
                  std::size_t(r.W) * 4);
    }
    const IndexedPicture picture = Quantise(pixels, r.W, r.H, Setup_.Options.GifDither);
    // A GIF colour table has a power of two entries, at least 2.
    int bits = 1;
    while ((std::size_t(1) << bits) < picture.Palette.size()) ++bits;
    std::vector<GifColorType> colours(std::size_t(1) << bits, GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < picture.Palette.size(); ++i) {
      const std::uint32_t c = picture.Palette[i];
      colours[i] = {GifByteType(c >> 16), GifByteType(c >> 8), GifByteType(c)};
    }
    ColorMapObject* map = GifMakeMapObject(1 << bits, colours.data());
    if (!map) Fail(Setup_.Output, "out of memory for a colour table");
    const int status = EGifPutImageDesc(Gif_, r.X, r.Y, r.W, r.H, false, map);
    GifFreeMapObject(map);
    Check(status);
    std::vector<GifPixelType> line(std::size_t(r.W));
    for (std::int32_t y = 0; y < r.H; ++y) {
      std::copy_n(&picture.Index[std::size_t(y) * std::size_t(r.W)], r.W, line.data());
      Check(EGifPutLine(Gif_, line.data(), r.W));
    }
  }

  Setup Setup_;
  Temporary Temp_;
  GifFileType* Gif_ = nullptr;
  int Index_ = 0;
  canvas::Bitmap Previous_;
};

}  // namespace

std::unique_ptr<Writer> MakeGifWriter(const Setup& setup) {
  return std::make_unique<GifWriter>(setup);
}

}  // namespace encode::detail
