// Morph: a film that turns one engraving into another.
//
// When the two pools have the same number of circles, circle i of A goes to circle i of B: the
// film is A's curves over A's pool, with a key frame where the pool holds B's circles.
//
// When the counts differ, both figures' bounding boxes (the extent of their discs) are
// normalised to the unit square, each axis on its own, and each curve of A is matched to the
// circle of B nearest its middle (the mean of its circles' centres), each curve of B to the
// circle of A nearest its middle (of equal distances the lowest index). The film holds both
// figures: A's curves, then B's, every 2-disc curve before every 3-disc one as the file stores
// them, each figure's paint order kept. At A's key frame every circle of a B curve sits on the
// centre of that curve's A circle with radius zero; at B's key frame every circle of an A curve
// sits on its B circle with radius zero. So each curve of A flows to its place in B and shrinks
// to a point as each curve of B grows out of its place in A, and a key frame paints its own
// figure with nothing of the other beyond a dot inside it (a curve of radius zero on one point).
// For that, a circle that curves going to different places share is copied for each of them
// (copies move together while their figure is whole), and circles on no curve are left out.
// Key frames of the inputs are not used: each figure is its pool's circles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/InpOutp.h"

namespace engraving {

struct MorphOptions {
  // In-between steps of each key frame; 30 at the demonstration's 50 ms timer is a second and a
  // half for the change.
  std::uint16_t Steps = 30;
  // Key frames A, B, A (first and last frames equal) instead of A, B. Playback runs from the
  // last key frame to the first either way, so both loop without a jump; the loop holds A for
  // one segment at the turn.
  bool Loop = true;
};

// For each circle of From, the index of the nearest circle of To after both are normalised as
// described above; empty when To is empty. A uniform grid finds them in about linear time.
std::vector<std::size_t> NearestCircles(const std::vector<CircleRecord>& from,
                                        const std::vector<CircleRecord>& to);

// The film from A to B. NameA and NameB name the inputs in errors: an empty pool on either side,
// or a film larger than the format holds, raise an EngravingFileError naming both.
EngravingRecords MorphFilm(const EngravingRecords& a, const EngravingRecords& b,
                           const MorphOptions& options, const std::string& nameA = "A",
                           const std::string& nameB = "B");

}  // namespace engraving
