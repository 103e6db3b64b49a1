// The film's frames painted on several threads and handed over in order, and the film file.
#include "export/Export.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "lib/Animator.h"
#include "lib/DrawFC.h"

namespace exporting {

namespace {

// Frames painted ahead of the encoder per worker: enough that no worker waits while the encoder
// takes the frame it needs, few enough that a long film never sits in memory.
constexpr int FramesAheadPerWorker = 2;
// How often the waiting thread looks up from its wait (for an interrupt, say).
constexpr auto IdleInterval = std::chrono::milliseconds(50);

// What the workers and the taking thread share, under one mutex.
struct Exchange {
  explicit Exchange(int window) : Slots(std::size_t(window)) {}

  std::mutex Mutex;
  std::condition_variable Painted;                   // a slot filled, or Stop set
  std::condition_variable Taken;                     // a slot emptied, or Stop set
  std::vector<std::optional<canvas::Bitmap>> Slots;  // frame f waits in slot f % size
  std::int64_t TakenCount = 0;
  bool Stop = false;
  std::exception_ptr Error;  // the first worker's failure

  std::int64_t Window() const { return std::int64_t(Slots.size()); }
  void Halt() {
    {
      const std::lock_guard lock(Mutex);
      Stop = true;
    }
    Painted.notify_all();
    Taken.notify_all();
  }
};

// Paints frames worker, worker + jobs, … of the loop into the exchange.
void PaintShare(const FilmJob& job, int worker, Exchange& exchange) {
  std::unique_ptr<engraving::TEngrave> engraving;
  std::unique_ptr<engraving::TFilm> film;
  engraving::BuildEngraving(*job.Records, engraving, film, job.SourceName);
  engraving::StartPlayback(film.get());
  const PictureOptions& picture = job.Picture;
  std::int64_t steps = 0;
  for (std::int64_t f = worker; f < job.Loop.Length; f += job.Jobs) {
    {
      std::unique_lock lock(exchange.Mutex);
      exchange.Taken.wait(
          lock, [&] { return exchange.Stop || f < exchange.TakenCount + exchange.Window(); });
      if (exchange.Stop) return;
    }
    for (; steps < job.Loop.First + f; ++steps) engraving::PlaybackStep();
    canvas::Bitmap bitmap(picture.Width, picture.Height, picture.Background);
    PaintModel(*engraving, picture, *FrameCanvas(bitmap, job.Antialias));
    {
      const std::lock_guard lock(exchange.Mutex);
      exchange.Slots[std::size_t(f % exchange.Window())] = std::move(bitmap);
    }
    exchange.Painted.notify_all();
  }
}

// Waits for frame f; nullopt once the exchange has stopped.
std::optional<canvas::Bitmap> NextFrame(Exchange& exchange, std::int64_t f, const FrameSink& sink) {
  std::optional<canvas::Bitmap>& slot = exchange.Slots[std::size_t(f % exchange.Window())];
  for (;;) {
    {
      std::unique_lock lock(exchange.Mutex);
      exchange.Painted.wait_for(lock, IdleInterval, [&] { return exchange.Stop || slot; });
      if (exchange.Stop) return std::nullopt;
      if (slot) {
        std::optional<canvas::Bitmap> frame = std::move(slot);
        slot.reset();
        ++exchange.TakenCount;
        lock.unlock();
        exchange.Taken.notify_all();
        return frame;
      }
    }
    if (sink.Idle) sink.Idle();
  }
}

// The workers, stopped and joined when this ends, however it ends.
class Workers {
 public:
  Workers(const FilmJob& job, Exchange& exchange) : Exchange_(exchange) {
    try {
      for (int w = 0; w < job.Jobs; ++w)
        Threads_.emplace_back([&job, w, &exchange] {
          try {
            PaintShare(job, w, exchange);
          } catch (...) {
            {
              const std::lock_guard lock(exchange.Mutex);
              if (!exchange.Error) exchange.Error = std::current_exception();
            }
            exchange.Halt();
          }
        });
    } catch (...) {
      Join();
      throw;
    }
  }
  ~Workers() { Join(); }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

 private:
  void Join() {
    Exchange_.Halt();
    for (std::thread& t : Threads_) t.join();
    Threads_.clear();
  }

  Exchange& Exchange_;
  std::vector<std::thread> Threads_;
};

}  // namespace

FilmLoop LoopOf(const engraving::EngravingRecords& records) {
  const std::int64_t frames = std::int64_t(records.Frames.size());
  const std::int64_t first = records.Frames.front().Steps + 1;
  const std::int64_t later = records.Frames.back().Steps + 1;
  // The first pass: the first segment's steps and its end, then every other segment.
  return {first + 1 + (frames - 1) * later, frames * later};
}

void PaintFilm(const FilmJob& job, const FrameSink& sink) {
  Exchange exchange(FramesAheadPerWorker * job.Jobs);
  {
    Workers workers(job, exchange);
    for (std::int64_t f = 0; f < job.Loop.Length; ++f) {
      const std::optional<canvas::Bitmap> frame = NextFrame(exchange, f, sink);
      if (!frame) break;
      sink.Take(*frame, f);
    }
  }
  if (exchange.Error) std::rethrow_exception(exchange.Error);
}

void WriteFilm(const engraving::EngravingRecords& records, const std::string& sourceName,
               const FilmOptions& film, const std::filesystem::path& output,
               const Progress& progress) {
  if (records.Frames.empty())
    throw std::runtime_error(sourceName +
                             ": the file has no key frames, so there is no film to export");
  const FilmJob job{.Records = &records,
                    .SourceName = sourceName,
                    .Picture = film.Picture,
                    .Antialias = film.Antialias,
                    .Loop = LoopOf(records),
                    .Jobs = std::max(1, film.Jobs)};
  if (job.Loop.Length > MaxLoopFrames)
    throw std::runtime_error(sourceName + ": one loop of the film has " +
                             std::to_string(job.Loop.Length) + " frames, more than the " +
                             std::to_string(MaxLoopFrames) + " a film file holds");
  progress.CheckStop();
  encode::AnimationFile file(output, encode::FormatForPath(output), film.Picture.Width,
                             film.Picture.Height, film.TickMs, film.Encoding);
  if (progress.Report) progress.Report(0, job.Loop.Length);
  auto take = [&](const canvas::Bitmap& frame, std::int64_t index) {
    file.Add(frame);
    progress.CheckStop();
    if (progress.Report) progress.Report(index + 1, job.Loop.Length);
  };
  auto idle = [&] {
    progress.CheckStop();
    if (progress.Idle) progress.Idle();
  };
  PaintFilm(job, {.Take = take, .Idle = idle});
  file.Finish();
}

}  // namespace exporting
