/*
 * Checks the bone rig that poses circles, stage by stage: bones are placed from parent to child, a
 * point is carried along with one bone, a circle is shared among bones by distance, and the
 * carried results are blended into one disc. The last stages run on whole circle records, from
 * binding at rest to the posed pool. Several tests share a two-bone arm lying along x, so expected
 * positions can be worked out by hand from quarter turns and whole lengths.
 */
#include "lib/Bones.h"

#include <gtest/gtest.h>

#include <numbers>
#include <stdexcept>

namespace engraving::testing {
namespace {

// A positive turn is counter-clockwise: a quarter takes a bone from +x to +y. The cosine of the
// rounded pi / 2 is about 6e-17 and not 0, so positions are compared within Near.
constexpr double Quarter = std::numbers::pi / 2;
constexpr double Near = 1e-12;

// A root from (0, 0) to (10, 0) and its child from (10, 0) to (20, 0).
std::vector<Bone> Arm() { return {{-1, {0, 0}, {10, 0}}, {0, {10, 0}, {20, 0}}}; }

struct PlaceCase {
  const char* Name;
  std::vector<BonePose> Pose;
  BonePoint Shift;
  PlacedBone Root, Child;
};

// A child's turn adds to its parent's, while the parent's stretch only moves the child's head.
// With the root stretched by 2, the joint goes from x = 10 to 20 and the child, still 10 long,
// ends at 30.
TEST(PlaceBones, ChildrenFollowTheirParentsTurnAndStretch) {
  const PlaceCase cases[] = {
      {"rest", {{}, {}}, {}, {{0, 0}, {10, 0}, 1}, {{10, 0}, {20, 0}, 1}},
      {"the root turns a quarter",
       {{Quarter, 1, 1}, {}},
       {},
       {{0, 0}, {0, 10}, 1},
       {{0, 10}, {0, 20}, 1}},
      {"the child turns a quarter",
       {{}, {Quarter, 1, 1}},
       {},
       {{0, 0}, {10, 0}, 1},
       {{10, 0}, {10, 10}, 1}},
      {"turns add up",
       {{Quarter, 1, 1}, {Quarter, 1, 1}},
       {},
       {{0, 0}, {0, 10}, 1},
       {{0, 10}, {-10, 10}, 1}},
      {"the root stretches, the child rides at its end",
       {{0, 2, 1}, {0, 1, 3}},
       {},
       {{0, 0}, {20, 0}, 1},
       {{20, 0}, {30, 0}, 3}},
      {"a shift moves the root and so the child",
       {{}, {}},
       {5, -2},
       {{5, -2}, {15, -2}, 1},
       {{15, -2}, {25, -2}, 1}},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<PlacedBone> placed = PlaceBones(Arm(), c.Pose, c.Shift);
    const PlacedBone want[] = {c.Root, c.Child};
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_NEAR(placed[i].Head.X, want[i].Head.X, Near) << "bone " << i;
      EXPECT_NEAR(placed[i].Head.Y, want[i].Head.Y, Near) << "bone " << i;
      EXPECT_NEAR(placed[i].Tail.X, want[i].Tail.X, Near) << "bone " << i;
      EXPECT_NEAR(placed[i].Tail.Y, want[i].Tail.Y, Near) << "bone " << i;
      EXPECT_EQ(placed[i].Thick, want[i].Thick) << "bone " << i;
    }
  }
}

// The point (5, 3) lies halfway along the resting root and 3 to its left. Halfway along a bone of
// length 20 is x = 10, still 3 across; thickness 2 makes the 3 a 6; after a quarter turn, left is
// -x, which gives (-3, 5).
TEST(CarryPoint, KeepsThePlaceAlongAndScalesTheDistanceAcross) {
  const struct {
    const char* Name;
    PlacedBone Placed;
    BonePoint Want;
  } cases[] = {
      {"at rest", {{0, 0}, {10, 0}, 1}, {5, 3}},
      {"thicker", {{0, 0}, {10, 0}, 2}, {5, 6}},
      {"stretched", {{0, 0}, {20, 0}, 1}, {10, 3}},
      {"turned a quarter", {{0, 0}, {0, 10}, 1}, {-3, 5}},
      {"moved", {{1, 1}, {11, 1}, 1}, {6, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const BonePoint p = CarryPoint(Arm()[0], c.Placed, {5, 3});
    EXPECT_NEAR(p.X, c.Want.X, Near);
    EXPECT_NEAR(p.Y, c.Want.Y, Near);
  }
}

TEST(Bind, SharesACircleOnlyAmongBonesWithinSoftnessOfTheNearest) {
  const struct {
    const char* Name;
    std::vector<double> Distances;
    std::vector<int> Bones;
    std::vector<double> Weights;
  } cases[] = {
      {"one near bone", {1, 100}, {0}, {1}},
      {"exactly softness further is left out", {1, 9}, {0}, {1}},
      {"equally near bones share evenly", {4, 4}, {0, 1}, {0.5, 0.5}},
      // Half the softness further: the smooth step gives weight 1/2 before the sum is made one.
      {"half the softness further", {5, 1}, {0, 1}, {0.5 / 1.5, 1 / 1.5}},
      {"three within reach", {2, 2, 2}, {0, 1, 2}, {1 / 3.0, 1 / 3.0, 1 / 3.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // With softness 8, distances 5 and 1 differ by 4, half the softness, so the raw weights are
    // 1/2 and 1 and become 1/3 and 2/3. A difference of exactly 8 gives weight 0, and that bone is
    // dropped from the list instead of being kept with a zero.
    const Binding b = Bind({1, 2, 3}, c.Distances, 8);
    EXPECT_EQ(b.Bones, c.Bones);
    // Stops the test on a length mismatch, since the loop below indexes the expected weights by
    // the actual count.
    ASSERT_EQ(b.Weights.size(), c.Weights.size());
    for (std::size_t k = 0; k < b.Weights.size(); ++k)
      EXPECT_NEAR(b.Weights[k], c.Weights[k], Near);
    EXPECT_EQ(b.Rest.R, 3);
  }
}

TEST(PlacedDisc, BlendsWhereTheBonesCarryTheCircleAndItsThickness) {
  const std::vector<Bone> bones = Arm();
  // The child turned a quarter about (10, 0) and twice as thick; the root left at rest.
  const std::vector<PlacedBone> placed = PlaceBones(bones, {{}, {Quarter, 1, 2}});
  // The circle sits on the joint, which the child's turn leaves in place, so both bones carry it
  // to (10, 0) and the blend shows in the radius alone: 4 * (0.75 * 1 + 0.25 * 2) = 5.
  const Binding b{{10, 0, 4}, {0, 1}, {0.75, 0.25}};
  const BoneDisc d = PlacedDisc(bones, placed, b);
  EXPECT_NEAR(d.X, 10, Near);
  EXPECT_NEAR(d.Y, 0, Near);
  EXPECT_NEAR(d.R, 4 * (0.75 + 0.25 * 2), Near);
  const BoneDisc e = PlacedDisc(bones, placed, {{20, 0, 1}, {1}, {1}});
  EXPECT_NEAR(e.X, 10, Near);
  EXPECT_NEAR(e.Y, 10, Near);
}

// Beyond an end, the distance is taken to that end: (13, 4) is 3 past the tail and 4 up, so 5,
// where the infinite line would give 4.
TEST(BoneDistance, MeasuresToTheSegmentNotItsLine) {
  const Bone bone{-1, {0, 0}, {10, 0}};
  EXPECT_DOUBLE_EQ(BoneDistance(bone, {5, 3}), 3);
  EXPECT_DOUBLE_EQ(BoneDistance(bone, {13, 4}), 5);
  EXPECT_DOUBLE_EQ(BoneDistance(bone, {-6, -8}), 10);
}

TEST(BindToNearestBones, BlendsAtMostTheNearestTwo) {
  // Three bones meeting at (0, 0); the circle at the joint is as near to all three.
  const std::vector<Bone> star = {
      {-1, {0, 0}, {10, 0}}, {0, {0, 0}, {0, 10}}, {0, {0, 0}, {-10, -10}}};
  const std::vector<CircleRecord> circles = {{0, 0, 1}, {8, 1, 1}, {1, 6, 1}};
  // The joint circle is at distance 0 from all three bones, and the tie goes to the lower indices.
  // The circle at (8, 1) is 1 from bone 0 and 8 from bone 1; the gap of 7 exceeds softness 3, so
  // it stays with bone 0 alone.
  const std::vector<Binding> b = BindToNearestBones(circles, star, 3);
  EXPECT_EQ(b[0].Bones, (std::vector<int>{0, 1}));
  EXPECT_EQ(b[1].Bones, (std::vector<int>{0}));
  EXPECT_EQ(b[2].Bones, (std::vector<int>{1}));
  // Softness 0 binds each circle to its nearest bone alone.
  EXPECT_EQ(BindToNearestBones(circles, star, 0)[0].Bones, (std::vector<int>{0}));
  EXPECT_THROW(BindToNearestBones(circles, {}, 3), std::invalid_argument);
}

TEST(PoseCircles, GivesTheRestCirclesAtRestAndFollowsAPose) {
  const std::vector<Bone> bones = Arm();
  const std::vector<CircleRecord> circles = {{2, 1, 3}, {18, -1, 2}};
  const std::vector<Binding> b = BindToNearestBones(circles, bones, 2);
  const std::vector<CircleRecord> rest = PoseCircles(bones, b, {{}, {}});
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_FLOAT_EQ(rest[i].X, circles[i].X);
    EXPECT_FLOAT_EQ(rest[i].Y, circles[i].Y);
    EXPECT_FLOAT_EQ(rest[i].R, circles[i].R);
  }
  // Relative to the joint, the second circle is at (8, -1); a quarter turn makes that (1, 8),
  // hence (11, 8). The first circle is bound to the root alone and must not move. The wider
  // tolerance allows for the rounding of float records.
  const std::vector<CircleRecord> bent = PoseCircles(bones, b, {{}, {Quarter, 1, 1}});
  EXPECT_NEAR(bent[1].X, 11, 1e-5);
  EXPECT_NEAR(bent[1].Y, 8, 1e-5);
  EXPECT_FLOAT_EQ(bent[0].X, 2);
}

TEST(PlaceBones, RefusesAPoseOfTheWrongSizeAndAChildBeforeItsParent) {
  EXPECT_THROW(PlaceBones(Arm(), {{}}), std::logic_error);
  // Bone 0 names bone 1 as its parent. A parent has to come earlier in the list, so that it is
  // already placed when its child needs it.
  const std::vector<Bone> backwards = {{1, {0, 0}, {1, 0}}, {-1, {1, 0}, {2, 0}}};
  EXPECT_THROW(PlaceBones(backwards, {{}, {}}), std::logic_error);
}

}  // namespace
}  // namespace engraving::testing
