// FigurePainter: a document painted into a bitmap under a view transform, with the studio's
// extras (grid, onion skin) — the one paint shared by the view, the exports and the icon.
#pragma once

#include <QRectF>

#include "canvas/Bitmap.h"
#include "canvas/Canvas.h"
#include "studio/Document.h"
#include "studio/PaintOptions.h"
#include "studio/ViewTransform.h"

namespace studio {

// Colours ($00BBGGRR) of the key frames drawn behind the current one: the one before in blue,
// the one after in orange, so the direction of motion reads at a glance.
inline constexpr canvas::Color OnionBefore = 0xE08030;
inline constexpr canvas::Color OnionAfter = 0x2080F0;

// Fills `target` with the background and paints the document over it as `engrave render` does
// (the standard passes), but with the view's zoom and shift applied to every circle first, so
// that the fill, the control marks and the outline all follow the view. The circles get their
// values back before this returns. With the identity transform and default options the pixels
// are those of `engrave render` at the bitmap's size.
void PaintFigure(Document& document, const ViewTransform& view, const PaintOptions& options,
                 canvas::Bitmap& target);

// The grid spacing in model units for a scale: the smallest 1, 2 or 5 times a power of ten that
// puts grid lines at least `minPixels` apart.
double GridSpacing(double scale, double minPixels);

// The transform that shows `box` (model units) at `scale` with `margin` pixels around it, and
// the picture's size in pixels.
ViewTransform WholeFigureView(const QRectF& box, double scale, int margin, int& width, int& height);

}  // namespace studio
