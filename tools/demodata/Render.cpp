/*
 * Poses a copy of the records with the given circles, builds an engraving from it and paints that
 * onto the target. The caller's records stay unchanged.
 */
#include "tools/demodata/Render.h"

#include <memory>

#include "canvas/RasterCanvas.h"
#include "lib/DrawFC.h"

namespace demodata {

void PaintRecords(canvas::Bitmap& target, const engraving::EngravingRecords& records,
                  const std::vector<Disc>& circles, const View& view) {
  engraving::EngravingRecords posed = records;
  posed.Frames.clear();
  // There must be a circle for each of the records' circles, in the same order; at() throws if
  // there are too few. The shift is added here, before the context's scale applies.
  for (std::size_t i = 0; i < posed.Circles.size(); ++i) {
    const Disc& d = circles.at(i);
    posed.Circles[i] = {float(d.X + view.Shift.X), float(d.Y + view.Shift.Y), float(d.R)};
  }
  std::unique_ptr<engraving::TEngrave> engraving;
  std::unique_ptr<engraving::TFilm> film;
  engraving::BuildEngraving(posed, engraving, film, "preview");

  canvas::RasterCanvas canvas(target);
  // The context is not handed to the paint call, but it is set up before it and lives until the
  // function ends.
  const engraving::DrawingContext context({.Canvas = &canvas,
                                           .Height = target.Height(),
                                           .Scale = view.Scale,
                                           .Layers = view.Layers,
                                           .ControlDiscs = view.Marks,
                                           .ControlPolygon = view.Marks});
  engraving::PaintAllPasses(engraving.get());
}

}  // namespace demodata
