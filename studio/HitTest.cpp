#include "studio/HitTest.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "lib/DrawFC.h"

namespace studio {

namespace {

// Parameter steps at which a curve's disc is evaluated; between two of them the figure is
// taken as the hull of the two discs, which at this spacing strays from the true envelope by
// far less than a pixel for the curves the loader and the converter make.
constexpr int Samples = 64;

double Distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

// Distance from p to the segment a-b, and where along it (0..1) the nearest point lies.
double SegmentDistance(QPointF p, QPointF a, QPointF b, double& along) {
  const QPointF d = b - a;
  const double length2 = d.x() * d.x() + d.y() * d.y();
  along = length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / length2, 0.0, 1.0) : 0.0;
  return Distance(p, a + along * d);
}

// Whether the control discs' box, grown by the largest radius, can hold the point: every disc
// of the curve is a weighted mean of its control discs.
bool MayHold(const engraving::TFatCurve* curve, QPointF p, double slack) {
  double left = std::numeric_limits<double>::infinity(), bottom = left, right = -left, top = -left,
         radius = 0;
  for (const engraving::TDisc* d = curve->FirstDisc(); d != nullptr; d = d->NextDisc()) {
    left = std::min(left, d->GetX());
    right = std::max(right, d->GetX());
    bottom = std::min(bottom, d->GetY());
    top = std::max(top, d->GetY());
    radius = std::max(radius, std::abs(d->GetR()));
  }
  radius += slack;
  return p.x() >= left - radius && p.x() <= right + radius && p.y() >= bottom - radius &&
         p.y() <= top + radius;
}

bool CurveHolds(const engraving::TFatCurve* curve, QPointF p, double slack) {
  if (curve->Degree < 1 || curve->Degree > 2 || !MayHold(curve, p, slack)) return false;
  const engraving::ControlDiscArray controls = engraving::MakeControlDiscArray(curve);
  engraving::TDisc disc(0, 0, 0);
  QPointF last;
  double lastR = 0;
  for (int i = 0; i <= Samples; ++i) {
    engraving::EvaluateDisc(controls, curve->Degree, &disc, double(i) / Samples);
    const QPointF centre(disc.GetX(), disc.GetY());
    const double r = std::abs(disc.GetR()) + slack;
    if (Distance(p, centre) <= r) return true;
    double along = 0;
    if (i > 0 && SegmentDistance(p, last, centre, along) <= lastR + along * (r - lastR))
      return true;
    last = centre;
    lastR = r;
  }
  return false;
}

}  // namespace

Hit HitAt(const Document& document, QPointF point, double slack) {
  Hit hit;
  double smallest = std::numeric_limits<double>::infinity();
  const auto& circles = document.Circles();
  for (std::size_t i = 0; i < circles.size(); ++i) {
    const double r = std::abs(circles[i]->R);
    if (r < smallest && Distance(point, {circles[i]->X, circles[i]->Y}) <= r + slack) {
      smallest = r;
      hit.Circle = int(i);
    }
  }
  // Evaluated in model units: no zoom, full radius.
  const engraving::DrawingContext modelUnits({.Canvas = nullptr, .Height = 0, .Scale = 1.0});
  const auto& curves = document.Curves();
  for (std::size_t i = curves.size(); i-- > 0;)
    if (CurveHolds(curves[i], point, slack)) {
      hit.Curve = int(i);
      break;
    }
  return hit;
}

}  // namespace studio
