#include "lib/Basis.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/support/EngravingBuilder.h"

namespace engraving::testing {
namespace {

TEST(Model, FatCurveDegreeFollowsDiscs) {
  TCircle c1, c2, c3;
  TFatCurve curve;
  EXPECT_EQ(curve.Degree, -1);
  EXPECT_EQ(curve.FirstDisc(), nullptr);
  EXPECT_EQ(curve.Color, 0x808080u);
  EXPECT_FALSE(curve.SecondPass);
  TDisc* d[3] = {new TDisc(&c1), new TDisc(&c2), new TDisc(&c3)};
  for (int i = 0; i < 3; ++i) {
    curve.AddDisc(d[i]);
    EXPECT_EQ(curve.Degree, i);
  }
  EXPECT_EQ(curve.FirstDisc(), d[0]);
  EXPECT_EQ(d[0]->NextDisc(), d[1]);
  EXPECT_EQ(d[1]->NextDisc(), d[2]);
  EXPECT_EQ(d[2]->NextDisc(), nullptr);
}

TEST(Model, DiscsOnOneCircleShareIt) {
  TCircle c;
  TDisc a(&c), b(&c);
  a.SetX(4.5);
  b.SetR(2);
  EXPECT_EQ(b.GetX(), 4.5);
  EXPECT_EQ(a.GetR(), 2);
  EXPECT_EQ(c.X, 4.5);
  EXPECT_TRUE(a.Forward1 && a.Forward2 && a.SidesAgree());
  EXPECT_EQ(a.Touch1, nullptr);
  EXPECT_EQ(a.T, 0);
}

TEST(Model, EvaluatedDiscOwnsItsCircle) {
  // Under the sanitizer run a leak or double free here fails the test.
  auto* d = new TDisc(1, 2, 3);
  EXPECT_EQ(d->GetX(), 1);
  EXPECT_EQ(d->GetY(), 2);
  EXPECT_EQ(d->GetR(), 3);
  EXPECT_EQ(d->Circle->FSuc, nullptr);
  d->Touch1 = std::make_unique<TPoint>(1, 0, 0, 1);
  d->Touch2 = std::make_unique<TPoint>(-1, 0, 0, 1);
  delete d;
}

// An engraving of degree-2 curves over consecutive circles of the pool, circle i at x = i, so
// that every circle is shared, as the loader builds it.
std::unique_ptr<TEngrave> SharedCircles(int circles, int curves) {
  EngravingBuilder build;
  std::vector<TCircle*> pool;
  for (int i = 0; i < circles; ++i) pool.push_back(build.Circle({double(i), 0, 0}));
  for (int k = 0; k < curves; ++k)
    build.CurveOver({pool[k % circles], pool[(k + 1) % circles], pool[(k + 2) % circles]});
  return std::move(build.Engraving);
}

TEST(Model, DestroyingCurveLeavesSharedCircles) {
  std::unique_ptr<TEngrave> e = SharedCircles(3, 2);
  TFatCurve* first = e->FirstCurve();
  TFatCurve* second = first->NextCurve();
  delete first;
  EXPECT_EQ(e->FirstCurve(), second);
  EXPECT_EQ(second->NextCurve(), nullptr);
  int n = 0;
  for (TCircle* c = e->FirstCircle(); c != nullptr; c = TEngrave::NextCircle(c))
    EXPECT_EQ(c->X, n++);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(second->FirstDisc()->GetX(), 1);
}

TEST(Model, DestroyingEngravingReleasesEachCircleOnce) {
  // Every circle is shared by three discs; the sanitizer run reports a double free or a leak.
  SharedCircles(5, 40).reset();
}

}  // namespace
}  // namespace engraving::testing
