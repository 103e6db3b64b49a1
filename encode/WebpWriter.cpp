// Animated WebP through libwebp's animation encoder, with one frame per step put back through
// libwebp's mux.
#include <webp/encode.h>
#include <webp/mux.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "encode/Writer.h"

namespace encode::detail {
namespace {

// The animation's background colour, opaque white in libwebp's ARGB order.
constexpr std::uint32_t Background = 0xFFFFFFFF;

class WebpWriter final : public Writer {
 public:
  explicit WebpWriter(const Setup& setup) : Setup_(setup), Temp_(setup.Output, false) {
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&Config_)) {
      Fail(Setup_.Output, "this libwebp does not match the headers it was built with");
    }
    options.anim_params.loop_count = 0;  // forever
    options.anim_params.bgcolor = Background;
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
    WebPData merged;
    WebPDataInit(&merged);
    if (!WebPAnimEncoderAssemble(Encoder_, &merged)) {
      Fail(Setup_.Output, std::string("libwebp: ") + WebPAnimEncoderGetError(Encoder_));
    }
    WebPData data;
    WebPDataInit(&data);
    const WebPMuxError split = OneFramePerTick(merged, data);
    WebPDataClear(&merged);
    if (split != WEBP_MUX_OK) {
      WebPDataClear(&data);
      Fail(Setup_.Output,
           "libwebp's mux cannot rebuild the animation (error " + std::to_string(int(split)) + ")");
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

  // libwebp's encoder folds a frame equal to the one before it into that frame, which then
  // lasts several ticks. This copies the animation and follows each such frame with 1 × 1
  // transparent frames, blended over it, one per extra tick, so that every tick is a frame and
  // the pictures shown are unchanged. A folded frame's disposal is "none" (libwebp chooses it
  // so when it folds, as it does for its own 1 × 1 filler frames); any other is left folded.
  WebPMuxError OneFramePerTick(const WebPData& merged, WebPData& out) const {
    using MuxPtr = std::unique_ptr<WebPMux, void (*)(WebPMux*)>;
    const MuxPtr from(WebPMuxCreate(&merged, 0), WebPMuxDelete);
    const MuxPtr to(WebPMuxNew(), WebPMuxDelete);
    if (!from || !to) return WEBP_MUX_MEMORY_ERROR;
    // When every frame equals the first, libwebp writes a still picture, which is the only frame
    // and lasts the whole film; the animation then gets the parameters the encoder was given.
    WebPMuxAnimParams params{.bgcolor = Background, .loop_count = 0};
    WebPMuxError e = WebPMuxGetAnimationParams(from.get(), &params);
    const bool still = e == WEBP_MUX_NOT_FOUND;
    if (still) e = WEBP_MUX_OK;
    if (e == WEBP_MUX_OK) e = WebPMuxSetAnimationParams(to.get(), &params);
    int frames = 1;
    if (e == WEBP_MUX_OK && !still) e = WebPMuxNumChunks(from.get(), WEBP_CHUNK_ANMF, &frames);
    const WebPData& filler = TransparentPixel();
    if (e == WEBP_MUX_OK && filler.size == 0) e = WEBP_MUX_MEMORY_ERROR;
    for (int n = 1; e == WEBP_MUX_OK && n <= frames; ++n) {
      WebPMuxFrameInfo frame;
      e = WebPMuxGetFrame(from.get(), n, &frame);
      if (e != WEBP_MUX_OK) break;
      if (still) {
        frame.id = WEBP_CHUNK_ANMF;
        frame.duration = Timestamp(Index_);
        frame.dispose_method = WEBP_MUX_DISPOSE_NONE;
        frame.blend_method = WEBP_MUX_NO_BLEND;
      }
      const int ticks = frame.duration / Setup_.TickMs;
      const bool split = ticks > 1 && frame.duration % Setup_.TickMs == 0 &&
                         frame.dispose_method == WEBP_MUX_DISPOSE_NONE;
      if (split) frame.duration = Setup_.TickMs;
      e = WebPMuxPushFrame(to.get(), &frame, 1);
      WebPDataClear(&frame.bitstream);
      for (int k = 1; split && k < ticks && e == WEBP_MUX_OK; ++k) {
        WebPMuxFrameInfo pixel{};
        pixel.bitstream = filler;
        pixel.duration = Setup_.TickMs;
        pixel.id = WEBP_CHUNK_ANMF;
        pixel.dispose_method = WEBP_MUX_DISPOSE_NONE;
        pixel.blend_method = WEBP_MUX_BLEND;
        e = WebPMuxPushFrame(to.get(), &pixel, 1);
      }
    }
    if (e == WEBP_MUX_OK) e = WebPMuxAssemble(to.get(), &out);
    return e;
  }

  // A lossless WebP of one fully transparent pixel; empty if libwebp could not make it.
  static const WebPData& TransparentPixel() {
    struct Pixel {
      WebPData Data;
      Pixel() {
        WebPDataInit(&Data);
        const std::uint8_t rgba[4] = {0, 0, 0, 0};
        std::uint8_t* bytes = nullptr;
        Data.size = WebPEncodeLosslessRGBA(rgba, 1, 1, 4, &bytes);
        Data.bytes = bytes;
      }
      ~Pixel() { WebPFree(const_cast<std::uint8_t*>(Data.bytes)); }
    };
    static const Pixel pixel;
    return pixel.Data;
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
