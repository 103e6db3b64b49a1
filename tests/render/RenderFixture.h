// Shared helpers of the renderer tests: building engravings in code, a drawing context set
// around every test, and the trace of the canvas calls split into lines.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "canvas/TraceCanvas.h"
#include "lib/Basis.h"
#include "lib/DrawFC.h"

namespace engraving::testing {

struct DiscSpec {
  double X, Y, R;
};

// An engraving built in code; every disc gets a pool circle of its own unless shared on purpose.
class EngravingBuilder {
 public:
  EngravingBuilder() : Engraving(std::make_unique<TEngrave>()) {}

  TCircle* Circle(DiscSpec d) {
    auto* c = new TCircle();
    c->X = d.X;
    c->Y = d.Y;
    c->R = d.R;
    c->Precede(&Engraving->Circles);
    return c;
  }

  TFatCurve* Curve(const std::vector<DiscSpec>& discs, TColor color = 0x808080) {
    auto* curve = new TFatCurve();
    curve->Color = color;
    curve->Precede(&Engraving->Curves);
    for (const DiscSpec& d : discs) curve->AddDisc(new TDisc(Circle(d)));
    return curve;
  }

  std::unique_ptr<TEngrave> Engraving;
};

// The evaluated disc of a curve at t, as the fill makes it.
inline std::unique_ptr<TDisc> Evaluate(const TFatCurve& curve, double t) {
  auto d = std::make_unique<TDisc>(0, 0, 0);
  EvaluateDisc(MakeControlDiscArray(&curve), curve.Degree, d.get(), t);
  return d;
}

inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The first word of every line: the sequence of canvas calls.
inline std::vector<std::string> CallNames(const std::string& text) {
  std::vector<std::string> names;
  for (const std::string& line : SplitLines(text)) names.push_back(line.substr(0, line.find(' ')));
  return names;
}

// Draws on a TraceCanvas of height 100 with every other setting at its start value and
// RadiusFactor at 1, the full radius the examples use unless they say otherwise; the context is
// given back as it was when the test ends.
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    IntervalCount = 0;
    SubdivisionCount = 0;
  }

  std::vector<std::string> Lines() const { return SplitLines(Trace.Text()); }

  canvas::TraceCanvas Trace;
  EngravingBuilder Build;
  const DrawingContext Context{{.Canvas = &Trace, .Height = 100}};
};

}  // namespace engraving::testing
