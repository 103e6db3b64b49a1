/*
 * Reads animation files back into bitmaps with their times, and measures how far two bitmaps
 * differ. Each decoder opens the file through its library, hands the handle to a unique_ptr so
 * that a throw from Fail still releases it, then fills a Decoded one frame at a time. Frames and
 * StartMs grow together, so equal indices belong together. The GIF and WebP readers also set the
 * loop count and the end time, which the video reader leaves at their defaults.
 */
#include "tests/encode/Decode.h"

#include <gif_lib.h>
#include <webp/demux.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

namespace engraving::testing {
namespace {

[[noreturn]] void Fail(const std::filesystem::path& path, const std::string& what) {
  throw std::runtime_error(path.string() + ": " + what);
}

// The loop count of a NETSCAPE2.0 application extension among a saved image's extensions.
int GifLoopCount(const SavedImage& image) {
  // The marker and the loop count sit in two consecutive blocks, so the scan stops one short of
  // the end; with fewer than two blocks it does not run at all.
  for (int i = 0; i + 1 < image.ExtensionBlockCount; ++i) {
    const ExtensionBlock& app = image.ExtensionBlocks[i];
    const ExtensionBlock& data = image.ExtensionBlocks[i + 1];
    // The length is checked before memcmp because the block's bytes are counted, not
    // null-terminated.
    if (app.Function == APPLICATION_EXT_FUNC_CODE && app.ByteCount == 11 &&
        std::memcmp(app.Bytes, "NETSCAPE2.0", 11) == 0 && data.ByteCount == 3 &&
        data.Bytes[0] == 1) {
      // The count is stored low byte first: bytes 1, 0x2C, 0x01 give 44 + 256 = 300.
      return data.Bytes[1] | data.Bytes[2] << 8;
    }
  }
  return -1;
}

}  // namespace

Decoded DecodeGif(const std::filesystem::path& path) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif) Fail(path, GifErrorString(error));
  // Closing also frees the saved images, so the references taken in the loop below hold only until
  // this owner goes.
  std::unique_ptr<GifFileType, void (*)(GifFileType*)> owner(
      gif, [](GifFileType* g) { DGifCloseFile(g, nullptr); });
  if (DGifSlurp(gif) != GIF_OK) Fail(path, GifErrorString(gif->Error));
  Decoded out;
  // One screen lasts through all frames. A frame smaller than the screen overwrites just its own
  // rectangle, and the rest still shows what earlier frames painted.
  canvas::Bitmap screen(gif->SWidth, gif->SHeight, 0);
  int timeCs = 0;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    if (i == 0) out.LoopCount = GifLoopCount(image);
    GraphicsControlBlock gcb;
    if (DGifSavedExtensionToGCB(gif, i, &gcb) != GIF_OK) Fail(path, "frame without timing");
    // With every frame left in place and no transparent index, compositing is plain overpainting.
    // Any other mode would need handling that the loop does not have, so it is refused.
    if (gcb.DisposalMode != DISPOSE_DO_NOT || gcb.TransparentColor != NO_TRANSPARENT_COLOR) {
      Fail(path, "unexpected disposal or transparency");
    }
    const GifImageDesc& d = image.ImageDesc;
    // A frame's own palette takes precedence over the file's shared one.
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!map) Fail(path, "frame without a palette");
    for (int y = 0; y < d.Height; ++y) {
      for (int x = 0; x < d.Width; ++x) {
        // Indices are packed by the frame's width, not the screen's.
        const int index = image.RasterBits[y * d.Width + x];
        if (index >= map->ColorCount) Fail(path, "index beyond the palette");
        const GifColorType c = map->Colors[index];
        screen.SetPixel(d.Left + x, d.Top + y, canvas::Color(c.Red | c.Green << 8 | c.Blue << 16));
      }
    }
    out.Frames.push_back(screen);
    // A frame starts at the sum of the delays before it: delays of 3, 2 and 4 give starts of 0, 30
    // and 50 ms and an end of 90.
    out.StartMs.push_back(timeCs * 10);
    timeCs += gcb.DelayTime;
  }
  out.EndMs = timeCs * 10;
  return out;
}

Decoded DecodeWebp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration. A file that
  // cannot be opened gives an empty vector, which the decoder check below turns into a failure.
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  // This only points into the vector, which is declared before the decoder and therefore outlives
  // it.
  const WebPData data{bytes.data(), bytes.size()};
  WebPAnimDecoderOptions options;
  WebPAnimDecoderOptionsInit(&options);
  options.color_mode = MODE_BGRA;  // the bytes of a Bitmap word
  options.use_threads = 0;
  std::unique_ptr<WebPAnimDecoder, void (*)(WebPAnimDecoder*)> decoder(
      WebPAnimDecoderNew(&data, &options), WebPAnimDecoderDelete);
  if (!decoder) Fail(path, "not an animated WebP");
  WebPAnimInfo info;
  if (!WebPAnimDecoderGetInfo(decoder.get(), &info)) Fail(path, "no animation information");
  Decoded out;
  out.LoopCount = int(info.loop_count);
  int previousEnd = 0;
  while (WebPAnimDecoderHasMoreFrames(decoder.get())) {
    std::uint8_t* rgba = nullptr;
    int end = 0;  // the decoder's timestamp is the time at which the frame ends
    if (!WebPAnimDecoderGetNext(decoder.get(), &rgba, &end)) Fail(path, "corrupt frame");
    canvas::Bitmap frame(int(info.canvas_width), int(info.canvas_height));
    // The decoder owns its buffer and reuses it for the next frame, hence the copy. Copying it in
    // one block relies on the bitmap's stride being four bytes per pixel with no padding, as in
    // the decoder's rows.
    std::memcpy(frame.Data(), rgba, std::size_t(frame.Stride()) * std::size_t(frame.Height()));
    out.Frames.push_back(std::move(frame));
    // End times become start times by shifting them one frame: ends of 40 and 70 give starts of 0
    // and 40, and EndMs 70.
    out.StartMs.push_back(previousEnd);
    previousEnd = end;
  }
  out.EndMs = previousEnd;
  return out;
}

