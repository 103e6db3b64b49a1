// H.264 in MP4 and VP9 in WebM through FFmpeg's libraries.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libavutil/rational.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <string>

#include "encode/Writer.h"

namespace encode::detail {
namespace {

struct Codec {
  const char* Encoder;  // FFmpeg's name of the encoder library
  const char* Muxer;
  const char* What;     // for messages
  int DefaultCrf;       // see EncodeOptions::VideoCrf
  const char* Instead;  // the formats to suggest when the encoder is missing
};

// The CRFs keep a smooth film above 36 dB PSNR in RGB, close to the 38 dB that 4:2:0 chroma
// alone allows it; at x264's customary 18 a small film already dips to 35 dB.
constexpr Codec H264{"libx264", "mp4", "H.264", 16, ".gif, .webp or .webm"};
constexpr Codec Vp9{"libvpx-vp9", "webm", "VP9", 18, ".gif, .webp or .mp4"};

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

class VideoWriter final : public Writer {
 public:
  VideoWriter(const Setup& setup, const Codec& codec)
      : Setup_(setup), Codec_(codec), Temp_(setup.Output, false) {
    // The encoders' notices and statistics would go to stderr, where a caller's progress is
    // shown; a caller that chose a log level keeps it.
    if (av_log_get_level() == AV_LOG_INFO) av_log_set_level(AV_LOG_ERROR);
    const AVCodec* encoder = avcodec_find_encoder_by_name(Codec_.Encoder);
    if (!encoder) {
      Fail(Setup_.Output, std::string("this machine's FFmpeg has no ") + Codec_.Encoder +
                              " encoder for " + Codec_.What +
                              "; install an FFmpeg built with it, or export " + Codec_.Instead);
    }
    Check(avformat_alloc_output_context2(&Format_, nullptr, Codec_.Muxer, Temp_.Path().c_str()),
          "cannot start the container");
    // Bit-exact: no library version strings and no random segment identifier in the file.
    Format_->flags |= AVFMT_FLAG_BITEXACT;
    OpenEncoder(encoder);
    Stream_ = avformat_new_stream(Format_, nullptr);
    if (!Stream_) Fail(Setup_.Output, "out of memory for a stream");
    Stream_->time_base = Context_->time_base;
    Stream_->avg_frame_rate = Context_->framerate;
    Check(avcodec_parameters_from_context(Stream_->codecpar, Context_), "cannot set up the stream");
    Check(avio_open(&Format_->pb, Temp_.Path().c_str(), AVIO_FLAG_WRITE), "cannot write");
    AVDictionary* muxing = nullptr;
    // The index at the front, so that a web page can start playing before the whole file is in.
    if (Codec_.Muxer == std::string("mp4")) av_dict_set(&muxing, "movflags", "+faststart", 0);
    const int status = avformat_write_header(Format_, &muxing);
    av_dict_free(&muxing);
    Check(status, "cannot write the header");
    MakeConverter();
  }

  ~VideoWriter() override {
    sws_freeContext(Scaler_);
    av_frame_free(&Frame_);
    av_packet_free(&Packet_);
    avcodec_free_context(&Context_);
    if (Format_) {
      if (Format_->pb) avio_closep(&Format_->pb);
      avformat_free_context(Format_);
    }
  }

  void Add(const canvas::Bitmap& frame) override {
    Check(av_frame_make_writable(Frame_), "out of memory for a frame");
    const canvas::Bitmap& even =
        Context_->width == frame.Width() && Context_->height == frame.Height() ? frame
                                                                               : Padded(frame);
    // Bitmap words 0xFFRRGGBB are the bytes B, G, R, A in memory: FFmpeg's BGRA.
    const std::uint8_t* source[1] = {reinterpret_cast<const std::uint8_t*>(even.Data())};
    const int stride[1] = {even.Stride()};
    sws_scale(Scaler_, source, stride, 0, even.Height(), Frame_->data, Frame_->linesize);
    Frame_->pts = Index_++;
    Encode(Frame_);
  }

  void Finish() override {
    Encode(nullptr);
    Check(av_write_trailer(Format_), "cannot finish the file");
    Check(avio_closep(&Format_->pb), "cannot write");
    Temp_.Commit();
  }

 private:
  void Check(int status, const char* what) {
    if (status < 0) Fail(Setup_.Output, std::string(what) + ": " + AvError(status));
  }

