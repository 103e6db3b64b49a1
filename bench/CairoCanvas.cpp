/*
 * Draws the Canvas calls through a Cairo context that writes straight into the target bitmap's
 * memory, which must therefore outlive this object. The shape calls take pen and brush from the
 * base canvas's state, set the matching colour as source, build a path, then fill and stroke it.
 * Filling comes before stroking, so the outline lies on top. Each call leaves the context's path
 * empty, and the next one relies on that.
 */
#include "bench/CairoCanvas.h"

#include "bench/PeerBox.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace bench {

namespace {

// The parametric angle (Cairo's sense: clockwise on the screen) where the ray from the box's
// centre through (x, y) meets the inscribed ellipse.
double RayAngle(const Box& box, std::int32_t x, std::int32_t y) {
  // Dx and Dy are scaled by the box's size, which turns the ellipse into a circle, so atan2 yields
  // the parametric angle. In a 200 by 100 box the lower right corner gives (0.5, 0.5) and thus 45
  // degrees, though the ray itself slopes at about 27.
  const double dx = box.Dx(x);
  const double dy = box.Dy(y);
  if (dx == 0 && dy == 0) return 0;
  return std::atan2(dy, dx);
}

}  // namespace

// Surface_ is declared before Cr_, so it already exists when the context is created on it.
CairoCanvas::CairoCanvas(canvas::Bitmap& target)
    : Surface_(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(target.Data()),
                                                   CAIRO_FORMAT_RGB24, target.Width(),
                                                   target.Height(), target.Stride())),
      Cr_(cairo_create(Surface_)) {
  cairo_set_antialias(Cr_, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(Cr_, 1);
  cairo_set_line_cap(Cr_, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(Cr_, CAIRO_LINE_JOIN_MITER);
  cairo_set_fill_rule(Cr_, CAIRO_FILL_RULE_EVEN_ODD);
  // Covered pixels are replaced outright; the colours are opaque, so there is nothing to blend.
  cairo_set_operator(Cr_, CAIRO_OPERATOR_SOURCE);
}

CairoCanvas::~CairoCanvas() {
  // The context goes first because it holds a reference to the surface; the flush then brings
  // pending drawing into the bitmap.
  cairo_destroy(Cr_);
  cairo_surface_flush(Surface_);
  cairo_surface_destroy(Surface_);
}

void CairoCanvas::Sync() {
  // The flush serves a reader of the bitmap, the dirty mark a writer: it makes Cairo forget what
  // it may have cached of the old pixels.
  cairo_surface_flush(Surface_);
  cairo_surface_mark_dirty(Surface_);
}

void SetSource(cairo_t* cr, canvas::Color c) {
  // Red is the low byte: 0x0080FF gives red 1, green about 0.5 and blue 0.
  cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                       ((c >> 16) & 0xFF) / 255.0);
}

void CairoCanvas::Source(canvas::Color c) { SetSource(Cr_, c); }

// A unit circle is scaled to the box. The matrix is restored before the caller strokes, as the pen
// would otherwise be stretched along with the circle. Neither w nor h may be 0, since Cairo
// rejects a scale that cannot be inverted.
void CairoCanvas::EllipsePath(double x, double y, double w, double h) {
  cairo_save(Cr_);
  cairo_translate(Cr_, x + w / 2, y + h / 2);
  cairo_scale(Cr_, w / 2, h / 2);
  cairo_new_sub_path(Cr_);
  cairo_arc(Cr_, 0, 0, 1, 0, 2 * std::numbers::pi);
  cairo_restore(Cr_);
}

void CairoCanvas::LineTo(std::int32_t x, std::int32_t y) {
  const canvas::Point from = PenPos();
  // The pen position moves even when a clear pen draws nothing, so the next line starts in the
  // right place.
  SetPenPos({x, y});
  if (GetPenStyle() == canvas::PenStyle::Clear) return;
  Source(PenColor());
  cairo_move_to(Cr_, from.X + 0.5, from.Y + 0.5);
  cairo_line_to(Cr_, x + 0.5, y + 0.5);
  cairo_stroke(Cr_);
}

void CairoCanvas::Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  const Box box(x1, y1, x2, y2);
  if (box.W == 0 || box.H == 0) return;
  const bool pen = GetPenStyle() == canvas::PenStyle::Solid;
  if (GetBrushStyle() == canvas::BrushStyle::Solid) {
    Source(BrushColor());
    if (pen) {
      // The fill stays inside the outline: a box from 0 to 10 is filled from 1 to 9, and the pen
      // takes pixels 0 and 9. A box one pixel wide would give -1, hence the clamp to 0.
      cairo_rectangle(Cr_, box.L + 1, box.T + 1, std::max(0.0, box.W - 2),
                      std::max(0.0, box.H - 2));
    } else {
      cairo_rectangle(Cr_, box.L, box.T, box.W, box.H);
    }
    cairo_fill(Cr_);
  }
  if (pen) {
    Source(PenColor());
    cairo_rectangle(Cr_, box.L + 0.5, box.T + 0.5, box.W - 1, box.H - 1);
    cairo_stroke(Cr_);
  }
}

