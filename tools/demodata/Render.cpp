#include "tools/demodata/Render.h"

#include <memory>
#include <sstream>

#include "canvas/RasterCanvas.h"
#include "lib/DrawFC.h"

namespace demodata {

void PaintRecords(canvas::Bitmap& target, const engraving::EngravingRecords& records,
                  const std::vector<Disc>& circles, const View& view) {
  engraving::EngravingRecords posed = records;
  posed.Frames.clear();
  for (std::size_t i = 0; i < posed.Circles.size(); ++i) {
    const Disc& d = circles.at(i);
    posed.Circles[i] = {float(d.X + view.Shift.X), float(d.Y + view.Shift.Y), float(d.R)};
  }
  std::stringstream bytes;
  engraving::WriteEngravingRecords(bytes, posed, "preview");
  std::unique_ptr<engraving::TEngrave> engraving;
  std::unique_ptr<engraving::TFilm> film;
  engraving::LoadEngraving(bytes, engraving, film, "preview");

  canvas::RasterCanvas canvas(target);
  engraving::CurrentCanvas = &canvas;
  engraving::ViewHeight = target.Height();
  engraving::ViewScale = view.Scale;
  engraving::GradientSteps = view.Layers;
  engraving::ShowControlDiscs = engraving::ShowControlPolygon = view.Marks;
  engraving::PaintEngraving(engraving.get());
  engraving::ControlSkeletonPass(engraving.get());
  engraving::CurrentCanvas = nullptr;
}

}  // namespace demodata
