#include "lib/Basis.h"

namespace engraving {

TPoint::TPoint(double DX, double DY, double DirX, double DirY)
    : DX(DX), DY(DY), DirX(DirX), DirY(DirY) {}

TDisc::TDisc(double X, double Y, double R) : OwnCircle_(std::make_unique<TCircle>()) {
  Circle = OwnCircle_.get();
  SetX(X);
  SetY(Y);
  SetR(R);
}

TDisc::TDisc(TCircle* Circle) : Circle(Circle) {}

// The touch points and an owned circle go with their unique pointers; a shared circle stays.
TDisc::~TDisc() = default;

void TFatCurve::AddDisc(TDisc* D) {
  ++Degree;
  D->Precede(&Discs);
}

TFatCurve::~TFatCurve() {
  while (!Discs.Empty()) {
    TDisc* D = FirstDisc();
    D->Out();
    delete D;
  }
}

TEngrave::~TEngrave() {
  while (!Curves.Empty()) {
    TFatCurve* C = FirstCurve();
    C->Out();
    delete C;
  }
  while (!Circles.Empty()) {
    TCircle* C = FirstCircle();
    C->Out();
    delete C;
  }
}

}  // namespace engraving
