/*
 * Paints the same list of figures with AntialiasedCanvas and, where built in, with Cairo and
 * QPainter, then measures how far two pictures differ. The painters write straight into the
 * bitmap's memory and keep nothing between calls. The peers put a whole figure into one nonzero
 * path, so its polygons should pass through Orient first, while PaintOurs uses a group instead.
 * Peers offers the optional painters behind one signature, and Compare works on the finished
 * bitmaps.
 */
#include "bench/PeerFill.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#ifdef ENGRAVING_BENCH_QT
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "bench/QtCanvas.h"
#endif
#ifdef ENGRAVING_BENCH_CAIRO
#include <cairo.h>

#include "bench/CairoCanvas.h"
#endif

namespace bench {

using canvas::PointF;

void PaintOurs(canvas::Bitmap& bitmap, const std::vector<Figure>& figures,
               canvas::AntialiasedCanvas::Sweep sweep) {
  canvas::AntialiasedCanvas cv(bitmap, sweep);
  for (const Figure& f : figures) {
    cv.SetBrushColor(f.Colour);
    // The group joins the polygons and discs up to EndGroup into one shape in the brush colour set
    // above.
    cv.BeginGroup();
    for (const auto& p : f.Polygons) cv.PrecisePolygon(p);
    for (const Disc& d : f.Discs) cv.PreciseEllipse(d.X, d.Y, d.R, d.R);
    cv.EndGroup();
  }
}

// Sums the shoelace terms, which give twice the signed area; the sign alone matters, so nothing is
// halved. The points (0,0), (1,0), (1,1) give +1, clockwise with y down, and stay; in reverse
// order they give -1 and are turned. Zero area is left as it is, and an empty polygon never
// reaches the modulo.
void Orient(std::vector<PointF>& p) {
  double area = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const PointF& a = p[i];
    const PointF& b = p[(i + 1) % p.size()];
    area += a.X * b.Y - b.X * a.Y;
  }
  if (area < 0) std::reverse(p.begin(), p.end());
}

// Works on its own copy, so a scene passed as an lvalue keeps its order of points.
std::vector<Figure> Oriented(std::vector<Figure> figures) {
  for (Figure& f : figures)
    for (auto& p : f.Polygons) Orient(p);
  return figures;
}

#ifdef ENGRAVING_BENCH_CAIRO
void PaintCairo(canvas::Bitmap& bitmap, const std::vector<Figure>& figures) {
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(bitmap.Data()), CAIRO_FORMAT_RGB24, bitmap.Width(),
      bitmap.Height(), bitmap.Stride());
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  for (const Figure& f : figures) {
    SetSource(cr, f.Colour);
    for (const auto& p : f.Polygons) {
      // An empty polygon has no first point to move to.
      if (p.empty()) continue;
      cairo_move_to(cr, p[0].X, p[0].Y);
      for (std::size_t i = 1; i < p.size(); ++i) cairo_line_to(cr, p[i].X, p[i].Y);
      cairo_close_path(cr);
    }
    for (const Disc& d : f.Discs) {
      // Without a new subpath Cairo would draw a line from the last polygon's start to the arc.
      cairo_new_sub_path(cr);
      // Growing angles run clockwise on the screen, the same sense that Orient gives the polygons.
      cairo_arc(cr, d.X, d.Y, d.R, 0, 2 * std::numbers::pi);
      cairo_close_path(cr);
    }
    // Filling also clears the path, so the next figure starts afresh.
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
}
#endif

#ifdef ENGRAVING_BENCH_QT
void PaintQt(canvas::Bitmap& bitmap, const std::vector<Figure>& figures) {
  QImage image(reinterpret_cast<uchar*>(bitmap.Data()), bitmap.Width(), bitmap.Height(),
               bitmap.Stride(), QImage::Format_RGB32);
  // Declared after the image, the painter is destroyed first and finishes while the image still
  // exists.
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(Qt::NoPen);
  QList<QPointF> points;
  for (const Figure& f : figures) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (const auto& p : f.Polygons) {
      points.clear();
      for (const PointF& q : p) points.append(QPointF(q.X, q.Y));
      path.addPolygon(QPolygonF(points));
      // addPolygon leaves the outline open.
      path.closeSubpath();
    }
    for (const Disc& d : f.Discs) path.addEllipse(QPointF(d.X, d.Y), d.R, d.R);
    painter.fillPath(path, ToQColor(f.Colour));
  }
}
#endif

// The list is empty when neither library is built in.
std::vector<Peer> Peers() {
  return {
#ifdef ENGRAVING_BENCH_CAIRO
      {"Cairo", PaintCairo},
#endif
#ifdef ENGRAVING_BENCH_QT
      {"QPainter", PaintQt},
#endif
  };
}

// Loops over a's size, so b must be at least as large. If one pixel of 1000 is black in a, white
// in b and the paper is white, All is 0.001 and Touched is 1.
Difference Compare(const canvas::Bitmap& a, const canvas::Bitmap& b, canvas::Color paper) {
  double sum = 0;
  long touched = 0;
  for (std::int32_t y = 0; y < a.Height(); ++y) {
    for (std::int32_t x = 0; x < a.Width(); ++x) {
      const canvas::Color p = a.Pixel(x, y), q = b.Pixel(x, y);
      sum += std::abs(int(p & 0xFF) - int(q & 0xFF)) / 255.0;
      touched += p != paper || q != paper;
    }
  }
  // Two blank pictures touch no pixel; the test avoids dividing by zero.
  return {sum / (double(a.Width()) * a.Height()), touched ? sum / double(touched) : 0};
}

}  // namespace bench
