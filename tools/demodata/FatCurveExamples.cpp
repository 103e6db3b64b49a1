// Slides 1 to 4: single fat curves of different character, a film of moving control discs,
// and fat curves used as a colour brush.
#include <cmath>

#include "tools/demodata/DemoData.h"
#include "tools/demodata/Sketch.h"

namespace demodata {

namespace {

// Six curves in two rows of three, each showing one way the control discs shape the figure.
Sketch Examples() {
  Sketch s;
  // An arch: thick feet, a raised thinner crown.
  s.Bend(Rgb(70, 130, 220), {45, 290, 24}, {145, 462, 10}, {245, 290, 24});
  // A horn that tapers to a point.
  s.Bend(Rgb(240, 160, 40), {330, 300, 48}, {405, 455, 22}, {525, 420, 0});
  // A lens that bulges where the big middle disc pulls it.
  s.Bend(Rgb(150, 90, 200), {575, 375, 8}, {685, 395, 88}, {795, 375, 8});
  // Two big end discs joined by a thin neck: near the ends the discs only grow inside one
  // another, so the envelope exists only in the middle.
  s.Bend(Rgb(40, 170, 170), {75, 120, 62}, {135, 120, 0}, {195, 120, 62});
  // A hairpin bent tighter than its radius: the inner side folds over itself.
  s.Bend(Rgb(230, 120, 160), {355, 50, 32}, {415, 235, 32}, {475, 50, 32});
  // A big end disc that swallows the rest of the curve.
  s.Bend(Rgb(200, 170, 120), {680, 130, 100}, {720, 170, 30}, {750, 110, 15});
  return s;
}

// Two fat curves joined at a shared circle; every control disc circles and breathes with its
// own phase, so the film loops after one turn.
Sketch BreathingCurves(double phase) {
  const double p = phase;
  Sketch s;
  const std::size_t a = s.AddCircle({170 + 20 * std::cos(p), 250 + 30 * std::sin(p), 40 + 25 * std::sin(p)});
  const std::size_t b = s.AddCircle({330 + 60 * std::cos(p + 1), 250 + 140 * std::sin(p + 1), 30 + 20 * std::cos(p)});
  const std::size_t joint = s.AddCircle({420, 250 + 40 * std::sin(2 * p), 25 + 15 * std::cos(p)});
  const std::size_t c = s.AddCircle({510 + 60 * std::cos(p + 2.5), 250 - 140 * std::sin(p + 2), 20 + 15 * std::sin(p)});
  const std::size_t d = s.AddCircle({660 + 20 * std::cos(p), 250 + 30 * std::cos(p), 45 - 25 * std::sin(p)});
  s.Bend(Rgb(80, 140, 230), a, b, joint);
  s.Bend(Rgb(240, 150, 60), joint, c, d);
  return s;
}

}  // namespace

void MakeFatCurveExamples(std::vector<DemoFile>& out) {
  out.push_back({"Demo1.enr", EngravingBytes(ToRecords(Examples()), "Demo1.enr")});

  // Twelve key frames per turn keep the circular paths round; four in-between steps at the
  // slide's 100 ms timer make one turn last six seconds.
  constexpr int Keys = 12;
  constexpr std::uint16_t Steps = 4;
  std::vector<KeyFrame> frames;
  for (int k = 0; k < Keys; ++k) frames.push_back({BreathingCurves(2 * Pi * k / Keys).Circles, Steps});
  out.push_back({"Demo2h.enr", EngravingBytes(ToRecords(BreathingCurves(0), frames), "Demo2h.enr")});
}

}  // namespace demodata
