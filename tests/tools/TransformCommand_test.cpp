// engrave transform and engrave morph, run as a user runs them: the fat bull made from the bull,
// films that follow their figure, the stated order and pivot, a subset of circles, a morph
// between files of different circle counts, and the command-line errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "lib/InpOutp.h"
#include "lib/KeyFrames.h"
#include "tests/support/EngraveRun.h"
#include "tests/support/Files.h"

namespace engraving::testing {
namespace {

const std::string Demo = ENGRAVING_DEMO_DIR;

std::string Bytes(const EngravingRecords& r) {
  std::ostringstream out;
  WriteEngravingRecords(out, r, "test");
  return out.str();
}

EngravingRecords Records(const std::string& bytes) {
  std::istringstream in(bytes);
  return ReadEngravingRecords(in, "output");
}

using Fields = std::array<float, 3>;
std::vector<Fields> Of(const std::vector<CircleRecord>& cs) {
  std::vector<Fields> f;
  for (const CircleRecord& c : cs) f.push_back({c.X, c.Y, c.R});
  return f;
}

// Two circles on one curve and a key frame; the pool's box is x 0..20, y 0..10, centre (10, 5).
EngravingRecords Small() {
  EngravingRecords r;
  r.Circles = {{2, 2, 2}, {18, 8, 2}};
  r.Curves = {{0xABCDEF, {0, 1}}};
  r.Frames = {{9, {{1, 14, 5, 1}}}};
  return r;
}

class TransformCommandTest : public EngraveTest {};

// The demonstration's generator makes the fat bull (Bull1.enr) from the bull (Bull.enr) by
// growing every radius R to R * 1.3 (tools/demodata/Bulls.cpp); the command with that number
// gives the same file byte for byte.
TEST_F(TransformCommandTest, GivesTheFatBullFromTheBullExactly) {
  const RunResult r = Engrave({"transform", Demo + "/Bull.enr", "-o", "fat.enr", "--radius-scale",
                               "1.3"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(ReadBytes(Path("fat.enr")), ReadBytes(Demo + "/Bull1.enr"));
}

TEST_F(TransformCommandTest, AppliesRadiusScaleTurnAndMoveInTheStatedOrderAboutTheBoxCentre) {
  Put("small.enr", Bytes(Small()));
  const RunResult r =
      Engrave({"transform", "small.enr", "-o", "out.enr", "--radius-scale", "2", "--radius-add",
               "-1", "--scale", "3", "--rotate", "90", "--translate", "1,-2"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  const EngravingRecords out = Records(ReadBytes(Path("out.enr")));
  // (2, 2) is (-8, -3) from the pivot (10, 5): scaled (-24, -9), turned (9, -24), moved; the
  // radius (2 * 2 - 1) * 3. The key frame's (14, 5) is (4, 0) away: (12, 0), (0, 12), moved.
  EXPECT_EQ(Of(out.Circles), (std::vector<Fields>{{20, -21, 9}, {2, 27, 9}}));
  ASSERT_EQ(out.Frames.size(), 1u);
  EXPECT_EQ(out.Frames[0].Steps, 9);
  EXPECT_EQ(out.Frames[0].Changes[0].Circle, 1);
  EXPECT_EQ(
      (Fields{out.Frames[0].Changes[0].X, out.Frames[0].Changes[0].Y, out.Frames[0].Changes[0].R}),
      (Fields{11, 15, 3}));
  EXPECT_EQ(out.Curves[0].Color, 0xABCDEFu);
  EXPECT_EQ(out.Curves[0].Discs, Small().Curves[0].Discs);
}

TEST_F(TransformCommandTest, TurnsAboutAGivenPivotAndChangesOnlyTheListedCircles) {
  Put("small.enr", Bytes(Small()));
  const RunResult r = Engrave({"transform", "small.enr", "-o", "out.enr", "--rotate", "180",
                               "--about", "0,0", "--circles", "1"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  const EngravingRecords out = Records(ReadBytes(Path("out.enr")));
  EXPECT_EQ(Of(out.Circles), (std::vector<Fields>{{2, 2, 2}, {-18, -8, 2}}));
  EXPECT_EQ(out.Frames[0].Changes[0].X, -14);
}

// A film follows its figure: every key frame's change moves with the pool, and the state at
// each key frame is the state of the film before, moved.
TEST_F(TransformCommandTest, MovesADemonstrationFilmWithItsFigure) {
  const RunResult r =
      Engrave({"transform", Demo + "/Bull2.enr", "-o", "moved.enr", "--translate", "16,-4"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  const EngravingRecords before = Records(ReadBytes(Demo + "/Bull2.enr"));
  const EngravingRecords after = Records(ReadBytes(Path("moved.enr")));
  ASSERT_EQ(after.Frames.size(), before.Frames.size());
  ASSERT_GT(before.Frames.size(), 1u);
  for (std::size_t f = 0; f < before.Frames.size(); ++f) {
    const auto a = PoolAtKeyFrame(before, f), b = PoolAtKeyFrame(after, f);
    for (std::size_t i = 0; i < a.size(); ++i) {
      ASSERT_EQ(b[i].X, float(double(a[i].X) + 16)) << "frame " << f << ", circle " << i;
      ASSERT_EQ(b[i].Y, float(double(a[i].Y) - 4)) << "frame " << f << ", circle " << i;
      ASSERT_EQ(b[i].R, a[i].R) << "frame " << f << ", circle " << i;
    }
  }
}

TEST_F(TransformCommandTest, RefusesABadCommandLineOrResultAndWritesNothing) {
  Put("small.enr", Bytes(Small()));
  EngravingRecords far = Small();
  far.Circles[0].X = 1e30f;
  Put("far.enr", Bytes(far));
  const struct {
    std::vector<std::string> Args;
    std::string Message;
  } cases[] = {
      {{"transform", "small.enr"}, "'transform' needs -o OUT.enr"},
      {{"transform", "-o", "out.enr"}, "one engraving file"},
      {{"transform", "small.enr", "-o", "out.enr", "--scale", "big"},
       "--scale must be a number, not 'big'"},
      {{"transform", "small.enr", "-o", "out.enr", "--scale", "-2"},
       "--scale must not be negative"},
      {{"transform", "small.enr", "-o", "out.enr", "--radius-scale", "nan"},
       "--radius-scale must be a number"},
      {{"transform", "small.enr", "-o", "out.enr", "--rotate", "1e400"},
       "--rotate must be a number"},
      {{"transform", "small.enr", "-o", "out.enr", "--translate", "3"},
       "--translate must be two numbers X,Y"},
      {{"transform", "small.enr", "-o", "out.enr", "--about", "1,2,3"},
       "--about must be two numbers X,Y"},
      {{"transform", "small.enr", "-o", "out.enr", "--circles", "0-2"},
       "circle 2 is beyond the 2 circles"},
      {{"transform", "small.enr", "-o", "out.enr", "--circles", "1-0"}, "runs backwards"},
      {{"transform", "small.enr", "-o", "out.enr", "--circles", "x"}, "'x' is not a circle index"},
      {{"transform", "small.enr", "-o", "out.enr", "--bogus", "1"}, "unknown option '--bogus'"},
      {{"transform", "missing.enr", "-o", "out.enr"}, "missing.enr"},
      {{"transform", "small.enr", "-o", "small.enr"}, "is the same file as the input"},
      {{"transform", "far.enr", "-o", "out.enr", "--scale", "1e12"},
       "far.enr: the transform takes centres or radii beyond the range"},
      {{"morph", "small.enr", "-o", "out.enr"}, "two engraving files"},
      {{"morph", "small.enr", "far.enr", "-o", "far.enr"}, "is the same file as the input"},
      {{"morph", "small.enr", "far.enr", "-o", "out.enr", "--steps", "70000"}, "--steps"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args[0] + " " + c.Message);
    const RunResult r = Engrave(c.Args);
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find(c.Message), std::string::npos) << r.Err;
    EXPECT_FALSE(std::filesystem::exists(Path("out.enr")));
  }
  EXPECT_EQ(ReadBytes(Path("small.enr")), Bytes(Small()));
}

TEST_F(TransformCommandTest, HelpStatesTheOrderAndThePivot) {
  const RunResult r = Engrave({"transform", "--help"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_NE(r.Out.find("Usage: engrave transform FILE.enr -o OUT.enr"), std::string::npos);
  EXPECT_NE(r.Out.find("in this order"), std::string::npos);
  EXPECT_NE(r.Out.find("unless --about gives it"), std::string::npos);
  EXPECT_EQ(Engrave({"morph", "--help"}).Status, 0);
}

// Two demonstration files of different circle counts give a film that loops: its first and
// last key frames are the same state, and the middle one is B's figure.
TEST_F(TransformCommandTest, MorphsFilesOfDifferentCircleCountsIntoALoop) {
  const RunResult r =
      Engrave({"morph", Demo + "/Bull.enr", Demo + "/Man1.enr", "-o", "m.enr", "--steps", "12"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  const EngravingRecords film = Records(ReadBytes(Path("m.enr")));
  const EngravingRecords man = Records(ReadBytes(Demo + "/Man1.enr"));
  ASSERT_EQ(film.Frames.size(), 3u);
  EXPECT_EQ(Of(PoolAtKeyFrame(film, 0)), Of(PoolAtKeyFrame(film, 2)));
  for (const FrameRecord& f : film.Frames) EXPECT_EQ(f.Steps, 12);
  // Every circle of the man's curves is in the middle key frame, at its own place and size (a
  // few of his circles are on no curve, and the morph leaves them out).
  const std::vector<Fields> middle = Of(PoolAtKeyFrame(film, 1));
  for (const CurveRecord& curve : man.Curves)
    for (std::uint16_t d : curve.Discs) {
      const Fields c = Of({man.Circles[d]})[0];
      EXPECT_NE(std::find(middle.begin(), middle.end(), c), middle.end()) << "circle " << d;
    }

  ASSERT_EQ(Engrave({"morph", Demo + "/Bull.enr", Demo + "/Man1.enr", "-o", "two.enr", "--no-loop"})
                .Status,
            0);
  EXPECT_EQ(Records(ReadBytes(Path("two.enr"))).Frames.size(), 2u);
}

}  // namespace
}  // namespace engraving::testing
