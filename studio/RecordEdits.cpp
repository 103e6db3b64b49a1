/*
 * Edits the plain records of an engraving: its circles, its curves and its key frames, which store
 * changes and not whole poses. Because a frame builds on those before it, the frame edits first
 * work out the poses with FramePoses, then rewrite the change lists so that the other frames look
 * as they did. The curve edits keep 2-disc curves ahead of 3-disc ones, and Bend turns a 2-disc
 * curve into a 3-disc one where the order would break.
 */
#include "studio/RecordEdits.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace studio {

namespace {

using engraving::ChangeRecord;
using engraving::CircleRecord;
using engraving::EngravingRecords;

// Bit for bit, so that a NaN read from a file counts as unchanged where it stays.
bool Same(const CircleRecord& a, const CircleRecord& b) {
  // Comparing bits also makes 0 and -0 differ, which costs at most a needless change record.
  auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  return bits(a.X) == bits(b.X) && bits(a.Y) == bits(b.Y) && bits(a.R) == bits(b.R);
}

CircleRecord Halfway(const CircleRecord& a, const CircleRecord& b) {
  return {(a.X + b.X) / 2, (a.Y + b.Y) / 2, (a.R + b.R) / 2};
}

std::size_t LineCount(const EngravingRecords& records) {
  return std::size_t(std::count_if(records.Curves.begin(), records.Curves.end(),
                                   [](const auto& c) { return c.Discs.size() == 2; }));
}

// Gives a 2-disc curve a new middle circle halfway between its ends, in the circle records and
// in every key frame where an end moves.
void Bend(EngravingRecords& records, engraving::CurveRecord& curve) {
  // The poses are taken before the pool grows, so they have no entry for the new circle; its
  // values come from the two ends alone.
  const std::vector<Pose> poses = FramePoses(records);
  const std::uint16_t a = curve.Discs[0], b = curve.Discs[1];
  const std::uint16_t middle = AddCircle(records, Halfway(records.Circles[a], records.Circles[b]));
  // `last` is the value the middle carries into the next frame, and a change is written only where
  // halfway differs from it. With ends at x 0 and 10 the middle starts at 5; a frame moving the
  // second end to 20 records 10, and a following frame that moves neither end records nothing.
  CircleRecord last = records.Circles[middle];
  for (std::size_t f = 0; f < poses.size(); ++f) {
    const CircleRecord now = Halfway(poses[f][a], poses[f][b]);
    if (!Same(now, last)) records.Frames[f].Changes.push_back({middle, now.X, now.Y, now.R});
    last = now;
  }
  curve.Discs.insert(curve.Discs.begin() + 1, middle);
}

void Apply(Pose& pose, const std::vector<ChangeRecord>& changes) {
  for (const ChangeRecord& c : changes) pose[c.Circle] = {c.X, c.Y, c.R};
}

// The changes that turn `before` into `after`, in pool order.
std::vector<ChangeRecord> Difference(const Pose& before, const Pose& after) {
  std::vector<ChangeRecord> changes;
  for (std::size_t i = 0; i < after.size(); ++i)
    if (!Same(before[i], after[i]))
      changes.push_back({std::uint16_t(i), after[i].X, after[i].Y, after[i].R});
  return changes;
}

// Adds to frame `frame` a change for every circle it does not change whose value before it
// differs between `was` and `now`, so that the frame's own pose stays what it was.
void KeepPose(EngravingRecords& records, std::size_t frame, const Pose& was, const Pose& now) {
  // Callers pass the index after their own frame, which for the last frame lies past the end and
  // needs no repair.
  if (frame >= records.Frames.size()) return;
  auto& changes = records.Frames[frame].Changes;
  std::vector<char> changed(was.size(), 0);
  for (const ChangeRecord& c : changes) changed[c.Circle] = 1;
  for (std::size_t i = 0; i < was.size(); ++i)
    if (!changed[i] && !Same(was[i], now[i]))
      changes.push_back({std::uint16_t(i), was[i].X, was[i].Y, was[i].R});
}

// The first frame starts from the circle records, as no frame comes before it.
Pose Before(const EngravingRecords& records, const std::vector<Pose>& poses, std::size_t frame) {
  return frame == 0 ? records.Circles : poses[frame - 1];
}

std::uint16_t ClampSteps(std::int64_t steps) {
  return std::uint16_t(std::clamp<std::int64_t>(steps, 0, engraving::MaxRecordCount));
}

}  // namespace

