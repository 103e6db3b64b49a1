// Basis: the shape model — touch points, circles, discs, fat curves and engravings, and who
// owns what.
//
// An engraving owns a pool of circles and a list of fat curves; a fat curve owns its control
// discs, which only refer to pool circles, so several curves can share (and be moved by) one
// circle. Discs evaluated by the renderer own a private circle and their two touch points.
// Coordinates and radii are model units with y pointing up.
#pragma once

#include <cstdint>
#include <memory>

#include "lib/SIMSET.h"

namespace engraving {

// A colour as $00BBGGRR (red in the low byte).
using TColor = std::uint32_t;

// Where a disc touches the envelope of its fat curve, relative to the disc's centre.
class TPoint {
 public:
  TPoint(double DX, double DY, double DirX, double DirY);

  double DX, DY;      // offset from the disc's centre to the touch point
  double DirX, DirY;  // derivative of the touch point's position with respect to t
};

class TCircle final : public Link {
 public:
  TCircle() = default;

  double X = 0, Y = 0, R = 0;
};

// A disc on a fat curve. A control disc refers to a pool circle it does not own; an evaluated
// disc owns the circle its (x, y, r) constructor made. Either kind owns its touch points.
class TDisc final : public Link {
 public:
  // An evaluated disc: owns a new circle holding (X, Y, R).
  TDisc(double X, double Y, double R);
  // A control disc on a shared circle, which it does not own.
  explicit TDisc(TCircle* Circle);
  ~TDisc() override;

  double GetX() const { return Circle->X; }
  double GetY() const { return Circle->Y; }
  double GetR() const { return Circle->R; }
  void SetX(double v) { Circle->X = v; }
  void SetY(double v) { Circle->Y = v; }
  void SetR(double v) { Circle->R = v; }

  TDisc* NextDisc() const { return As<TDisc>(Suc()); }
  bool SidesAgree() const { return Forward1 == Forward2; }

  std::unique_ptr<TPoint> Touch1;  // side 1, right of the direction of travel; nil until evaluated
  std::unique_ptr<TPoint> Touch2;  // side 2, the left side; nil until evaluated
  bool Forward1 = true;            // side 1's touch point moves forward as t grows
  bool Forward2 = true;            // the same for side 2
  double T = 0;                    // curve parameter of the evaluation
  TCircle* Circle;                 // carries the centre and radius; never nil

 private:
  std::unique_ptr<TCircle> OwnCircle_;  // set only for an evaluated disc
};

// A Bezier curve of degree 1 or 2 over its control discs; owns the discs.
class TFatCurve final : public Link {
 public:
  TFatCurve() = default;
  ~TFatCurve() override;

  // Takes ownership of D and makes it the last disc; the degree grows by one.
  void AddDisc(TDisc* D);
  TDisc* FirstDisc() const { return As<TDisc>(Discs.First()); }
  TFatCurve* NextCurve() const { return As<TFatCurve>(Suc()); }

  Head Discs;
  std::int32_t Degree = -1;  // number of discs minus one
  bool SecondPass = false;  // painted by the second (white) pass; nothing sets it for loaded curves
  TColor Color = 0x808080;  // grey until the loader stores the file's colour
};

// An engraving: the pool of circles and the fat curves in paint order; owns both.
class TEngrave {
 public:
  TEngrave() = default;
  TEngrave(const TEngrave&) = delete;
  TEngrave& operator=(const TEngrave&) = delete;
  // Destroys the curves first (their discs refer to the pool), then the circles.
  virtual ~TEngrave();

  TFatCurve* FirstCurve() const { return As<TFatCurve>(Curves.First()); }
  TCircle* FirstCircle() const { return As<TCircle>(Circles.First()); }
  static TCircle* NextCircle(const TCircle* c) { return As<TCircle>(c->Suc()); }

  Head Curves;
  Head Circles;
};

}  // namespace engraving