void CairoCanvas::Ellipse(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  const Box box(x1, y1, x2, y2);
  if (box.W == 0 || box.H == 0) return;
  const bool pen = GetPenStyle() == canvas::PenStyle::Solid;
  const bool brush = GetBrushStyle() == canvas::BrushStyle::Solid;
  if (pen && (box.W < 2 || box.H < 2)) {
    // The inset ellipse would be a line, which a scaled arc cannot draw: the box is the shape.
    Source(PenColor());
    cairo_rectangle(Cr_, box.L, box.T, box.W, box.H);
    cairo_fill(Cr_);
    return;
  }
  if (!pen) {
    if (!brush) return;
    Source(BrushColor());
    EllipsePath(box.L, box.T, box.W, box.H);
    cairo_fill(Cr_);
    return;
  }
  EllipsePath(box.L + 0.5, box.T + 0.5, box.W - 1, box.H - 1);
  if (brush) {
    Source(BrushColor());
    // Keeps the path, so that the stroke below follows the same ellipse.
    cairo_fill_preserve(Cr_);
  }
  Source(PenColor());
  cairo_stroke(Cr_);
}

void CairoCanvas::Polygon(std::span<const canvas::Point> points) {
  if (points.size() < 2) return;
  // With no current point, the first line_to acts as a move_to.
  for (const canvas::Point& p : points) cairo_line_to(Cr_, p.X + 0.5, p.Y + 0.5);
  cairo_close_path(Cr_);
  if (GetBrushStyle() == canvas::BrushStyle::Solid) {
    Source(BrushColor());
    cairo_fill_preserve(Cr_);
  }
  if (GetPenStyle() == canvas::PenStyle::Solid) {
    Source(PenColor());
    cairo_stroke(Cr_);
  } else {
    // Without a stroke the path would survive and become part of the next shape.
    cairo_new_path(Cr_);
  }
}

void CairoCanvas::Arc(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                      std::int32_t x3, std::int32_t y3, std::int32_t x4, std::int32_t y4) {
  const Box box(x1, y1, x2, y2);
  if (box.W < 2 || box.H < 2 || GetPenStyle() == canvas::PenStyle::Clear) return;
  const double from = RayAngle(box, x3, y3);
  // Example: from 0 (right) to 90 degrees (down) becomes 0 to -270, which runs over the top.
  double to = RayAngle(box, x4, y4);
  // Counter-clockwise on the screen is Cairo's negative sense; equal rays make a full turn.
  if (to >= from) to -= 2 * std::numbers::pi;
  Source(PenColor());
  cairo_save(Cr_);
  cairo_translate(Cr_, box.L + box.W / 2, box.T + box.H / 2);
  // The radius ends at the centres of the outermost pixels: a box from 0 to 10 has centre 5 and
  // radius 4.5, so the curve spans 0.5 to 9.5.
  cairo_scale(Cr_, (box.W - 1) / 2, (box.H - 1) / 2);
  cairo_new_sub_path(Cr_);
  cairo_arc_negative(Cr_, 0, 0, 1, from, to);
  cairo_restore(Cr_);
  cairo_stroke(Cr_);
}

void CairoCanvas::Draw(std::int32_t x, std::int32_t y, const canvas::Bitmap& bitmap) {
  if (bitmap.Empty()) return;
  // Cairo only reads the source, though its interface takes it as writable.
  cairo_surface_t* source = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(bitmap.Data())),
      CAIRO_FORMAT_RGB24, bitmap.Width(), bitmap.Height(), bitmap.Stride());
  cairo_set_source_surface(Cr_, source, x, y);
  // The rectangle confines the fill to the bitmap; beyond it the source is transparent, and the
  // SOURCE operator would overwrite the target there too.
  cairo_rectangle(Cr_, x, y, bitmap.Width(), bitmap.Height());
  cairo_fill(Cr_);
  // Gives up this function's reference; Cr_ keeps its own until the next drawing call sets another
  // source.
  cairo_surface_destroy(source);
}

}  // namespace bench
