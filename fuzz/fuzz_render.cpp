// Loads arbitrary bytes as an engraving and paints it as the window's paint handler does, on a
// small picture with every mark and line on; a film is then played a few steps and painted again.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "canvas/Bitmap.h"
#include "canvas/RasterCanvas.h"
#include "lib/Animator.h"
#include "lib/DrawFC.h"
#include "lib/InpOutp.h"

namespace {

constexpr std::int32_t Width = 64, Height = 48;
// Each fat curve can take 1000 discs per interval and layer however small its file record, so
// the work grows with the curves read; the first 1 KB (some 80 curves) keeps every input well
// inside a second under the sanitizers. The loader takes a file cut short as it is.
constexpr std::size_t MaxBytes = 1024;
// The zooms the slides use, besides 1.
constexpr double Scales[] = {1.0, 0.4, 1.6};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace engraving;
  std::unique_ptr<TEngrave> engraving;
  std::unique_ptr<TFilm> film;
  try {
    std::istringstream in(
        std::string(reinterpret_cast<const char*>(data), size < MaxBytes ? size : MaxBytes));
    LoadEngraving(in, engraving, film, "fuzz.enr");
  } catch (const EngravingFileError&) {
    // The slot keeps what was built before the error, and the window paints that.
  }
  static canvas::Bitmap bitmap(Width, Height);
  bitmap.Fill(0xFFFFFF);
  canvas::RasterCanvas raster(bitmap);
  // The input's length picks 1 to 3 layers and the zoom, so the corpus covers them all.
  const DrawingContext context({.Canvas = &raster,
                                .Height = Height,
                                .Scale = Scales[(size / 3) % 3],
                                .Layers = std::int32_t(1 + size % 3),
                                .ControlDiscs = true,
                                .ControlPolygon = true,
                                .Outline = true,
                                .Axis = true});
  PaintAllPasses(engraving.get());
  if (film) {
    StartPlayback(film.get());
    for (int step = 0; step < 3; ++step) PlaybackStep();
    PaintAllPasses(engraving.get());
  }
  return 0;
}
