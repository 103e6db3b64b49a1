// Loads arbitrary bytes as an engraving and writes it as an SVG document with every mark and
// line on, as `engrave svg` does; a film is then played a few steps and written again. The
// document must stay within the writer's bound and end complete.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "canvas/SvgCanvas.h"
#include "lib/Animator.h"
#include "lib/DrawFC.h"
#include "lib/InpOutp.h"

namespace {

constexpr std::int32_t Width = 64, Height = 48;
// As for the render target: the first 1 KB keeps every input well inside a second under the
// sanitizers, the more so as the union of every figure costs more than painting it.
constexpr std::size_t MaxBytes = 1024;
// A document bound small enough that inputs reach it.
constexpr std::size_t MaxDocument = std::size_t{1} << 18;
// The zooms the slides use, besides 1.
constexpr double Scales[] = {1.0, 0.4, 1.6};

void Write(engraving::TEngrave* engraving, std::size_t size) {
  canvas::SvgCanvas svg(Width, Height, canvas::Color{0xFFFFFF}, MaxDocument);
  // The input's length picks 1 to 3 layers and the zoom, so the corpus covers them all.
  {
    const engraving::DrawingContext context({.Canvas = &svg,
                                             .Height = Height,
                                             .Scale = Scales[(size / 3) % 3],
                                             .Layers = std::int32_t(1 + size % 3),
                                             .ControlDiscs = true,
                                             .ControlPolygon = true,
                                             .Outline = true,
                                             .Axis = true});
    engraving::PaintAllPasses(engraving);
  }
  const std::string text = svg.Text();
  if (text.size() > MaxDocument || !text.ends_with("</svg>\n")) __builtin_trap();
}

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
    // What was built before the error is written, as engrave svg would not: the writer must
    // take any partial engraving.
  }
  Write(engraving.get(), size);
  if (film) {
    StartPlayback(film.get());
    for (int step = 0; step < 3; ++step) PlaybackStep();
    Write(engraving.get(), size);
  }
  return 0;
}
