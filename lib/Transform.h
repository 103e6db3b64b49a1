// Transform: whole-figure changes of an engraving's records — fatten or thin (every radius
// times K plus D), uniform scale and rotation about a point, translation — applied to the pool's
// circles and to every key-frame change of the same circles, so that a film follows its figure.
//
// The file stores centres and radii as 32-bit floats. Each transformed value is computed in
// double from the stored float and rounded to the nearest float once, so a transform is off its
// exact result by at most half a float step. Stored transforms do not drift beyond what storing
// the state between costs: counted in float steps at the largest magnitude of the figure in
// either state, scaling by K >= 1 about a given pivot and then by 1/K returns every value within
// one step; shrinking first (K < 1) magnifies the first rounding, within (1/K + 1) / 2 steps;
// the default pivot, taken again from the rounded figure, adds at most |1 - 1/K| steps. Turning
// about a given pivot and back, moving and back, and a radius change and back come within one.
// Non-finite stored values go through the same arithmetic (a NaN stays NaN). Curves, colours
// and steps are left as they are.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "lib/InpOutp.h"

namespace engraving {

struct FigurePoint {
  double X = 0, Y = 0;
};

// The transform, applied in this order to each circle: radius R becomes R * RadiusScale +
// RadiusAdd, and a negative result becomes 0 (a circle of radius zero, a point on its curves);
// then centre and radius are scaled by Scale about the pivot; then the centre turns by
// RotateDegrees counter-clockwise (y up) about the pivot; then it moves by (MoveX, MoveY).
// Scale and RadiusScale must not be negative (a negative scale would give negative radii; a
// half turn mirrors through the pivot instead).
struct FigureTransform {
  double RadiusScale = 1, RadiusAdd = 0;
  double Scale = 1;
  double RotateDegrees = 0;
  double MoveX = 0, MoveY = 0;
  // The point scale and rotation keep fixed; nil for the centre of the bounding box of the
  // discs (centre ± radius) transformed, taken from the pool's circles.
  std::optional<FigurePoint> About = std::nullopt;
};

// Raises std::invalid_argument naming the field when a parameter is not finite, or Scale or
// RadiusScale is negative.
void CheckFigureTransform(const FigureTransform& t);

struct FigureBox {
  double X0, Y0, X1, Y1;
};

// The bounding box of the discs of the given circles of the pool (all when Selected is nil),
// leaving out circles with a non-finite extent; nil when none is left. Raises std::out_of_range
// for an index beyond the pool.
std::optional<FigureBox> CirclesBox(const std::vector<CircleRecord>& circles,
                                    const std::vector<std::size_t>* selected = nullptr);

// One circle's centre and radius transformed about Pivot, rounded to the file's floats.
void TransformCircle(float& x, float& y, float& r, const FigureTransform& t, FigurePoint pivot);

// Transforms every circle of the pool and every key-frame change. Raises std::invalid_argument
// as CheckFigureTransform does.
void TransformRecords(EngravingRecords& records, const FigureTransform& t);

// Transforms the listed circles of the pool and the key-frame changes of those circles; the
// pivot (when About is nil) is the centre of their box. Raises std::out_of_range for an index
// beyond the pool; an index listed twice is transformed once.
void TransformCircles(EngravingRecords& records, const FigureTransform& t,
                      const std::vector<std::size_t>& selected);

}  // namespace engraving
