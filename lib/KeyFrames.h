// KeyFrames: a film's key-frame records seen as whole states of the pool. The file stores a key
// frame as the changes of the circles that moved since the one before (the first since the
// pool's own circles); these helpers give the state a frame reaches, and append a frame that
// reaches a given state by recording exactly the circles that differ.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lib/InpOutp.h"

namespace engraving {

// The pool's circles with the changes of key frames 0 to Frame applied in order. Raises
// std::out_of_range for a frame beyond the film or a change naming a circle beyond the pool.
std::vector<CircleRecord> PoolAtKeyFrame(const EngravingRecords& records, std::size_t frame);

// The pool's state after the last key frame: the pool itself in a file without key frames.
std::vector<CircleRecord> PoolAtLastKeyFrame(const EngravingRecords& records);

// Appends a key frame with Steps in-between steps that takes the pool from its state after the
// last key frame to State, with one change for each circle whose centre or radius differs (a
// NaN always differs), in pool order. Raises std::invalid_argument when State is not the size
// of the pool, the pool is larger than the format holds, or the film already has the most key
// frames the format holds.
void AppendKeyFrame(EngravingRecords& records, const std::vector<CircleRecord>& state,
                    std::uint16_t steps);

}  // namespace engraving
