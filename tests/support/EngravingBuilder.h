// Engravings built in code, object by object, for the model and renderer tests.
#pragma once

#include <memory>
#include <vector>

#include "lib/Basis.h"

namespace engraving::testing {

struct DiscValues {
  double X, Y, R;
};

// An engraving built in code; it owns everything it makes. A curve made from disc values gets a
// pool circle of its own for every disc; one made over pool circles shares them.
class EngravingBuilder {
 public:
  EngravingBuilder() : Engraving(std::make_unique<TEngrave>()) {}

  TCircle* Circle(DiscValues d) {
    auto* c = new TCircle();
    c->X = d.X;
    c->Y = d.Y;
    c->R = d.R;
    c->Precede(&Engraving->Circles);
    return c;
  }

  TFatCurve* Curve(const std::vector<DiscValues>& discs, TColor color = 0x808080) {
    std::vector<TCircle*> circles;
    for (const DiscValues& d : discs) circles.push_back(Circle(d));
    return CurveOver(circles, color);
  }

  TFatCurve* CurveOver(const std::vector<TCircle*>& circles, TColor color = 0x808080) {
    auto* curve = new TFatCurve();
    curve->Color = color;
    curve->Precede(&Engraving->Curves);
    for (TCircle* c : circles) curve->AddDisc(new TDisc(c));
    return curve;
  }

  std::unique_ptr<TEngrave> Engraving;
};

}  // namespace engraving::testing
