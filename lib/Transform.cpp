/*
 * Applies one transform to the pool's circles and to the key-frame changes. The parameters are
 * checked first, then a single pivot is fixed from the untouched pool, and then each stored circle
 * is rewritten in place through TransformCircle. Pool and frames share that pivot, so the figure
 * keeps its place relative to its film.
 */
#include "lib/Transform.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace engraving {

namespace {

struct Turn {
  double Cos, Sin;
};

// The cosine and sine of the angle; whole quarter turns are exact, so that turning a figure by
// 90 degrees moves its values by no rounding error of the cosine (which is not 0 in double).
Turn TurnOf(double degrees) {
  const double quarters = degrees / 90;
  // For 450 degrees, quarters is 5 and k is 1, giving {0, 1}. For -90, fmod keeps the sign and
  // gives -1, which 4 lifts to index 3, {0, -1}.
  if (quarters == std::floor(quarters) && std::fabs(quarters) < 1e15) {
    constexpr Turn Quarter[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    const double k = std::fmod(quarters, 4);
    return Quarter[std::size_t(k < 0 ? k + 4 : k)];
  }
  const double radians = degrees * std::numbers::pi / 180;
  return {std::cos(radians), std::sin(radians)};
}

void CheckFinite(double value, const char* name) {
  if (!std::isfinite(value))
    throw std::invalid_argument(std::string(name) + " must be a finite number");
}

FigurePoint PivotOf(const FigureTransform& t, const std::vector<CircleRecord>& circles,
                    const std::vector<std::size_t>* selected) {
  if (t.About) return *t.About;
  const std::optional<FigureBox> box = CirclesBox(circles, selected);
  // Without a usable box the pivot is the origin.
  if (!box) return {};
  return {(box->X0 + box->X1) / 2, (box->Y0 + box->Y1) / 2};
}

}  // namespace

// The finiteness checks are needed beside the sign tests, since a NaN compares false with 0 and
// would pass those.
void CheckFigureTransform(const FigureTransform& t) {
  CheckFinite(t.RadiusScale, "the radius scale");
  CheckFinite(t.RadiusAdd, "the radius addition");
  CheckFinite(t.Scale, "the scale");
  CheckFinite(t.RotateDegrees, "the rotation");
  CheckFinite(t.MoveX, "the translation's x");
  CheckFinite(t.MoveY, "the translation's y");
  if (t.About) {
    CheckFinite(t.About->X, "the pivot's x");
    CheckFinite(t.About->Y, "the pivot's y");
  }
  if (t.RadiusScale < 0) throw std::invalid_argument("the radius scale must not be negative");
  if (t.Scale < 0) throw std::invalid_argument("the scale must not be negative");
}

std::optional<FigureBox> CirclesBox(const std::vector<CircleRecord>& circles,
                                    const std::vector<std::size_t>* selected) {
  std::optional<FigureBox> box;
  auto add = [&](const CircleRecord& c) {
    const double x0 = double(c.X) - c.R, x1 = double(c.X) + c.R;
    const double y0 = double(c.Y) - c.R, y1 = double(c.Y) + c.R;
    if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1))
      return;
    if (!box) box = FigureBox{x0, y0, x1, y1};
    // Both edges enter each min and max because a negative radius swaps them: X 10 with R -2 gives
    // x0 12 and x1 8, and the box still runs from 8 to 12.
    box->X0 = std::min({box->X0, x0, x1}), box->X1 = std::max({box->X1, x0, x1});
    box->Y0 = std::min({box->Y0, y0, y1}), box->Y1 = std::max({box->Y1, y0, y1});
  };
  if (selected == nullptr)
    for (const CircleRecord& c : circles) add(c);
  else
    for (std::size_t i : *selected) add(circles.at(i));
  return box;
}

void TransformCircle(float& x, float& y, float& r, const FigureTransform& t, FigurePoint pivot) {
  // Radius 3 with RadiusScale 2 and RadiusAdd -7 gives -1, which becomes 0 before Scale is
  // applied. A NaN fails the comparison and stays.
  double radius = double(r) * t.RadiusScale + t.RadiusAdd;
  if (radius < 0) radius = 0;
  const Turn turn = TurnOf(t.RotateDegrees);
  if (t.Scale == 1 && turn.Cos == 1) {
    // Without a scale or a turn the pivot plays no part, and leaves no rounding of its own.
    x = float(double(x) + t.MoveX);
    y = float(double(y) + t.MoveY);
  } else {
    // With pivot (1, 1), Scale 2 and a quarter turn, the point (3, 1) has dx 4 and dy 0, and lands
    // on (1, 5) before the move. Both offsets are taken before x is overwritten.
    const double dx = (double(x) - pivot.X) * t.Scale, dy = (double(y) - pivot.Y) * t.Scale;
    x = float(pivot.X + (dx * turn.Cos - dy * turn.Sin) + t.MoveX);
    y = float(pivot.Y + (dx * turn.Sin + dy * turn.Cos) + t.MoveY);
  }
  r = float(radius * t.Scale);
}

void TransformRecords(EngravingRecords& records, const FigureTransform& t) {
  CheckFigureTransform(t);
  // Must come before the loops: taken after them, the box would be that of the moved figure.
  const FigurePoint pivot = PivotOf(t, records.Circles, nullptr);
  for (CircleRecord& c : records.Circles) TransformCircle(c.X, c.Y, c.R, t, pivot);
  for (FrameRecord& f : records.Frames)
    for (ChangeRecord& c : f.Changes) TransformCircle(c.X, c.Y, c.R, t, pivot);
}

void TransformCircles(EngravingRecords& records, const FigureTransform& t,
                      const std::vector<std::size_t>& selected) {
  CheckFigureTransform(t);
  // One flag per circle makes duplicates harmless, and every index is checked before the first
  // circle changes, so an out-of-range error leaves the records as they were.
  std::vector<bool> chosen(records.Circles.size());
  for (std::size_t i : selected) {
    if (i >= chosen.size())
      throw std::out_of_range("circle " + std::to_string(i) + " is not in the pool of " +
                              std::to_string(chosen.size()));
    chosen[i] = true;
  }
  const FigurePoint pivot = PivotOf(t, records.Circles, &selected);
  for (std::size_t i = 0; i < chosen.size(); ++i)
    if (chosen[i])
      TransformCircle(records.Circles[i].X, records.Circles[i].Y, records.Circles[i].R, t, pivot);
  // A change naming a circle beyond the pool is passed over here, without an error.
  for (FrameRecord& f : records.Frames)
    for (ChangeRecord& c : f.Changes)
      if (c.Circle < chosen.size() && chosen[c.Circle]) TransformCircle(c.X, c.Y, c.R, t, pivot);
}

}  // namespace engraving
