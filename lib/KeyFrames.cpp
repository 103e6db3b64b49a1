/*
 * Replays change records over a copy of the pool to get whole states, and turns a wanted state
 * back into change records. Appending builds on the replay: the new frame is the difference from
 * the state the last frame leaves, so it depends on every frame before it. The pool's own circles
 * are only read.
 */
#include "lib/KeyFrames.h"

#include <stdexcept>
#include <string>

namespace engraving {

namespace {

// A change holds the circle's new values, not offsets, so of two changes to one circle in a frame
// the later wins.
void Apply(std::vector<CircleRecord>& pool, const FrameRecord& frame) {
  for (const ChangeRecord& c : frame.Changes) {
    if (c.Circle >= pool.size())
      throw std::out_of_range("a change names circle " + std::to_string(c.Circle) +
                              " of a pool of " + std::to_string(pool.size()));
    pool[c.Circle] = {c.X, c.Y, c.R};
  }
}

// Zero and minus zero compare equal, so a difference in that sign alone records no change.
bool Same(const CircleRecord& a, const CircleRecord& b) {
  return a.X == b.X && a.Y == b.Y && a.R == b.R;
}

}  // namespace

std::vector<CircleRecord> PoolAtKeyFrame(const EngravingRecords& records, std::size_t frame) {
  if (frame >= records.Frames.size())
    throw std::out_of_range("key frame " + std::to_string(frame) + " of a film of " +
                            std::to_string(records.Frames.size()));
  std::vector<CircleRecord> pool = records.Circles;
  for (std::size_t f = 0; f <= frame; ++f) Apply(pool, records.Frames[f]);
  return pool;
}

std::vector<CircleRecord> PoolAtLastKeyFrame(const EngravingRecords& records) {
  if (records.Frames.empty()) return records.Circles;
  return PoolAtKeyFrame(records, records.Frames.size() - 1);
}

void AppendKeyFrame(EngravingRecords& records, const std::vector<CircleRecord>& state,
                    std::uint16_t steps) {
  if (state.size() != records.Circles.size())
    throw std::invalid_argument("a key frame of " + std::to_string(state.size()) +
                                " circles for a pool of " + std::to_string(records.Circles.size()));
  // This bound keeps the cast to u16 below lossless: 65535 circles have indexes 0 to 65534.
  if (state.size() > MaxRecordCount)
    throw std::invalid_argument("a key frame of " + std::to_string(state.size()) +
                                " circles, more than a file holds");
  if (records.Frames.size() >= MaxRecordCount)
    throw std::invalid_argument("the film already has " + std::to_string(MaxRecordCount) +
                                " key frames, the most a file holds");
  const std::vector<CircleRecord> last = PoolAtLastKeyFrame(records);
  // A state equal to the last one still gives a frame, with its steps and no changes.
  FrameRecord frame{steps, {}};
  for (std::size_t i = 0; i < state.size(); ++i)
    if (!Same(last[i], state[i]))
      frame.Changes.push_back({std::uint16_t(i), state[i].X, state[i].Y, state[i].R});
  records.Frames.push_back(std::move(frame));
}

}  // namespace engraving
