#include "studio/StudioIcon.h"

#include <QImage>
#include <QPixmap>

#include "canvas/Bitmap.h"
#include "studio/Document.h"
#include "studio/FigurePainter.h"

namespace studio {

namespace {

// Drawn at this side in model units and shown at the sizes below.
constexpr int Side = 64;
constexpr int Sizes[] = {16, 32, 64};
// Shading layers: enough for the raised look to show at 64 pixels.
constexpr int Layers = 8;

// A thick stroke bending from lower left to upper right, with a thinner branch: an engraving
// of three circles shared by two curves.
engraving::EngravingRecords IconRecords() {
  engraving::EngravingRecords records;
  records.Circles = {{12, 12, 9}, {30, 44, 7}, {54, 54, 5}, {50, 18, 4}};
  records.Curves = {{0x3050C0, {0, 3}}, {0x20A0E0, {0, 1, 2}}};
  return records;
}

}  // namespace

QIcon StudioIcon() {
  const std::unique_ptr<Document> document = Document::FromRecords(IconRecords(), "icon");
  PaintOptions options;
  options.Layers = Layers;
  canvas::Bitmap picture(Side, Side, 0xFFFFFF);
  PaintFigure(*document, ViewTransform{}, options, picture);
  QImage image(reinterpret_cast<const uchar*>(picture.Data()), Side, Side, picture.Stride(),
               QImage::Format_RGB32);
  // White becomes transparent, so the icon sits on any title bar.
  QImage icon = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < Side; ++y)
    for (int x = 0; x < Side; ++x)
      if (icon.pixel(x, y) == qRgb(255, 255, 255)) icon.setPixel(x, y, qRgba(0, 0, 0, 0));
  QIcon result;
  for (const int size : Sizes)
    result.addPixmap(QPixmap::fromImage(
        icon.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
  return result;
}

}  // namespace studio
