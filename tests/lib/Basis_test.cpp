#include "lib/Basis.h"

#include <gtest/gtest.h>

namespace engraving {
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

// An engraving of curves sharing circles, as the loader builds it.
TEngrave* Build(int circles, int curves) {
  auto* e = new TEngrave();
  std::vector<TCircle*> pool;
  for (int i = 0; i < circles; ++i) {
    auto* c = new TCircle();
    c->X = i;
    c->Precede(&e->Circles);
    pool.push_back(c);
  }
  for (int k = 0; k < curves; ++k) {
    auto* f = new TFatCurve();
    for (int d = 0; d < 3; ++d) f->AddDisc(new TDisc(pool[(k + d) % circles]));
    f->Precede(&e->Curves);
  }
  return e;
}

TEST(Model, DestroyingCurveLeavesSharedCircles) {
  std::unique_ptr<TEngrave> e(Build(3, 2));
  TFatCurve* first = e->FirstCurve();
  TFatCurve* second = first->NextCurve();
  delete first;
  EXPECT_EQ(e->FirstCurve(), second);
  EXPECT_EQ(second->NextCurve(), nullptr);
  int n = 0;
  for (TCircle* c = e->FirstCircle(); c != nullptr; c = TEngrave::NextCircle(c)) EXPECT_EQ(c->X, n++);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(second->FirstDisc()->GetX(), 1);
}

TEST(Model, DestroyingEngravingReleasesEachCircleOnce) {
  // Every circle is shared by three discs; the sanitizer run reports a double free or a leak.
  delete Build(5, 40);
}

}  // namespace
}  // namespace engraving
