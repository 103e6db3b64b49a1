// RecordEdits: the studio's edits as changes of a file's records — curves added, deleted and
// reordered within the format's rule that every 2-disc curve comes before every 3-disc one, and
// key frames recorded, replaced, deleted and respaced as the change records the loader plays.
//
// Every function keeps the records valid for the format except for the counts, which the caller
// checks (ValidateEngravingRecords) before it takes the result. Curves and circles are numbered
// in file order, which is the model's paint order and pool order.
#pragma once

#include <cstdint>
#include <vector>

#include "lib/InpOutp.h"

namespace studio {

// The values of every circle in pool order.
using Pose = std::vector<engraving::CircleRecord>;

// The pose of each key frame as the loader builds it: the circle records with the change
// records of that frame and of every frame before it written over them.
std::vector<Pose> FramePoses(const engraving::EngravingRecords& records);

// Appends a circle; returns its index.
std::uint16_t AddCircle(engraving::EngravingRecords& records, engraving::CircleRecord circle);

// Puts a curve over the given circles (2 or 3) on top of the paint order. A 2-disc curve that
// lands after a 3-disc one is written as a 3-disc curve whose middle circle (new) lies halfway
// between its ends in the circle records and in every key frame, as the converter writes it.
void AddCurveOnTop(engraving::EngravingRecords& records, std::vector<std::uint16_t> discs,
                   std::uint32_t color);

// Removes a curve; its circles stay in the pool (key frames name them by index).
void DeleteCurve(engraving::EngravingRecords& records, std::size_t curve);

// Swaps a curve with its neighbour above (`up`) or below in the paint order; returns the new
// index of the curve. Where a 2-disc curve would pass a 3-disc one, the 2-disc curve becomes a
// 3-disc curve with its middle halfway first. A curve already at the end stays.
std::size_t MoveCurve(engraving::EngravingRecords& records, std::size_t curve, bool up);

// Makes `pose` the pose of key frame `frame`: its change records become the circles that differ
// from the frame before (or from the circle records for the first), and the next frame gets
// changes wherever it relied on values this frame no longer gives, so that no other frame's pose
// changes.
void SetFramePose(engraving::EngravingRecords& records, std::size_t frame, const Pose& pose);

// A new last key frame holding `pose`, `steps` in-between steps after it.
void AppendFrame(engraving::EngravingRecords& records, const Pose& pose, std::uint16_t steps);

// Removes a key frame; the frame after it takes over the changes it relied on.
void DeleteFrame(engraving::EngravingRecords& records, std::size_t frame);

// The step at which the film shows each key frame, and the first again where the loop closes:
// the first segment takes the first frame's steps + 2, every later one the last frame's steps
// + 1, as playback runs.
std::vector<std::int64_t> MarkSteps(const engraving::EngravingRecords& records);

// Moves mark `mark` (an index into MarkSteps, 1 or later) as near `step` as the film's two step
// counts allow: mark 1 sets the first frame's steps, a later mark the last frame's, which
// spaces every later mark alike. Returns false when the mark cannot move (mark 0, no film).
bool MoveMark(engraving::EngravingRecords& records, std::size_t mark, std::int64_t step);

}  // namespace studio