  void OpenEncoder(const AVCodec* encoder) {
    Context_ = avcodec_alloc_context3(encoder);
    if (!Context_) Fail(Setup_.Output, "out of memory for the encoder");
    // yuv420p halves both chroma sides, so the coded sides must be even.
    Context_->width = (Setup_.Width + 1) & ~1;
    Context_->height = (Setup_.Height + 1) & ~1;
    Context_->pix_fmt = AV_PIX_FMT_YUV420P;
    av_reduce(&Context_->time_base.num, &Context_->time_base.den, Setup_.TickMs, 1000, 1 << 30);
    Context_->framerate = av_inv_q(Context_->time_base);
    Context_->colorspace = AVCOL_SPC_BT709;
    Context_->color_primaries = AVCOL_PRI_BT709;
    Context_->color_trc = AVCOL_TRC_BT709;
    Context_->color_range = AVCOL_RANGE_MPEG;
    // One thread: the encoders' output then depends on the frames alone.
    Context_->thread_count = 1;
    Context_->flags |= AV_CODEC_FLAG_BITEXACT;
    if (Format_->oformat->flags & AVFMT_GLOBALHEADER) {
      Context_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    AVDictionary* options = nullptr;
    const int crf = Setup_.Options.VideoCrf.value_or(Codec_.DefaultCrf);
    av_dict_set_int(&options, "crf", crf, 0);
    if (Codec_.Encoder == std::string("libx264")) {
      // Flat areas and sharp edges: stronger deblocking, more reference frames.
      av_dict_set(&options, "tune", "animation", 0);
    }
    if (Codec_.Encoder == std::string("libvpx-vp9")) {
      av_dict_set(&options, "b", "0", 0);  // constant quality: CRF alone decides
      av_dict_set(&options, "row-mt", "0", 0);
      // libvpx's default speed (1) is several times slower for little gain here.
      av_dict_set(&options, "cpu-used", "4", 0);
    }
    const int status = avcodec_open2(Context_, encoder, &options);
    av_dict_free(&options);
    Check(status, (std::string("cannot open the ") + Codec_.Encoder + " encoder").c_str());
    Frame_ = av_frame_alloc();
    Packet_ = av_packet_alloc();
    if (!Frame_ || !Packet_) Fail(Setup_.Output, "out of memory for a frame");
    Frame_->format = Context_->pix_fmt;
    Frame_->width = Context_->width;
    Frame_->height = Context_->height;
    Check(av_frame_get_buffer(Frame_, 0), "out of memory for a frame");
  }

  // RGB to BT.709 limited-range YUV at the coded size, with no scaling.
  void MakeConverter() {
    Scaler_ = sws_getContext(Context_->width, Context_->height, AV_PIX_FMT_BGRA, Context_->width,
                             Context_->height, AV_PIX_FMT_YUV420P,
                             SWS_AREA | SWS_ACCURATE_RND | SWS_BITEXACT | SWS_FULL_CHR_H_INP,
                             nullptr, nullptr, nullptr);
    if (!Scaler_) Fail(Setup_.Output, "swscale cannot convert frames of this size");
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(Scaler_, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
  }

  // The frame at the coded size, its last column and row repeated into the padding. Padding
  // before the conversion keeps the chroma planes exactly half the luma planes; converting an
  // odd side would stretch the chroma by side / (side + 1).
  const canvas::Bitmap& Padded(const canvas::Bitmap& frame) {
    Even_.Resize(Context_->width, Context_->height);
    for (std::int32_t y = 0; y < Even_.Height(); ++y) {
      const std::uint32_t* from = frame.Row(std::min(y, frame.Height() - 1));
      std::uint32_t* to = Even_.Row(y);
      std::copy_n(from, frame.Width(), to);
      if (Even_.Width() > frame.Width()) to[frame.Width()] = from[frame.Width() - 1];
    }
    return Even_;
  }

  // Sends a frame (nullptr: the end) and writes every packet the encoder has ready.
  void Encode(const AVFrame* frame) {
    Check(avcodec_send_frame(Context_, frame), "the encoder refused a frame");
    for (;;) {
      const int status = avcodec_receive_packet(Context_, Packet_);
      if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return;
      Check(status, "the encoder failed");
      if (Packet_->duration == 0) Packet_->duration = 1;  // one tick, the last frame too
      av_packet_rescale_ts(Packet_, Context_->time_base, Stream_->time_base);
      Packet_->stream_index = Stream_->index;
      Check(av_interleaved_write_frame(Format_, Packet_), "cannot write");
    }
  }

  Setup Setup_;
  Codec Codec_;
  Temporary Temp_;
  AVFormatContext* Format_ = nullptr;
  AVCodecContext* Context_ = nullptr;
  AVStream* Stream_ = nullptr;
  AVFrame* Frame_ = nullptr;
  AVPacket* Packet_ = nullptr;
  SwsContext* Scaler_ = nullptr;
  canvas::Bitmap Even_;  // the padded frame when a side is odd
  std::int64_t Index_ = 0;
};

}  // namespace

std::unique_ptr<Writer> MakeVideoWriter(const Setup& setup, Format format) {
  return std::make_unique<VideoWriter>(setup, format == Format::Mp4 ? H264 : Vp9);
}

}  // namespace encode::detail
