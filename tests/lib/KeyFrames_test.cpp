/*
 * Checks key frames stored as differences: appending a full pool state records just the circles
 * that changed, and replaying the changes up to a frame gives the state back. The replayed states
 * are compared with the frames of a film built from the same records, so both ways of accumulating
 * changes must agree.
 */
#include "lib/KeyFrames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "lib/Animator.h"

namespace engraving::testing {
namespace {

EngravingRecords ThreeCircles() {
  EngravingRecords r;
  r.Circles = {{0, 0, 1}, {10, 0, 2}, {20, 0, 3}};
  r.Curves = {{0xFF, {0, 1, 2}}};
  return r;
}

TEST(AppendKeyFrame, RecordsExactlyTheCirclesThatDifferFromTheLastState) {
  EngravingRecords r = ThreeCircles();
  AppendKeyFrame(r, r.Circles, 4);
  EXPECT_TRUE(r.Frames[0].Changes.empty());
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A NaN is unequal even to itself, so a circle holding one is recorded again in each appended
  // frame, changed or not.
  AppendKeyFrame(r, {{0, 0, 1}, {10, 5, 2}, {nan, 0, 3}}, 6);
  ASSERT_EQ(r.Frames[1].Changes.size(), 2u);
  EXPECT_EQ(r.Frames[1].Changes[0].Circle, 1);
  EXPECT_EQ(r.Frames[1].Changes[0].Y, 5);
  EXPECT_EQ(r.Frames[1].Changes[1].Circle, 2);
  EXPECT_EQ(r.Frames[1].Steps, 6);
  // Against the state after frame 1, not the pool: only circle 0 differs, and the NaN again.
  AppendKeyFrame(r, {{1, 0, 1}, {10, 5, 2}, {nan, 0, 3}}, 0);
  ASSERT_EQ(r.Frames[2].Changes.size(), 2u);
  EXPECT_EQ(r.Frames[2].Changes[0].Circle, 0);
  EXPECT_EQ(r.Frames[2].Changes[1].Circle, 2);
}

// The states the helpers give are the states the loader builds into the film's frames.
TEST(PoolAtKeyFrame, GivesTheStatesTheLoaderBuildsIntoTheFrames) {
  EngravingRecords r = ThreeCircles();
  AppendKeyFrame(r, {{0, 0, 1}, {10, 7, 2}, {20, 0, 3}}, 3);
  // Records circles 0 and 2 only; the 7 of circle 1 has to come from the frame before.
  AppendKeyFrame(r, {{5, 0, 1}, {10, 7, 2}, {20, 0, 0}}, 3);
  std::unique_ptr<TEngrave> engraving;
  std::unique_ptr<TFilm> film;
  BuildEngraving(r, engraving, film);
  std::size_t f = 0;
  for (TFrame* frame = film->FirstFrame(); frame != nullptr; frame = frame->NextFrame(), ++f) {
    const std::vector<CircleRecord> state = PoolAtKeyFrame(r, f);
    std::size_t i = 0;
    for (TWanderer* w = frame->FirstWanderer(); w != nullptr; w = w->NextWanderer(), ++i) {
      EXPECT_EQ(w->X, state[i].X) << "frame " << f << ", circle " << i;
      EXPECT_EQ(w->Y, state[i].Y) << "frame " << f << ", circle " << i;
      EXPECT_EQ(w->R, state[i].R) << "frame " << f << ", circle " << i;
    }
  }
  // Guards against a film with too few frames, for which the loop would pass without comparing
  // them.
  EXPECT_EQ(f, 2u);
  EXPECT_EQ(PoolAtLastKeyFrame(r)[0].X, 5);
  // Without key frames, the last state is the pool itself.
  EXPECT_EQ(PoolAtLastKeyFrame(ThreeCircles())[2].R, 3);
}

TEST(KeyFrames, RefuseStatesAndFramesThatDoNotFit) {
  EngravingRecords r = ThreeCircles();
  EXPECT_THROW(AppendKeyFrame(r, {{0, 0, 1}}, 1), std::invalid_argument);
  EXPECT_THROW(PoolAtKeyFrame(r, 0), std::out_of_range);
  r.Frames.push_back({1, {{7, 0, 0, 0}}});
  EXPECT_THROW(PoolAtKeyFrame(r, 0), std::out_of_range);
  // Replaces the bad frame as well, so the full frame list is what the next call refuses.
  r.Frames.assign(MaxRecordCount, {});
  EXPECT_THROW(AppendKeyFrame(r, r.Circles, 1), std::invalid_argument);
}

}  // namespace
}  // namespace engraving::testing
