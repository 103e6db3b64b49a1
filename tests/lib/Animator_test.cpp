#include "lib/Animator.h"

#include <gtest/gtest.h>

#include <sstream>

#include "lib/InpOutp.h"
#include "tests/support/EnrBuilder.h"

namespace engraving::testing {
namespace {

// A film over one circle whose key frame k has x = 10 * (k + 1), with the given step counts.
struct Fixture {
  explicit Fixture(std::vector<std::uint16_t> steps) {
    EnrBuilder b;
    b.Header(1, 0, 0, std::uint16_t(steps.size())).Circle(0, 0, 1);
    for (std::size_t k = 0; k < steps.size(); ++k)
      b.Frame(1, steps[k]).Change(0, float(10 * (k + 1)), 0, float(k + 1));
    std::istringstream in(b.Bytes);
    LoadEngraving(in, Engraving, Film, "film.enr");
    Circle = Engraving->FirstCircle();
  }
  std::unique_ptr<TEngrave> Engraving;
  std::unique_ptr<TFilm> Film;
  TCircle* Circle;
};

TEST(Frames, SnapshotIsTakenAtCreationAndRefreshedByCapture) {
  TEngrave e;
  for (int i = 0; i < 3; ++i) {
    auto* c = new TCircle();
    c->X = i;
    c->Y = 2 * i;
    c->R = 3 * i;
    c->Precede(&e.Circles);
  }
  TFrame f(&e);
  int i = 0;
  for (TWanderer* w = f.FirstWanderer(); w != nullptr; w = w->NextWanderer(), ++i) {
    EXPECT_EQ(w->X, i);
    EXPECT_EQ(w->Y, 2 * i);
    EXPECT_EQ(w->R, 3 * i);
  }
  EXPECT_EQ(i, 3);
  e.FirstCircle()->X = 99;
  EXPECT_EQ(f.FirstWanderer()->X, 0);
  f.Capture();
  EXPECT_EQ(f.FirstWanderer()->X, 99);
}

TEST(Frames, KeyFrameJoinsFilmOnlyWhenAdded) {
  TEngrave e;
  TFilm film(&e);
  film.NewKeyFrame();
  SetKeyFrameInfo("Cadr", 7);
  EXPECT_EQ(LastKeyFrame->Name, "Cadr");
  EXPECT_EQ(LastKeyFrame->Steps, 7);
  EXPECT_TRUE(film.Frames.Empty());
  TFrame* pending = LastKeyFrame;
  film.AddKeyFrame();
  EXPECT_EQ(film.FirstFrame(), pending);
  film.NewKeyFrame();
  film.AddKeyFrame();
  film.NewKeyFrame();
  film.AddKeyFrame();
  EXPECT_EQ(film.FirstFrame()->NextFrame()->NextFrame(), LastKeyFrame);
}

TEST(Frames, PendingKeyFrameIsReleasedWithItsFilm) {
  TEngrave e;
  {
    TFilm film(&e);
    film.NewKeyFrame();
  }  // the sanitizer run reports the frame if it leaks
  EXPECT_EQ(LastKeyFrame, nullptr);
}

// The t of every step, recovered from the circle's x between key frames at x = 10 (k + 1).
std::vector<double> PlaySteps(Fixture& f, int steps) {
  std::vector<double> xs;
  StartPlayback(f.Film.get());
  for (int i = 0; i < steps; ++i) {
    PlaybackStep();
    xs.push_back(f.Circle->X);
  }
  return xs;
}

struct PlaybackCase {
  const char* Name;
  std::vector<std::uint16_t> Steps;
  std::vector<double> X;  // the circle's x after each step
};

void PrintTo(const PlaybackCase& c, std::ostream* os) { *os << c.Name; }

class Playback : public ::testing::TestWithParam<PlaybackCase> {};

TEST_P(Playback, StepsThroughSegments) {
  const PlaybackCase& c = GetParam();
  Fixture f(c.Steps);
  const auto xs = PlaySteps(f, int(c.X.size()));
  for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_DOUBLE_EQ(xs[i], c.X[i]) << "step " << i;
}

std::vector<double> Concat(std::initializer_list<std::vector<double>> parts) {
  std::vector<double> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// 10 steps of t = 0.1 .. 1 from a to b.
std::vector<double> Tenths(double a, double b) {
  std::vector<double> v;
  for (int i = 1; i <= 10; ++i) v.push_back(a + (b - a) * i / 10.0);
  return v;
}

INSTANTIATE_TEST_SUITE_P(
    Films, Playback,
    ::testing::Values(
        // First segment: first frame's Steps + 2 steps from t = 0; later ones the last frame's
        // Steps + 1, from t = 1 / S', including the way back from the last frame to the first.
        PlaybackCase{
            "Steps3_5_9",
            {3, 5, 9},
            Concat({{10, 12.5, 15, 17.5, 20}, Tenths(20, 30), Tenths(30, 10), Tenths(10, 20)})},
        PlaybackCase{"OneKeyFrameNeverMoves", {4}, {10, 10, 10, 10, 10, 10, 10, 10}},
        PlaybackCase{"ZeroStepsJumpEveryStep", {0, 0, 0}, {10, 20, 30, 10, 20, 30, 10}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Playback, RadiusInterpolatesIndependently) {
  Fixture f({3, 0});
  StartPlayback(f.Film.get());
  const double expected[] = {1, 1.25, 1.5, 1.75, 2};
  for (double r : expected) {
    PlaybackStep();
    EXPECT_DOUBLE_EQ(f.Circle->R, r);
  }
}

TEST(Playback, StartRestoresLastKeyFrameBeforeFirstStep) {
  Fixture f({1, 1});
  f.Circle->X = -500;
  StartPlayback(f.Film.get());
  EXPECT_EQ(f.Circle->X, 20);
}

TEST(Playback, NothingHappensOnceTheFilmIsDestroyed) {
  Fixture f({2, 2});
  StartPlayback(f.Film.get());
  PlaybackStep();
  f.Film.reset();
  EXPECT_EQ(LastKeyFrame, nullptr);
  EXPECT_EQ(FromFrame, nullptr);
  EXPECT_EQ(ToFrame, nullptr);
  f.Circle->X = 123;
  PlaybackStep();
  StartPlayback(nullptr);
  PlaybackStep();
  EXPECT_EQ(f.Circle->X, 123);
}

TEST(Playback, FileWithoutFilmAfterAFilmPlaysNothing) {
  Fixture f({2, 2});
  StartPlayback(f.Film.get());
  // The slot is reloaded with a file that has no key frames: the film goes, nothing plays.
  f.Film.reset();
  std::istringstream in(EnrBuilder().Header(1, 0, 0, 0).Circle(5, 5, 5).Bytes);
  std::unique_ptr<TEngrave> e;
  std::unique_ptr<TFilm> film;
  LoadEngraving(in, e, film, "still.enr");
  StartPlayback(film.get());
  PlaybackStep();
  EXPECT_EQ(e->FirstCircle()->X, 5);
}

}  // namespace
}  // namespace engraving::testing
