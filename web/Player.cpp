/*
 * Holds one engraving, its film and its picture between the page's calls, all in the static Player
 * that State returns. The page fills the buffer from PlayerInput and calls PlayerLoad to turn it
 * into an engraving. PlayerView must accept a size before PlayerPaint has a picture to fill, and
 * PlayerSeek moves the film between paints.
 */
#include "web/Player.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "canvas/AntialiasedCanvas.h"
#include "canvas/Bitmap.h"
#include "canvas/RasterCanvas.h"
#include "lib/Animator.h"
#include "lib/DrawFC.h"
#include "lib/InpOutp.h"
#include "web/EmbeddedFile.h"

namespace {

// Everything the page has set up; one player per page.
struct Player {
  std::vector<std::uint8_t> Input;
  std::unique_ptr<engraving::TEngrave> Engraving;
  std::unique_ptr<engraving::TFilm> Film;
  std::string Message;
  std::int64_t Steps = 0;  // PlaybackStep calls since StartPlayback
  engraving::DrawingSettings Settings;
  bool Antialias = true;
  canvas::Color Background = 0xFFFFFF;  // the picture before painting
  canvas::Bitmap Picture;
  std::vector<std::uint8_t> Rgba;  // Picture's pixels as ImageData wants them
};

Player& State() {
  static Player player;
  return player;
}

}  // namespace

extern "C" {

// The pointer holds until the next call, which may move the buffer. A negative size counts as
// zero.
std::uint8_t* PlayerInput(std::int32_t size) {
  State().Input.assign(std::size_t(size > 0 ? size : 0), 0);
  return State().Input.data();
}

std::int32_t PlayerLoad() {
  Player& p = State();
  p.Film.reset();
  p.Engraving.reset();
  p.Message.clear();
  p.Steps = 0;
  web::ReadResult file = web::ReadEmbeddedFile(p.Input, "the embedded engraving");
  if (!file.Error.empty()) {
    p.Message = file.Error;
    return 0;
  }
  // Records that the reader accepted are valid, so building them cannot fail.
  engraving::BuildEngraving(file.Records, p.Engraving, p.Film, "the embedded engraving");
  engraving::StartPlayback(p.Film.get());
  return 1;
}

const char* PlayerMessage() { return State().Message.c_str(); }

std::int32_t PlayerView(std::int32_t width, std::int32_t height, double scale, std::int32_t layers,
                        std::int32_t marks, std::int32_t antialias, std::uint32_t background) {
  Player& p = State();
  // The product is taken in 64 bits so that it cannot overflow. A refused size returns before any
  // setting changes.
  if (width <= 0 || height <= 0 || width > canvas::Bitmap::MaxSide ||
      height > canvas::Bitmap::MaxSide || std::int64_t(width) * height > canvas::Bitmap::MaxPixels)
    return 0;
  p.Settings.Height = height;
  p.Settings.Scale = scale;
  p.Settings.Layers = layers;
  p.Settings.ControlDiscs = marks != 0;
  p.Settings.ControlPolygon = marks != 0;
  p.Antialias = antialias != 0;
  p.Background = background & 0xFFFFFF;
  // Picture and Rgba are resized together, since PlayerPaint writes four bytes to Rgba for each
  // pixel of Picture.
  if (p.Picture.Width() != width || p.Picture.Height() != height) {
    p.Picture = canvas::Bitmap(width, height, p.Background);
    p.Rgba.assign(std::size_t(width) * std::size_t(height) * 4, 0);
  }
  return 1;
}

void PlayerSeek(double steps) {
  Player& p = State();
  // Playback only steps forwards, so an earlier target restarts it: from step 10, seeking 4 starts
  // over and plays 4 steps.
  if (steps < double(p.Steps)) {
    engraving::StartPlayback(p.Film.get());
    p.Steps = 0;
  }
  for (; double(p.Steps) < steps; ++p.Steps) engraving::PlaybackStep();
}

std::uint8_t* PlayerPaint() {
  Player& p = State();
  p.Picture.Fill(p.Background);
  if (p.Engraving) {
    canvas::AntialiasedCanvas smooth(p.Picture);
    canvas::RasterCanvas aliased(p.Picture);
    p.Settings.Canvas = p.Antialias ? static_cast<canvas::Canvas*>(&smooth) : &aliased;
    // PaintAllPasses is given no settings, so the context must stay alive in this block while it
    // paints.
    const engraving::DrawingContext context(p.Settings);
    engraving::PaintAllPasses(p.Engraving.get());
  }
  const std::uint32_t* in = p.Picture.Data();
  std::uint8_t* out = p.Rgba.data();
  const std::size_t n = std::size_t(p.Picture.Width()) * std::size_t(p.Picture.Height());
  for (std::size_t i = 0; i < n; ++i, out += 4) {
    const canvas::Color c = canvas::ToColor(in[i]);
    // Red is the lowest byte of a colour, so 0x0080FF is written as FF 80 00, followed by an
    // opaque alpha of 255.
    out[0] = std::uint8_t(c);
    out[1] = std::uint8_t(c >> 8);
    out[2] = std::uint8_t(c >> 16);
    out[3] = 255;
  }
  return p.Rgba.data();
}

}  // extern "C"