std::vector<Pose> FramePoses(const EngravingRecords& records) {
  std::vector<Pose> poses;
  Pose pose = records.Circles;
  for (const engraving::FrameRecord& f : records.Frames) {
    Apply(pose, f.Changes);
    poses.push_back(pose);
  }
  return poses;
}

std::uint16_t AddCircle(EngravingRecords& records, CircleRecord circle) {
  records.Circles.push_back(circle);
  // The caller's count check refuses the records when this passes the format's limit.
  return std::uint16_t(std::min(records.Circles.size() - 1, engraving::MaxRecordCount));
}

void AddCurveOnTop(EngravingRecords& records, std::vector<std::uint16_t> discs,
                   std::uint32_t color) {
  engraving::CurveRecord curve{color, std::move(discs)};
  // Fewer 2-disc curves than curves means that a 3-disc curve is already there, so a 2-disc one
  // may not follow it.
  if (curve.Discs.size() == 2 && LineCount(records) < records.Curves.size()) Bend(records, curve);
  records.Curves.push_back(std::move(curve));
}

void DeleteCurve(EngravingRecords& records, std::size_t curve) {
  if (curve < records.Curves.size())
    records.Curves.erase(records.Curves.begin() + std::ptrdiff_t(curve));
}

std::size_t MoveCurve(EngravingRecords& records, std::size_t curve, bool up) {
  if (curve >= records.Curves.size()) return curve;
  if (up ? curve + 1 >= records.Curves.size() : curve == 0) return curve;
  const std::size_t other = up ? curve + 1 : curve - 1;
  const std::size_t low = std::min(curve, other);
  // The lower of the two is the last 2-disc curve and the upper the first 3-disc one.
  if (records.Curves[low].Discs.size() == 2 && records.Curves[low + 1].Discs.size() == 3)
    Bend(records, records.Curves[low]);
  std::swap(records.Curves[curve], records.Curves[other]);
  return other;
}

void SetFramePose(EngravingRecords& records, std::size_t frame, const Pose& pose) {
  if (frame >= records.Frames.size()) return;
  const std::vector<Pose> poses = FramePoses(records);
  // `pose` must have one entry for each circle of the pool, since it is compared index by index.
  // The old poses were taken above, before this line overwrites the changes they come from.
  records.Frames[frame].Changes = Difference(Before(records, poses, frame), pose);
  KeepPose(records, frame + 1, poses[frame], pose);
}

void AppendFrame(EngravingRecords& records, const Pose& pose, std::uint16_t steps) {
  const std::vector<Pose> poses = FramePoses(records);
  records.Frames.push_back(
      {steps, Difference(poses.empty() ? records.Circles : poses.back(), pose)});
}

void DeleteFrame(EngravingRecords& records, std::size_t frame) {
  if (frame >= records.Frames.size()) return;
  const std::vector<Pose> poses = FramePoses(records);
  // Must run before the erase, while the next frame is still at frame + 1. If the deleted frame
  // moved a circle from 3 to 8 and the next one leaves it alone, the next one now records 8
  // itself.
  KeepPose(records, frame + 1, poses[frame], Before(records, poses, frame));
  records.Frames.erase(records.Frames.begin() + std::ptrdiff_t(frame));
}

std::vector<std::int64_t> MarkSteps(const EngravingRecords& records) {
  std::vector<std::int64_t> marks;
  if (records.Frames.empty()) return marks;
  // Three frames with 3 steps in the first and 4 in the last give marks 1, 5, 10 and 15; the last
  // of them closes the loop.
  const std::int64_t first = std::int64_t(records.Frames.front().Steps) + 2;
  const std::int64_t later = std::int64_t(records.Frames.back().Steps) + 1;
  marks.push_back(1);
  for (std::size_t j = 1; j < records.Frames.size(); ++j)
    marks.push_back(first + std::int64_t(j - 1) * later);
  marks.push_back(first + std::int64_t(records.Frames.size() - 1) * later);
  return marks;
}

bool MoveMark(EngravingRecords& records, std::size_t mark, std::int64_t step) {
  if (mark == 0 || mark > records.Frames.size()) return false;
  if (mark == 1) {
    records.Frames.front().Steps = ClampSteps(step - 2);
    return true;
  }
  const std::int64_t first = std::int64_t(records.Frames.front().Steps) + 2;
  // Solves MarkSteps for the later spacing. With the first segment ending at 5, moving mark 3 to
  // 17 gives (17 - 5) / 2 = 6, so the last frame gets 5 steps and the marks become 1, 5, 11, 17.
  const double later = double(step - first) / double(mark - 1);
  records.Frames.back().Steps = ClampSteps(std::llround(later) - 1);
  return true;
}

}  // namespace studio
