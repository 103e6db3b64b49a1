#include "frombitmap/Parallel.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace engraving::frombitmap::detail {

namespace {

// The shared state of one RunOrdered call: which job starts next, what is running, and per job
// whether it is done and what it threw.
class Scheduler {
 public:
  explicit Scheduler(const OrderedJobs& jobs)
      : Jobs(jobs), Done(jobs.Count, 0), Errors(jobs.Count) {}

  // Ends early: no job starts any more, and running ones are told through their token.
  void Abandon() {
    std::lock_guard lock(M);
    Leaving.request_stop();
    Startable.notify_all();
  }

  void Work() {
    std::unique_lock lock(M);
    for (;;) {
      std::size_t i = 0, weight = 0;
      Startable.wait(lock, [&] {
        if (Leaving.stop_requested() || Next == Jobs.Count) return true;
        weight = Jobs.Weight ? Jobs.Weight(Next) : 0;
        return Running == 0 || InFlight + weight <= Jobs.Budget;
      });
      if (Leaving.stop_requested() || Next == Jobs.Count) return;
      i = Next++;
      InFlight += weight;
      ++Running;
      lock.unlock();
      try {
        Jobs.Run(i, Leaving.get_token());
      } catch (...) {
        Errors[i] = std::current_exception();
      }
      lock.lock();
      InFlight -= weight;
      --Running;
      Done[i] = 1;
      Finished.notify_one();
      Startable.notify_all();
    }
  }

  // Waits for job I; rethrows what it threw.
  void Await(std::size_t i) {
    std::unique_lock lock(M);
    Finished.wait(lock, [&] { return Done[i] != 0; });
    if (Errors[i]) std::rethrow_exception(Errors[i]);
  }

 private:
  const OrderedJobs& Jobs;
  std::mutex M;
  std::condition_variable Startable, Finished;
  std::stop_source Leaving;
  std::size_t Next = 0, Running = 0, InFlight = 0;
  std::vector<std::uint8_t> Done;
  std::vector<std::exception_ptr> Errors;
};

// The workers of one call, stopped and joined however the call is left. A thread that cannot
// be started (the process is short of memory or threads) is done without: the others, or the
// caller alone, do the jobs.
class Workers {
 public:
  Workers(Scheduler& scheduler, unsigned count) : S(scheduler) {
    try {
      for (unsigned k = 0; k < count; ++k) Threads.emplace_back([this] { S.Work(); });
    } catch (const std::system_error&) {
    } catch (...) {
      Join();
      throw;
    }
  }
  ~Workers() { Join(); }
  bool Started() const { return !Threads.empty(); }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

 private:
  void Join() {
    S.Abandon();
    for (std::thread& t : Threads) t.join();
  }

  Scheduler& S;
  std::vector<std::thread> Threads;
};

}  // namespace

unsigned DefaultThreads() { return std::max(1u, std::thread::hardware_concurrency()); }

namespace {

void RunHere(const OrderedJobs& jobs) {
  const std::stop_source never;
  for (std::size_t i = 0; i < jobs.Count; ++i) {
    jobs.Run(i, never.get_token());
    if (!jobs.Collect(i)) return;
  }
}

}  // namespace

void RunOrdered(const OrderedJobs& jobs) {
  if (jobs.Threads <= 1 || jobs.Count <= 1) return RunHere(jobs);
  Scheduler scheduler(jobs);
  const Workers workers(scheduler, unsigned(std::min<std::size_t>(jobs.Threads, jobs.Count)));
  if (!workers.Started()) return RunHere(jobs);
  for (std::size_t i = 0; i < jobs.Count; ++i) {
    scheduler.Await(i);
    if (!jobs.Collect(i)) return;
  }
}

}  // namespace engraving::frombitmap::detail
