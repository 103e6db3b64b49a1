// Conversions on several threads: the same engraving, byte for byte, whatever the number of
// threads, for many shapes and for one large shape whose own work is split; and the ordered job
// runner under them, its order, its errors, its early end, its budget and its nested calls.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "canvas/BitmapFile.h"
#include "frombitmap/FromBitmap.h"
#include "frombitmap/Parallel.h"
#include "tests/support/Pictures.h"

namespace engraving::testing {
namespace {

using namespace frombitmap;

// Discs, rings, strokes and a row of small squares: shapes of very different costs, so that
// on several threads they finish out of order.
BitMask ManyShapes() {
  return testing::Draw(220, 160, [](double x, double y) {
    const double ring = std::hypot(x - 150, y - 60);
    return std::hypot(x - 30, y - 30) < 20 || std::hypot(x - 40, y - 90) < 12 ||
           (ring > 25 && ring < 40) || (y > 140 && y < 148 && std::fmod(x, 18) < 8) ||
           SegmentDistance({x, y}, {10, 120}, {200, 100}) < 3 ||
           SegmentDistance({x, y}, {80, 10}, {120, 130}) < 5;
  });
}

canvas::Image InColours(const BitMask& m) {
  canvas::Image picture;
  picture.Width = m.Width;
  picture.Height = m.Height;
  for (int y = 0; y < m.Height; ++y)
    for (int x = 0; x < m.Width; ++x) {
      const bool ink = m(x, y), left = x < m.Width / 2;
      for (const std::uint8_t v :
           {std::uint8_t(ink ? (left ? 200 : 20) : 255), std::uint8_t(ink ? 40 : 255),
            std::uint8_t(ink ? (left ? 40 : 180) : 255), std::uint8_t(255)})
        picture.Rgba.push_back(v);
    }
  return picture;
}

// What a conversion gave, as one string: the file's bytes and the counts, or the error.
std::string Outcome(const std::function<ConvertResult()>& convert) {
  try {
    const ConvertResult r = convert();
    std::ostringstream out;
    WriteEngravingRecords(out, r.Records, "picture");
    out << r.Stats.Shapes << ' ' << r.Stats.PixelPolygons << ' ' << r.Stats.VoronoiRetries << ' '
        << r.Stats.RunFallbacks << ' ' << r.Stats.Tolerance;
    for (const std::string& w : r.Warnings) out << '\n' << w;
    return out.str();
  } catch (const TooLargeError& e) {
    std::string out = std::string("error: ") + e.what();
    for (const std::string& w : e.Warnings) out += "\n" + w;
    return out;
  } catch (const std::exception& e) {
    return std::string("error: ") + e.what();
  }
}

TEST(FromBitmapThreads, TheSameEngravingWhateverTheNumberOfThreads) {
  const BitMask shapes = ManyShapes();
  const canvas::Image colours = InColours(shapes);
  // Isolated pixels overflow the format: the attempts end early and the tolerance is raised.
  BitMask dots(400, 400);
  for (int y = 0; y < 400; y += 2)
    for (int x = 0; x < 400; x += 2) dots.At(x, y) = 1;
  // One shape large enough to be split itself: slanted teeth hanging from a bar, an outline
  // of tens of thousands of corners and a skeleton of long paths.
  const BitMask comb = testing::Draw(
      600, 600, [](double x, double y) { return y < 20 || std::fmod(x + y, 30) < 4; });
  const struct {
    const char* Name;
    std::function<ConvertResult(ConvertOptions)> Convert;
  } cases[] = {{"binary", [&](ConvertOptions o) { return ConvertMask(shapes, o); }},
               {"one large shape", [&](ConvertOptions o) { return ConvertMask(comb, o); }},
               {"colour",
                [&](ConvertOptions o) {
                  o.Colour = true;
                  return ConvertImage(colours, o);
                }},
               {"overflowing", [&](ConvertOptions o) {
                  o.MaxToleranceRaises = 1;
                  return ConvertMask(dots, o);
                }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ConvertOptions one;
    one.Threads = 1;
    const std::string serial = Outcome([&] { return c.Convert(one); });
    ASSERT_GT(serial.size(), 100u);
    for (const unsigned threads : {2u, 3u, 8u, 0u}) {
      SCOPED_TRACE(threads);
      ConvertOptions options;
      options.Threads = threads;
      EXPECT_EQ(Outcome([&] { return c.Convert(options); }), serial);
    }
  }
}

// A job runner with the given jobs and a log of what it collected.
struct Runner {
  detail::OrderedJobs Jobs;
  std::vector<std::size_t> Collected;

  Runner(std::size_t count, unsigned threads, std::function<void(std::size_t)> run) {
    Jobs.Count = count;
    Jobs.Threads = threads;
    Jobs.Run = [run](std::size_t i, std::stop_token) { run(i); };
    Jobs.Collect = [this](std::size_t i) {
      Collected.push_back(i);
      return true;
    };
  }
};

// Jobs that take longer the earlier they come, so that later ones finish first.
void Work(std::size_t i, std::size_t count) {
  std::this_thread::sleep_for(std::chrono::microseconds(200 * (count - i)));
}

TEST(FromBitmapOrderedJobs, EveryJobIsCollectedOnceInOrder) {
  const struct {
    std::size_t Count;
    unsigned Threads;
  } cases[] = {{0, 4}, {1, 4}, {5, 1}, {40, 4}, {7, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Count << " jobs on " << c.Threads << " threads");
    std::vector<std::atomic<int>> runs(c.Count);
    Runner r(c.Count, c.Threads, [&](std::size_t i) {
      Work(i, c.Count);
      ++runs[i];
    });
    detail::RunOrdered(r.Jobs);
    ASSERT_EQ(r.Collected.size(), c.Count);
    for (std::size_t i = 0; i < c.Count; ++i) {
      EXPECT_EQ(r.Collected[i], i);
      EXPECT_EQ(runs[i].load(), 1) << "job " << i;
    }
  }
}

TEST(FromBitmapOrderedJobs, TheFirstErrorInJobOrderReachesTheCaller) {
  for (const unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    // Job 7 fails at once, job 3 late: job 3's error is the one thrown, after jobs 0 to 2.
    Runner r(12, threads, [](std::size_t i) {
      if (i == 7) throw std::runtime_error("job 7");
      Work(i, 12);
      if (i == 3) throw std::runtime_error("job 3");
    });
    try {
      detail::RunOrdered(r.Jobs);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "job 3");
    }
    EXPECT_EQ(r.Collected, (std::vector<std::size_t>{0, 1, 2}));
  }
}

TEST(FromBitmapOrderedJobs, ACollectThatStopsOrThrowsEndsTheRun) {
  for (const unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(threads);
    std::atomic<int> started{0};
    Runner stops(40, threads, [&](std::size_t i) {
      ++started;
      Work(i, 40);
    });
    stops.Jobs.Collect = [&](std::size_t i) {
      stops.Collected.push_back(i);
      return i < 4;
    };
    detail::RunOrdered(stops.Jobs);
    EXPECT_EQ(stops.Collected.size(), 5u);
    EXPECT_LT(started.load(), 40);
  }
  // A job still running on a worker when the caller leaves is told through its token and may
  // end early. The caller runs jobs too, and the one it runs cannot be told, so the case is
  // tried until the long job lands on a worker; job 0 waits for job 1 to start.
  const std::thread::id caller = std::this_thread::get_id();
  bool onWorker = false;
  for (int attempt = 0; attempt < 50 && !onWorker; ++attempt) {
    std::atomic<bool> told{false}, worker{false}, second{false};
    detail::OrderedJobs jobs;
    jobs.Count = 2;
    jobs.Threads = 2;
    jobs.Run = [&](std::size_t i, std::stop_token leaving) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      if (i == 0) {
        while (!second && std::chrono::steady_clock::now() < until)
          std::this_thread::sleep_for(std::chrono::microseconds(100));
        return;
      }
      second = true;
      if (std::this_thread::get_id() == caller) return;
      worker = true;
      while (!leaving.stop_requested() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      told = leaving.stop_requested();
    };
    jobs.Collect = [](std::size_t) -> bool { throw std::runtime_error("progress failed"); };
    EXPECT_THROW(detail::RunOrdered(jobs), std::runtime_error);
    onWorker = worker.load();
    if (onWorker) {
      EXPECT_TRUE(told.load());
    }
  }
  EXPECT_TRUE(onWorker) << "the long job never ran on a worker";
}

TEST(FromBitmapOrderedJobs, JobsRunningTogetherStayWithinTheBudget) {
  // Weights 3 within a budget of 7: two at a time; the job of weight 10 runs alone.
  const std::vector<std::size_t> weights{3, 3, 3, 3, 10, 3, 3, 3, 3, 3};
  std::atomic<std::size_t> inFlight{0}, most{0};
  std::atomic<int> overBudget{0};
  Runner r(weights.size(), 8, [&](std::size_t i) {
    const std::size_t now = inFlight += weights[i];
    if (now > 7 && now != weights[i]) ++overBudget;
    std::size_t seen = most.load();
    while (now > seen && !most.compare_exchange_weak(seen, now)) {}
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    inFlight -= weights[i];
  });
  r.Jobs.Weight = [&](std::size_t i) { return weights[i]; };
  r.Jobs.Budget = 7;
  detail::RunOrdered(r.Jobs);
  EXPECT_EQ(r.Collected.size(), weights.size());
  EXPECT_EQ(overBudget.load(), 0);
  EXPECT_EQ(most.load(), 10u);
}

TEST(FromBitmapOrderedJobs, JobsSplitTheirOwnWorkOnTheSameThreads) {
  // Every outer job splits its work into inner jobs while the workers are all busy with outer
  // ones: each call still collects all of its own jobs in order, and the jobs know the threads
  // their call was given.
  EXPECT_EQ(detail::ThreadsForJob(), 1u);
  for (const unsigned threads : {1u, 2u, 4u}) {
    SCOPED_TRACE(threads);
    constexpr std::size_t Outer = 8, Inner = 20;
    std::vector<std::vector<std::size_t>> inner(Outer);
    std::atomic<int> wrongThreads{0};
    Runner outer(Outer, threads, [&](std::size_t o) {
      if (detail::ThreadsForJob() != threads) ++wrongThreads;
      Runner r(Inner, detail::ThreadsForJob(), [&](std::size_t i) {
        if (detail::ThreadsForJob() != threads) ++wrongThreads;
        Work(i, Inner);
      });
      detail::RunOrdered(r.Jobs);
      inner[o] = r.Collected;
    });
    detail::RunOrdered(outer.Jobs);
    EXPECT_EQ(wrongThreads.load(), 0);
    std::vector<std::size_t> all(Inner);
    for (std::size_t i = 0; i < Inner; ++i) all[i] = i;
    for (std::size_t o = 0; o < Outer; ++o) EXPECT_EQ(inner[o], all) << "outer job " << o;
  }
  EXPECT_EQ(detail::ThreadsForJob(), 1u);
}

}  // namespace
}  // namespace engraving::testing