Decoded DecodeVideo(const std::filesystem::path& path) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) Fail(path, "cannot open");
  // The FFmpeg close functions take the address of the pointer, so the owner holds that address
  // and must be declared after the pointer itself.
  std::unique_ptr<AVFormatContext*, void (*)(AVFormatContext**)> formatOwner(&format,
                                                                             avformat_close_input);
  if (avformat_find_stream_info(format, nullptr) < 0) Fail(path, "no stream information");
  const AVCodec* codec = nullptr;
  const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (stream < 0) Fail(path, "no video stream");
  const AVRational timeBase = format->streams[stream]->time_base;
  AVCodecContext* context = avcodec_alloc_context3(codec);
  std::unique_ptr<AVCodecContext*, void (*)(AVCodecContext**)> contextOwner(&context,
                                                                            avcodec_free_context);
  // The stream's parameters and the thread count have to be in the context before avcodec_open2.
  avcodec_parameters_to_context(context, format->streams[stream]->codecpar);
  context->thread_count = 1;
  if (avcodec_open2(context, codec, nullptr) < 0) Fail(path, "cannot open the decoder");
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  std::unique_ptr<AVPacket*, void (*)(AVPacket**)> packetOwner(&packet, av_packet_free);
  std::unique_ptr<AVFrame*, void (*)(AVFrame**)> frameOwner(&frame, av_frame_free);
  Decoded out;
  // Takes every frame the decoder has ready. A negative result ends the loop, whether the decoder
  // wants more input or has reached the end.
  auto drain = [&] {
    while (avcodec_receive_frame(context, frame) >= 0) {
      canvas::Bitmap rgb(frame->width, frame->height);
      SwsContext* sws = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format),
                                       frame->width, frame->height, AV_PIX_FMT_BGRA,
                                       SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT,
                                       nullptr, nullptr, nullptr);
      const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
      // The 0 after the first table marks the source as limited range, so luma 16 to 235 spreads
      // over 0 to 255. The last three values are neutral: brightness 0, contrast and saturation
      // 1.0 in 16.16 fixed point.
      sws_setColorspaceDetails(sws, bt709, 0, bt709, 1, 0, 1 << 16, 1 << 16);
      std::uint8_t* dst[1] = {reinterpret_cast<std::uint8_t*>(rgb.Data())};
      const int stride[1] = {rgb.Stride()};
      sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
      sws_freeContext(sws);
      for (std::int32_t i = 0; i < rgb.Width() * rgb.Height(); ++i) rgb.Data()[i] |= 0xFF000000u;
      out.Frames.push_back(std::move(rgb));
      const std::int64_t pts = frame->best_effort_timestamp;
      // Timestamps count in the stream's time base: 512 at 1/12800 s is 40 ms.
      out.StartMs.push_back(int(av_rescale_q(pts, timeBase, AVRational{1, 1000})));
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    // Packets of other streams are skipped but still unreferenced, since the one packet is reused
    // for each read.
    if (packet->stream_index == stream) avcodec_send_packet(context, packet);
    av_packet_unref(packet);
    drain();
  }
  // A null packet tells the decoder that the input is over, so the last drain gets the frames it
  // was still holding back.
  avcodec_send_packet(context, nullptr);
  drain();
  return out;
}

double Psnr(const canvas::Bitmap& a, const canvas::Bitmap& b) {
  const std::int32_t w = std::min(a.Width(), b.Width()), h = std::min(a.Height(), b.Height());
  double sum = 0;
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) {
      const std::uint32_t p = a.Row(y)[x], q = b.Row(y)[x];
      // Shifts 0, 8 and 16 cover the three colour bytes; the top byte is left out.
      for (int shift = 0; shift < 24; shift += 8) {
        const double d = double(p >> shift & 0xFF) - double(q >> shift & 0xFF);
        sum += d * d;
      }
    }
  }
  // Returning here avoids dividing by a zero error, and by a zero area when the bitmaps do not
  // overlap.
  if (sum == 0) return std::numeric_limits<double>::infinity();
  const double mse = sum / (3.0 * w * h);
  // A difference of 1 in every sample makes the mean squared error 1, which gives about 48.1 dB.
  return 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace engraving::testing
