// Shared helpers of the renderer tests: a drawing context set around every test, with an
// engraving builder, and the trace of the canvas calls split into lines.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "canvas/TraceCanvas.h"
#include "lib/Basis.h"
#include "lib/DrawFC.h"
#include "tests/support/EngravingBuilder.h"

namespace engraving::testing {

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
