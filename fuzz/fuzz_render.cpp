// Loads arbitrary bytes as an engraving and paints it as the window's paint handler does, on a
// small picture with every mark and line on, in the integer calls on a RasterCanvas and in the
// precise ones on an AntialiasedCanvas; a film is then played a few steps and painted again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "canvas/AntialiasedCanvas.h"
#include "canvas/Bitmap.h"
#include "canvas/RasterCanvas.h"
#include "lib/Animator.h"
#include "lib/DrawFC.h"
#include "lib/InpOutp.h"

namespace {

using namespace engraving;

constexpr std::int32_t Width = 64, Height = 48;
// Each fat curve can take 1000 discs per interval and layer however small its file record, so
// the work grows with the curves read; the first 1 KB (some 80 curves) keeps ordinary inputs well
// inside a second under the sanitizers. The loader takes a file cut short as it is.
constexpr std::size_t MaxBytes = 1024;
// The precise paint costs some three times the integer one per disc (every call is clipped and
// measured in extended precision), so it reads the first 384 bytes (some 30 curves), on a
// smaller picture, at one layer: more layers only repeat the same code at other radii.
constexpr std::size_t PreciseMaxBytes = 384;
constexpr std::int32_t PreciseWidth = 32, PreciseHeight = 16;
// The zooms the slides use, besides 1.
constexpr double Scales[] = {1.0, 0.4, 1.6};

struct Loaded {
  std::unique_ptr<TEngrave> Engraving;
  std::unique_ptr<TFilm> Film;
};

// The engraving of the input's first `limit` bytes, or what was built before a load error.
Loaded Load(const std::uint8_t* data, std::size_t size, std::size_t limit) {
  Loaded loaded;
  try {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), std::min(size, limit)));
    LoadEngraving(in, loaded.Engraving, loaded.Film, "fuzz.enr");
  } catch (const EngravingFileError&) {
    // The slot keeps what was built before the error, and the window paints that.
  }
  return loaded;
}

// Paints as the window's handler does, then plays the film a few steps and paints again.
void PaintAndPlay(const Loaded& loaded, const DrawingSettings& settings) {
  const DrawingContext context(settings);
  PaintAllPasses(loaded.Engraving.get());
  if (loaded.Film) {
    StartPlayback(loaded.Film.get());
    for (int step = 0; step < 3; ++step) PlaybackStep();
    PaintAllPasses(loaded.Engraving.get());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static canvas::Bitmap bitmap(Width, Height);
  bitmap.Fill(0xFFFFFF);
  canvas::RasterCanvas raster(bitmap);
  // The input's length picks 1 to 3 layers and the zoom, so the corpus covers them all.
  DrawingSettings settings{.Canvas = &raster,
                           .Height = Height,
                           .Scale = Scales[(size / 3) % 3],
                           .Layers = std::int32_t(1 + size % 3),
                           .ControlDiscs = true,
                           .ControlPolygon = true,
                           .Outline = true,
                           .Axis = true};
  PaintAndPlay(Load(data, size, MaxBytes), settings);

  static canvas::Bitmap small(PreciseWidth, PreciseHeight);
  small.Fill(0xFFFFFF);
  canvas::AntialiasedCanvas antialiased(small);
  settings.Canvas = &antialiased;
  settings.Height = PreciseHeight;
  settings.Layers = 1;
  PaintAndPlay(Load(data, size, PreciseMaxBytes), settings);
  return 0;
}
