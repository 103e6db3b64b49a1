// Threads that load, play and paint different engravings at the same moment give the pixels
// each gives alone: the renderer's and the playback's state belong to the thread.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "canvas/Bitmap.h"
#include "canvas/RasterCanvas.h"
#include "lib/Animator.h"
#include "lib/DrawFC.h"
#include "lib/InpOutp.h"

namespace engraving::testing {
namespace {

constexpr std::int32_t Width = 160, Height = 120;
// Enough playback steps that the threads overlap for many paints of every segment.
constexpr int Steps = 24;

// Seeded curves of both degrees over a shared pool, and two key frames that move every circle.
EngravingRecords RandomFilm(unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> x(10, Width - 10), y(10, Height - 10), r(2, 14);
  EngravingRecords records;
  constexpr int Circles = 12;
  for (int i = 0; i < Circles; ++i) records.Circles.push_back({x(random), y(random), r(random)});
  std::uniform_int_distribution<int> circle(0, Circles - 1);
  auto index = [&] { return std::uint16_t(circle(random)); };
  for (int i = 0; i < 5; ++i) records.Curves.push_back({0x204080u * (i + 1), {index(), index()}});
  for (int i = 0; i < 5; ++i)
    records.Curves.push_back({0x806020u * (i + 1), {index(), index(), index()}});
  for (std::uint16_t steps : {3, 5}) {
    FrameRecord frame{steps, {}};
    for (int i = 0; i < Circles; ++i)
      frame.Changes.push_back({std::uint16_t(i), x(random), y(random), r(random)});
    records.Frames.push_back(frame);
  }
  return records;
}

// Every step of the film, painted with shaded layers and the control marks.
std::vector<canvas::Bitmap> PlayAndPaint(const EngravingRecords& records) {
  std::unique_ptr<TEngrave> engraving;
  std::unique_ptr<TFilm> film;
  BuildEngraving(records, engraving, film);
  StartPlayback(film.get());
  std::vector<canvas::Bitmap> frames;
  for (int k = 0; k < Steps; ++k) {
    PlaybackStep();
    canvas::Bitmap bitmap(Width, Height);
    canvas::RasterCanvas raster(bitmap);
    const DrawingContext context({.Canvas = &raster,
                                  .Height = Height,
                                  .Layers = 6,
                                  .ControlDiscs = true,
                                  .ControlPolygon = true,
                                  .Outline = true});
    PaintAllPasses(engraving.get());
    frames.push_back(std::move(bitmap));
  }
  return frames;
}

TEST(RenderThreads, TwoThreadsAtOnceGiveThePixelsOfOneAfterTheOther) {
  const std::vector<EngravingRecords> films = {RandomFilm(1), RandomFilm(2)};
  std::vector<std::vector<canvas::Bitmap>> alone;
  for (const EngravingRecords& f : films) alone.push_back(PlayAndPaint(f));
  ASSERT_NE(alone[0], alone[1]) << "the two films must differ for the test to mean anything";

  // Several rounds, so that the two threads interleave in more than one way.
  for (int round = 0; round < 4; ++round) {
    std::vector<std::vector<canvas::Bitmap>> together(films.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < films.size(); ++i)
      threads.emplace_back([&, i] { together[i] = PlayAndPaint(films[i]); });
    for (std::thread& t : threads) t.join();
    for (std::size_t i = 0; i < films.size(); ++i)
      for (int k = 0; k < Steps; ++k)
        ASSERT_TRUE(together[i][k] == alone[i][k])
            << "film " << i << ", step " << k + 1 << ", round " << round;
  }
}

}  // namespace
}  // namespace engraving::testing
