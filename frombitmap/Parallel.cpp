#include "frombitmap/Parallel.h"

#ifdef __linux__
#include <sched.h>
#endif

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace engraving::frombitmap::detail {

namespace {

// The threads that the job running on this thread may split its own work over.
thread_local unsigned JobThreads = 1;

// Sets JobThreads for the job about to run here, and puts it back however the job ends.
class JobScope {
 public:
  explicit JobScope(unsigned threads) : Saved(JobThreads) { JobThreads = threads; }
  ~JobScope() { JobThreads = Saved; }
  JobScope(const JobScope&) = delete;
  JobScope& operator=(const JobScope&) = delete;

 private:
  unsigned Saved;
};

// The shared state of one RunOrdered call: which job starts next, what is running, and per job
// whether it is done and what it threw. The calling thread and the pool's helpers take jobs
// from it alike.
class Scheduler {
 public:
  explicit Scheduler(const OrderedJobs& jobs)
      : Jobs(jobs), Done(jobs.Count, 0), Errors(jobs.Count) {}

  // Ends early: no job starts any more, and running ones are told through their token.
  void Abandon() {
    std::lock_guard lock(M);
    Leaving.request_stop();
    Changed.notify_all();
  }

  // A helper's part: takes jobs until none is left to start.
  void Help() {
    std::unique_lock lock(M);
    for (;;) {
      std::size_t weight = 0;
      Changed.wait(lock, [&] { return Exhausted() || Startable(weight); });
      if (Exhausted()) return;
      RunNext(lock, weight);
    }
  }

  // The caller's part: runs jobs itself until job I is done, then rethrows what I threw.
  void Await(std::size_t i) {
    std::unique_lock lock(M);
    while (!Done[i]) {
      std::size_t weight = 0;
      if (!Exhausted() && Startable(weight))
        RunNext(lock, weight);
      else
        Changed.wait(lock);
    }
    if (Errors[i]) std::rethrow_exception(Errors[i]);
  }

  // The pool's helpers inside Help, guarded by the pool's mutex.
  unsigned Inside = 0;

 private:
  bool Exhausted() const { return Leaving.stop_requested() || Next == Jobs.Count; }

  // Whether the next job may start beside those running; sets its weight.
  bool Startable(std::size_t& weight) const {
    weight = Jobs.Weight ? Jobs.Weight(Next) : 0;
    return Running == 0 || InFlight + weight <= Jobs.Budget;
  }

  void RunNext(std::unique_lock<std::mutex>& lock, std::size_t weight) {
    const std::size_t i = Next++;
    InFlight += weight;
    ++Running;
    lock.unlock();
    try {
      const JobScope scope(Jobs.Threads);
      Jobs.Run(i, Leaving.get_token());
    } catch (...) {
      Errors[i] = std::current_exception();
    }
    lock.lock();
    InFlight -= weight;
    --Running;
    Done[i] = 1;
    Changed.notify_all();
  }

  const OrderedJobs& Jobs;
  std::mutex M;
  std::condition_variable Changed;
  std::stop_source Leaving;
  std::size_t Next = 0, Running = 0, InFlight = 0;
  std::vector<std::uint8_t> Done;
  std::vector<std::exception_ptr> Errors;
};

// Worker threads kept for the life of the process, so that a conversion does not start
// threads for each of its phases (and a new thread's first allocations, from a malloc arena of
// its own, do not fault in fresh pages every time). A RunOrdered call offers places to help it;
// idle workers take them in the order offered.
class Pool {
 public:
  static Pool& Get() {
    static Pool pool;
    return pool;
  }

  // Offers `places` places to help S, starting workers up to `threads` in all; a worker that
  // cannot be started (the process is short of memory or threads) is done without.
  void Offer(Scheduler& s, unsigned places, unsigned threads) {
    std::lock_guard lock(M);
    while (Threads.size() < threads) {
      try {
        Threads.emplace_back([this] { Serve(); });
      } catch (const std::system_error&) {
        break;
      }
    }
    for (unsigned k = 0; k < places; ++k) Offers.push_back(&s);
    Wake.notify_all();
  }

  // Takes back S's places not yet taken and waits for its helpers to leave it.
  void Withdraw(Scheduler& s) {
    std::unique_lock lock(M);
    Offers.erase(std::remove(Offers.begin(), Offers.end(), &s), Offers.end());
    Left.wait(lock, [&] { return s.Inside == 0; });
  }

  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

 private:
  Pool() = default;
  ~Pool() {
    {
      std::lock_guard lock(M);
      Closing = true;
      Wake.notify_all();
    }
    for (std::thread& t : Threads) t.join();
  }

  void Serve() {
    std::unique_lock lock(M);
    for (;;) {
      Wake.wait(lock, [&] { return Closing || !Offers.empty(); });
      if (Closing) return;
      Scheduler& s = *Offers.front();
      Offers.pop_front();
      ++s.Inside;
      lock.unlock();
      s.Help();
      lock.lock();
      --s.Inside;
      Left.notify_all();
    }
  }

  std::mutex M;
  std::condition_variable Wake, Left;
  std::deque<Scheduler*> Offers;
  std::vector<std::thread> Threads;
  bool Closing = false;
};

// The helpers of one call: offered on construction, abandoned and withdrawn however the call
// is left, so that no helper touches the scheduler after it is gone.
class Helpers {
 public:
  Helpers(Scheduler& scheduler, unsigned places, unsigned threads) : S(scheduler) {
    Pool::Get().Offer(S, places, threads);
  }
  ~Helpers() {
    S.Abandon();
    Pool::Get().Withdraw(S);
  }
  Helpers(const Helpers&) = delete;
  Helpers& operator=(const Helpers&) = delete;

 private:
  Scheduler& S;
};

void RunHere(const OrderedJobs& jobs) {
  const std::stop_source never;
  for (std::size_t i = 0; i < jobs.Count; ++i) {
    {
      const JobScope scope(std::max(1u, jobs.Threads));
      jobs.Run(i, never.get_token());
    }
    if (!jobs.Collect(i)) return;
  }
}

}  // namespace

unsigned DefaultThreads() {
#ifdef __linux__
  // The processors this process may run on (taskset, a container's share), which can be
  // fewer than the machine has: more threads than those only take turns.
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return unsigned(std::max(1, CPU_COUNT(&set)));
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

unsigned ThreadsForJob() { return JobThreads; }

std::vector<std::size_t> PieceStarts(std::size_t count,
                                     const std::function<std::size_t(std::size_t)>& size,
                                     std::size_t minSize) {
  std::vector<std::size_t> starts{0};
  for (std::size_t k = 0, in = 0; k < count; ++k) {
    in += size(k);
    if (in >= minSize && k + 1 < count) {
      starts.push_back(k + 1);
      in = 0;
    }
  }
  starts.push_back(count);
  return starts;
}

void RunOrdered(const OrderedJobs& jobs) {
  if (jobs.Threads <= 1 || jobs.Count <= 1) return RunHere(jobs);
  Scheduler scheduler(jobs);
  // The caller takes jobs too: the pool's workers make up the rest.
  const unsigned places = unsigned(std::min<std::size_t>(jobs.Threads, jobs.Count)) - 1;
  const Helpers helpers(scheduler, places, jobs.Threads - 1);
  for (std::size_t i = 0; i < jobs.Count; ++i) {
    scheduler.Await(i);
    if (!jobs.Collect(i)) return;
  }
}

}  // namespace engraving::frombitmap::detail
