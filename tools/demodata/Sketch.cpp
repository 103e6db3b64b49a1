/*
 * Collects circles in one pool with curves that refer to them by index, then converts the result
 * to file records and reads circle states back from such records. Circles are only appended here,
 * so an index handed out earlier stays valid while later strokes are added. ToRecords stores key
 * frames as changes between successive states, and KeyStates replays those changes in the same
 * order.
 */
#include "tools/demodata/Sketch.h"

#include <sstream>
#include <stdexcept>

namespace demodata {

std::size_t Sketch::AddCircle(const Disc& d) {
  Circles.push_back(d);
  return Circles.size() - 1;
}

void Sketch::Line(Color c, std::size_t a, std::size_t b) { Curves.push_back({c, {a, b}}); }

void Sketch::Bend(Color c, std::size_t a, std::size_t m, std::size_t b) {
  Curves.push_back({c, {a, m, b}});
}

std::vector<std::size_t> Sketch::Spline(Color c, const std::vector<Disc>& controls) {
  const std::size_t n = controls.size();
  // Fewer than two controls make no stroke and leave the pool untouched.
  if (n < 2) return {};
  std::vector<std::size_t> joints{AddCircle(controls[0])};
  if (n == 2) {
    joints.push_back(AddCircle(controls[1]));
    Line(c, joints[0], joints[1]);
    return joints;
  }
  for (std::size_t i = 1; i + 1 < n; ++i) {
    // Inner controls become middle discs, and only the last piece ends on a control itself. Four
    // controls give two pieces: the first ends halfway between controls 1 and 2, the second on
    // control 3, so five circles and three joints.
    const Disc end = i + 2 == n ? controls[n - 1] : Lerp(controls[i], controls[i + 1], 0.5);
    const std::size_t middle = AddCircle(controls[i]);
    joints.push_back(AddCircle(end));
    Bend(c, joints[joints.size() - 2], middle, joints.back());
  }
  return joints;
}

namespace {

engraving::CircleRecord ToRecord(const Disc& d) { return {float(d.X), float(d.Y), float(d.R)}; }

bool SameRecord(const engraving::CircleRecord& a, const engraving::CircleRecord& b) {
  return a.X == b.X && a.Y == b.Y && a.R == b.R;
}

}  // namespace

engraving::EngravingRecords ToRecords(const Sketch& sketch, const std::vector<KeyFrame>& frames) {
  engraving::EngravingRecords records;
  for (const Disc& d : sketch.Circles) records.Circles.push_back(ToRecord(d));
  for (std::size_t discs : {2u, 3u})
    for (const Curve& c : sketch.Curves) {
      if (c.Circles.size() != discs) continue;
      engraving::CurveRecord curve;
      curve.Color = c.Colour;
      for (std::size_t i : c.Circles) curve.Discs.push_back(std::uint16_t(i));
      records.Curves.push_back(std::move(curve));
    }
  // Starting from the rounded records makes the comparison below float against float, so a
  // movement lost in rounding records no change.
  std::vector<engraving::CircleRecord> state = records.Circles;
  for (const KeyFrame& k : frames) {
    if (k.Circles.size() != state.size())
      throw std::logic_error("a key frame does not hold every circle of the pool");
    engraving::FrameRecord frame;
    frame.Steps = k.Steps;
    for (std::size_t i = 0; i < state.size(); ++i) {
      const engraving::CircleRecord now = ToRecord(k.Circles[i]);
      if (SameRecord(now, state[i])) continue;
      frame.Changes.push_back({std::uint16_t(i), now.X, now.Y, now.R});
      state[i] = now;
    }
    records.Frames.push_back(std::move(frame));
  }
  return records;
}

std::vector<std::vector<Disc>> KeyStates(const engraving::EngravingRecords& records) {
  std::vector<Disc> state;
  for (const auto& c : records.Circles) state.emplace_back(c.X, c.Y, c.R);
  if (records.Frames.empty()) return {state};
  std::vector<std::vector<Disc>> states;
  for (const auto& f : records.Frames) {
    // Changes accumulate in the one state, so a circle that a frame leaves out keeps its last
    // value; at() throws for an index outside the pool.
    for (const auto& c : f.Changes) state.at(c.Circle) = Disc(c.X, c.Y, c.R);
    states.push_back(state);
  }
  return states;
}

std::string EngravingBytes(const engraving::EngravingRecords& records, const std::string& name) {
  std::ostringstream out;
  engraving::WriteEngravingRecords(out, records, name);
  return std::move(out).str();
}

}  // namespace demodata
