#include "studio/FigurePainter.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "canvas/Canvas.h"
#include "lib/DrawFC.h"
#include "studio/CircleSnapshot.h"
#include "studio/ViewCanvas.h"

namespace studio {

namespace {

// Share of the line colour in a grid line's pixel (over the background): visible on white
// without competing with the figure; the model axes twice as strong.
constexpr double GridInk = 0.12;
constexpr double AxisInk = 0.3;
// Grid lines closer than this many pixels would grey the whole view.
constexpr double MinGridPixels = 24;
// Share of the tint in a pixel covered by a neighbouring key frame: faint enough to read as
// "behind", strong enough to see on a light background.
constexpr double OnionInk = 0.35;

canvas::Color Mix(canvas::Color under, canvas::Color over, double share) {
  canvas::Color out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const double a = double((under >> shift) & 0xFF), b = double((over >> shift) & 0xFF);
    out |= canvas::Color(std::lround(a + (b - a) * share)) << shift;
  }
  return out;
}

// Paints the figure (standard passes) on `surface`, `height` pixels high, with every circle
// moved into the view's placement.
void PaintPlacedOn(Document& document, const ViewTransform& view, const PaintOptions& options,
                   canvas::Canvas& surface, std::int32_t height) {
  engraving::TEngrave& engraving = document.Engraving();
  const CircleSnapshot saved(engraving);
  struct RestoreAtEnd {
    const CircleSnapshot& Snapshot;
    ~RestoreAtEnd() { Snapshot.Restore(); }
  } restore{saved};
  const double s = view.Scale();
  for (engraving::TCircle* c : document.Circles()) {
    c->X = c->X * s + view.OffsetX();
    c->Y = c->Y * s + view.OffsetY();
    c->R = c->R * s;
  }
  const engraving::DrawingContext context({
      .Canvas = &surface,
      .Height = height,
      .Scale = 1.0,
      .Layers = options.Layers,
      .ControlDiscs = options.ControlDiscs,
      .ControlPolygon = options.ControlPolygons,
      .Outline = options.Outline,
      .Axis = options.Axis,
  });
  engraving::PaintAllPasses(&engraving);
}

void PaintPlaced(Document& document, const ViewTransform& view, const PaintOptions& options,
                 canvas::Bitmap& target) {
  const std::unique_ptr<canvas::Canvas> canvas = MakeViewCanvas(target, options.Antialiased);
  PaintPlacedOn(document, view, options, *canvas, target.Height());
}

void DrawGrid(canvas::Bitmap& target, const ViewTransform& view, canvas::Color background) {
  const double spacing = GridSpacing(view.Scale(), MinGridPixels);
  const std::uint32_t line = canvas::ToPixel(Mix(background, 0x000000, GridInk));
  const std::uint32_t axis = canvas::ToPixel(Mix(background, 0x000000, AxisInk));
  const int w = target.Width(), h = target.Height();
  const QPointF low = view.ToModel(QPointF(0, h), h), high = view.ToModel(QPointF(w, 0), h);
  for (double k = std::floor(low.x() / spacing); k * spacing <= high.x(); ++k) {
    const long x = std::lround(k * spacing * view.Scale() + view.OffsetX());
    if (x < 0 || x >= w) continue;
    for (int y = 0; y < h; ++y) target.Row(y)[x] = k == 0 ? axis : line;
  }
  for (double k = std::floor(low.y() / spacing); k * spacing <= high.y(); ++k) {
    const long y = h - std::lround(k * spacing * view.Scale() + view.OffsetY());
    if (y < 0 || y >= h) continue;
    std::uint32_t* row = target.Row(std::int32_t(y));
    for (int x = 0; x < w; ++x) row[x] = k == 0 ? axis : line;
  }
}

// Mixes the tint into every pixel of `target` that the ghost picture covers.
void Tint(canvas::Bitmap& target, const canvas::Bitmap& ghost, canvas::Color background,
          canvas::Color tint) {
  const std::uint32_t empty = canvas::ToPixel(background);
  for (int y = 0; y < target.Height(); ++y) {
    const std::uint32_t* g = ghost.Row(y);
    std::uint32_t* t = target.Row(y);
    for (int x = 0; x < target.Width(); ++x)
      if (g[x] != empty) t[x] = canvas::ToPixel(Mix(canvas::ToColor(t[x]), tint, OnionInk));
  }
}

void DrawOnionSkin(Document& document, const ViewTransform& view, const PaintOptions& options,
                   canvas::Bitmap& target) {
  const Document::KeyFrameMark* before = nullptr;
  const Document::KeyFrameMark* after = nullptr;
  for (const Document::KeyFrameMark& mark : document.Marks()) {
    if (mark.Step < document.Step()) before = &mark;
    if (mark.Step > document.Step() && after == nullptr) after = &mark;
  }
  PaintOptions flat;
  flat.Background = options.Background;
  flat.Antialiased = options.Antialiased;
  canvas::Bitmap ghost(target.Width(), target.Height(), options.Background);
  for (const auto& [mark, tint] : {std::pair{before, OnionBefore}, std::pair{after, OnionAfter}}) {
    if (mark == nullptr) continue;
    ghost.Fill(options.Background);
    document.WithFrame(mark->Frame, [&] { PaintPlaced(document, view, flat, ghost); });
    Tint(target, ghost, options.Background, tint);
  }
}

}  // namespace

void PaintFigure(Document& document, const ViewTransform& view, const PaintOptions& options,
                 canvas::Bitmap& target) {
  target.Fill(options.Background);
  if (target.Empty()) return;
  if (options.Grid) DrawGrid(target, view, options.Background);
  if (options.OnionSkin && document.HasFilm()) DrawOnionSkin(document, view, options, target);
  PaintPlaced(document, view, options, target);
}

double GridSpacing(double scale, double minPixels) {
  const double least = minPixels / scale;
  double power = std::pow(10.0, std::floor(std::log10(least)));
  for (;; power *= 10)
    for (const double m : {1.0, 2.0, 5.0})
      if (m * power >= least) return m * power;
}

ViewTransform WholeFigureView(const QRectF& box, double scale, int margin, int& width,
                              int& height) {
  ViewTransform view;
  view.SetScale(scale);
  // Far beyond any bitmap, so that the caller's size check refuses it rather than overflowing.
  constexpr double Huge = 1e9;
  width = int(std::min(Huge, std::ceil(box.width() * view.Scale()) + 2 * margin));
  height = int(std::min(Huge, std::ceil(box.height() * view.Scale()) + 2 * margin));
  // The box's top() is its smallest model y: model y points up.
  view.SetOffset(margin - box.left() * view.Scale(), margin - box.top() * view.Scale());
  return view;
}

}  // namespace studio
