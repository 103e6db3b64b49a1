// Animated WebP through libwebp's animation encoder.
#include <webp/encode.h>
#include <webp/mux.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "encode/Writer.h"

namespace encode::detail {
namespace {

class WebpWriter final : public Writer {
 public:
  explicit WebpWriter(const Setup& setup) : Setup_(setup), Temp_(setup.Output, false) {
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&Config_)) {
      Fail(Setup_.Output, "this libwebp does not match the headers it was built with");
    }
    options.anim_params.loop_count = 0;  // forever
    options.anim_params.bgcolor = 0xFFFFFFFF;
    Encoder_ = WebPAnimEncoderNew(Setup_.Width, Setup_.Height, &options);
    if (!Encoder_) Fail(Setup_.Output, "libwebp cannot start an animation of this size");
    if (Setup_.Options.WebpQuality) {
      Config_.lossless = 0;
      Config_.quality = float(*Setup_.Options.WebpQuality);
    } else {
      // In lossless mode quality is the effort. libwebp's defaults (method 4, 75) encode an
      // 816 × 490 frame at about 6 per second; method 2 at 50 is twice as fast for files 5 %
      // larger, which keeps the encoder from being the slow end of an export.
      Config_.lossless = 1;
      Config_.method = 2;
      Config_.quality = 50;
    }
    // One thread: libwebp's output must not depend on how its work was shared.
    Config_.thread_level = 0;
  }

  ~WebpWriter() override { WebPAnimEncoderDelete(Encoder_); }

  void Add(const canvas::Bitmap& frame) override {
    WebPPicture picture;
    if (!WebPPictureInit(&picture)) Fail(Setup_.Output, "libwebp cannot make a picture");
    picture.use_argb = 1;
    picture.width = frame.Width();
    picture.height = frame.Height();
    if (!WebPPictureAlloc(&picture)) Fail(Setup_.Output, "out of memory for a WebP frame");
    // Bitmap words are 0xFFRRGGBB, which is libwebp's ARGB layout.
    for (std::int32_t y = 0; y < frame.Height(); ++y) {
      std::memcpy(picture.argb + std::size_t(y) * std::size_t(picture.argb_stride), frame.Row(y),
                  std::size_t(frame.Width()) * 4);
    }
    const int ok = WebPAnimEncoderAdd(Encoder_, &picture, Timestamp(Index_), &Config_);
    WebPPictureFree(&picture);
    if (!ok) Fail(Setup_.Output, std::string("libwebp: ") + WebPAnimEncoderGetError(Encoder_));
    ++Index_;
  }

  void Finish() override {
    // The end time gives the last frame its duration.
    if (!WebPAnimEncoderAdd(Encoder_, nullptr, Timestamp(Index_), nullptr)) {
      Fail(Setup_.Output, std::string("libwebp: ") + WebPAnimEncoderGetError(Encoder_));
    }
    WebPData data;
    WebPDataInit(&data);
    if (!WebPAnimEncoderAssemble(Encoder_, &data)) {
      Fail(Setup_.Output, std::string("libwebp: ") + WebPAnimEncoderGetError(Encoder_));
    }
    const bool written = Write(data);
    WebPDataClear(&data);
    if (!written) Fail(Setup_.Output, std::string("cannot write: ") + std::strerror(errno));
    Temp_.Commit();
  }

 private:
  int Timestamp(int index) const {
    const long long ms = static_cast<long long>(index) * Setup_.TickMs;
    // WebP frame times are int milliseconds; 2^31 ms is 24 days of film.
    if (ms > 0x7FFFFFFF) Fail(Setup_.Output, "the animation is longer than WebP can time");
    return int(ms);
  }

  bool Write(const WebPData& data) const {
    std::FILE* f = std::fopen(Temp_.Path().c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data.bytes, 1, data.size, f) == data.size;
    return std::fclose(f) == 0 && ok;
  }

  Setup Setup_;
  Temporary Temp_;
  WebPConfig Config_;
  WebPAnimEncoder* Encoder_ = nullptr;
  int Index_ = 0;
};

}  // namespace

std::unique_ptr<Writer> MakeWebpWriter(const Setup& setup) {
  return std::make_unique<WebpWriter>(setup);
}

}  // namespace encode::detail
